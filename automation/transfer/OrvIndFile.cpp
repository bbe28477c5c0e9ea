// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "automation/transfer/OrvIndFile.h"
#include "automation/transfer/TransferFailure.h"

#include "engine/base/OrvConsts.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/TextCase.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/SessionSubscriptions.h"
#include "platform/AtomicFile.h"
#include "platform/Clock.h"
#include "platform/Dispatcher.h"
#include "platform/Format.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>

namespace orv {

namespace {

constexpr const char* kCancelled = "cancelled by user.";
constexpr const char* kCantStart = kTransferCantStart;
constexpr const char* kUnknownError = kTransferUnknownError;
constexpr const char* kDisconnected = "Session disconnected";
constexpr const char* kTimeout = "Timeout.";
constexpr int kFaultLevel = 1;
constexpr int kScreenMoveMs = 3000;  // Run's wait for the host's screen after a transfer
constexpr int kScreenStepMs = 1000;

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::Now().time_since_epoch()).count();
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

}  // namespace

TOrvIndFile::TOrvIndFile(Component* owner) : Component(owner), m_orvCom(*this) {}

TOrvIndFile::~TOrvIndFile() {
    BeginDestroy();
    SetOrvCom(nullptr);
    std::scoped_lock lock(m_streamCs);
    ReleaseStream(false);
}

// ---- Settings ----

TOrvComApi* TOrvIndFile::OrvCom() const { return m_orvCom.Get(); }

void TOrvIndFile::SetAscii(bool value) {
    m_settings.Ascii = value;
    if (value) m_settings.Binary = false;
}

void TOrvIndFile::SetBinary(bool value) {
    m_settings.Binary = value;
    if (value) m_settings.Ascii = false;
}

void TOrvIndFile::SetBufSize(int value) {
    if (value < kMinBufSize || value > kMaxBufSize) throw EOrvException("Value out of range");
    m_settings.BufSize = value;
    if (auto* session = OrvCom()) session->SetFtBufferSize(value);
}

void TOrvIndFile::SetOrvCom(TOrvComApi* session) {
    {
        std::scoped_lock lock(m_streamCs);
        m_dft.ForgetOpen();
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
    return m_run.message;
}

void TOrvIndFile::SetStream(std::iostream* stream) {
    std::scoped_lock lock(m_streamCs);
    ReleaseStream(false);
    m_callerStream = stream;
    m_run.stream = stream;
}

// ---- The command ----

std::string TOrvIndFile::BuildParams() const { return m_settings.BuildParams(); }

std::string TOrvIndFile::CommandText(const std::string& params) const { return m_settings.CommandText(params); }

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
    m_settings.Direction = ftSend;
    RunTransfer(params, IndFileDialogMode::Send);
}

void TOrvIndFile::Receive(const std::string& params) {
    m_settings.Direction = ftReceive;
    RunTransfer(params, IndFileDialogMode::Receive);
}

