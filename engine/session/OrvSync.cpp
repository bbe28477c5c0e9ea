#include "engine/session/OrvSync.h"

#include "engine/base/Variant.h"
#include "engine/log/LogLevels.h"
#include "engine/session/IOrvTrace.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/SessionSubscriptions.h"
#include "platform/Dispatcher.h"
#include "platform/Format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace orv {

namespace {

constexpr std::uint8_t kCallEntered = 4;  // trace record types
constexpr std::uint8_t kCallLeft = 5;

const char* BoolText(bool value) { return value ? "true" : "false"; }
const char* FlagText(bool value) { return value ? "True" : "False"; }

std::string Lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string Join(std::span<const std::string> values) {
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) joined += ',';
        joined += values[i];
    }
    return joined;
}

struct Mark {
    std::size_t pos = std::string_view::npos;
    std::size_t len = 0;
};

// The first wait mark: "@W" in any case that does not follow an "@", or "{WAIT}" in any case.
Mark FindMark(std::string_view keys) {
    Mark mark;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        if (keys[i] == '@' && (keys[i + 1] == 'W' || keys[i + 1] == 'w') && (i == 0 || keys[i - 1] != '@')) {
            mark = {i, 2};
            break;
        }
    }
    const std::size_t wait = Lower(keys).find("{wait}");
    if (wait < mark.pos) mark = {wait, 6};
    return mark;
}

// The keys with what they type shown as "*": tokens in braces and "@" mnemonics stay readable.
std::string MaskTyped(std::string_view keys) {
    std::string shown;
    for (std::size_t i = 0; i < keys.size();) {
        const std::size_t close = keys[i] == '{' ? keys.find('}', i + 1) : std::string_view::npos;
        if (close != std::string_view::npos) {
            shown += keys.substr(i, close - i + 1);
            i = close + 1;
        } else if (keys[i] == '@' && i + 1 < keys.size()) {
            shown += keys[i + 1] == '@' ? std::string("**") : std::string(keys.substr(i, 2));
            i += 2;
        } else {
            shown += '*';
            ++i;
        }
    }
    return shown;
}

// Whether the session's current screen has an input field whose text is not displayed.
bool HasHiddenInput(TOrvComApi& session) {
    const auto edit = session.GetEditFields();
    auto guard = edit->Guard();
    for (int i = 0; i < edit->Count(); ++i) {
        if (const auto field = edit->Items(i); field && !field->GetVisible()) return true;
    }
    return false;
}

// A key string as the log shows it. The first part goes to the current screen and is masked
// when that screen has a hidden input field; the later parts go to screens not seen yet and
// are always masked.
std::string ShownKeys(std::string_view keys, bool hiddenNow) {
    std::string shown;
    bool first = true;
    for (;;) {
        const Mark mark = FindMark(keys);
        const std::string_view part = keys.substr(0, mark.pos);
        shown += first && !hiddenNow ? std::string(part) : MaskTyped(part);
        if (mark.pos == std::string_view::npos) return shown;
        shown += keys.substr(mark.pos, mark.len);
        keys.remove_prefix(mark.pos + mark.len);
        first = false;
    }
}

}  // namespace

// The call-entered record now and the call-left record when it goes, when a trace is bound.
class TOrvSync::CallRecord final {
public:
    CallRecord(TOrvSync& sync, const std::string& enteredName, std::string leftName, bool withResult)
        : m_sync(sync), m_leftName(std::move(leftName)), m_withResult(withResult) {
        if (auto* trace = m_sync.OrvTrace()) trace->WriteValues(kCallEntered, enteredName, {});
    }
    ~CallRecord() {
        try {
            auto* trace = m_sync.OrvTrace();
            if (!trace) return;
            if (m_withResult) {
                trace->WriteValues(kCallLeft, m_leftName, std::span<const Variant>(&result, 1));
            } else {
                trace->WriteValues(kCallLeft, m_leftName, {});
            }
        } catch (...) {
            // A trace that fails loses the record; the wait's result stands.
        }
    }
    CallRecord(const CallRecord&) = delete;
    CallRecord& operator=(const CallRecord&) = delete;

