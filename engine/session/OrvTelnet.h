#pragma once
// TOrvTelnet: the Telnet session under every host session. Its work lives in owned parts,
// and most members here forward to one: ConnectionRunner (readers, transport, sends; its
// header holds the thread and destruction contract), StreamFeed (byte machine and data
// stream), TlsClientForms, TelnetSettings, TlsResultsStore, NotificationHandoff and
// DeviceSuffixLease.
//
// The display sessions derive from it: they create their stream in LoadCodePage (SetStream,
// then TOrvTelnet::LoadCodePage for the tables) and answer their own options by overriding
// Negotiate / SubNegotiate, passing every other option on to this class. Construction is
// two-phase (TOrvComApi::Make): Init calls the virtual LoadCodePage, so a subclass's stream
// exists once Make returns. The destructor of every class below calls ShutDown() first
// thing; a session is never destroyed from inside one of its own notification handlers
// (hand it to Dispatcher::DisposeLater instead).
//
// Threads: settings belong to the owner thread and change while not connected. Connect,
// Disconnect, Close and SendBuffer may be called from any thread, also inside a
// notification handler. The reader runs the machine, the stream and the field rebuild and
// raises the notifications; with SynchronizeEvents on, each one raised outside the main
// thread is handed to the main thread and the raising thread waits. TLS results may be
// read from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/base/LockedText.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/profiles/ConnectionString.h"
#include "engine/session/ConnectionRunner.h"
#include "engine/session/DeviceSuffixLease.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/SessionValues.h"
#include "engine/session/StreamFeed.h"
#include "engine/session/TlsClientForms.h"
#include "engine/session/TelnetSettings.h"

