#pragma once
// TOrv5250: the 5250 display session. A Telnet session that answers the TN5250 negotiation
// (TERMINAL-TYPE with the 5250 terminal names, NEW-ENVIRON with the sign-on values and the
// host's IBMRSEED), owns a 5250 data stream, rebuilds the field list after every host
// record, and turns attention keys, key strings and field edits into 5250 input records.
//
// Threads: settings belong to the owning thread and change while not connected; the
// negotiation, the records and the rebuild run in the reader thread (see TOrvTelnet).
// SetAidKey, SendAid and SendKeys run in the caller's thread. A host may write while the
// keyboard is free, so whatever touches the stream from either side (records, rebuilds,
// input records) holds the session's stream lock; field objects are read and written under
// the screen lock, taken after the stream lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/tn5250/Orv5250Screen.h"
#include "engine/session/KeysPassFlag.h"
#include "engine/session/LoadedTables.h"
#include "engine/tn5250/Orv5250TerminalType.h"
#include "engine/session/OrvPool.h"
#include "engine/session/OrvSessionCollection.h"
#include "engine/session/OrvTelnet.h"
#include "platform/RecursiveLock.h"

namespace orv {

class TOrv5250stream;

class TOrv5250 : public TOrvTelnet {
public:
    static constexpr std::uint8_t kAidSysReq = akSysReq;
    static constexpr std::uint8_t kAidReset = akReset;
    static constexpr std::uint8_t kMaxAid = akRecordBackSpace;

    explicit TOrv5250(Component* owner = nullptr);
    ~TOrv5250() override;

    // TOrvTelnet::Init, then session type "TN5250", NEW-ENVIRON allowed, terminal type tt3179m2.
    void Init() override;

    // ---- Terminal type ----
    TOrv5250TerminalType TerminalType() const { return m_terminalType; }
    // Ignored while connected.
    void SetTerminalType(TOrv5250TerminalType type);
    std::string GetTerminalTypeName() override;
    // Upper-cased and matched; an unknown name raises EParameterError "Invalid terminal type".
    void SetTerminalTypeName(const std::string& name) override;
    std::string GetModel() const override;
    // "IBM-3179-2": where a connection string starts.
    std::string DefaultTerminalTypeName() const override;
    bool Monochrome() const { return TerminalTypeInfo(m_terminalType).Monochrome; }

    // ---- Sign-on values (stored trimmed and upper-cased) ----
    void SetDeviceName(const std::string& value) override;
    std::string UserId() const override;
    void SetUserId(const std::string& value) override;
    // Never logged or dumped.
    std::string Password() const override;
    void SetPassword(const std::string& value) override;
    // The seed the host sent as IBMRSEED, 16 hex digits; empty until one came.
    std::string RandomSeed() const;

    // "A" ... "Z"; anything else is stored as "A".
    // The screen control asks the user for the system-request command text.
    bool SysReqDlg() const { return m_sysReqDlg; }
    void SetSysReqDlg(bool value) { m_sysReqDlg = value; }
    bool AsksSysReqCommand() const override { return m_sysReqDlg; }
    // Stored, and passed on to the stream (now and at each new stream).
    bool ReplInvalidCharWithNull() const override { return m_replInvalidCharWithNull; }
    void SetReplInvalidCharWithNull(bool value) override;
    // The kind of suffix taken, at connect, from the suffix pool of ProfileId().
    bool GetUseLastLUName() const override { return m_useLastLUName; }
    void SetUseLastLUName(bool value) override { m_useLastLUName = value; }
    // While connected and not set otherwise: DeviceName + DeviceSuffix.
    std::string GetLastLUName() const override;
    void SetLastLUName(const std::string& value) override;

    // ---- Connection string and profile ----
    // Settings from text: the 5250 keys (USR=, PWD=, WTDReplInvalidCharWithNull=) besides
    // the common ones; EXT= on only for "Y". An unknown TRM= name raises EParameterError,
    // the pairs before it applied.
    void SetConnectionString(const std::string& text) override;
    // The terminal type always, the sign-on values when not blank.
    std::string GetConnectionString() override;
    // The Telnet part, then the Display attributes of a 5250 session: suffix kind, HLLAPI
    // short names, last LU name, user, password (stored protected), system-request dialog,
    // invalid-character option; Host Dump as Debug.
    void LoadFromXml(const TXMLConnectionType& connection) override;
    void SaveToXml(TXMLConnectionType& connection) override;

    // Published: the message-waiting light went on / off (run as SyncCall runs handlers).
    OrvNotifyEvent OnMessageWaitingOn;
    OrvNotifyEvent OnMessageWaitingOff;

    // ---- Connection ----
    // A fresh stream (empty 24 x 80 screen, SNA state 0), no seed; then the Telnet connect.
    void Connect() override;
    void Disconnect() override;

    // The 5250 entry to the session pools: a session of the pool in use under sessionId, or
    // a free one, or a new one (added in use under its SessionId); none when the pool is
    // full, or when sessionId is kNoSessionId, nothing matches and the rule is GiveNone. The
    // session's inactivity time-out becomes timeoutMinutes. The pool owns it.
    static TOrv5250* AcquireFromPool(const std::string& poolId, const std::string& sessionId, int timeoutMinutes,
                                     UnknownIdRule rule = UnknownIdRule::MakeNew);