    Variant result = false;

private:
    TOrvSync& m_sync;
    std::string m_leftName;
    bool m_withResult;
};

// The common frame of a wait: records and log lines around it, the time-out and the time left.
class TOrvSync::Frame final {
public:
    struct Text {
        std::string call;  // call-entered record
        std::string left;  // call-left record, before the result
        std::string head;  // the log line between "Entering "/"Leaving " and "timeout="
        std::string tail;  // the log line after the time-out
    };

    // The texts of a wait whose log lines show only the time-out.
    static Text Plain(const char* name, const char* left = nullptr) {
        return {name, left ? left : name, std::string(name) + "(", ""};
    }

    Frame(TOrvSync& sync, TOrvComApi& session, Text text, int timeoutMs, bool recordFirst = true)
        : m_sync(sync),
          m_session(session),
          m_text(std::move(text)),
          m_timeout(timeoutMs == -1 ? sync.WaitTimeout() : timeoutMs),
          m_start(std::chrono::steady_clock::now()) {
        if (m_sync.m_depth++ == 0) {
            m_sync.m_cancelled = false;
            m_sync.m_cancel.Reset();
        }
        if (recordFirst) m_record.emplace(m_sync, m_text.call, m_text.left, true);
        m_session.WriteLog(kLogWaits,
                           "Entering " + m_text.head + "timeout=" + std::to_string(timeoutMs) + m_text.tail + ")");
        if (!recordFirst) m_record.emplace(m_sync, m_text.call, m_text.left, true);
    }

    ~Frame() {
        const Variant& result = m_record->result;
        const std::string shown =
            result.Kind() == VariantKind::Bool ? BoolText(result.Bool()) : std::to_string(result.Int());
        m_session.WriteLog(kLogWaits, "Leaving " + m_text.head + "timeout=" + std::to_string(Remaining()) +
                                          m_text.tail + "):" + shown);
        m_record.reset();
        --m_sync.m_depth;
    }

    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    int Timeout() const { return m_timeout; }
    int Remaining() const {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
        // Never negative: -1 handed on to another wait would stand for WaitTimeout.
        return static_cast<int>(std::max<std::int64_t>(m_timeout - elapsed, 0));
    }
    // Time that must not count against the wait: the deadline moves on by it.
    void Extend(std::chrono::milliseconds time) {
        m_timeout = static_cast<int>(std::min<std::int64_t>(std::int64_t{m_timeout} + time.count(), 0x7FFFFFFF));
    }
    void SetResult(bool value) { m_record->result = value; }
    void SetResult(std::int32_t value) { m_record->result = value; }
    bool Result() const { return m_record->result.Bool(); }

private:
    TOrvSync& m_sync;
    TOrvComApi& m_session;
    Text m_text;
    int m_timeout;
    std::chrono::steady_clock::time_point m_start;
    std::optional<CallRecord> m_record;
};

TOrvSync::TOrvSync(Component* owner)
    : Component(owner), m_orvCom(*this, *this, Subscriptions(), {0, kPriority, false}) {}

TOrvSync::~TOrvSync() {
    SetOrvCom(nullptr);
    BeginDestroy();
}

TOrvComApi* TOrvSync::OrvCom() const { return m_orvCom.Get(); }

std::span<const SessionSubscription<TOrvSync>> TOrvSync::Subscriptions() {
    static constexpr std::array<SessionSubscription<TOrvSync>, 10> kEntries = {{
        {ceSendAid, &TOrvSync::DoSendAid},
        {ceScreenChanged, &TOrvSync::DoScreenAvailable},
        {ceSessionConnected, &TOrvSync::DoConnect},
        {ceSessionState, &TOrvSync::DoSessionState},
        {ceSessionDisconnected, &TOrvSync::DoDisconnect},
        {ceSessionConnectFail, &TOrvSync::DoConnectFail},
        {ceKbdUnLocked, &TOrvSync::DoUnlock},
        {ceKbdLocked, &TOrvSync::DoLock},
        {ceStartDocument, &TOrvSync::DoStartDocument},
        {ceEndDocument, &TOrvSync::DoEndDocument},
    }};
    return kEntries;
}

