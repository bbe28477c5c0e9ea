#pragma once
// TOrvTelnet: the Telnet session under every host session. It owns one data stream and,
// while connected, one socket reader (TThSocketRead, kept in a ReaderSlot) that connects and
// reads; the session is the reader's host: it runs each block through the Telnet byte
// machine, the record channel and the stream, and raises the session notifications.
// The display sessions derive from it: they create their stream in LoadCodePage (SetStream,
// then TOrvTelnet::LoadCodePage for the tables) and answer their own options by overriding
// Negotiate / SubNegotiate, passing every other option on to this class.
//
// Construction is two-phase (TOrvComApi::Make): Init settles the defaults and calls the
// virtual LoadCodePage, so a subclass's stream exists once Make returns.
//
// Destruction: the destructor of every class below calls ShutDown() first thing. It stops
// dispatch and ends the reader (waiting for it, running queued main-thread calls meanwhile),
// so that no reader call reaches a part of the session that is already gone. A session is
// never destroyed from inside one of its own notification handlers (hand it to
// Dispatcher::DisposeLater instead).
//
// Threads:
//   - Settings belong to the thread that owns the session; change them while not connected.
//   - Connect, Disconnect and Close may be called from any thread, also from inside a
//     notification handler: a Close that the reader would otherwise wait for (a handler the
//     reader runs or waits on) ends the reader without waiting for it.
//   - The reader runs the byte machine, negotiation answers, the stream, the field rebuild
//     and raises the notifications. With SynchronizeEvents on, every notification raised
//     outside the main thread is handed to the main thread, one at a time per session
//     (a one-slot hand-off guarded by a binary semaphore), and the raising thread waits.
//   - SendBuffer may be called from any thread; each call goes out as one unit. A failed
//     send ends the connection.
//   - The TLS results (subject, issuer, dates, faults, cipher text) are read from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/ConnectionPath.h"
#include "engine/profiles/ConnectionString.h"
#include "engine/session/OrvSessionCollection.h"
#include "engine/log/IOrvSessionLog.h"
#include "engine/telnet/ISocketReaderHost.h"
#include "engine/telnet/ITelnetMachineHost.h"
#include "engine/net/ITlsClientHost.h"
#include "engine/session/NotificationHandoff.h"
#include "engine/session/OrvComApi.h"
#include "engine/stream/OrvStreamBase.h"
#include "engine/net/OrvTransport.h"
#include "engine/net/SocksInfo.h"
#include "engine/telnet/ReaderSlot.h"
#include "engine/telnet/RecordChannel.h"
#include "engine/telnet/TelnetMachine.h"
#include "engine/net/TlsResultsStore.h"
#include "engine/net/TlsSettings.h"
#include "engine/session/SessionValues.h"
#include "engine/session/TelnetSettings.h"

