/*
 * Ties the connection runner, the stream feed and the base session together: it starts and stops
 * the reader, routes received bytes, frames what is sent and raises notifications. Received data
 * comes back from the feed as AddData for a run of bytes and EndOfRecord where a record ends,
 * after which Rebuild may renew the fields. While a reader runs, a notification goes from
 * PostEvent through NotifyEvent to NotifyHere, crossing to the main thread when SynchronizeEvents
 * asks for it. The reader owns the byte machine and the stream, so Connect, BindReplay and
 * SetStream test for one before they touch either.
 */
#include "engine/session/OrvTelnet.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "engine/base/TextCase.h"
#include "engine/log/LogLevels.h"
#include "engine/log/OrvFechaLogg.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/session/NotificationBooks.h"
#include "engine/session/SessionEditor.h"
#include "engine/stream/OrvStream.h"
#include "engine/telnet/TelnetCodes.h"
#include "platform/Dispatcher.h"
#include "platform/Format.h"

namespace orv {

namespace {

// Dump titles for SendCommand, which fills in 2 as the count: "TN STREAM SENT (ASCII): 2 BYTES".
constexpr const char* kSentAscii = "TN STREAM SENT (ASCII): %d BYTES";
constexpr const char* kSentEbcdic = "TN STREAM SENT (EBCDIC): %d BYTES";

// Numbers that name the sessions' log files; never reused while the process runs.
std::atomic<int> g_sessionNumbers{0};

// Masks the top bit first, so a code gets the same answer with that bit set or clear.
bool IsNegotiationCode(std::uint8_t code) {
    const std::uint8_t plain = code & 0x7F;
    return plain == ceNegociateOption || plain == ceNegociateSubOption;
}

}  // namespace

// ---- Construction ----

TOrvTelnet::TOrvTelnet(Component* owner) : TOrvComApi(owner), m_sessionNumber(++g_sessionNumbers) {}

TOrvTelnet::~TOrvTelnet() {
    ShutDown();
    // The session's own files close; the process log stays as it is.
    SetSessionLogs(nullptr, nullptr);
}

void TOrvTelnet::Init() {
    TOrvComApi::Init();
    CreateTransport();
}

void TOrvTelnet::CreateTransport() {
    SetStoredScreenSize(24, 80);
    // Comes before the conversion table because a display session creates its stream in this
    // virtual call.
    LoadCodePage();
    m_feed.ApplyConversionTable();
}

void TOrvTelnet::ShutDown() {
    // Every destructor down the hierarchy calls this, so only the first call does the work.
    if (m_shutDown) return;
    m_shutDown = true;
    // Marked before the disconnect, so that NotifyEvent drops whatever is raised from here on
    // instead of calling into a half-destroyed session.
    MarkDestroying();
    if (HasReader()) Disconnect();
    // The readers must have ended before the hooks go, since a running reader still uses the
    // stream.
    m_runner.StopAll();
    m_feed.Unhook(false);
    FlushLogs();
}

// ---- Connection ----

void TOrvTelnet::Connect() {
    if (LogOn(kLogEvents)) WriteLog(kLogEvents, "TOrvTelnet.Connect -> Class is " + ClassName());
    // The machine and the stream belong to the reader while one runs.
    if (HasReader()) return;
    TOrvComApi::Connect();
    m_runner.Prune();
    // Emptied before the reader starts, so the getters cannot show the previous host's certificate
    // as this one's.
    m_tlsResults.Clear();
    WriteLog(kLogEvents, "TOrvTelnet.Connect -> I10");
    m_feed.Restart();
    const ConnectionPath path = ChooseConnectionPath(GetHost(), GetPort(), m_settings.Gateway, m_settings.Socks, m_settings.SSL);
    if (LogOn(kLogSettings)) {
        WriteLog(kLogSettings, Format("InactivityTimeout: %d", InactivityTimeout()));
        WriteLog(kLogSettings, Format("ActivityTimeout: %d", ActivityTimeout()));
    }
    auto transport = m_runner.BuildTransport(path);
    m_feed.Hook(*this);
    // Last step: from here the reader's thread uses the machine and the stream, so both must be
    // ready and hooked.
    m_runner.Start(std::move(transport), path, KeepAliveTime());
}

void TOrvTelnet::Disconnect() {
    WriteLog(kLogEvents, "TOrvTelnet.Disconnect");
    TOrvComApi::Disconnect();
    if (HasReader()) Close();
    FlushLogs();
}

// ---- Replay ----

bool TOrvTelnet::BindReplay() {
    if (HasReader()) return false;
    // A second bind must not save the modes again, or it would store the replay's own binary mode
    // as the one to restore.
    if (m_forcedConnected) return true;
    m_savedBinaryMode = BinaryMode();
    m_savedTn3270eMode = Tn3270eMode();
    m_forcedConnected = true;
    m_feed.Hook(*this);
    Machine().SetBinaryMode(true);
    return true;
}

void TOrvTelnet::UnbindReplay() {
    if (!m_forcedConnected) return;
    m_forcedConnected = false;
    DiscardPending();
    // Connect does not refuse a bound session, so a reader may own the machine by now; its hooks
    // and modes are then left alone.
    if (HasReader()) return;
    m_feed.Unhook(false);
    Machine().SetBinaryMode(m_savedBinaryMode);
    // Goes through the virtual setter rather than the machine, so a 3270 session switches its
    // stream's header mode back too.
    SetReplayHeaderMode(m_savedTn3270eMode);
}

void TOrvTelnet::DiscardPending() {
    if (Stream() && !HasReader()) Stream()->DiscardRecord();
}

// ---- Dispatch ----

void TOrvTelnet::PostEvent(std::uint8_t code) {
    // While a reader runs, a notification is raised at once in the calling thread.
    if (HasReader()) {
        NotifyEvent(code);
        return;
    }
    TOrvComApi::PostEvent(code);
}

void TOrvTelnet::NotifyEvent(std::uint8_t code) {
    if (IsBeingDestroyed()) return;
    // Held answers go before anything a handler may do or wait for.
    if (!IsNegotiationCode(code) || MayReachHandler(code)) m_runner.ReleaseSends();
    if (SynchronizeEvents() && Dispatcher::HasMainThread() && !Dispatcher::IsMainThread()) {
        // The raising thread waits here. The session may begin to shut down before the main thread
        // gets its turn, hence the second test. NotifyHere is called rather than the virtual
        // NotifyEvent, so a subclass's bookkeeping does not run twice.
        m_handoff.Pass(code, *this, [this](std::uint8_t handed) {
            if (!IsBeingDestroyed()) NotifyHere(handed);
        });
        return;
    }
    NotifyHere(code);
}

void TOrvTelnet::NotifyHere(std::uint8_t code) {
    if (SynchronizeEvents() && Dispatcher::IsMainThread() && LogOn(kLogEvents)) {
        WriteLog(kLogEvents, std::string("SynchronizeEvents.Processing ") + NotificationName(code));
    }
    // Bookkeeping precedes the base dispatch, so handlers already find the new lock flag and a
    // reset stream.
    TelnetBookkeeping(code);
    TOrvComApi::NotifyEvent(code);
}

void TOrvTelnet::TelnetBookkeeping(std::uint8_t code) {
    const auto books = BookkeepingFor(code);
    if (!books) return;
    if (books->resetStream) m_feed.ResetStream();
    WriteLog(kLogEvents, books->line);
    if (const std::string cipher = books->logCipher && LogOn(kLogEvents) ? CipherText() : std::string();
        !cipher.empty()) {
        WriteLog(kLogEvents, "SSLData: " + CipherLogLine(cipher));
    }
    // Tests whether the entry holds a value, not what it is: a held false clears the flag, no
    // value leaves it unchanged.
    if (books->locked) SetIsLocked(*books->locked);
}

// ---- Received data ----

bool TOrvTelnet::Rebuild(bool screenChanged) {
    // False tells the caller only that no rebuild happened here; the screen may still have changed
    // in a session that rebuilds per record.
    if (!screenChanged || RebuildsPerRecord()) return false;
    RebuildAfterBlock();
    return true;
}

void TOrvTelnet::AddData(std::span<const std::uint8_t> bytes) {
    m_runner.ReleaseSends();
    // The stream collects a binary record itself; NVT text waits for its end of record.
    if (BinaryMode()) {
        PassToStream(bytes);
    } else {
        m_feed.AddText(bytes);
    }
}

void TOrvTelnet::EndOfRecord() {
    m_runner.ReleaseSends();
    if (!BinaryMode()) {
        WriteNVT(m_feed.TakeText());
    } else if (m_feed.ProcessRecord()) {
        CheckKeyboardLock();
    }
}

void TOrvTelnet::CheckKeyboardLock() {
    // When the flag already agrees with the status no code comes back, so records that repeat the
    // same state raise nothing.
    if (const auto code = m_feed.KeyboardLockChange(GetIsLocked())) PostEvent(*code);
}

bool TOrvTelnet::CheckAlive() {
    NotifyEvent(ceIsAlive);
    if (KeepAlive()) SendNop();
    // Read last, so a handler of ceIsAlive that disconnects is reflected in the answer.
    return IsConnected();
}

// ---- Sending ----

void TOrvTelnet::SendString(std::string_view text) {
    SendBuffer({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

void TOrvTelnet::SendRecord(std::span<const std::uint8_t> record) {
    // With end-of-record in use, a 10-byte record leaves as 12 bytes in a single send, so no other
    // thread's bytes can split it from its IAC EOR.
    SendBuffer(RecordChannel::Frame(record, UsesEndOfRecord()));
}

void TOrvTelnet::SendNop() { SendCommand(telnet::kNop, kSentAscii); }

void TOrvTelnet::SendSysReq() {
    if (!IsConnected()) return;
    SendCommand(telnet::kAo, kSentEbcdic);
    m_sysReqPending = true;
}

void TOrvTelnet::SendAttn() {
    if (IsConnected()) SendCommand(telnet::kIp, kSentEbcdic);
}

void TOrvTelnet::SendCommand(std::uint8_t command, const char* title) {
    const std::uint8_t bytes[] = {telnet::kIac, command};
    if (LogOn(kLogDumps)) LogData(kLogDumps, Format(title, 2), false, bytes);
    SendBuffer(bytes);
}

// ---- Stream and code pages ----

void TOrvTelnet::SetStream(std::unique_ptr<TOrvStreamBase> stream) {
    if (HasReader()) throw std::logic_error("TOrvTelnet::SetStream: the reader uses the stream");
    m_feed.SetStream(std::move(stream));
}

void TOrvTelnet::SetCodePage(const std::string& value) {
    const std::string old = CodePage();
    TOrvComApi::SetCodePage(value);
    // Compares what the base now holds, not the argument, so the tables reload only on a real
    // change.
    if (CodePage() != old) m_feed.LoadTables(CodePage());
}

void TOrvTelnet::SetInputCodePage(const std::string& name) {
    const std::string old = InputCodePage();
    TOrvComApi::SetInputCodePage(name);
    if (InputCodePage() != old) m_feed.LoadInboundTable(name);
}

void TOrvTelnet::SetOutputCodePage(const std::string& name) {
    const std::string old = OutputCodePage();
    TOrvComApi::SetOutputCodePage(name);
    if (OutputCodePage() != old) m_feed.LoadOutboundTable(name);
}

// ---- Logs ----

void TOrvTelnet::SetHost(const std::string& value) {
    // The next SetDebugLevel names the files after the new host.
    SetSessionLogs(nullptr, nullptr);
    TOrvComApi::SetHost(value);
}

void TOrvTelnet::SetDebug(bool value) { SetDebugLevel(value ? kLogExits : 0); }

void TOrvTelnet::SetDebugLevel(int level) {
    const std::string ownFolder = SessionLogDirectory();
    // Files stay open only if the level is unchanged and they lie in the current log folder. An
    // empty folder means none are open, as after SetHost, so setting the same level again opens
    // new ones.
    if (level != LogLevel() || ownFolder.empty() || ownFolder != LogDirectoryPath(LogDir())) {
        SetSessionLogs(nullptr, nullptr);
        if (level != 0) {
            const SessionLogName name = MakeSessionLogName(GetConnectionName(), GetHost(), m_sessionNumber);
            const std::string folder = LogDir();
            SetSessionLogs(std::make_unique<CFechaLogg>(level, name.number + "LOG", name.prefix, folder),
                           std::make_unique<CFechaLogg>(level, name.number + "DAT", name.prefix, folder));
        }
    }
    SetLogLevel(level);
}

// ---- Display sessions ----

std::string TOrvTelnet::TrimUpper(const std::string& text) {
    // Only spaces are trimmed, not tabs. For "  dev01 " first is 2 and last is 6, so five
    // characters remain and give "DEV01"; text of spaces alone gives an empty string.
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return UpperAscii(std::string_view(text).substr(first, last - first + 1));
}

void TOrvTelnet::ShowEditor(void* parent) { ShowSessionEditor(*this, parent); }

void TOrvTelnet::CloseEditor(bool applyChanges) { CloseSessionEditor(*this, applyChanges); }

}  // namespace orv