void TOrvSync::SetOrvCom(TOrvComApi* session) {
    if (m_orvCom.Set(session) && !session) m_orvTrace.Set(nullptr);
}

void TOrvSync::SetOrvTrace(IOrvTrace* trace) { m_orvTrace.Set(trace); }

IOrvTrace* TOrvSync::OrvTrace() const { return m_orvTrace.Get(); }

void TOrvSync::Notification(Component& component, Operation operation) {
    Component::Notification(component, operation);
    if (operation == Operation::Remove && &component == m_orvCom.Get()) SetOrvCom(nullptr);
}

bool TOrvSync::IsConnected() const {
    const auto* session = OrvCom();
    return session && session->IsConnected();
}

void TOrvSync::Cancel() {
    m_cancelled = true;
    m_cancel.Set();
}

namespace {
std::function<void()>& WaitPump() {
    static std::function<void()> pump;
    return pump;
}
}  // namespace

void TOrvSync::SetWaitPump(std::function<void()> pump) { WaitPump() = std::move(pump); }

TOrvSync::Outcome TOrvSync::WaitEvents(std::initializer_list<Event*> events, int timeoutMs) {
    if (timeoutMs <= 0) {
        // Out of time already (a slow caller, or a zero time-out): queued main-thread calls
        // still get their turn, as in any wait.
        if (Dispatcher::IsMainThread()) Dispatcher::ProcessPending();
        return Outcome::Timeout;
    }
    std::vector<Waitable*> list(events.begin(), events.end());
    list.push_back(&m_cancel);
    std::optional<std::size_t> taken;
    if (WaitPump() && Dispatcher::IsMainThread()) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            taken = WaitAny(list, static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, kPumpStepMs)));
            if (taken || left.count() <= 0) break;
            // A copy: the pump may run a handler that removes it.
            const std::function<void()> pump = WaitPump();
            if (pump) pump();
        }
    } else {
        taken = WaitAny(list, timeoutMs);
    }
    if (!taken) return Outcome::Timeout;
    return *taken + 1 == list.size() ? Outcome::Cancelled : Outcome::Signalled;
}

// ---- Notification handlers ----

void TOrvSync::DoConnect(TOrvComApi& sender) {
    sender.WriteLog(kLogWaits, "OnConnect");
    m_unlocked.Reset();
    m_screen.Reset();
    m_snapshot = sender.ScreenCounter();
    m_disconnected.Reset();
    m_sessionState.Reset();
    m_connectFailed.Reset();
    m_connected.Set();
}

void TOrvSync::DoConnectFail(TOrvComApi& sender) {
    sender.WriteLog(kLogWaits, "OnConnectFail");
    m_unlocked.Set();
    m_disconnected.Set();
    m_connected.Reset();
    m_connectFailed.Set();
}

// The last connection's grant may still be set when its end has not been dispatched yet.
void TOrvSync::ConnectStarting() {
    m_connectFailed.Reset();
    m_connected.Reset();
}

void TOrvSync::DoDisconnect(TOrvComApi& sender) {
    sender.WriteLog(kLogWaits, "OnDisconnect");
    m_screen.Set();
    m_unlocked.Set();
    m_disconnected.Set();
    m_connected.Reset();
}

void TOrvSync::DoSessionState(TOrvComApi& sender) {
    sender.WriteLog(kLogWaits, "OnSessionState");
    m_sessionState.Set();
}

void TOrvSync::DoScreenAvailable(TOrvComApi& sender) {
    m_screen.Set();
    sender.WriteLog(kLogWaits, "OnScreenAvailable");
    // A screen wait in another thread takes its snapshot before this notification goes on.
    // Bounded: a wait that woke, returned and began the next one at once holds the lock for
    // that whole next wait, and the reader must not stand still meanwhile.
    // Mostly free: then nothing is taken, as if taken and given back at once; the clock is
    // read only while a wait holds it.
    if (m_waitLock.Depth() == 0) return;
    if (!m_waitLock.try_lock()) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScreenStepMs);
        do {
            if (std::chrono::steady_clock::now() >= giveUp) return;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        } while (!m_waitLock.try_lock());
    }
    m_waitLock.unlock();
}