    // The session's stream; null only before Init.
    TOrv5250stream* GetStream() const;

    // ---- Screen ----
    // A new screen from the stream's buffer, under the stream lock and the screen lock: its
    // copy taken, its lists made on their first read; nothing while not connected.
    void UpdateFields() override;
    // UpdateFields, unless the block changed nothing the lists are made of and nobody
    // changed the lists: then the screen is counted on the lists it has.
    void RebuildAfterBlock() override;
    // The base applies the record to the stream, under the stream lock (reader thread).
    void EndOfRecord() override;
    // The base, then the text becomes the message line of the field list and the stream's,
    // both in one hold of the stream lock and the screen lock.
    void SetMessageLine(const std::string& text) override;
    void NotifyEvent(std::uint8_t code) override;
    using TOrvTelnet::NotifyEvent;
    // A new stream with the session's size and monochrome option, its tables from CodePage.
    // Nothing while a reader runs (the reader owns the stream then).
    void LoadCodePage() override;
    // Nothing for a text without a decimal digit.
    void SetCodePage(const std::string& value) override;

    // ---- Keys ----
    // Key strings: the wait marks are split off by the session's TOrvSync, which hands each
    // part back. A part with no single "@" is typed as the base types it (brace tokens);
    // otherwise text replaces the whole text of the cursor field, and "@" mnemonics act
    // ("@E" ENTER, "@T" tab, "@F" erase, ...; an attention key ends the part). Raises
    // EEntryError "Invalid cursor position" for text or a field key without a cursor field.
    void SendKeys(const std::string& text) override;
    // Keeps the command text for the system-request record, then sends SYSREQ.
    bool SystemRequest(const std::string& command) override;

    // ---- Negotiation (reader thread) ----
    void SubNegotiate(std::span<const std::uint8_t> bytes) override;
    // The NEW-ENVIRON IS payload (after the option byte); passwordAt / passwordLen give
    // where the password value sits in it (for the masked dump).
    std::string BuildEnvironReply(std::size_t* passwordAt = nullptr, std::size_t* passwordLen = nullptr) const;
    // The code-page number sent as CODEPAGE and the character set sent as CHARSET.
    int CodePageNumber() const;
    int CharacterSetNumber() const;

    // ---- Attention keys ----
    // "ENTER", "PF01", ...; empty for 0, numbers above 39 and those without an AID name.
    static std::string AidKeyName(std::uint8_t number);
    // The AID byte of a number; none for keys without one (0, SYSREQ, RESET, above 39).
    static std::optional<std::uint8_t> AidByte(std::uint8_t number);
    // The number of an AID name (compared upper-cased); none when unknown.
    static std::optional<std::uint8_t> AidNumber(const std::string& name);
    // Raises EInvalidParameter "ERROR. Invalid AidKey value:$%.2X" above 39.
    void SetAidKey(std::uint8_t number) override;
    // Raises EParameterError "Invalid aid key" for an unknown name.
    bool SendAid(const std::string& name) override;
    bool SendAttentionKey(std::uint8_t number) override;
    // The AID byte that the last key set (0 when none).
    std::uint8_t PendingAid() const { return m_pendingAid; }

    // From the screen copy of the last rebuild, under the screen lock.
    std::string GetRowText(int row, bool attr, bool eab) override;

protected:
    // Plain NVT text becomes one input field per line.
    void WriteNVT(std::span<const std::uint8_t> bytes) override;

private:
    void ReadRequestedVars(std::span<const std::uint8_t> bytes);
    void SendEnvironReply();
    void SendSystemRequestRecord();
    void ShareModifiedFlags(const std::vector<FieldPtr>& edit, const TOrv5250display& display);
    void WriteBackAndSend(std::uint8_t number);
    void InterpretKeys(const std::string& keys);

    TOrv5250TerminalType m_terminalType = TOrv5250TerminalType::tt3179m2;
    mutable std::mutex m_signOnLock;  // the sign-on values are read by the reader thread
    RecursiveLock m_streamLock;       // the stream: reader thread vs caller's thread
    std::string m_userId;
    std::string m_password;
    std::string m_randomSeed;
    std::uint8_t m_pendingAid = 0;
    std::string m_lastLUName;
    bool m_useLastLUName = false;
    KeysPassFlag m_keysPass{KeysPassFlag::OnPart::Keep};  // a key string is on its way through the TOrvSync
    bool m_sysReqDlg = false;
    std::string m_systemRequest;  // the command text of the next system-request record
    bool m_replInvalidCharWithNull = false;
    // The newest screen's copy, under the screen lock; each screen's lists keep their own.
    std::shared_ptr<Orv5250Screen> m_screen = std::make_shared<Orv5250Screen>();
    std::string m_builtStatus;  // the keyboard state the last rebuild saw; under the stream lock
    LoadedTables m_tables;  // what the last code page load left in the stream
};

}  // namespace orv