namespace orv {

class TOrvStream;

class TOrvTelnet : public TOrvComApi,
                   public ITelnetMachineHost,
                   public ISocketReaderHost,
                   public ITlsClientHost,
                   public IOrvSessionLog {
public:
    static constexpr int kReadBufferSize = TThSocketRead::kReadSize;  // bytes read per wake
    static constexpr int kDefaultKeepAliveTime = TelnetSettings::kDefaultKeepAliveTime;
    static constexpr int kDefaultXLockDelay = 10;
    // Below kDestroyWaitMs, so that a session being destroyed outwaits a connect in progress.
    static constexpr int kConnectTimeoutMs = 20000;
    static constexpr int kDestroyWaitMs = 30000;
    static constexpr int kTelnetPort = orv::kTelnetPort;

    // A form that runs on the main thread while the reader waits: the certificate form
    // (true: proceed) and the client-key password form (none: cancelled).
    using CertificateForm = std::function<bool(TOrvTelnet& session)>;
    using PasswordForm = std::function<std::optional<std::string>(TOrvTelnet& session)>;

    explicit TOrvTelnet(Component* owner = nullptr);
    ~TOrvTelnet() override;

    // TOrvComApi::Init, then CreateTransport.
    void Init() override;

    // ---- Connection ----
    // Returns at once; the reader raises ceConnecting, then ceSessionConnected or
    // ceSessionConnectFail (LastErrMsg set). Nothing starts while a reader exists.
    void Connect() override;
    // Raises ceDisconnecting, then Close when a reader exists.
    void Disconnect() override;
    // Ends the connection once per connection; waits for the reader unless the reader is the
    // caller or waits for it (see Threads).
    void Close() override;
    // The transport reports connected and a reader exists.
    bool IsConnected() const override;
    // ssLuLu while connected, else ssNoSession.
    TSessionState GetSessionState() const override;

    // ---- Dispatch ----
    void PostEvent(std::uint8_t code) override;
    // With SynchronizeEvents on and the caller not the main thread: hands the notification to
    // the main thread and waits. There: this class's bookkeeping, then the base dispatch.
    // A subclass override does its own bookkeeping (in the raising thread) and then calls
    // this.
    void NotifyEvent(std::uint8_t code) override;
    void NotifyEvent(NotificationCode code) override;

    // ---- Received data (the reader's thread) ----
    // Runs received bytes through the byte machine; true when the screen changed and the
    // fields were rebuilt here. A record whose processing raises is dropped (logged at
    // level 1) and the bytes after it are processed.
    virtual bool NewData(std::span<const std::uint8_t> bytes);
    // Copies the stream's status text into the screen buffer (the lock indicator).
    void RefreshStatus() override;
    // IAC EOR: the record goes to the stream (binary mode) or to WriteNVT.
    void EndOfRecord() override;
    // A run of data bytes: to the stream in binary mode, else NVT text kept for WriteNVT.
    void AddData(std::span<const std::uint8_t> bytes) override;
    // The keep-alive check: ceIsAlive, IAC NOP when KeepAlive is on; true while connected.
    bool CheckAlive() override;
    // The reader ends the connection once the inactivity limit set this.
    bool TimedOut() const override { return TOrvComApi::TimedOut(); }
    // True for a session that rebuilds its fields and announces its screen at each end of
    // record itself; NewData then leaves the block's screen change to it. The base rebuilds
    // once per block.
    virtual bool RebuildsPerRecord() const { return false; }

    // ---- Negotiation (the byte machine's host) ----
    void Negotiate(std::uint8_t verb, std::uint8_t option) override;
    void SubNegotiate(std::span<const std::uint8_t> bytes) override;
    // True for a session that exchanges records: it accepts END-OF-RECORD and ends every
    // outbound record with IAC EOR. The base does.
    bool UsesEndOfRecord() const override { return true; }
    // The name sent for TERMINAL-TYPE: "VT100" here.
    std::string GetTerminalTypeName() override;
    // Nothing here; the display sessions map a name to their terminal type.
    virtual void SetTerminalTypeName(const std::string& name);
    bool BinaryMode() const { return m_machine.BinaryMode(); }
    bool Tn3270eMode() const { return m_machine.Tn3270eMode(); }

    // ---- Sending (any thread) ----
    // Writes the bytes as one unit; the count, or 0 when nothing could be sent (no
    // connection, or the write failed, which ends the connection).
    int SendBuffer(std::span<const std::uint8_t> bytes) override;
    virtual void SendString(std::string_view text);
    // The stream's record sender: the record (0xFF already doubled by the stream), then
    // IAC EOR when the session uses records.
    void SendRecord(std::span<const std::uint8_t> record);
    void SendNop();
    // Only while connected: IAC AO (sets SysReqPending) and IAC IP.
    void SendSysReq();
    void SendAttn();
    bool SysReqPending() const { return m_sysReqPending.load(); }
    void SetSysReqPending(bool value) { m_sysReqPending = value; }

    // ---- Settings (TelnetSettings.h) ----
    bool KeepAlive() const { return m_settings.KeepAlive; }
    void SetKeepAlive(bool value) { m_settings.KeepAlive = value; }
    // Quiet milliseconds before the keep-alive check; taken when the reader starts.
    int KeepAliveTime() const { return m_settings.KeepAliveTime; }
    void SetKeepAliveTime(int ms) { m_settings.KeepAliveTime = ms; }
    // Milliseconds of silence after a record before the lock indicator is refreshed.
    int XLockDelay() const { return m_xLockDelay.load(); }
    void SetXLockDelay(int ms) { m_xLockDelay = ms; }
    bool Extended() const override { return m_settings.Extended; }
    void SetExtended(bool value) { m_settings.Extended = value; }
    std::string Location() const override;
    void SetLocation(const std::string& text);
    bool NewEnvironAllowed() const override { return m_newEnvironAllowed.load(); }
    // The keyboard map's name: the base's KbdProfile text.
    std::string KeyboardMapName() const { return KbdProfile(); }
    void SetKeyboardMapName(const std::string& name) { SetKbdProfile(name); }
    const QelmAgentSettings& QelmSettings() const { return m_settings.Qelm; }
    void SetQelmSettings(QelmAgentSettings settings) { m_settings.Qelm = std::move(settings); }

    // TLS.
    bool SSL() const { return m_settings.SSL; }
    void SetSSL(bool value) { m_settings.SSL = value; }
    TOrvSSLMethod SSLMethod() const { return m_settings.Tls.SSLMethod; }
    void SetSSLMethod(TOrvSSLMethod method) { m_settings.Tls.SSLMethod = method; }
    std::string SSLRootCertFile() const { return m_settings.Tls.SSLRootCertFile; }
    void SetSSLRootCertFile(const std::string& file) { m_settings.Tls.SSLRootCertFile = file; }
    std::string SSLCertFile() const { return m_settings.Tls.SSLCertFile; }
    void SetSSLCertFile(const std::string& file) { m_settings.Tls.SSLCertFile = file; }
    std::string SSLKeyFile() const { return m_settings.Tls.SSLKeyFile; }
    void SetSSLKeyFile(const std::string& file) { m_settings.Tls.SSLKeyFile = file; }
    std::string SSLCertPassword() const { return m_settings.Tls.SSLCertPassword; }
    void SetSSLCertPassword(const std::string& password) { m_settings.Tls.SSLCertPassword = password; }
    TOrvSSLVerifyFlagsSet SSLVerifyFlags() const { return m_settings.Tls.SSLVerifyFlags; }
    void SetSSLVerifyFlags(TOrvSSLVerifyFlagsSet flags) { m_settings.Tls.SSLVerifyFlags = flags; }
    bool SSLEnableDialogs() const { return m_settings.Tls.SSLEnableDialogs; }
    void SetSSLEnableDialogs(bool value) { m_settings.Tls.SSLEnableDialogs = value; }
    // What the last connect learnt of the host's certificate; emptied by each Connect.
    std::string SSLCertificateSubject() const { return m_tlsResults.Get(&TlsResults::SSLCertificateSubject); }
    std::string SSLCertificateIssuer() const { return m_tlsResults.Get(&TlsResults::SSLCertificateIssuer); }
    std::optional<SystemTimePoint> SSLCertificateValidFrom() const {
        return m_tlsResults.Get(&TlsResults::SSLCertificateValidFrom);
    }
    std::optional<SystemTimePoint> SSLCertificateValidTo() const {
        return m_tlsResults.Get(&TlsResults::SSLCertificateValidTo);
    }
    std::optional<TlsCipherInfo> SSLCipherInfo() const { return m_tlsResults.Get(&TlsResults::SSLCipherInfo); }
    // One entry per fault, each marked accepted or not; CertErrorCount: those not accepted.
    std::vector<CertFault> CertErrors() const { return m_tlsResults.Get(&TlsResults::CertErrors); }
    int CertErrorCount() const { return m_tlsResults.Get(&TlsResults::CertErrorCount); }
    // The TLS status lines, each ended by CR LF.
    std::string CipherText() const { return m_tlsResults.Get(&TlsResults::CipherText); }
    // The forms the UI hooks in; without them the decisions are those of
    // HeadlessTlsClientHost (a fault not accepted refuses; no password is asked).
    void SetCertificateForm(CertificateForm form) { m_certificateForm = std::move(form); }
    void SetPasswordForm(PasswordForm form) { m_passwordForm = std::move(form); }

    // SOCKS (the COM layer fills it; version svNoSocks: direct).
    SocksInfo& GetSocksInfo() { return m_settings.Socks; }
    const SocksInfo& GetSocksInfo() const { return m_settings.Socks; }

    // Gateway.
    std::string GatewayIP() const override { return m_settings.Gateway.GatewayIP; }
    void SetGatewayIP(const std::string& address) { m_settings.Gateway.GatewayIP = address; }
    // Kept as text, as the profile stores it; a number above 0 replaces Port.
    std::string GatewayPort() const { return m_settings.Gateway.GatewayPort; }
    void SetGatewayPort(const std::string& port) { m_settings.Gateway.GatewayPort = port; }
    bool IsHTTPGateway() const override { return m_settings.Gateway.IsHTTPGateway; }
    void SetIsHTTPGateway(bool value) { m_settings.Gateway.IsHTTPGateway = value; }
    std::string GatewayUserName() const { return m_settings.GatewayUserName; }
    void SetGatewayUserName(const std::string& name) { m_settings.GatewayUserName = name; }
    std::string GatewayPassword() const { return m_settings.GatewayPassword; }
    void SetGatewayPassword(const std::string& password) { m_settings.GatewayPassword = password; }
    bool GatewayEnabled() const { return m_settings.GatewayEnabled; }
    void SetGatewayEnabled(bool value) { m_settings.GatewayEnabled = value; }

    // ---- Display-session settings ----
    TOrvUniqueType SuffixType() const { return m_settings.SuffixType; }
    void SetSuffixType(TOrvUniqueType value) { m_settings.SuffixType = value; }
    bool HllApiAutoShortName() const { return m_settings.HllApiAutoShortName; }
    void SetHllApiAutoShortName(bool value) { m_settings.HllApiAutoShortName = value; }
    char HllApiPreferredShortName() const { return m_settings.HllApiPreferredShortName; }
    // "A" ... "Z" kept, anything else becomes "A".
    void SetHllApiPreferredShortName(char value) { m_settings.HllApiPreferredShortName = PreferredShortName(value); }

    // ---- Settings that only some display sessions hold ----
    // The connection string and the profile reach them through these. The base holds none
    // of them: its setters ignore the value and its getters give the neutral one.
    virtual std::string UserId() const { return {}; }
    virtual void SetUserId(const std::string& /*value*/) {}
    virtual std::string Password() const { return {}; }
    virtual void SetPassword(const std::string& /*value*/) {}
    virtual bool ReplInvalidCharWithNull() const { return false; }
    virtual void SetReplInvalidCharWithNull(bool /*value*/) {}
    // The terminal type a connection string starts from, by name; empty: the session has
    // no terminal types.
    virtual std::string DefaultTerminalTypeName() const { return {}; }
    // The terminal type as stored in connection strings and profiles: what
    // SetTerminalTypeName takes back, without the device name a plain TN3270 connection adds.
    virtual std::string StoredTerminalTypeName() { return GetTerminalTypeName(); }
    // The suffix taken from the profile's suffix pool at connect; empty while disconnected.
    std::string DeviceSuffix() const;

    // Debug: true while the process log level is not 0. Setting it calls SetDebugLevel with
    // 9 or 0.
    bool Debug() const;
    void SetDebug(bool value);
    // The process log folder.
    std::string DebugDir() const;
    void SetDebugDir(const std::string& folder);
    // Opens (level above 0) or closes the session's own daily LOG and DAT files and sets the
    // process log level.
    void SetDebugLevel(int level);
    // The number that names this session's log files; unique among the live sessions.
    int SessionNumber() const { return m_sessionNumber; }

    // Code pages and the custom conversion table: a change reloads the stream's tables.
    void SetCodePage(const std::string& value) override;
    void SetInputCodePage(const std::string& name) override;
    void SetOutputCodePage(const std::string& name) override;
    std::string GetConversionTable() const override;
    void SetConversionTable(const std::string& name) override;
    // Loads both translation tables of the stream from CodePage. The display sessions
    // override it to create their stream first.
    virtual void LoadCodePage();

    // Closes the session's own log files, then stores the host.
    void SetHost(const std::string& value) override;
    std::string GetHost() const override { return TOrvComApi::GetHost(); }
    std::int32_t GetPort() const override { return TOrvComApi::GetPort(); }
    std::string GetSessionType() const override { return TOrvComApi::GetSessionType(); }
    // The stream's size, else the base's.
    std::int32_t GetCols() const override;
    std::int32_t GetRows() const override;
    void SetLastErrMsg(const std::string& text) override { TOrvComApi::SetLastErrMsg(text); }

    // The base part, then the Telnet settings: session type (ApplyProfileSessionType), TLS,
    // gateway, remote agent, keep-alive, Extended, terminal name, preferences, table, SOCKS.
    // A SOCKS port that is missing or no number leaves the default port, with a level-1 line.
    void LoadFromXml(const TXMLConnectionType& connection) override;
    void SaveToXml(TXMLConnectionType& connection) override;

    // The data stream; null until a subclass sets one.
    TOrvStreamBase* Stream() const { return m_stream.get(); }

    // The next Connect uses this transport instead of building one from the settings (tests,
    // and hosts reached through a transport of the caller's own).
    void UseTransport(std::unique_ptr<OrvTransport> transport);

    // ---- Logs ----
    bool LogOn(int level) const override { return TOrvComApi::LogOn(level); }
    void Log(int level, const std::string& text) override { WriteLog(level, text); }
    void Dump(int level, const std::string& title, std::span<const std::uint8_t> bytes) override;
    void WriteLog(int level, std::string_view text) override { TOrvComApi::WriteLog(level, text); }
    void WriteLog(int level, const std::string& text) override { TOrvComApi::WriteLog(level, text); }
    void WriteLog(int level, const char* text) { TOrvComApi::WriteLog(level, text); }
    void LogDataArr(int level, std::string_view title, bool ebcdic, std::span<const std::uint8_t> bytes) override;
    using TOrvComApi::LogValues;
    void LogValues(int level, std::string_view title, std::span<const LogParam> values) override {
        TOrvComApi::LogValues(level, title, values);
    }

    // ---- TLS client host (the reader's thread) ----
    bool AcceptCertificate(const TlsResults& results) override;
    std::optional<std::string> AskPassword() override;

protected:
    // First thing in the destructor of every class below (idempotent): dispatch stops, the
    // reader ends and is waited for, the stream's hooks are removed.
    void ShutDown();

    // Settles the defaults (24 x 80) and loads the code page; the transport itself is built
    // at each Connect from the settings of that moment.
    virtual void CreateTransport();
    // Hands data bytes to the stream's AddData.
    virtual void PassToStream(std::span<const std::uint8_t> bytes);
    // Shows one record of plain NVT text in the screen buffer (after its 5-byte header).
    virtual void WriteNVT(std::span<const std::uint8_t> bytes);
    // The stream's status handler: raises ceKbdLocked or ceKbdUnLocked when the status text
    // and the locked flag disagree.
    void CheckKeyboardLock();
    // The activity time-out logged at connect; 0 unless a session has one.
    virtual int ActivityTimeout() const { return 0; }

    // Device names, user ids and sign-on passwords are stored trimmed and in upper case.
    static std::string TrimUpper(const std::string& text);
    // A display session takes the next free suffix of its profile's suffix pool of this
    // kind at connect (none for utNone) and gives it back at disconnect.
    void TakeDeviceSuffix(TOrvUniqueType kind);
    void GiveBackDeviceSuffix();

    // Replaces the stream (the old one is freed). Raises std::logic_error while a reader
    // runs: a subclass creates its stream only while not connected.
    void SetStream(std::unique_ptr<TOrvStreamBase> stream);
    // The stream as a display stream with a screen buffer, else null.
    TOrvStream* DisplayStream() const;
    bool HasReader() const;
    void SetNewEnvironAllowed(bool value) { m_newEnvironAllowed = value; }
    // The byte machine, for the option answers of the subclasses.
    TelnetMachine& Machine() { return m_machine; }

    // The display sessions' connection string. ApplyConnectionString stores text (base),
    // resets the settings the string carries to their defaults and applies the pairs from
    // left to right; an unknown "TRM=" name raises from SetTerminalTypeName, the pairs
    // before it applied. BuildConnectionString makes the text from the settings.
    void ApplyConnectionString(const std::string& text, ConnectionDialect dialect);
    std::string BuildConnectionString(ConnectionDialect dialect);

    // The Display attributes both display sessions carry (device name, suffix kind, HLLAPI
    // short names, last LU name) and Host Dump as Debug; the sessions call them after the
    // Telnet part and add their own attributes.
    void LoadDisplaySessionFromXml(const TXMLConnectionType& connection);
    void SaveDisplaySessionToXml(TXMLConnectionType& connection);

    // A session type read from a profile: taken only when it names this session's own kind
    // (the type the session has now); another kind is ignored with a level-1 line.
    bool ApplyProfileSessionType(const std::string& type);

private:
    // ---- The reader's host (the reader's thread) ----
    void Connecting(const ConnectionPath& path) override;
    void Connected(TThSocketRead& reader) override;
    void ConnectFailed(TThSocketRead& reader, const TransportError& error) override;
    bool FeedBlock(std::span<const std::uint8_t> block, const std::atomic<bool>& stop) override;
    void Ended(TThSocketRead& reader) override;
    bool RecordPending() const override;
    int StatusDelayMs() const override { return XLockDelay(); }

    // Notifications.
    void NotifyHere(std::uint8_t code);
    void TelnetBookkeeping(std::uint8_t code);
    void LogCipherText();
    // Runs call on the main thread for the reader, counted as a hand-off the reader waits on.
    template <class R>
    R RunForReader(const std::function<R()>& call, R fallback);

    // Received data.
    bool Feed(std::span<const std::uint8_t> bytes, const std::atomic<bool>* stop);
    void DropRecord();
    void LoadTables();
    void BindStream();
    void ResetStream();

    // Readers.
    void PruneReaders();
    void JoinReader(TThSocketRead& reader);
    std::unique_ptr<OrvTransport> BuildTransport(const ConnectionPath& path);
    // What a TLS connect learnt of the host, kept for the TLS results.
    void KeepTlsResults(const OrvTransport& transport);

    // The values the connection string and the profile are built and saved from.
    SessionValues CurrentSessionValues();

    // TLS results.
    void StoreTlsResults(const TlsResults& results) { m_tlsResults.Store(results); }
    void ClearTlsResults() { m_tlsResults.Clear(); }

    std::unique_ptr<TOrvStreamBase> m_stream;
    TelnetMachine m_machine{*this};

    // The readers and the live transport; sends go through it from any thread.
    ReaderSlot m_readers;
    std::unique_ptr<OrvTransport> m_injectedTransport;
    std::atomic<bool> m_closing{false};
    bool m_shutDown = false;

    NotificationHandoff m_handoff;

    // The record being received (the reader's thread).
    RecordChannel m_channel;
    bool m_screenChanged = false;
    bool m_statusChanged = false;
    std::atomic<bool> m_sysReqPending{false};

    // Settings.
    TelnetSettings m_settings;
    std::atomic<int> m_xLockDelay{kDefaultXLockDelay};
    std::atomic<bool> m_newEnvironAllowed{false};
    mutable std::mutex m_locationLock;
    std::string m_location;
    std::string m_conversionTable;
    CertificateForm m_certificateForm;
    PasswordForm m_passwordForm;
    const int m_sessionNumber;

    TlsResultsStore m_tlsResults;

    mutable std::mutex m_suffixLock;  // the reader thread reads the suffix as it negotiates
    std::string m_deviceSuffix;
};

}  // namespace orv