void TOrvSync::DoLock(TOrvComApi& sender) {
    m_locked = true;
    sender.WriteLog(kLogWaits, "OnLock");
    m_unlocked.Reset();
}

void TOrvSync::DoUnlock(TOrvComApi& sender) {
    sender.WriteLog(kLogWaits, "OnUnlock");
    m_unlocked.Set();
    m_locked = false;
}

void TOrvSync::DoSendAid(TOrvComApi& sender) {
    sender.WriteLog(kLogWaits, "OnSendAid: " + sender.GetAidString());
    m_screen.Reset();
    m_snapshot = sender.ScreenCounter();
}

void TOrvSync::DoStartDocument(TOrvComApi& /*sender*/) {
    m_endDocument.Reset();
    m_startDocument.Set();
}

void TOrvSync::DoEndDocument(TOrvComApi& /*sender*/) {
    m_endDocument.Set();
    m_startDocument.Reset();
}

// ---- Waits ----

bool TOrvSync::WaitForConnect(int timeoutMs) {
    auto* session = OrvCom();
    if (!session) return false;
    Frame frame(*this, *session, Frame::Plain("WaitForConnect"), timeoutMs);
    if (session->IsConnected()) {
        frame.SetResult(true);
        return true;
    }
    // A refused connection, certificate or handshake ends the wait at once. The time a
    // prompt keeps the user is not the host's: it moves the deadline on.
    PromptClock& prompts = session->Prompts();
    auto counted = prompts.Spent();
    for (;;) {
        const Outcome outcome = WaitEvents({&m_connected, &m_connectFailed}, frame.Remaining());
        if (outcome == Outcome::Signalled) break;
        const auto spent = prompts.Spent();
        if (outcome == Outcome::Cancelled || spent == counted) return false;
        frame.Extend(spent - counted);
        counted = spent;
    }
    frame.SetResult(session->IsConnected());
    if (!frame.Result()) return false;
    // The first sign of life after connecting; its absence does not undo the connection.
    WaitEvents({&m_sessionState, &m_unlocked}, frame.Remaining());
    return true;
}

bool TOrvSync::WaitForDisconnect(int timeoutMs) {
    auto* session = OrvCom();
    if (!session) return false;
    Frame frame(*this, *session, Frame::Plain("WaitForDisconnect", "WaitFordisconnect"), timeoutMs);
    if (WaitEvents({&m_disconnected}, frame.Remaining()) == Outcome::Signalled)
        frame.SetResult(!session->IsConnected());
    return frame.Result();
}

bool TOrvSync::WaitForScreen(int timeoutMs, bool reset) { return AwaitScreen(timeoutMs, reset, false); }

bool TOrvSync::AwaitScreen(int timeoutMs, bool reset, bool onlyNew) {
    auto* session = OrvCom();
    if (!session) return false;
    Frame frame(*this, *session, Frame::Plain("WaitForScreen"), timeoutMs);
    std::scoped_lock waitLock(m_waitLock);
    struct Snapshot {
        TOrvSync& sync;
        TOrvComApi& session;
        ~Snapshot() { sync.m_snapshot = session.ScreenCounter(); }
    } snapshot{*this, *session};
    if (!session->IsConnected()) return false;
    while (frame.Remaining() > 0) {
        const Outcome outcome = WaitEvents({&m_screen}, kScreenStepMs);
        if (outcome == Outcome::Cancelled) break;
        if (outcome == Outcome::Signalled) {
            // The late notification of a screen seen before this wait is no new screen.
            if (onlyNew && session->IsConnected() && session->ScreenCounter() == m_snapshot) {
                m_screen.Reset();
                continue;
            }
            frame.SetResult(session->IsConnected());
            if (reset) m_screen.Reset();
            break;
        }
        // A screen that came without its notification reaching us yet still counts.
        if (session->ScreenCounter() != m_snapshot) m_screen.Set();
    }
    return frame.Result();
}