bool TOrvIndFile::TransferEnded() const {
    const TFtState state = m_run.state;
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
    if (m_settings.ShowEditor && forms.EditSettings && !forms.EditSettings(*this, dialogMode)) return;
    if (!SessionConnected()) return;
    if (m_running.exchange(true)) return;
    {
        std::scoped_lock lock(m_streamCs);
        m_run.message.clear();
    }
    const bool progressBox = m_settings.ShowDialog && forms.ShowProgress;
    // The progress box hears the events on the main thread; without it the transfer waits
    // here, so events follow the session's hand-off.
    m_handOff = progressBox || OrvCom()->SynchronizeEvents();
    struct RunFlag {
        std::atomic<bool>& flag;
        ~RunFlag() { flag = false; }
    } runFlag{m_running};
    std::string params = runParams;
    if (!PrepareStream(params)) return;
    m_run.state = stNone;
    if (OnBeforeRun) {
        try {
            OnBeforeRun(*this);
        } catch (...) {
            std::scoped_lock lock(m_streamCs);
            ReleaseStream(false);
            throw;
        }
    }
    if (m_run.state == stAbortWait) {
        std::scoped_lock lock(m_streamCs);
        ReleaseStream(false);
        return;
    }
    m_run.bytes = 0;
    m_cut.Restart();
    std::string command = CommandText(params);
    SetOrvCom(OrvCom());
    auto* session = OrvCom();
    Subscribe(*session);
    {
        std::scoped_lock lock(m_streamCs);
        m_run.taken = false;
        m_dft.Restart();
        m_disconnected = false;
        m_lastActivity = 0;
    }
    m_ownAid = true;
    m_run.state = stAwaitAck;
    m_run.mode = 1;
    const bool tsoField = m_settings.HostKind == hTSO && FindTsoCommandField();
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
        ReleaseStream(m_run.state == stCompleted && m_run.message.empty());
        message = m_run.message;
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
        m_run.stream = m_callerStream;
        return true;
    }
    if (const auto blank = params.find(' '); blank != std::string::npos) {
        m_settings.LocalFilename = params.substr(0, blank);
        params = params.substr(blank + 1);
    }
    if (m_settings.Direction == ftSend) {
        std::ifstream file(m_settings.LocalFilename, std::ios::binary);
        if (!file) throw EOrvException(Format("Cannot open file \"%s\"", m_settings.LocalFilename.c_str()));
        auto data = std::make_unique<std::stringstream>(std::ios::in | std::ios::out | std::ios::binary);
        *data << file.rdbuf();
        if (file.bad()) throw EOrvException(Format("Cannot read file \"%s\"", m_settings.LocalFilename.c_str()));
        data->clear();  // an empty file leaves the copy's failbit set
        data->seekg(0);
        m_ownedStream = std::move(data);
    } else {
        const int fd = CreateTemporaryBeside(m_settings.LocalFilename, O_WRONLY, m_tempPath);
        if (fd < 0) throw EOrvException(Format("Cannot create file \"%s\"", m_settings.LocalFilename.c_str()));
        ::close(fd);
        auto file = std::make_unique<std::fstream>(m_tempPath, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
        if (!*file) {
            std::remove(m_tempPath.c_str());
            m_tempPath.clear();
            throw EOrvException(Format("Cannot create file \"%s\"", m_settings.LocalFilename.c_str()));
        }
        m_ownedStream = std::move(file);
    }
    m_run.stream = m_ownedStream.get();
    return true;
}

// Under m_streamCs. A receive's file replaces the local file only when the transfer completed.
void TOrvIndFile::ReleaseStream(bool completed) {
    m_run.stream = nullptr;
    if (!m_ownedStream) return;
    bool renamed = false;
    if (auto* file = dynamic_cast<std::fstream*>(m_ownedStream.get())) {
        file->flush();
        const bool good = file->good();
        file->close();
        if (completed && good && !m_tempPath.empty()) {
            renamed = std::rename(m_tempPath.c_str(), m_settings.LocalFilename.c_str()) == 0;
            if (!renamed) m_run.message = "error writing file";
        }
    }
    m_ownedStream.reset();
    if (!renamed && !m_tempPath.empty()) std::remove(m_tempPath.c_str());
    m_tempPath.clear();
}

void TOrvIndFile::WaitForTransfer() {
    const auto finished = [this] {
        const TFtState state = m_run.state;
        return state == stNone || state == stAbortSent || state == stCompleted;
    };
    while (!finished() && SessionConnected() && !m_disconnected) {
        const bool request = WaitForComplete(m_settings.TimeOut * 1000);
        if (request) m_doneEvent.Reset();
        std::scoped_lock check(m_orvComCheck);
        std::scoped_lock lock(m_streamCs);
        if (m_disconnected) break;
        const TFtState state = m_run.state;
        if ((state == stAwaitAck || state == stAbortWait) && !m_run.taken) {
            // The host never took the transfer: an error screen, or our own abort.
            if (!request || !m_run.message.empty() || state == stAbortWait) {
                if (m_run.message.empty()) {
                    const bool hasData = m_run.stream && StreamSize(*m_run.stream) > 0;
                    m_run.message = hasData ? kUnknownError : kCantStart;
                }
                break;
            }
            continue;
        }
        if (!request && (state == stRunning || state == stAbortWait)) {
            m_dft.AbortLater(kTimeout);
            break;
        }
    }
    std::scoped_lock lock(m_streamCs);
    if (m_run.state != stCompleted && m_run.message.empty()) m_run.message = SessionConnected() ? kUnknownError : kDisconnected;
}

