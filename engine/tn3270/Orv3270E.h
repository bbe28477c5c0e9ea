#pragma once
// TOrv3270E: the 3270 display session. A Telnet session that negotiates TN3270E (or plain
// TN3270 with the device name in the terminal type), owns a 3270 stream with its
// presentation space, rebuilds the field list after every host screen, and turns attention
// keys, key strings and field edits into inbound 3270 records.
//
// Threads: settings belong to the owning thread and change while not connected. The
// negotiation, the records, the write-back of typed fields at the start of host data and
// the field rebuild run in the reader thread; attention keys and key strings in the
// caller's thread. Everything that touches the presentation space from either side runs
// under the session's stream lock (a re-entrant lock that runs queued main-thread calls
// while the main thread waits for it), so the two threads never touch the buffer at once.
// Field objects are read and written under the screen lock, taken after the stream lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "engine/tn3270/Orv3270ScreenCopy.h"
#include "engine/tn3270/Orv3270Stream.h"
#include "engine/session/KeysPassFlag.h"
#include "engine/session/LoadedTables.h"
#include "engine/tn3270/Orv3270TerminalType.h"
#include "engine/session/OrvSessionCollection.h"
#include "engine/session/OrvPool.h"
#include "engine/session/OrvTelnet.h"
#include "engine/tn3270/Tn3270eNegotiation.h"
#include "platform/RecursiveLock.h"

namespace orv {

class TOrv3270E : public TOrvTelnet {
public:
    static constexpr int kDefaultCodePageNumber = 37;

    explicit TOrv3270E(Component* owner = nullptr);
    ~TOrv3270E() override;

    // TOrvTelnet::Init, then keep-alive on, session type "TN3270", the default functions,
    // code page 37, terminal type tt3278m2E (which makes the stream) and TN3270E accepted.
    void Init() override;

    // Finds (or makes) the pool of that id and takes a free session of that session id from
    // it, else a new session added to the pool under its own SessionId; null when the pool
    // is full, or when sessionId is kNoSessionId, nothing matches and the rule is GiveNone.
    // The session's inactivity time-out becomes timeoutMinutes. The pool owns it.
    static TOrv3270E* AcquireFromPool(const std::string& poolId, const std::string& sessionId, int timeoutMinutes,
                                      UnknownIdRule rule = UnknownIdRule::MakeNew);

    // ---- Terminal type ----
    TOrv3270TerminalType TerminalType() const { return m_terminalType; }
    // Ignored while connected; otherwise sets the model's size and makes a fresh stream.
    void SetTerminalType(TOrv3270TerminalType type);
    // The type's name; while connected in plain TN3270 before any SNA session, with a device
    // name: name "@" device name and suffix.
    std::string GetTerminalTypeName() override;
    // EParameterError "Invalid terminal type" for a name the table does not know.
    void SetTerminalTypeName(const std::string& name) override;
    std::string GetModel() const override;
    // "IBM-3278-2-E": where a connection string starts; GetConnectionString leaves it out.
    std::string DefaultTerminalTypeName() const override;
    std::string StoredTerminalTypeName() override;
    TSessionState GetSessionState() const override;

    // ---- Device names and suffixes ----
    // Stored trimmed and upper-cased.
    void SetDeviceName(const std::string& value) override;
    bool GetUseLastLUName() const override { return m_useLastLUName.load(); }
    void SetUseLastLUName(bool value) override { m_useLastLUName = value; }
    std::string GetLastLUName() const override;
    void SetLastLUName(const std::string& value) override;

    // ---- Other settings ----
    // TN3270E function codes as a bit set (bit n = code n).
    std::uint8_t Functions() const { return m_functions.load(); }
    void SetFunctions(std::uint8_t functions) { m_functions = functions; }
    bool EnableGE() const { return m_enableGE; }
    void SetEnableGE(bool value);
    int CodePageNumber() const { return m_codePageNumber; }
    // The first run of digits in the text names the page ("United States [CP037/2]": 37);
    // a text without digits changes nothing.
    void SetCodePage(const std::string& value) override;
    void SetFtBufferSize(std::int32_t value) override;
    void SetFtHandler(OrvFtHandler handler) override;

    // ---- Connection string and profile ----
    // Settings from text: the common keys and GWE=; EXT= turns Extended off for anything but
    // "Y". An unknown TRM= name raises EParameterError, the pairs before it applied.
    void SetConnectionString(const std::string& text) override;
    std::string GetConnectionString() override;
    // The Telnet part, then the Display attributes of a 3270 session: suffix kind, HLLAPI
    // short names, last LU name, EnableGE; Host Dump as Debug.
    void LoadFromXml(const TXMLConnectionType& connection) override;
    void SaveToXml(TXMLConnectionType& connection) override;

