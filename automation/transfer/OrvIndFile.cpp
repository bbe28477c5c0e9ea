#include "automation/transfer/OrvIndFile.h"

#include "automation/transfer/DftTables.h"
#include "engine/base/OrvConsts.h"
#include "engine/base/OrvExceptions.h"
#include "engine/codepage/OrvTables.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/SessionSubscriptions.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Dispatcher.h"
#include "platform/Format.h"
#include "platform/Guid.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <string_view>

namespace orv {

namespace {

// DFT request codes (the two bytes after 0xD0).
constexpr std::uint16_t kOpen = 0x0012;       // open a file
constexpr std::uint16_t kClose = 0x4112;      // close it
constexpr std::uint16_t kSetCursor = 0x4511;  // set cursor: no reply
constexpr std::uint16_t kGet = 0x4611;        // get: PC to host
constexpr std::uint16_t kInsert = 0x4711;     // insert request: no reply
constexpr std::uint16_t kData = 0x4704;       // data: host to PC

constexpr std::uint8_t kAidSf = 0x88;  // structured-field reply
constexpr std::uint8_t kSfFileTransfer = 0xD0;
constexpr std::size_t kOpenNameAt = 28;
constexpr std::size_t kOpenNameLength = 7;
constexpr std::size_t kDataAt = 10;
constexpr std::string_view kMessageFile = "FT:MSG ";
constexpr std::string_view kSuccess = "TRANS03";
constexpr const char* kCancelled = "cancelled by user.";
constexpr const char* kCantStart = "can't start.";
constexpr const char* kUnknownError = "Unknown IND$FILE error.";
constexpr const char* kDisconnected = "Session disconnected";
constexpr const char* kTimeout = "Timeout.";
constexpr int kFaultLevel = 1;
constexpr int kScreenMoveMs = 3000;  // Run's wait for the host's screen after a transfer
constexpr int kScreenStepMs = 1000;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::Now().time_since_epoch()).count();
}