bool TOrvIndFile::WaitForComplete(int timeoutMs) {
    if (!SessionConnected()) return false;
    if (timeoutMs < 0) timeoutMs = m_settings.TimeOut * 1000;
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
    const std::string typed = m_settings.FtCommand;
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
    if (m_run.state == stAwaitAck) {
        {
            std::scoped_lock lock(m_streamCs);
            m_run.message = kCantStart;
        }
        FtAborting();
    }
    m_run.state = stAbortWait;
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
    if (m_run.state == stRunning && idle > m_settings.TimeOut) {
        std::scoped_lock lock(m_streamCs);
        m_dft.AbortLater(kTimeout);
    } else if (m_run.state == stAwaitAck && idle > kAwaitAckSeconds) {
        Abort();
    }
}

void TOrvIndFile::FtSendAid(TOrvComApi&) {
    if (!m_ownAid.exchange(false)) {
        {
            std::scoped_lock lock(m_streamCs);
            if (m_run.message.empty()) m_run.message = kCancelled;
        }
        FtAborting();
    }
}

void TOrvIndFile::FtSessionDisconnected(TOrvComApi&) {
    {
        std::scoped_lock lock(m_streamCs);
        m_run.message = kDisconnected;
    }
    m_disconnected = true;
    std::scoped_lock check(m_orvComCheck);
    m_doneEvent.Set();
}

// ---- Ends and steps of a transfer ----

void TOrvIndFile::FtRunning(bool isCut) {
    TFtState expected = stAwaitAck;
    m_run.state.compare_exchange_strong(expected, stRunning);
    m_run.mode = isCut ? 0 : 1;
    m_run.bytes = 0;
    FtUpdateLength();
    Fire(OnRunning);
}

void TOrvIndFile::FtUpdateLength() { Fire(OnUpdateLength); }

void TOrvIndFile::FtComplete(const std::string& message) {
    Unsubscribe(false);
    bool failed = false;
    {
        std::scoped_lock lock(m_streamCs);
        m_run.message = TrimSpaces(message);
        // A received file that cannot take the local file's place fails the transfer.
        ReleaseStream(m_run.message.empty());
        failed = !m_run.message.empty();
    }
    if (auto* session = OrvCom()) session->SetInputCodePage(m_settings.HostCodePage());
    m_run.state = stCompleted;
    Fire(failed ? OnAborting : OnComplete);
    Fire(OnAfterRun);
    m_doneEvent.Set();
}

void TOrvIndFile::FtAborting() {
    TFtState state = m_run.state;
    if (state == stRunning || state == stAbortWait) m_run.state.compare_exchange_strong(state, stAbortSent);
    Unsubscribe(true);
    {
        std::scoped_lock lock(m_streamCs);
        ReleaseStream(false);
    }
    if (auto* session = OrvCom()) session->SetInputCodePage(m_settings.HostCodePage());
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

void TOrvIndFile::LogTransferFault(const std::string& text) {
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
        m_dft.Handle(data, length, reply);
    }
    for (const IndFileEvent* handler : events) Fire(*handler);
}

void TOrvIndFile::HostRequested() {
    m_doneEvent.Set();
    Touch();
}

void TOrvIndFile::SendingOwnAid() {
    Touch();
    m_ownAid = true;
}

void TOrvIndFile::DataTransferOpened() {
    // From here on foreign AIDs no longer abort and no CUT frames are read.
    if (auto* session = OrvCom()) {
        session->RemoveNotification(ceSendAid, OrvNotifyMethod(this, &TOrvIndFile::FtSendAid));
        session->RemoveNotification(ceKbdUnLocked, OrvNotifyMethod(this, &TOrvIndFile::FtCutData));
        session->RemoveSubscriber(*this);
    }
}

// ---- CUT ----

void TOrvIndFile::FtCutData(TOrvComApi&) {
    Touch();
    m_cut.ReadFrame();
    m_run.mode = 0;
    m_doneEvent.Set();
    m_cut.Answer();
}

}  // namespace orv