bool TOrvSync::WaitForNewScreen(int timeoutMs) {
    auto* session = OrvCom();
    if (!session) return false;
    m_screen.Reset();
    Frame frame(*this, *session, Frame::Plain("WaitForNewScreen"), timeoutMs, false);
    frame.SetResult(AwaitScreen(timeoutMs, false, true));
    return frame.Result();
}

bool TOrvSync::WaitForUnlock(int timeoutMs) {
    auto* session = OrvCom();
    if (!session) return false;
    Frame frame(*this, *session, Frame::Plain("WaitForUnlock"), timeoutMs);
    if (session->IsConnected() && WaitEvents({&m_unlocked}, frame.Remaining()) == Outcome::Signalled) {
        frame.SetResult(session->IsConnected());
    }
    WaitForScreen(0, false);  // only takes the snapshot
    return frame.Result();
}

bool TOrvSync::WaitForNewUnlock(int timeoutMs) {
    auto* session = OrvCom();
    if (!session) return false;
    Frame frame(*this, *session, Frame::Plain("WaitForNewUnlock"), timeoutMs);
    m_unlocked.Reset();
    frame.SetResult(WaitForUnlock(timeoutMs));
    return frame.Result();
}

bool TOrvSync::Wait(int timeoutMs) {
    auto* session = OrvCom();
    if (!session) return false;
    Frame frame(*this, *session, Frame::Plain("Wait"), timeoutMs);
    if (session->IsConnected()) {
        frame.SetResult(true);
    } else {
        frame.SetResult(WaitForConnect(frame.Timeout()));
        if (!session->IsConnected()) return false;
    }
    if (!m_locked && session->ScreenCounter() == 0 && !Cancelled()) frame.SetResult(WaitForNewUnlock(kFirstUnlockMs));
    // A keyboard still locked when the time is up is no settled session.
    if (m_locked) frame.SetResult(frame.Remaining() > 0 && !Cancelled() && WaitForUnlock(frame.Remaining()));
    const std::int32_t before = session->ScreenCounter();
    while (session->IsScreenEmpty() && EmptyScreenDelay() > 0 && !Cancelled()) {
        if (!WaitForNewScreen(EmptyScreenDelay()) && !session->GetIsLocked()) break;
        if (session->ScreenCounter() == before) break;
        if (session->GetIsLocked()) WaitForUnlock(-1);
    }
    return frame.Result();
}

bool TOrvSync::WaitFor(std::string_view value, int timeoutMs, bool waitNew, int startPos) {
    auto* session = OrvCom();
    if (!session) return false;
    const std::string text(value);
    const std::string call = "WaitFor \"" + text + "\"";
    Frame frame(*this, *session,
                {call, call, "WaitFor(value=" + text + ";",
                 std::string(";waitNew:") + FlagText(waitNew) + ";startPos:" + std::to_string(startPos)},
                timeoutMs);
    if (waitNew) WaitForScreen(frame.Timeout(), false);
    const std::span<const std::string> values(&text, 1);
    bool found = Search(*session, values, false) == 0;
    while (!found && frame.Remaining() > 0 && !Cancelled()) {
        WaitForScreen(frame.Remaining(), true);
        found = Search(*session, values, false) == 0;
    }
    if (session->GetIsLocked() && frame.Remaining() > 0 && !Cancelled()) WaitForUnlock(frame.Remaining());
    frame.SetResult(found);
    return found;
}

int TOrvSync::WaitForAny(std::span<const std::string> values, int timeoutMs, bool waitNew) {
    auto* session = OrvCom();
    if (!session) return -1;
    const std::string joined = Join(values);
    const std::string call = "WaitFor \"" + joined + "\"";
    Frame frame(*this, *session,
                {call, call, "WaitFor(values={" + joined + "};", std::string(";waitNew:") + FlagText(waitNew)},
                timeoutMs);
    frame.SetResult(std::int32_t{-1});
    if (waitNew && frame.Timeout() > 0) WaitForScreen(frame.Timeout(), false);
    int index = Search(*session, values, true);
    while (index < 0 && frame.Remaining() > 0 && !Cancelled()) {
        WaitForScreen(frame.Remaining(), true);
        index = Search(*session, values, true);
    }
    if (session->GetIsLocked() && frame.Remaining() > 0 && !Cancelled()) WaitForUnlock(frame.Remaining());
    frame.SetResult(static_cast<std::int32_t>(index));
    return index;
}