std::string Trim(std::string text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The events of a DFT request wait until its lock is released: a handler may well ask the
// component for its message, and on another thread it would wait for that lock.
thread_local TOrvIndFile* t_deferring = nullptr;

std::int64_t StreamSize(std::iostream& stream) {
    const auto at = stream.tellg();
    stream.seekg(0, std::ios::end);
    const auto size = stream.tellg();
    stream.seekg(at);
    return size < 0 ? 0 : static_cast<std::int64_t>(size);
}

bool SameNoCase(std::span<const std::uint8_t> bytes, std::string_view text) {
    if (bytes.size() != text.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::toupper(bytes[i]) != std::toupper(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

}  // namespace

// Writes one reply into the data stream's buffer, in place; every write is bounded by it.
class TOrvIndFile::ReplyWriter final {
public:
    explicit ReplyWriter(std::span<std::uint8_t> buffer) : m_buffer(buffer) {}

    void DftOutStart() {
        m_length = 0;
        DftOutB(kAidSf);
    }
    void DftOutB(std::uint8_t value) {
        if (m_length < m_buffer.size()) m_buffer[m_length] = value;
        ++m_length;
    }
    void DftOutW(std::uint16_t value) {
        DftOutB(static_cast<std::uint8_t>(value >> 8));
        DftOutB(static_cast<std::uint8_t>(value));
    }
    void DftOutL(std::uint32_t value) {
        DftOutW(static_cast<std::uint16_t>(value >> 16));
        DftOutW(static_cast<std::uint16_t>(value));
    }
    void DftOutEnd() {}
    // Room for count more bytes, to be filled in place and then Advanced over.
    std::span<std::uint8_t> Room(std::size_t count) {
        if (m_length >= m_buffer.size()) return {};
        return m_buffer.subspan(m_length, std::min(count, m_buffer.size() - m_length));
    }
    void Advance(std::size_t count) { m_length += count; }
    void PutAt(std::size_t at, std::uint16_t value) {
        if (at + 1 >= m_buffer.size()) return;
        m_buffer[at] = static_cast<std::uint8_t>(value >> 8);
        m_buffer[at + 1] = static_cast<std::uint8_t>(value);
    }
    std::size_t Length() const { return std::min(m_length, m_buffer.size()); }
    std::span<const std::uint8_t> Written() const { return m_buffer.first(Length()); }

private:
    std::span<std::uint8_t> m_buffer;
    std::size_t m_length = 0;
};

TOrvIndFile::TOrvIndFile(Component* owner) : Component(owner), m_orvCom(*this), m_id(Guid::Create().ToString()) {
    LoadTables();
}

TOrvIndFile::~TOrvIndFile() {
    BeginDestroy();
    SetOrvCom(nullptr);
    std::scoped_lock lock(m_streamCs);
    ReleaseStream(false);
}

// ---- Settings ----

TOrvComApi* TOrvIndFile::OrvCom() const { return m_orvCom.Get(); }

void TOrvIndFile::SetAscii(bool value) {
    m_ascii = value;
    if (value) m_binary = false;
}

void TOrvIndFile::SetBinary(bool value) {
    m_binary = value;
    if (value) m_ascii = false;
}

void TOrvIndFile::SetBufSize(int value) {
    if (value < kMinBufSize || value > kMaxBufSize) throw EOrvException("Value out of range");
    m_bufSize = value;
    if (auto* session = OrvCom()) session->SetFtBufferSize(value);
}

void TOrvIndFile::SetHostCodePage(std::string name) {
    m_hostCodePage = std::move(name);
    LoadTables();
}

void TOrvIndFile::LoadTables() {
    for (std::size_t i = 0; i < 256; ++i) m_displayToEbcdic[i] = m_ebcdicToDisplay[i] = static_cast<std::uint8_t>(i);
    LoadDisplayToHost(m_hostCodePage, m_displayToEbcdic);
    LoadHostToDisplay(m_hostCodePage, m_ebcdicToDisplay);
}

void TOrvIndFile::SetOrvCom(TOrvComApi* session) {
    {
        std::scoped_lock lock(m_streamCs);
        m_dftOpen = false;
    }
    // A session that goes is not called back; setting the bound one again binds it afresh.
    if (auto* old = OrvCom(); old && old->IsDestroying()) m_orvCom.Forget(*old);
    if (auto* old = OrvCom()) {
        old->SetFtHandler({});
        Unsubscribe(true);
        m_orvCom.Set(nullptr);
    }
    m_orvCom.Set(session);
    if (!session) return;
    session->SetFtHandler([this](std::span<const std::uint8_t> data, int& length, std::span<std::uint8_t> reply) {
        DftData(data, length, reply);
    });
    session->SetFtBufferSize(BufSize());
    if (!session->InputCodePage().empty()) SetHostCodePage(session->InputCodePage());
}

void TOrvIndFile::Notification(Component& component, Operation operation) {
    Component::Notification(component, operation);
    if (operation == Operation::Remove) m_orvCom.Forget(component);
}

void TOrvIndFile::SetSubscriptions(TOrvComApi& session, bool add, bool all) {
    static constexpr SessionSubscription<TOrvIndFile> kSubscriptions[] = {
        {ceIsAlive, &TOrvIndFile::FtIsAlive},
        {ceKbdUnLocked, &TOrvIndFile::FtCutData},
        {ceSendAid, &TOrvIndFile::FtSendAid},
        {ceSessionDisconnected, &TOrvIndFile::FtSessionDisconnected},  // last: kept when not all
    };
    const std::span<const SessionSubscription<TOrvIndFile>> entries(kSubscriptions);
    SubscribeTable(session, *this, *this, all ? entries : entries.first(entries.size() - 1), 0, 0, true, add);
}

void TOrvIndFile::Subscribe(TOrvComApi& session) { SetSubscriptions(session, true, true); }

// all: the disconnect subscription goes too (a completed transfer keeps it until the next binding).
void TOrvIndFile::Unsubscribe(bool all) {
    auto* session = OrvCom();
    if (!session) return;
    SetSubscriptions(*session, false, all);
    session->RemoveSubscriber(*this);
}

std::string TOrvIndFile::AbortString() const {
    std::scoped_lock lock(m_streamCs);
    return m_message;
}

void TOrvIndFile::SetStream(std::iostream* stream) {
    std::scoped_lock lock(m_streamCs);
    ReleaseStream(false);
    m_callerStream = stream;
    m_stream = stream;
}

// ---- The command ----

std::string TOrvIndFile::BuildParams() const {
    std::string options;
    if (m_binary) options += " BINARY";
    if (m_ascii) options += " ASCII";
    if (m_crLf) options += " CRLF";
    if (m_direction == ftSend) {
        if (m_append) options += " APPEND";
        static constexpr std::array<const char*, 4> kTsoFormats = {"", "(F)", "(V)", "(U)"};
        static constexpr std::array<const char*, 4> kVmFormats = {"", " F", " V", " U"};
        static constexpr std::array<const char*, 4> kUnits = {"", " TRACKS", " CYLINDERS", " AVBLOCK"};
        if (m_hostKind == hTSO) {
            if (m_blkSize > 0) options += Format(" BLKSIZE(%d)", m_blkSize);
            if (m_primSpace > 0) {
                options += Format(" SPACE(%d", m_primSpace);
                options += m_secSpace > 0 ? Format(",%d)", m_secSpace) : std::string(")");
            }
            options += kUnits[m_units];
            if (m_recfm != rfDefault) {
                options += std::string(" RECFM") + kTsoFormats[m_recfm];
                if (m_lRecl > 0) options += Format(" LRECL(%d)", m_lRecl);
            }
        } else if (m_hostKind == hVM && m_recfm != rfDefault) {
            options += std::string(" RECFM") + kVmFormats[m_recfm];
            if (m_lRecl > 0) options += Format(" LRECL %d", m_lRecl);
        }
    }
    if (m_hostKind != hTSO && !options.empty()) options = " (" + Trim(options) + " ) ";
    return Format("%s %s %s%s", m_ftCommand.c_str(), m_direction == ftReceive ? "GET" : "PUT",
                  m_hostFileName.c_str(), options.c_str());
}

std::string TOrvIndFile::CommandText(const std::string& params) const {
    if (params.empty()) return BuildParams();
    return Format("%s %s %s", m_ftCommand.c_str(), m_direction == ftReceive ? "GET" : "PUT", params.c_str());
}

bool TOrvIndFile::FindTsoCommandField() {
    auto* session = OrvCom();
    if (!session) return false;
    const int rows = session->GetRows();
    auto search = [&](int first, int last) -> FieldPtr {
        for (int row = std::max(first, 1); row <= std::min(last, rows); ++row) {
            const auto at = session->GetScreenRow(row).find("==>");
            if (at == std::string::npos) continue;
            return session->GetEditFields()->FieldAtRowCol(row, static_cast<int>(at) + 1 + 5, true);
        }
        return nullptr;
    };
    FieldPtr field = search(1, 10);
    if (!field) field = search(rows - 6, rows - 2);
    if (!field) return false;
    TOrvComApi::ScreenLockGuard lock(*session);
    session->GetEditFields()->SetCursorPos(field->GetPos());
    return true;
}

// ---- Run ----

void TOrvIndFile::Send(const std::string& params) {
    m_direction = ftSend;
    RunTransfer(params, IndFileDialogMode::Send);
}

void TOrvIndFile::Receive(const std::string& params) {
    m_direction = ftReceive;
    RunTransfer(params, IndFileDialogMode::Receive);
}

bool TOrvIndFile::TransferEnded() const {
    const TFtState state = m_state;
    return state == stNone || state == stAbortSent || state == stCompleted || m_disconnected || !SessionConnected();
}

bool TOrvIndFile::SessionConnected() const {
    auto* session = OrvCom();
    return session && session->IsConnected();
}

void TOrvIndFile::Run(const std::string& params) { RunTransfer(params, IndFileDialogMode::Run); }

void TOrvIndFile::RunTransfer(const std::string& runParams, IndFileDialogMode dialogMode) {
    // A second Run while one runs leaves the running one's message and stream alone; it
    // opens no settings dialog over the running transfer either.
    if (m_running) return;
    const IndFileForms forms = InstalledIndFileForms();
    if (m_showEditor && forms.EditSettings && !forms.EditSettings(*this, dialogMode)) return;
    if (!SessionConnected()) return;
    if (m_running.exchange(true)) return;
    {
        std::scoped_lock lock(m_streamCs);
        m_message.clear();
    }
    const bool progressBox = m_showDialog && forms.ShowProgress;
    // The progress box hears the events on the main thread; without it the transfer waits
    // here, so events follow the session's hand-off.
    m_handOff = progressBox || OrvCom()->SynchronizeEvents();
    struct RunFlag {
        std::atomic<bool>& flag;
        ~RunFlag() { flag = false; }
    } runFlag{m_running};
    std::string params = runParams;
    if (!PrepareStream(params)) return;
    m_state = stNone;
    if (OnBeforeRun) {
        try {
            OnBeforeRun(*this);
        } catch (...) {
            std::scoped_lock lock(m_streamCs);
            ReleaseStream(false);
            throw;
        }
    }
    if (m_state == stAbortWait) {
        std::scoped_lock lock(m_streamCs);
        ReleaseStream(false);
        return;
    }
    m_bytes = 0;
    m_cut.ResetQuadrant();
    std::string command = CommandText(params);
    SetOrvCom(OrvCom());
    auto* session = OrvCom();
    Subscribe(*session);
    {
        std::scoped_lock lock(m_streamCs);
        m_taken = false;
        m_eof = false;
        m_msgMode = false;
        m_pendingLength = 0;
        m_disconnected = false;
        m_lastActivity = 0;
    }
    m_ownAid = true;
    m_state = stAwaitAck;
    m_ftMode = 1;
    const bool tsoField = m_hostKind == hTSO && FindTsoCommandField();
    m_doneEvent.Reset();
    // The field the command goes into; Run waits for the host to clear it before returning.
    std::optional<std::pair<int, int>> target;
    const FieldPtr field = tsoField ? session->GetEditFields()->GetCursorField() : session->GetHostFields()->GetCursorField();
    if (field) target = std::pair<int, int>(field->Row(), field->Col());
    std::string keys;
    for (char c : command) keys += c == '@' ? std::string("@@") : std::string(1, c);
    Touch();
    session->SendKeys(keys + "@E");
    if (progressBox) forms.ShowProgress(*this);
    // After the box too: a transfer it left early (a lost session) still ends here, with its
    // message, before the stream goes.
    WaitForTransfer();
    { std::scoped_lock settle(m_handlerLock); }
    std::string message;
    {
        std::scoped_lock lock(m_streamCs);
        ReleaseStream(m_state == stCompleted && m_message.empty());
        message = m_message;
    }
    if (!message.empty()) throw EOrvException(message);
    WaitForScreenToMoveOn(target);
}

bool TOrvIndFile::PrepareStream(std::string& params) {
    std::scoped_lock lock(m_streamCs);
    ReleaseStream(false);
    if (m_callerStream) {
        m_callerStream->clear();
        m_callerStream->seekg(0);
        m_callerStream->seekp(0);
        m_stream = m_callerStream;
        return true;
    }
    if (const auto blank = params.find(' '); blank != std::string::npos) {
        m_localFilename = params.substr(0, blank);
        params = params.substr(blank + 1);
    }
    if (m_direction == ftSend) {
        std::ifstream file(m_localFilename, std::ios::binary);
        if (!file) throw EOrvException(Format("Cannot open file \"%s\"", m_localFilename.c_str()));
        auto data = std::make_unique<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
        *data << file.rdbuf();
        if (file.bad()) throw EOrvException(Format("Cannot read file \"%s\"", m_localFilename.c_str()));
        data->clear();  // an empty file leaves the copy's failbit set
        data->seekg(0);
        m_ownedStream = std::move(data);
    } else {
        const int fd = CreateTemporaryBeside(m_localFilename, O_WRONLY, m_tempPath);
        if (fd < 0) throw EOrvException(Format("Cannot create file \"%s\"", m_localFilename.c_str()));
        ::close(fd);
        auto file = std::make_unique<std::fstream>(m_tempPath, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
        if (!*file) {
            std::remove(m_tempPath.c_str());
            m_tempPath.clear();
            throw EOrvException(Format("Cannot create file \"%s\"", m_localFilename.c_str()));
        }
        m_ownedStream = std::move(file);
    }
    m_stream = m_ownedStream.get();
    return true;
}

// Under m_streamCs. A receive's file replaces the local file only when the transfer completed.
void TOrvIndFile::ReleaseStream(bool completed) {
    m_stream = nullptr;
    if (!m_ownedStream) return;
    bool renamed = false;
    if (auto* file = dynamic_cast<std::fstream*>(m_ownedStream.get())) {
        file->flush();
        const bool good = file->good();
        file->close();
        if (completed && good && !m_tempPath.empty()) {
            renamed = std::rename(m_tempPath.c_str(), m_localFilename.c_str()) == 0;
            if (!renamed) m_message = "error writing file";
        }
    }
    m_ownedStream.reset();
    if (!renamed && !m_tempPath.empty()) std::remove(m_tempPath.c_str());
    m_tempPath.clear();
}

void TOrvIndFile::WaitForTransfer() {
    const auto finished = [this] {
        const TFtState state = m_state;
        return state == stNone || state == stAbortSent || state == stCompleted;
    };
    while (!finished() && SessionConnected() && !m_disconnected) {
        const bool request = WaitForComplete(m_timeOut * 1000);
        if (request) m_doneEvent.Reset();
        std::scoped_lock check(m_orvComCheck);
        std::scoped_lock lock(m_streamCs);
        if (m_disconnected) break;
        const TFtState state = m_state;
        if ((state == stAwaitAck || state == stAbortWait) && !m_taken) {
            // The host never took the transfer: an error screen, or our own abort.
            if (!request || !m_message.empty() || state == stAbortWait) {
                if (m_message.empty()) {
                    const bool hasData = m_stream && StreamSize(*m_stream) > 0;
                    m_message = hasData ? kUnknownError : kCantStart;
                }
                break;
            }
            continue;
        }
        if (!request && (state == stRunning || state == stAbortWait)) {
            ReplyWriter out(m_pendingReply);
            DftAbort(kTimeout, 0, out);
            m_pendingLength = out.Length();
            break;
        }
    }
    std::scoped_lock lock(m_streamCs);
    if (m_state != stCompleted && m_message.empty()) m_message = SessionConnected() ? kUnknownError : kDisconnected;
}

bool TOrvIndFile::WaitForComplete(int timeoutMs) {
    if (!SessionConnected()) return false;
    if (timeoutMs < 0) timeoutMs = m_timeOut * 1000;
    const auto start = std::chrono::steady_clock::now();
    int left = timeoutMs;
    // Short steps, so that a disconnect ends the wait soon.
    while (left > 0) {
        if (!SessionConnected() || m_disconnected) return false;
        if (m_doneEvent.Wait(std::min(left, 200)) == WaitResult::Signalled) return true;
        left = timeoutMs - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - start).count());
    }
    return false;
}

void TOrvIndFile::WaitForScreenToMoveOn(std::optional<std::pair<int, int>> target) {
    auto* session = OrvCom();
    if (!target || !session || !session->IsConnected()) return;
    const std::string typed = m_ftCommand;
    int left = kScreenMoveMs;
    while (left > 0 && session->IsConnected()) {
        const auto fields = session->GetHostFields();
        if (fields->Count() > 0) {
            const FieldPtr field = fields->FieldAtRowCol(target->first, target->second, true);
            if (!field || field->GetData().find(typed) == std::string::npos) break;
        }
        const auto start = std::chrono::steady_clock::now();
        session->WaitForNewScreen(kScreenStepMs);
        session->WaitForUnlock(kScreenStepMs);
        left -= static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    }
    if (session->IsConnected()) {
        session->WaitForNewScreen(kScreenStepMs);
        session->WaitForUnlock(kScreenStepMs);
    }
}

void TOrvIndFile::Abort() {
    if (m_state == stAwaitAck) {
        {
            std::scoped_lock lock(m_streamCs);
            m_message = kCantStart;
        }
        FtAborting();
    }
    m_state = stAbortWait;
}

// ---- Time of activity ----

void TOrvIndFile::Touch() { m_lastActivity = NowMs(); }

std::int64_t TOrvIndFile::IdleSeconds() const {
    const std::int64_t last = m_lastActivity;
    if (last == 0) return std::numeric_limits<std::int32_t>::max();  // never active: idle for long
    return (NowMs() - last) / 1000;
}

// ---- Session notifications ----

void TOrvIndFile::FtIsAlive(TOrvComApi&) {
    const std::int64_t idle = IdleSeconds();
    if (m_state == stRunning && idle > m_timeOut) {
        std::scoped_lock lock(m_streamCs);
        ReplyWriter out(m_pendingReply);
        DftAbort(kTimeout, 0, out);
        m_pendingLength = out.Length();
    } else if (m_state == stAwaitAck && idle > kAwaitAckSeconds) {
        Abort();
    }
}

void TOrvIndFile::FtSendAid(TOrvComApi&) {
    if (!m_ownAid.exchange(false)) {
        {
            std::scoped_lock lock(m_streamCs);
            if (m_message.empty()) m_message = kCancelled;
        }
        FtAborting();
    }
}

void TOrvIndFile::FtSessionDisconnected(TOrvComApi&) {
    {
        std::scoped_lock lock(m_streamCs);
        m_message = kDisconnected;
    }
    m_disconnected = true;
    std::scoped_lock check(m_orvComCheck);
    m_doneEvent.Set();
}

// ---- Ends and steps of a transfer ----

void TOrvIndFile::FtRunning(bool isCut) {
    TFtState expected = stAwaitAck;
    m_state.compare_exchange_strong(expected, stRunning);
    m_ftMode = isCut ? 0 : 1;
    m_bytes = 0;
    FtUpdateLength();
    Fire(OnRunning);
}

void TOrvIndFile::FtUpdateLength() { Fire(OnUpdateLength); }

void TOrvIndFile::FtComplete(const std::string& message) {
    Unsubscribe(false);
    bool failed = false;
    {
        std::scoped_lock lock(m_streamCs);
        m_message = Trim(message);
        // A received file that cannot take the local file's place fails the transfer.
        ReleaseStream(m_message.empty());
        failed = !m_message.empty();
    }
    if (auto* session = OrvCom()) session->SetInputCodePage(m_hostCodePage);
    m_state = stCompleted;
    Fire(failed ? OnAborting : OnComplete);
    Fire(OnAfterRun);
    m_doneEvent.Set();
}

void TOrvIndFile::FtAborting() {
    TFtState state = m_state;
    if (state == stRunning || state == stAbortWait) m_state.compare_exchange_strong(state, stAbortSent);
    Unsubscribe(true);
    {
        std::scoped_lock lock(m_streamCs);
        ReleaseStream(false);
    }
    if (auto* session = OrvCom()) session->SetInputCodePage(m_hostCodePage);
    Fire(OnAborting);
    m_doneEvent.Set();
}

void TOrvIndFile::Fire(const IndFileEvent& handler) {
    if (!handler || IsDestroying()) return;
    if (t_deferring == this) {
        m_deferred.push_back(&handler);
        return;
    }
    try {
        if (m_handOff) {
            Dispatcher::InvokeBlocking([this, &handler] { handler(*this); });
        } else {
            handler(*this);
        }
    } catch (...) {
        // A handler's error never reaches the transfer.
    }
}

// ---- DFT ----

void TOrvIndFile::LogFault(const std::string& text) {
    if (auto* session = OrvCom(); session && session->LogOn(kFaultLevel)) session->WriteLog(kFaultLevel, text);
}

void TOrvIndFile::DftData(std::span<const std::uint8_t> data, int& length, std::span<std::uint8_t> reply) {
    // Held until the events have run too, so that Run returns only after them.
    std::scoped_lock handler(m_handlerLock);
    std::vector<const IndFileEvent*> events;
    {
        std::scoped_lock lock(m_streamCs);
        struct Deferring {
            TOrvIndFile* previous = t_deferring;
            explicit Deferring(TOrvIndFile* self) { t_deferring = self; }
            ~Deferring() { t_deferring = previous; }
        } deferring(this);
        struct TakeEvents {
            std::vector<const IndFileEvent*>& to;
            std::vector<const IndFileEvent*>& from;
            ~TakeEvents() { to.swap(from); }
        } take{events, m_deferred};
        HandleRequest(data, length, reply);
    }
    for (const IndFileEvent* handler : events) Fire(*handler);
}

void TOrvIndFile::HandleRequest(std::span<const std::uint8_t> data, int& length, std::span<std::uint8_t> reply) {
    m_doneEvent.Set();
    Touch();
    const std::size_t sfLength = length > 0 ? static_cast<std::size_t>(length) : 0;
    length = 0;
    if (m_state == stNone) return;
    ReplyWriter out(reply);
    if (data.empty()) {
        m_eof = false;
        m_recordNumber = 1;
        m_bytes = 0;
        if (m_dftOpen && m_stream) StartAgain(out);
    } else {
        const bool truncated = sfLength > data.size() && sfLength >= 5 && data.size() >= 5;
        if (truncated && static_cast<std::uint16_t>(data[3] << 8 | data[4]) == kData) {
            RefuseData(Format("data block of %zu bytes in a record of %zu", sfLength, data.size()), out);
            length = static_cast<int>(out.Length());
            return;
        }
        if (sfLength < 5 || sfLength > data.size()) {
            LogFault(Format("File transfer: request of %zu bytes in a record of %zu ignored", sfLength, data.size()));
            return;
        }
        const auto sf = data.first(sfLength);
        const auto request = static_cast<std::uint16_t>(sf[3] << 8 | sf[4]);
        switch (request) {
            case kOpen: DftOpenRequest(sf, out); break;
            case kClose: DftCloseRequest(out); break;
            case kSetCursor: break;
            case kGet: DftGetRequest(out); break;
            case kInsert: break;
            case kData: DftDataInsert(sf, out); break;
            default: throw EOrvException(Format("Unsupported(0x%.4x)", request));
        }
    }
    if (out.Length() == 0 && m_pendingLength > 0) {
        // The keep-alive's abort waited for a call that answers nothing of its own.
        const auto room = out.Room(m_pendingLength);
        std::copy_n(m_pendingReply.begin(), room.size(), room.begin());
        out.Advance(room.size());
        m_pendingLength = 0;
    }
    length = static_cast<int>(out.Length());
}

void TOrvIndFile::StartAgain(ReplyWriter& out) {
    m_eof = false;
    m_recordNumber = 1;
    if (m_stream) {
        m_stream->clear();
        m_stream->seekg(0);
    }
    DftGetRequest(out);
}

void TOrvIndFile::DftOpenRequest(std::span<const std::uint8_t> sf, ReplyWriter& out) {
    if (sf.size() < kOpenNameAt + kOpenNameLength) {
        LogFault(Format("File transfer: open request of %zu bytes without its name ignored", sf.size()));
        return;
    }
    // From here on foreign AIDs no longer abort and no CUT frames are read.
    if (auto* session = OrvCom()) {
        session->RemoveNotification(ceSendAid, OrvNotifyMethod(this, &TOrvIndFile::FtSendAid));
        session->RemoveNotification(ceKbdUnLocked, OrvNotifyMethod(this, &TOrvIndFile::FtCutData));
        session->RemoveSubscriber(*this);
    }
    const TFtState state = m_state;
    if (state != stAwaitAck && state != stAbortWait && m_dftOpen) {
        StartAgain(out);
        return;
    }
    m_dftOpen = true;
    m_msgMode = SameNoCase(sf.subspan(kOpenNameAt, kOpenNameLength), kMessageFile);
    if (!m_msgMode) {
        m_taken = true;
        FtRunning(false);
    }
    m_eof = false;
    m_recordNumber = 1;
    m_doneEvent.Set();
    out.DftOutStart();
    out.DftOutW(0x0005);
    out.DftOutB(kSfFileTransfer);
    out.DftOutW(0x0009);
    out.DftOutEnd();
}

void TOrvIndFile::DftCloseRequest(ReplyWriter& out) {
    m_dftOpen = false;
    out.DftOutStart();
    out.DftOutW(0x0005);
    out.DftOutB(kSfFileTransfer);
    out.DftOutW(0x4109);
    out.DftOutEnd();
}

void TOrvIndFile::DftGetRequest(ReplyWriter& out) {
    if (!m_msgMode && m_state == stAbortWait) {
        DftAbort(kCancelled, kGet, out);
        m_dftOpen = false;
        return;
    }
    if (m_eof) {
        static constexpr std::array<std::uint8_t, 9> kEof = {0x00, 0x09, 0xD0, 0x46, 0x08, 0x69, 0x04, 0x22, 0x00};
        out.DftOutStart();
        for (auto b : kEof) out.DftOutB(b);
        out.DftOutEnd();
        return;
    }
    if (!m_stream) {
        DftAbort("No file to send", kGet, out);
        return;
    }
    const std::size_t ask = static_cast<std::size_t>(BufSize()) - kBlockHeader;
    out.DftOutStart();
    out.DftOutW(0);  // the length, filled in below
    out.DftOutB(kSfFileTransfer);
    out.DftOutW(0x4605);
    out.DftOutW(0x6306);
    out.DftOutL(m_recordNumber);
    out.DftOutW(0xC080);
    out.DftOutB(0x61);
    out.DftOutW(0);  // the data length + 5, filled in below
    const auto room = out.Room(ask);
    m_stream->read(reinterpret_cast<char*>(room.data()), static_cast<std::streamsize>(room.size()));
    if (m_stream->bad()) {
        DftAbort("error reading file", kGet, out);
        return;
    }
    const auto count = static_cast<std::size_t>(m_stream->gcount());
    ++m_recordNumber;
    if (count < ask) m_eof = true;
    if (m_ascii && m_remapCharset) {
        for (auto& b : room.first(count)) {
            if (b >= 0x20) b = EbcdicToAsciiStd[m_displayToEbcdic[b]];
        }
    }
    out.Advance(count);
    out.PutAt(1, static_cast<std::uint16_t>(out.Length() - 1));
    out.PutAt(15, static_cast<std::uint16_t>(count + 5));
    out.DftOutEnd();
    m_bytes += static_cast<std::int64_t>(count);
    FtUpdateLength();
}

void TOrvIndFile::DftDataInsert(std::span<const std::uint8_t> sf, ReplyWriter& out) {
    if (m_state == stAbortWait) {
        DftAbort(kCancelled, kData, out);
        m_dftOpen = false;
        return;
    }
    // Data outside an open transfer, or a block that does not hold what it declares, would
    // leave the received file with bytes missing or misplaced while the host still reports
    // success.
    if (!m_dftOpen) {
        RefuseData("data block outside an open transfer", out);
        return;
    }
    if (sf.size() < kDataAt) {
        RefuseData(Format("malformed data block (%zu bytes without its length)", sf.size()), out);
        return;
    }
    const std::size_t declared = static_cast<std::size_t>(sf[8] << 8 | sf[9]);
    if (declared < 5 || declared - 5 > kMaxDataBytes || declared - 5 > sf.size() - kDataAt) {
        RefuseData(Format("malformed data block (declares %zu bytes in %zu)", declared, sf.size()), out);
        return;
    }
    auto bytes = sf.subspan(kDataAt, declared - 5);
    if (m_msgMode) {
        std::string text(bytes.begin(), bytes.end());
        text = text.substr(0, text.find('$'));
        if (m_state == stAbortSent && !m_message.empty()) {
            FtComplete(m_message);  // our own abort stays the reason, whatever the host says
        } else {
            FtComplete(text.rfind(kSuccess, 0) == 0 ? std::string() : text);
        }
    } else if (!bytes.empty()) {
        if (m_ascii && bytes.back() == 0x1A) bytes = bytes.first(bytes.size() - 1);
        if (!m_stream) {
            Abort();
            return;
        }
        if (m_ascii && m_remapCharset) {
            std::vector<std::uint8_t> mapped(bytes.begin(), bytes.end());
            for (auto& b : mapped) {
                if (b >= 0x20) b = m_ebcdicToDisplay[AsciiToEbcdicStd[b]];
            }
            m_stream->write(reinterpret_cast<const char*>(mapped.data()), static_cast<std::streamsize>(mapped.size()));
        } else {
            m_stream->write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        if (!*m_stream) {
            DftAbort("error writing file", kData, out);
            return;
        }
        m_bytes += static_cast<std::int64_t>(bytes.size());
        FtUpdateLength();
    }
    out.DftOutStart();
    out.DftOutW(0x000B);
    out.DftOutB(kSfFileTransfer);
    out.DftOutW(0x4705);
    out.DftOutW(0x6306);
    out.DftOutL(m_recordNumber++);
    out.DftOutEnd();
}

void TOrvIndFile::DftAbort(const std::string& message, std::uint16_t request, ReplyWriter& out) {
    m_message = message;
    DftAbortReply(request, out);
    FtAborting();
}

void TOrvIndFile::DftAbortReply(std::uint16_t request, ReplyWriter& out) {
    out.DftOutStart();
    out.DftOutW(0x0009);
    out.DftOutB(kSfFileTransfer);
    out.DftOutB(static_cast<std::uint8_t>(request >> 8));
    static constexpr std::array<std::uint8_t, 5> kTail = {0x08, 0x69, 0x04, 0x01, 0x00};
    for (auto b : kTail) out.DftOutB(b);
    out.DftOutEnd();
}

void TOrvIndFile::RefuseData(const std::string& why, ReplyWriter& out) {
    LogFault("File transfer: " + why);
    m_dftOpen = false;
    const TFtState state = m_state;
    if (state == stAbortSent || state == stCompleted) {
        DftAbortReply(kData, out);
        return;
    }
    DftAbort(why, kData, out);
    // Refused before the host's open: the abort reply went out, so the transfer has ended.
    TFtState awaiting = stAwaitAck;
    m_state.compare_exchange_strong(awaiting, stAbortSent);
}

}  // namespace orv