    // The session's stream; null only while it is being replaced.
    TOrv3270stream* GetStream() const { return StreamAs<TOrv3270stream>(); }

    // ---- Connection ----
    // A fresh stream (no SNA session, no TN3270E header), the write-back hook, then the
    // Telnet connect.
    void Connect() override;
    void LoadCodePage() override;

    // ---- Negotiation and records (reader thread) ----
    void Negotiate(std::uint8_t verb, std::uint8_t option) override;
    // The machine's TN3270E mode and the stream's header mode together.
    void SetReplayHeaderMode(bool on) override;
    void SubNegotiate(std::span<const std::uint8_t> bytes) override;
    // Applies the record under the stream lock; a changed screen is rebuilt and announced.
    void EndOfRecord() override;
    bool RebuildsPerRecord() const override { return true; }

    using TOrvTelnet::NotifyEvent;
    // Takes or gives back the device suffix on connect and disconnect, empties the field
    // lists, then the Telnet dispatch.
    void NotifyEvent(std::uint8_t code) override;

    // ---- Screen ----
    // A new screen from the presentation space (under the screen lock): its copy taken, its
    // lists made on their first read.
    void UpdateFields() override;
    // From the copy of the last rebuild; EParameterError "Invalid row" outside the screen.
    std::string GetRowText(int row, bool attr, bool eab) override;

    // ---- Keys (caller's thread) ----
    // Refused while not connected or while the keyboard is locked (RESET excepted).
    void SetAidKey(std::uint8_t number) override;
    // EParameterError "Invalid aid key" for an unknown name.
    bool SendAid(const std::string& name) override;
    bool SendAttentionKey(std::uint8_t number) override;
    // Key strings with "@" mnemonics; the rest goes to the base's brace tokens. Each call
    // goes through the session's own TOrvSync, which splits the string at its wait marks.
    void SendKeys(const std::string& text) override;
    // True only while a part of a key string is handed back by the TOrvSync.
    bool KeysPass() const { return m_keysPass.IsSet(); }

    // The stream's data hook: typed fields into the presentation space before host data.
    void UpdateBufferFromFields();

private:
    void SendTn3270e(std::span<const std::uint8_t> payload);
    void AnswerNewEnviron();
    std::string RequestedDeviceName() const;
    void RefuseTn3270e();
    // Modified edit fields into the presentation space; true when one was written. The
    // caller holds the stream lock, then the screen lock.
    bool WriteBackFields(bool clearModified);
    // When the presentation space holds what the lists were last made from and nobody
    // changed the lists since (ScreenKept): counts the screen on the lists it has
    // (RecountScreen) and answers true; otherwise false, and the caller rebuilds.
    bool KeepScreen(TOrv3270stream& stream);
    // The same for a caller that holds the stream lock.
    bool KeepScreenLocked(TOrv3270stream& stream);
    void RunKeys(const std::string& text);

    TOrv3270TerminalType m_terminalType = TOrv3270TerminalType::tt3278m2E;
    mutable std::mutex m_nameLock;  // the reader thread reads and writes LastLUName
    std::string m_lastLUName;
    std::atomic<bool> m_useLastLUName{false};
    std::atomic<std::uint8_t> m_functions{tn3270e::kDefaultFunctions};
    KeysPassFlag m_keysPass{KeysPassFlag::OnPart::Clear};
    bool m_enableGE = false;
    int m_codePageNumber = kDefaultCodePageNumber;

    RecursiveLock m_streamLock;  // the presentation space: reader thread vs caller's thread
    class RecordScreenHold;
    RecordScreenHold* m_recordHold = nullptr;  // the record being applied (under the stream lock)
    std::mutex m_copyLock;       // which copy is the newest: rebuild vs row readers
    // The newest screen's copy; each screen's lists keep their own for their fill.
    std::shared_ptr<Orv3270ScreenCopy> m_copy = std::make_shared<Orv3270ScreenCopy>();
    // Under the stream lock: typed fields written into the presentation space since the
    // last rebuild, and the status text (the keyboard state) the last screen was shown with.
    bool m_wroteBack = false;
    std::string m_shownStatus;
    LoadedTables m_tables;  // under the stream lock
};

}  // namespace orv