bool TOrvSync::WaitDocument(const char* name, Event& document, int timeoutMs) {
    auto* session = OrvCom();
    if (!session) return false;
    Frame frame(*this, *session, Frame::Plain(name), timeoutMs);
    if (session->IsConnected() && WaitEvents({&document, &m_disconnected}, frame.Remaining()) == Outcome::Signalled) {
        frame.SetResult(true);
    }
    return frame.Result();
}

bool TOrvSync::WaitForStartDoc(int timeoutMs) { return WaitDocument("WaitForStartDoc", m_startDocument, timeoutMs); }
bool TOrvSync::WaitForEndDoc(int timeoutMs) { return WaitDocument("WaitForEndDoc", m_endDocument, timeoutMs); }

int TOrvSync::Search(TOrvComApi& session, std::span<const std::string> values, bool reportEach) {
    session.WriteLog(kLogWaits, "Entering SearchString");
    std::vector<std::string> rows;
    {
        TOrvComApi::ScreenLockGuard lock(session);
        for (int row = 1; row <= session.GetRows(); ++row) rows.push_back(Lower(session.GetScreenRow(row)));
    }
    int found = -1;
    for (std::size_t i = 0; i < values.size() && found < 0; ++i) {
        if (values[i].empty()) continue;
        const std::string wanted = Lower(values[i]);
        for (const auto& row : rows) {
            if (row.find(wanted) == std::string::npos) continue;
            found = static_cast<int>(i);
            break;
        }
    }
    if (reportEach) {
        session.WriteLog(kLogWaits, "Leaving SearchString");
    } else if (found < 0) {
        session.WriteLog(kLogWaits, "Leaving SearchString Result=False");
    }
    return found;
}

// ---- Keys and connection ----

bool TOrvSync::SendKeys(std::string_view keys) {
    auto* session = OrvCom();
    if (!session) return false;
    const std::string shown = ShownKeys(keys, HasHiddenInput(*session));
    bool ok = false;
    {
        CallRecord record(*this, "SendKeys(\"" + shown + "\")", {}, false);
        session->WriteLog(kLogWaits, "Entering SendKeys(Keys=" + shown + ")");
        struct Leave {
            TOrvComApi& session;
            const std::string& shown;
            ~Leave() { session.WriteLog(kLogWaits, "Leaving SendKeys(Keys=" + shown + ")"); }
        } leave{*session, shown};
        if (!session->IsConnected()) return false;
        ok = true;
        while (ok) {
            const Mark mark = FindMark(keys);
            const std::string part(keys.substr(0, mark.pos));
            if (!part.empty()) {
                const std::string partShown = HasHiddenInput(*session) ? MaskTyped(part) : part;
                session->WriteLog(kLogWaits, "Sending OrvCom.SendKeys(DataString=" + partShown + ")");
                session->SendKeys(part);
            }
            if (mark.pos == std::string_view::npos) break;
            keys.remove_prefix(mark.pos + mark.len);
            ok = Wait(-1);
            if (keys.empty()) break;
        }
    }
    return ok;
}

bool TOrvSync::Connect(int timeoutMs) {
    CallRecord record(*this, "Connect", "Connect", true);
    auto* session = OrvCom();
    if (!session) return false;
    session->Connect();
    const bool connected = WaitForConnect(timeoutMs);
    record.result = connected;
    // A wait that ran out has no error of the connection's own to show: it says so itself.
    if (!connected && !Cancelled() && !session->IsConnected() && session->LastErrMsg().empty())
        session->SetLastErrMsg(kConnectTimedOut);
    return connected;
}

bool TOrvSync::Disconnect(int timeoutMs) {
    CallRecord record(*this, "Disconnect", "Disconnect", true);
    m_connected.Reset();
    auto* session = OrvCom();
    if (!session || !session->IsConnected()) return false;
    session->Disconnect();
    const bool disconnected = WaitForDisconnect(timeoutMs);
    record.result = disconnected;
    return disconnected;
}

}  // namespace orv