namespace orv {

class TOrvStream;

class TOrvTelnet : public TOrvComApi,
                   public ITelnetMachineHost,
                   public IConnectionRunnerHost,
                   public IStreamFeedHost,
                   public ITlsFormsHost,
                   public IOrvSessionLog {
public:
    static constexpr int kReadBufferSize = TThSocketRead::kReadSize;  // bytes read per wake
    static constexpr int kDefaultKeepAliveTime = TelnetSettings::kDefaultKeepAliveTime;
    static constexpr int kDefaultXLockDelay = 10;
    static constexpr int kConnectTimeoutMs = ConnectionRunner::kConnectTimeoutMs;
    static constexpr int kDestroyWaitMs = ConnectionRunner::kDestroyWaitMs;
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
    void Close() override { m_runner.Close(); }
    // The connection editor the program installed (SessionEditor.h); nothing without one.
    void ShowEditor(void* parent) override;
    void CloseEditor(bool applyChanges) override;
    // Also true while the dump viewer holds the session bound (BindReplay).
    bool IsConnected() const override { return m_forcedConnected.load() || m_runner.IsConnected(); }
    // ssLuLu while connected, else ssNoSession.
    TSessionState GetSessionState() const override { return IsConnected() ? ssLuLu : ssNoSession; }
    // The next Connect uses this transport instead of building one from the settings.
    void UseTransport(std::unique_ptr<OrvTransport> transport) { m_runner.UseTransport(std::move(transport)); }

    // ---- Dispatch ----
    void PostEvent(std::uint8_t code) override;
    // With SynchronizeEvents on and the caller not the main thread: hands the notification to
    // the main thread and waits. There: this class's bookkeeping, then the base dispatch.
    // A subclass override does its own bookkeeping (in the raising thread), then calls this.
    void NotifyEvent(std::uint8_t code) override;
    void NotifyEvent(NotificationCode code) override { NotifyEvent(static_cast<std::uint8_t>(code)); }

    // ---- Received data (the reader's thread; StreamFeed.h) ----
    // True when the screen changed and the fields were rebuilt here. A record whose
    // processing raises is dropped (logged at level 1) and the bytes after it are processed.
    virtual bool NewData(std::span<const std::uint8_t> bytes) { return Rebuild(m_feed.Feed(bytes, nullptr)); }
    void RefreshStatus() override { m_feed.RefreshStatus(); }
    // IAC EOR: the record goes to the stream (binary mode) or to WriteNVT.
    void EndOfRecord() override;
    // A run of data bytes: to PassToStream in binary mode, else NVT text kept for WriteNVT.
    void AddData(std::span<const std::uint8_t> bytes) override;
    // The keep-alive check: ceIsAlive, IAC NOP when KeepAlive is on; true while connected.
    bool CheckAlive() override;
    // The reader ends the connection once the inactivity limit set this.
    bool TimedOut() const override { return TOrvComApi::TimedOut(); }
    // True for a session that rebuilds and announces its screen at each end of record
    // itself; the base rebuilds once per block.
    virtual bool RebuildsPerRecord() const { return false; }
    // The rebuild after a block that changed the screen. A session that can tell that the
    // block changed nothing its lists are made of may count the screen on the lists it has.
    virtual void RebuildAfterBlock() { UpdateFields(); }

    // ---- Replay (the dump viewer; the owner thread, no connection) ----
    // Binding sets the forced-connected flag, attaches the stream's three hooks and puts the
    // byte machine in record mode, so that NewData takes the road of received bytes: binary
    // data into the stream's record, IAC EOR ending it. Unbinding clears the flag, detaches
    // the hooks, drops an unfinished record and gives the machine back its modes. Binding
    // while a reader runs is refused (false): the reader owns the machine and the stream.
    bool BindReplay();
    void UnbindReplay();
    bool ForcedConnected() const { return m_forcedConnected.load(); }
    // The records that follow carry a TN3270E header or none; a 3270 session also switches
    // its stream's header mode.
    virtual void SetReplayHeaderMode(bool on) { Machine().SetTn3270eMode(on); }
    // Bytes of an unfinished record the stream holds; DiscardPending drops them.
    int PendingCount() const { return Stream() ? Stream()->PendingCount() : 0; }
    void DiscardPending();

    // ---- Negotiation (the byte machine's host) ----
    void Negotiate(std::uint8_t verb, std::uint8_t option) override { Machine().BaseNegotiate(verb, option); }
    void SubNegotiate(std::span<const std::uint8_t> bytes) override { Machine().BaseSubNegotiate(bytes); }
    // True for a session that exchanges records: it accepts END-OF-RECORD and ends every
    // outbound record with IAC EOR. The base does.
    bool UsesEndOfRecord() const override { return true; }
    // "VT100" here; the display sessions map a name to their terminal type.
    std::string GetTerminalTypeName() override { return "VT100"; }
    virtual void SetTerminalTypeName(const std::string& /*name*/) {}
    bool BinaryMode() const { return m_feed.Machine().BinaryMode(); }
    bool Tn3270eMode() const { return m_feed.Machine().Tn3270eMode(); }

    // ---- Sending (any thread) ----
    // Writes the bytes as one unit; the count, or 0 when nothing could be sent.
    int SendBuffer(std::span<const std::uint8_t> bytes) override { return m_runner.Send(bytes); }
    void HoldSends() override { m_runner.HoldSends(); }
    virtual void SendString(std::string_view text);
    // The stream's record (0xFF already doubled), then IAC EOR when the session uses records.
    void SendRecord(std::span<const std::uint8_t> record) override;
    void SendNop();
    // Only while connected: IAC AO (sets SysReqPending) and IAC IP.
    void SendSysReq();
    void SendAttn();
    bool SysReqPending() const { return m_sysReqPending.load(); }
    void SetSysReqPending(bool value) { m_sysReqPending = value; }

    // ---- Settings (TelnetSettings.h) ----
    bool KeepAlive() const { return m_settings.KeepAlive; }
    void SetKeepAlive(bool value) { m_settings.KeepAlive = value; }
    int KeepAliveTime() const { return m_settings.KeepAliveTime; }
    void SetKeepAliveTime(int ms) { m_settings.KeepAliveTime = ms; }
    // Milliseconds of silence after a record before the lock indicator is refreshed.
    int XLockDelay() const { return m_xLockDelay.load(); }
    void SetXLockDelay(int ms) { m_xLockDelay = ms; }
    bool Extended() const override { return m_settings.Extended; }
    void SetExtended(bool value) { m_settings.Extended = value; }
    std::string Location() const override { return m_location.Get(); }
    void SetLocation(const std::string& text) { m_location.Set(text); }
    bool NewEnvironAllowed() const override { return m_newEnvironAllowed.load(); }
    // The keyboard map's name: the base's KbdProfile text.
    std::string KeyboardMapName() const { return KbdProfile(); }
    void SetKeyboardMapName(const std::string& name) { SetKbdProfile(name); }
    const QelmAgentSettings& QelmSettings() const { return m_settings.Qelm; }
    void SetQelmSettings(QelmAgentSettings settings) { m_settings.Qelm = std::move(settings); }

    // TLS settings.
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
    // CertErrors: one entry per fault, each marked accepted or not; CertErrorCount: those not
    // accepted. CipherText: the TLS status lines, each ended by CR LF.
    std::string SSLCertificateSubject() const { return m_tlsResults.Get(&TlsResults::SSLCertificateSubject); }
    std::string SSLCertificateIssuer() const { return m_tlsResults.Get(&TlsResults::SSLCertificateIssuer); }
    std::optional<SystemTimePoint> SSLCertificateValidFrom() const { return m_tlsResults.Get(&TlsResults::SSLCertificateValidFrom); }
    std::optional<SystemTimePoint> SSLCertificateValidTo() const { return m_tlsResults.Get(&TlsResults::SSLCertificateValidTo); }
    std::optional<TlsCipherInfo> SSLCipherInfo() const { return m_tlsResults.Get(&TlsResults::SSLCipherInfo); }
    std::vector<CertFault> CertErrors() const { return m_tlsResults.Get(&TlsResults::CertErrors); }
    int CertErrorCount() const { return m_tlsResults.Get(&TlsResults::CertErrorCount); }
    std::string CipherText() const { return m_tlsResults.Get(&TlsResults::CipherText); }
    // The forms the UI hooks in; without them the decisions are those of
    // HeadlessTlsClientHost (a fault not accepted refuses; no password is asked).
    void SetCertificateForm(CertificateForm form) { m_tlsForms.SetCertificateForm(std::move(form), *this); }
    void SetPasswordForm(PasswordForm form) { m_tlsForms.SetPasswordForm(std::move(form), *this); }

    // SOCKS (the COM layer fills it; version svNoSocks: direct).
    SocksInfo& GetSocksInfo() { return m_settings.Socks; }
    const SocksInfo& GetSocksInfo() const { return m_settings.Socks; }

    // Gateway. The port is kept as text, as the profile stores it; above 0 it replaces Port.
    std::string GatewayIP() const override { return m_settings.Gateway.GatewayIP; }
    void SetGatewayIP(const std::string& address) { m_settings.Gateway.GatewayIP = address; }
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

    // Display-session settings.
    TOrvUniqueType SuffixType() const { return m_settings.SuffixType; }
    void SetSuffixType(TOrvUniqueType value) { m_settings.SuffixType = value; }
    bool HllApiAutoShortName() const { return m_settings.HllApiAutoShortName; }
    void SetHllApiAutoShortName(bool value) { m_settings.HllApiAutoShortName = value; }
    char HllApiPreferredShortName() const { return m_settings.HllApiPreferredShortName; }
    void SetHllApiPreferredShortName(char value) { m_settings.HllApiPreferredShortName = PreferredShortName(value); }

    // Settings only some display sessions hold, for the connection string and the profile;
    // the base ignores a value set and gives the neutral one.
    virtual std::string UserId() const { return {}; }
    virtual void SetUserId(const std::string& /*value*/) {}
    virtual std::string Password() const { return {}; }
    virtual void SetPassword(const std::string& /*value*/) {}
    virtual bool ReplInvalidCharWithNull() const { return false; }
    virtual void SetReplInvalidCharWithNull(bool /*value*/) {}
    // The terminal type a connection string starts from, by name; empty: none.
    virtual std::string DefaultTerminalTypeName() const { return {}; }
    // The terminal type as stored in connection strings and profiles: what
    // SetTerminalTypeName takes back, without the device name a plain TN3270 connection adds.
    virtual std::string StoredTerminalTypeName() { return GetTerminalTypeName(); }
    // The suffix taken from the profile's suffix pool at connect; empty while disconnected.
    std::string DeviceSuffix() const { return m_deviceSuffix.Get(); }

    // Debug: true while the process log level is not 0; setting it sets level 9 or 0.
    bool Debug() const { return LogLevel() != 0; }
    void SetDebug(bool value);
    // The process log folder.
    std::string DebugDir() const { return LogDir(); }
    void SetDebugDir(const std::string& folder) { SetLogDir(folder); }
    // Opens (above 0) or closes the session's own daily LOG and DAT files; sets the level.
    void SetDebugLevel(int level);
    // The number that names this session's log files; unique among the live sessions.
    int SessionNumber() const { return m_sessionNumber; }

    // Code pages and the custom conversion table: a change reloads the stream's tables.
    void SetCodePage(const std::string& value) override;
    void SetInputCodePage(const std::string& name) override;
    void SetOutputCodePage(const std::string& name) override;
    std::string GetConversionTable() const override { return m_feed.ConversionTable(); }
    void SetConversionTable(const std::string& name) override { m_feed.SetConversionTable(name); }
    // Loads the stream's tables from CodePage; the display sessions create their stream first.
    virtual void LoadCodePage() { m_feed.LoadTables(CodePage()); }

    // Closes the session's own log files, then stores the host.
    void SetHost(const std::string& value) override;
    std::string GetHost() const override { return TOrvComApi::GetHost(); }
    std::int32_t GetPort() const override { return TOrvComApi::GetPort(); }
    std::string GetSessionType() const override { return TOrvComApi::GetSessionType(); }
    // The stream's size, else the base's.
    std::int32_t GetCols() const override { return Stream() ? Stream()->GetCols() : TOrvComApi::GetCols(); }
    std::int32_t GetRows() const override { return Stream() ? Stream()->GetRows() : TOrvComApi::GetRows(); }
    void SetLastErrMsg(const std::string& text) override { TOrvComApi::SetLastErrMsg(text); }

    // The base part, then the session type (ApplyProfileSessionType) and the Telnet part
    // (TelnetProfileXml.h).
    void LoadFromXml(const TXMLConnectionType& connection) override;
    void SaveToXml(TXMLConnectionType& connection) override;

    // The data stream; null until a subclass sets one.
    TOrvStreamBase* Stream() const { return m_feed.Stream(); }
    // The stream as S, or null; the exact class is told without a search of the bases, as
    // the record path asks for it several times a record.
    template <class S>
    S* StreamAs() const {
        TOrvStreamBase* stream = Stream();
        if (stream && typeid(*stream) == typeid(S)) return static_cast<S*>(stream);
        return dynamic_cast<S*>(stream);
    }

    // ---- Logs ----
    bool LogOn(int level) const override { return TOrvComApi::LogOn(level); }
    void FlushLog() override { TOrvComApi::FlushLogs(); }
    void Log(int level, const std::string& text) override { WriteLog(level, text); }
    void Dump(int level, const std::string& title, std::span<const std::uint8_t> bytes) override {
        LogData(level, title, false, bytes);
    }
    void WriteLog(int level, std::string_view text) override { TOrvComApi::WriteLog(level, text); }
    void WriteLog(int level, const std::string& text) override { TOrvComApi::WriteLog(level, text); }
    void WriteLog(int level, const char* text) { TOrvComApi::WriteLog(level, text); }
    void LogDataArr(int level, std::string_view title, bool ebcdic, std::span<const std::uint8_t> bytes) override {
        LogData(level, title, ebcdic, bytes);
    }
    using TOrvComApi::LogValues;
    void LogValues(int level, std::string_view title, std::span<const LogParam> values) override {
        TOrvComApi::LogValues(level, title, values);
    }

    // ---- TLS client host (the reader's thread; TlsClientForms.h) ----
    bool AcceptCertificate(const TlsResults& results) { return m_tlsForms.AcceptCertificate(results); }
    std::optional<std::string> AskPassword() { return m_tlsForms.AskPassword(); }

protected:
    // First thing in every destructor below (idempotent): dispatch stops, the readers end
    // and are waited for, the stream's hooks are removed.
    void ShutDown();

    // Settles the defaults (24 x 80) and loads the code page; each Connect builds its transport.
    virtual void CreateTransport();
    // Hands data bytes to the stream's AddData.
    virtual void PassToStream(std::span<const std::uint8_t> bytes) { m_feed.PassToStream(bytes); }
    // Shows one record of plain NVT text in the screen buffer (after its 5-byte header).
    virtual void WriteNVT(std::span<const std::uint8_t> bytes) { m_feed.ShowNvtText(bytes); }
    // Raises ceKbdLocked or ceKbdUnLocked when the status text and the locked flag disagree.
    void CheckKeyboardLock() override;
    // The activity time-out logged at connect; 0 unless a session has one.
    virtual int ActivityTimeout() const { return 0; }

    // Device names, user ids and sign-on passwords are stored trimmed and in upper case.
    static std::string TrimUpper(const std::string& text);
    // A display session takes the next free suffix of its profile's suffix pool of this
    // kind at connect (none for utNone) and gives it back at disconnect.
    void TakeDeviceSuffix(TOrvUniqueType kind) { m_deviceSuffix.Take(ProfileId(), kind); }
    void GiveBackDeviceSuffix() { m_deviceSuffix.GiveBack(ProfileId()); }

    // Replaces the stream (the old one is freed). Raises std::logic_error while a reader
    // runs: a subclass creates its stream only while not connected.
    void SetStream(std::unique_ptr<TOrvStreamBase> stream);
    // The stream as a display stream with a screen buffer, else null.
    TOrvStream* DisplayStream() const { return m_feed.DisplayStream(); }
    bool HasReader() const { return m_runner.HasReader(); }
    void SetNewEnvironAllowed(bool value) { m_newEnvironAllowed = value; }
    // The byte machine, for the option answers of the subclasses.
    TelnetMachine& Machine() { return m_feed.Machine(); }

    // The display sessions' connection string (TelnetConnectionString.h): Apply stores the
    // text (base), then maps it; an unknown "TRM=" name raises, the pairs before it applied.
    void ApplyConnectionString(const std::string& text, ConnectionDialect dialect);
    std::string BuildConnectionString(ConnectionDialect dialect);

    // The Display attributes both display sessions carry (TelnetProfileXml.h); the sessions
    // call them after the Telnet part and add their own.
    void LoadDisplaySessionFromXml(const TXMLConnectionType& connection);
    void SaveDisplaySessionToXml(TXMLConnectionType& connection);

    // A session type read from a profile: taken only when it names this session's own kind
    // (the type the session has now); another kind is ignored with a level-1 line.
    bool ApplyProfileSessionType(const std::string& type);

private:
    // ---- IConnectionRunnerHost (the reader's thread) and ITlsFormsHost ----
    bool DispatchStopped() const override { return IsBeingDestroyed(); }
    void ResetStream() override { m_feed.Unhook(true); }
    bool FeedBlock(std::span<const std::uint8_t> block, const std::atomic<bool>& stop) override {
        const auto batch = BatchLogs();  // the block's lines go out in one write when it ends
        return Rebuild(m_feed.FeedBlock(block, stop));
    }
    bool RecordPending() const override { return m_feed.RecordPending(); }
    int StatusDelayMs() const override { return XLockDelay(); }

    // Rebuilds the fields after a block that changed the screen, unless RebuildsPerRecord.
    bool Rebuild(bool screenChanged);
    void NotifyHere(std::uint8_t code);
    void TelnetBookkeeping(std::uint8_t code);
    // IAC and one command, dumped, then sent.
    void SendCommand(std::uint8_t command, const char* title);
    // The values the connection string and the profile are built and saved from.
    SessionValues CurrentSessionValues();

    TelnetSettings m_settings;
    TlsResultsStore m_tlsResults;
    NotificationHandoff m_handoff;
    StreamFeed m_feed{*this, *this};
    TlsClientForms m_tlsForms{*this, m_handoff, *this, m_tlsResults, Prompts()};
    ConnectionRunner m_runner{*this, m_handoff, m_tlsForms, m_settings.Tls, m_tlsResults};
    bool m_shutDown = false;
    std::atomic<bool> m_sysReqPending{false};
    std::atomic<int> m_xLockDelay{kDefaultXLockDelay};
    std::atomic<bool> m_newEnvironAllowed{false};
    std::atomic<bool> m_forcedConnected{false};
    bool m_savedBinaryMode = false;  // the machine's modes before BindReplay
    bool m_savedTn3270eMode = false;
    LockedText m_location;
    const int m_sessionNumber;
    DeviceSuffixLease m_deviceSuffix{*this};
};

}  // namespace orv
