// The session base: construction, subscribers and dispatch, hand-off to the main thread,
// bookkeeping, settings and logging.
#include "engine/session/OrvSync.h"
#include "engine/session/OrvComApi.h"
#include "engine/base/OrvExceptions.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/session/OrvPool.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/Guid.h"
#include "platform/Thread.h"
#include "tests/support/SessionTestSupport.h"
#include "tests/support/FakeTrace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace orv {
namespace {

using test::CallLog;
using test::FakeTrace;
using test::Recorder;
using test::SessionTest;
using test::TFakeSession;
using Strings = std::vector<std::string>;

TEST_F(SessionTest, ConstructionDefaults) {
    // Reading through a const reference also proves that the getters used below can be called on a
    // const session.
    const auto& s = *m_session;
    EXPECT_EQ("", s.GetHost());
    EXPECT_EQ(23, s.GetPort());
    EXPECT_EQ("", s.GetDeviceName());
    // The host list starts with one entry, the one behind GetHost, GetPort and GetDeviceName.
    // Those getters therefore work before any host has been set.
    EXPECT_EQ(1u, s.Hosts().size());
    EXPECT_EQ("FakeSession", s.GetSubKey());
    EXPECT_EQ("TN5250", s.GetSessionType());
    EXPECT_EQ("United States [CP037/2]", s.CodePage());
    EXPECT_EQ("United States [CP037/2]", s.InputCodePage());
    EXPECT_EQ("United States [CP037/2]", s.OutputCodePage());
    EXPECT_EQ(8192, s.GetFtBufferSize());
    EXPECT_EQ("", s.LastErrMsg());
    EXPECT_FALSE(s.ExcludeEmptyFields());
    EXPECT_EQ(0, s.InactivityTimeout());
    EXPECT_EQ(0, s.LastAidKey());
    EXPECT_EQ(ssNoSession, s.GetSessionState());
    EXPECT_EQ("2E", s.GetModel());
    EXPECT_EQ(0, s.GetCols());
    EXPECT_EQ(0, s.GetRows());
    EXPECT_EQ(-1, s.ProfileLocationIndex());
    EXPECT_FALSE(s.SynchronizeEvents());
    EXPECT_EQ(ceNoevent, s.CurrentEvent());
    EXPECT_EQ(0, s.ScreenCounter());
    EXPECT_FALSE(s.GetIsLocked());
    EXPECT_FALSE(s.TimedOut());
    EXPECT_EQ(0, s.HistoryCount());
    // The current list exists from the start, so callers can ask for its count before the first
    // screen arrives.
    ASSERT_NE(nullptr, s.GetHostFields());
    EXPECT_EQ(0, s.GetHostFields()->Count());
    ASSERT_TRUE(Guid::Parse(s.SessionId()));
    // Each session gets its own identifier; the second session lives just long enough for the
    // comparison.
    EXPECT_NE(s.SessionId(), TOrvComApi::Make<TFakeSession>()->SessionId());

    // Its own wait object is bound: the ten subscriptions, priority 50, not synchronous.
    EXPECT_EQ(&s, s.Sync().OrvCom());
    EXPECT_EQ(TOrvSync::kDefaultWaitTimeout, s.Sync().WaitTimeout());
    std::vector<int> codes;
    for (const auto& n : s.Notifications()) {
        codes.push_back(n.Code);
        EXPECT_EQ(50, n.Priority);
        EXPECT_FALSE(n.Synchronous);
        EXPECT_EQ(&s.Sync(), n.Subscriber);
    }
    // All ten entries share one priority, so their order is the order in which the wait object
    // subscribed, not the numeric order of the codes. Reordering those subscriptions changes this
    // list.
    EXPECT_EQ((std::vector<int>{8, 4, 0, 3, 2, 1, 6, 5, 12, 13}), codes);
}

TEST_F(SessionTest, PriorityThenOrderOfSubscription) {
    CallLog log;
    Recorder first("10 first", log), high("50", log), second("10 second", log);
    m_session->AddNotification(&first, ceScreenChanged, 0, 10, false, first.Method());
    // Subscribed between the two others but with a higher priority, so it has to run first. The
    // two with priority 10 then keep their order of subscription.
    m_session->AddNotification(&high, ceScreenChanged, 0, 50, false, high.Method());
    m_session->AddNotification(&second, ceScreenChanged, 0, 10, false, second.Method());
    m_session->NotifyEvent(ceScreenChanged);
    EXPECT_EQ((Strings{"50", "10 first", "10 second"}), log.Take());
    m_session->NotifyEvent(ceKbdLocked);
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(SessionTest, ChangesFromInsideAHandler) {
    // Each row: which subscriber acts, and the two dispatches that follow.
    struct Case {
        const char* name;
        // Position of the acting subscriber in the array below, which is also the order of
        // dispatch because all four have the same priority.
        int actor;   // index of a, b, c, d
        int target;  // whose subscription it removes, or -1 to add e at a higher priority
        Strings first;
        Strings second;
    };
    const Case cases[] = {
        {"removes itself", 1, 1, {"a", "b", "c", "d"}, {"a", "c", "d"}},
        {"removes a later one", 1, 2, {"a", "b", "d"}, {"a", "b", "d"}},
        {"removes an earlier one", 2, 0, {"a", "b", "c", "d"}, {"b", "c", "d"}},
        {"subscribes before itself", 1, -1, {"a", "b", "c", "d"}, {"e", "a", "b", "c", "d"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each case, since the handlers change its subscriptions. It is declared
        // before the recorders, so they are destroyed first and withdraw from a session that still
        // exists.
        auto session = TOrvComApi::Make<TFakeSession>();
        CallLog log;
        Recorder a("a", log), b("b", log), r3("c", log), d("d", log), e("e", log);
        Recorder* all[] = {&a, &b, &r3, &d};
        for (auto* r : all) session->AddNotification(r, ceScreenChanged, 0, 10, false, r->Method());
        bool once = false;
        all[c.actor]->action = [&](TOrvComApi& sender) {
            // The handler acts in the first dispatch and does nothing in the second, so the second
            // shows the lasting effect of a single change.
            if (std::exchange(once, true)) return;
            if (c.target < 0) {
                // Priority 20 puts e ahead of the others, a place the running dispatch has already
                // passed. So e is not called this time and comes first the next time.
                sender.AddNotification(&e, ceScreenChanged, 0, 20, false, e.Method());
            } else {
                // Removing an entry must not make the running dispatch skip its neighbour. When c
                // removes a, the later entries move up by one, yet d is still called. A removed
                // entry that has not had its turn is left out at once: when b removes c, the first
                // dispatch is already a, b, d.
                sender.RemoveNotification(ceScreenChanged, all[c.target]->Method());
            }
        };
        session->NotifyEvent(ceScreenChanged);
        EXPECT_EQ(c.first, log.Take());
        session->NotifyEvent(ceScreenChanged);
        EXPECT_EQ(c.second, log.Take());
    }
}

TEST_F(SessionTest, RemovalComparesObjectAndMethod) {
    CallLog log;
    Recorder x("x", log), y("y", log);
    m_session->AddNotification(&x, ceScreenChanged, 0, 0, false, x.Method());
    m_session->AddNotification(&y, ceScreenChanged, 0, 0, false, y.Method());
    // Both entries have the same code and priority, so the object bound in the method is what
    // tells them apart.
    m_session->RemoveNotification(ceScreenChanged, y.Method());
    m_session->RemoveNotification(ceKbdLocked, x.Method());  // another code: nothing
    m_session->NotifyEvent(ceScreenChanged);
    EXPECT_EQ((Strings{"x"}), log.Take());
}

TEST_F(SessionTest, OnlyTheLowSevenBitsNameACode) {
    CallLog log;
    Recorder r("r", log);
    // The high bit is dropped when subscribing as well as when raising, so both calls below reach
    // this subscriber.
    m_session->AddNotification(&r, 0x80 | ceScreenChanged, 0, 0, false, r.Method());
    m_session->NotifyEvent(ceScreenChanged);
    m_session->NotifyEvent(0x80 | ceScreenChanged);
    EXPECT_EQ((Strings{"r", "r"}), log.Take());
    for (std::uint8_t code : {ceNoevent, ceActiveChannelChange, ceRefresh, ceKbdTypeChanged}) {
        EXPECT_NO_THROW(m_session->NotifyEvent(code));
        // The current event is recorded even when no handler exists for the code.
        EXPECT_EQ(code, m_session->CurrentEvent());
    }
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(SessionTest, AThrowingHandlerStopsThatDispatchOnly) {
    CallLog log;
    Recorder a("a", log), thrower("throws", log), c("c", log);
    m_session->AddNotification(&a, ceKbdLocked, 0, 30, false, a.Method());
    m_session->AddNotification(&thrower, ceKbdLocked, 0, 20, false, thrower.Method());
    m_session->AddNotification(&c, ceKbdLocked, 0, 10, false, c.Method());
    m_session->OnSystemLock = [&](TOrvComApi&) { log.Add("published"); };
    bool thrown = false;
    thrower.action = [&](TOrvComApi&) {
        // Throws on the first call only, so the second dispatch can show that the subscriber was
        // not removed for it.
        if (!std::exchange(thrown, true)) throw std::runtime_error("handler failed");
    };
    EXPECT_NO_THROW(m_session->NotifyEvent(ceKbdLocked));
    // The exception stops at NotifyEvent: the raising code does not see it, but c and the
    // published handler, which come later in the same dispatch, are skipped.
    EXPECT_EQ((Strings{"a", "throws"}), log.Take());
    EXPECT_TRUE(m_session->GetIsLocked());  // the bookkeeping ran before the subscribers
    m_session->NotifyEvent(ceKbdLocked);
    EXPECT_EQ((Strings{"a", "throws", "c", "published"}), log.Take());

    // A synchronous handler that throws stops the dispatch the same way.
    Recorder syncThrower("sync throws", log);
    // Priority 25 places it between a at 30 and the earlier thrower at 20, so the log ends right
    // after it.
    m_session->AddNotification(&syncThrower, ceKbdLocked, 0, 25, true, syncThrower.Method());
    syncThrower.action = [](TOrvComApi&) { throw std::runtime_error("handler failed"); };
    m_session->NotifyEvent(ceKbdLocked);
    EXPECT_EQ((Strings{"a", "sync throws"}), log.Take());
}

TEST_F(SessionTest, PublishedHandlersFollowTheirCodes) {
    CallLog log;
    auto& s = *m_session;
    s.OnConnect = [&](TOrvComApi&) { log.Add("connect"); };
    s.OnConnectionFail = [&](TOrvComApi&) { log.Add("fail"); };
    s.OnDisconnect = [&](TOrvComApi&) { log.Add("disconnect"); };
    s.OnSessionState = [&](TOrvComApi&) { log.Add("state"); };
    s.OnScreenChange = [&](TOrvComApi&) { log.Add("screen"); };
    s.OnSystemLock = [&](TOrvComApi&) { log.Add("lock"); };
    s.OnSystemUnLock = [&](TOrvComApi&) { log.Add("unlock"); };
    s.OnSendAid = [&](TOrvComApi&) { log.Add("aid"); };
    // Raising the codes in rising order fixes the order of the log. Each published handler answers
    // to one code, while OnSendAid is not called by any of the codes raised in this loop.
    for (std::uint8_t code = 0; code <= ceReadFields; ++code) s.NotifyEvent(code);
    EXPECT_EQ((Strings{"connect", "fail", "disconnect", "state", "screen", "lock", "unlock"}), log.Take());
}

TEST_F(SessionTest, SynchronousSubscribersRunOnTheMainThread) {
    CallLog log;
    Recorder sync("sync", log), plain("plain", log);
    m_session->AddNotification(&plain, ceScreenChanged, 0, 20, false, plain.Method());
    EXPECT_FALSE(m_session->SynchronizeEvents());
    m_session->AddNotification(&sync, ceScreenChanged, 4, 10, true, sync.Method());
    // A single synchronous subscription turns the hand-off on for the whole session, without a
    // call to SetSynchronizeEvents.
    EXPECT_TRUE(m_session->SynchronizeEvents());
    std::thread::id published;
    m_session->OnScreenChange = [&](TOrvComApi&) { published = std::this_thread::get_id(); };

    std::thread::id worker;
    Thread reader([&] {
        worker = std::this_thread::get_id();
        m_session->NotifyEvent(ceScreenChanged);
    });
    ASSERT_EQ(WaitResult::Signalled, reader.Join(kBoundMs));  // the join runs the handed-off calls
    const auto main = std::this_thread::get_id();
    // The hand-off is decided per subscriber: the plain one stays in the raising thread while the
    // synchronous one moves to the main thread. The published handler moves as well, although it
    // was not registered as synchronous.
    EXPECT_EQ(worker, plain.ranOn);
    EXPECT_EQ(main, sync.ranOn);
    EXPECT_EQ(main, published);
    EXPECT_EQ((Strings{"plain", "sync"}), log.Take());

    // Reached on the main thread, the same handler runs directly.
    m_session->NotifyEvent(ceScreenChanged);
    EXPECT_EQ(main, plain.ranOn);
    EXPECT_EQ((Strings{"plain", "sync"}), log.Take());

    // With the hand-off off, everything runs in the raising thread.
    m_session->SetSynchronizeEvents(false);
    // The session's switch outranks the flag of a subscription: with it off, even a synchronous
    // subscriber runs in the worker.
    Thread again([&] {
        worker = std::this_thread::get_id();
        m_session->NotifyEvent(ceScreenChanged);
    });
    ASSERT_EQ(WaitResult::Signalled, again.Join(kBoundMs));
    EXPECT_EQ(worker, sync.ranOn);
}

TEST_F(SessionTest, ThreadModeIsOneBitOfAByte) {
    CallLog log;
    Recorder r("r", log);
    // Accepted are 0 and a single bit within one byte. 3 has two bits set, and 256 and 16384 do
    // not fit in a byte, so these three are stored as 0 instead of being refused.
    for (std::uint32_t mode : {0u, 1u, 2u, 64u, 128u, 3u, 256u, 16384u}) {
        // The same object and method are subscribed eight times for one code. Duplicates are not
        // merged, so each call leaves its own entry.
        m_session->AddNotification(&r, ceRefresh, mode, 0, false, r.Method());
    }
    std::vector<int> stored;
    for (const auto& n : m_session->Notifications()) {
        // The session's own wait object has entries in this list too, so the test picks out its
        // own by code.
        if (n.Code == ceRefresh) stored.push_back(n.ThreadMode);
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 64, 128, 0, 0, 0}), stored);
}

TEST_F(SessionTest, AsyncCallRunsLaterOnTheMainThreadWhileTheSessionLives) {
    int calls = 0;
    m_session->AsyncCall([&](TOrvComApi&) { ++calls; });
    EXPECT_EQ(1, calls);  // not synchronised: at once

    m_session->SetSynchronizeEvents(true);
    m_session->AsyncCall([&](TOrvComApi&) { ++calls; });
    // Still 1 because the call is queued even though this is the main thread; it runs when the
    // pending calls are processed.
    EXPECT_EQ(1, calls);
    Dispatcher::ProcessPending();
    EXPECT_EQ(2, calls);

    m_session->AsyncCall([&](TOrvComApi&) { ++calls; });
    // The session goes while a call is waiting. That call must be dropped, since it would
    // otherwise be made with a session that no longer exists.
    m_session.reset();
    Dispatcher::ProcessPending();
    EXPECT_EQ(2, calls);
}

TEST_F(SessionTest, SubscribersAndTheSessionTellEachOtherWhenTheyGo) {
    CallLog log;
    auto gone = std::make_unique<Recorder>("gone", log);
    Recorder stays("stays", log);
    m_session->AddNotification(gone.get(), ceScreenChanged, 0, 0, false, gone->Method());
    m_session->AddNotification(&stays, ceScreenChanged, 0, 0, false, stays.Method());
    gone.reset();  // its subscription goes with it
    m_session->NotifyEvent(ceScreenChanged);
    EXPECT_EQ((Strings{"stays"}), log.Take());
    const auto entries = m_session->Notifications();
    // Two entries remain: the one of "stays" and the one made by the session's wait object. The
    // entry of the destroyed recorder is gone from the list itself, not merely skipped in the
    // dispatch.
    EXPECT_EQ(2, std::count_if(entries.begin(), entries.end(), [](const auto& n) { return n.Code == ceScreenChanged; }));
    m_session.reset();
    // The opposite order of destruction: the session goes first and tells its remaining
    // subscriber, so that one does not try to withdraw from it later.
    EXPECT_TRUE(stays.toldSessionGone);
}

TEST_F(SessionTest, DisabledEventsDispatchNothing) {
    CallLog log;
    Recorder r("r", log);
    m_session->AddNotification(&r, ceKbdLocked, 0, 0, false, r.Method());
    m_session->DisableEvents();
    m_session->NotifyEvent(ceKbdLocked);
    EXPECT_TRUE(log.Take().empty());
    // Disabling stops the session's own bookkeeping as well as the subscribers, so the lock state
    // is not updated either.
    EXPECT_FALSE(m_session->GetIsLocked());
}

TEST_F(SessionTest, BookkeepingOfConnectionCodes) {
    // Needed for the screens below, because a disconnected session rebuilds empty.
    m_session->SetConnected(true);
    m_session->NotifyEvent(ceKbdLocked);
    EXPECT_TRUE(m_session->GetIsLocked());
    m_session->NotifyEvent(ceKbdUnLocked);
    EXPECT_FALSE(m_session->GetIsLocked());

    for (std::uint8_t code : {ceSessionConnected, ceSessionConnectFail, ceSessionDisconnected}) {
        SCOPED_TRACE(NotificationName(code));
        // Locks again in each round, so that the check at the end shows what the code itself does
        // to the lock.
        m_session->NotifyEvent(ceKbdLocked);
        m_session->ShowScreen(2, 10, {{1, 1, 5, "text", true}});
        m_session->ShowScreen(2, 10, {{1, 1, 5, "more", true}});
        // The count is exactly 2 in each round because the code raised in the round before has set
        // the counter back to 0.
        ASSERT_EQ(2, m_session->ScreenCounter());
        m_session->NotifyEvent(code);
        EXPECT_EQ(0, m_session->ScreenCounter());
        EXPECT_EQ(0, m_session->HistoryCount());
        EXPECT_EQ(0, m_session->GetHostFields()->Count());
        // A successful connect frees the keyboard, while a failed one and a disconnect leave it
        // locked.
        EXPECT_EQ(code != ceSessionConnected, m_session->GetIsLocked());
    }
}

TEST_F(SessionTest, InactivityTimeoutCountsTheWholeElapsedTime) {
    struct Case {
        // 0 switches the timeout off: ten idle days do not trip it in the last case.
        int minutes;
        std::int64_t elapsedMs;
        bool timedOut;
    };
    constexpr std::int64_t kDay = 24LL * 60 * 60 * 1000;
    // Two minutes are 120000 ms, but the timeout already trips at 119991 and not at 119990, so
    // there is a margin of 10 ms. For 1500 minutes, or 25 hours, 1499 minutes are not enough and
    // one millisecond past the limit is.
    const Case cases[] = {
        {2, 119990, false},
        {2, 119991, true},
        {2, kDay + 60000, true},  // a day and a minute: counting modulo a day would say one minute
        {1500, kDay + 59 * 60000, false},
        {1500, 25 * 60 * 60000 + 1, true},
        {0, 10 * kDay, false},
    };
    const SystemTimePoint start = Clock::Now();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.minutes) + " min after " + std::to_string(c.elapsedMs) + " ms");
        m_session->Connect();  // clears TimedOut
        m_session->SetInactivityTimeout(c.minutes);
        Clock::SetSource([start] { return start; });
        // This event records the time of the last activity, which is why the clock is fixed at the
        // start before it is raised.
        m_session->NotifyEvent(ceSendAid);  // the last activity
        Clock::SetSource([&] { return start + std::chrono::milliseconds(c.elapsedMs); });
        // The check happens when this event is raised. It compares the time with the last activity
        // and does not count as activity itself.
        m_session->NotifyEvent(ceIsAlive);
        EXPECT_EQ(c.timedOut, m_session->TimedOut());
    }
    // The clock source is shared by the whole process, and the last one refers to locals of this
    // test. It has to be removed before they go out of scope.
    Clock::SetSource({});
}

TEST_F(SessionTest, SettingsTable) {
    auto& s = *m_session;
    // A bare number becomes a CP name and is set for both input and output.
    s.SetCodePage("273");
    EXPECT_EQ("CP273", s.CodePage());
    EXPECT_EQ("CP273", s.InputCodePage());
    EXPECT_EQ("CP273", s.OutputCodePage());
    // The number is padded to three digits, so 37 becomes CP037.
    s.SetCodePage("37");
    EXPECT_EQ("CP037", s.CodePage());
    s.SetCodePage("Germany [CP273]");
    EXPECT_EQ("Germany [CP273]", s.OutputCodePage());
    // A minus sign keeps the text from being read as a number, so it is stored unchanged, like any
    // descriptive name.
    s.SetCodePage("-5");
    EXPECT_EQ("-5", s.CodePage());

    // Both limits belong to the range: 1024 and 16384 are accepted, and the values next to them
    // are refused below.
    for (int ok : {1024, 8000, 16384}) {
        s.SetFtBufferSize(ok);
        EXPECT_EQ(ok, s.GetFtBufferSize());
    }
    for (int bad : {1023, 16385}) {
        try {
            s.SetFtBufferSize(bad);
            ADD_FAILURE() << bad;
        } catch (const EOrvException& e) {
            EXPECT_STREQ("Value out of range", e.what());
        }
        // A refused size leaves the last accepted one in place.
        EXPECT_EQ(16384, s.GetFtBufferSize());
    }

    // A bare terminal number gets the prefix "TN". Other texts are stored as given, with their
    // case kept.
    const std::pair<const char*, const char*> types[] = {
        {"3270", "TN3270"}, {"5250", "TN5250"}, {"tn3270", "tn3270"}, {"VIRTUAL", "VIRTUAL"}};
    for (const auto& [given, stored] : types) {
        s.SetSessionType(given);
        EXPECT_EQ(stored, s.GetSessionType());
    }

    s.SetHost("main.example");
    s.SetPort(992);
    s.SetDeviceName("LU1");
    // The single setters write the first host entry. AddHost appends another one, taking address,
    // device name and port in that order, and leaves the first untouched.
    s.AddHost("backup.example", "LU2", 23);
    ASSERT_EQ(2u, s.Hosts().size());
    EXPECT_EQ("main.example", s.GetHost());
    EXPECT_EQ(992, s.GetPort());
    EXPECT_EQ("LU1", s.GetDeviceName());
    EXPECT_EQ("backup.example", s.Hosts()[1].Address);
    EXPECT_EQ("LU2", s.Hosts()[1].DeviceName);

    try {
        s.LoadProfile("name", "");
        ADD_FAILURE();
    } catch (const EOrvException& e) {
        EXPECT_STREQ("Property OrvProfiles is empty!", e.what());
    }
    // Without a profile name there is nothing to load, so the missing profile store does not
    // matter.
    EXPECT_NO_THROW(s.LoadProfile("", ""));

    EXPECT_EQ(1, TOrvComApi::RowColToPos(1, 1, 80));
    // (2 - 1) x 80 + 5 = 85.
    EXPECT_EQ(85, TOrvComApi::RowColToPos(2, 5, 0));  // 0 columns stand for 80
    int col = 0;
    int row = 0;
    // Takes the column before the row, the reverse of RowColToPos. Both are int references, so the
    // compiler does not notice a swap.
    TOrvComApi::PosToRowCol(85, 0, col, row);
    EXPECT_EQ(5, col);
    EXPECT_EQ(2, row);
    // The last cell of a row belongs to that row: 80 is column 80 of row 1, not column 0 of row 2.
    // Positions count from 1, so the division has to work on 79.
    TOrvComApi::PosToRowCol(80, 80, col, row);
    EXPECT_EQ(80, col);
    EXPECT_EQ(1, row);
}

TEST_F(SessionTest, TraceGetsThePageTextAndReachesTheWaitObject) {
    FakeTrace trace;
    m_session->SetPageText("/orders/entry.asp");
    m_session->SetOrvTrace(&trace);
    // The page text was set before the trace, so attaching the trace has to write it out;
    // otherwise the record would be lost.
    EXPECT_EQ((Strings{"2:/orders/entry.asp"}), trace.Records());
    EXPECT_EQ(&trace, m_session->OrvTrace());
    EXPECT_EQ(&trace, m_session->Sync().OrvTrace());
    m_session->SetOrvTrace(nullptr);
    EXPECT_EQ(nullptr, m_session->Sync().OrvTrace());

    auto gone = std::make_unique<FakeTrace>();
    m_session->SetOrvTrace(gone.get());
    // A trace that is destroyed while attached must be cleared in the session and in its wait
    // object, or either one would write to a dead object.
    gone.reset();
    EXPECT_EQ(nullptr, m_session->OrvTrace());
    EXPECT_EQ(nullptr, m_session->Sync().OrvTrace());
}

// ---- Logging ----

using SessionLogTest = test::SessionLogFixture;

TEST_F(SessionLogTest, OwnFilesWhileTheSessionHasThem) {
    m_session->OpenOwnLogs(m_dir.string());
    m_session->WriteLog(5, "own line");
    // One lock and one unlock write four lines. The count is taken at each moment: 0 when entering
    // the lock, 1 when leaving it, and the reverse for the unlock.
    m_session->LockScreen();
    m_session->UnLockScreen();
    m_session->LogValues(4, "values", {{"Port", std::int64_t{23}}, {"Ssl", true}});
    // The flag marks the bytes as host code. C1 is "A" in EBCDIC, so the text column shows an A
    // while the hex column keeps the original byte.
    m_session->LogDataStr(6, "DATA STREAM SENT (EBCDIC): 2 BYTES", true, "\xC1\x0A");

    // The whole file is compared, so this also proves that the dump went to the DAT file and left
    // no line in the LOG file.
    const std::string log = testing::ReadFile(m_dir / "TNfake_261214.LOG");
    EXPECT_EQ(testing::FileHeader() +
                  "T:14.03.07.125 I:04212 own line\r\n"
                  "T:14.03.07.125 I:04212 Entering LockScreen RecursionCount:0\r\n"
                  "T:14.03.07.125 I:04212 Leaving LockScreen RecursionCount:1\r\n"
                  "T:14.03.07.125 I:04212 Entering UnLockScreen RecursionCount:1\r\n"
                  "T:14.03.07.125 I:04212 Leaving UnLockScreen RecursionCount:0\r\n"
                  "T:14.03.07.125 I:04212 values  Port=23 Ssl=true\r\n",
              log);
    const std::string dat = testing::ReadFile(m_dir / "TNfake_261214.DAT");
    EXPECT_NE(std::string::npos, dat.find("DATA STREAM SENT (EBCDIC): 2 BYTES"));
    EXPECT_NE(std::string::npos, dat.find("C1 0A"));
    EXPECT_NE(std::string::npos, dat.find("| A"));  // translated from the host code
}

TEST_F(SessionLogTest, ProcessLogOtherwiseAndASessionLeavesItAsItWas) {
    // Log directory and level belong to the process, not to the session, so they are saved and
    // later put back for the tests that follow.
    const std::string oldDir = LogDir();
    const int oldLevel = LogLevel();
    SetLogDir(m_dir.string());
    SetLogLevel(4);
    m_session->WriteLog(4, "process line");
    // Level 5 is above the process level of 4, so this line must not appear in the file.
    m_session->WriteLog(5, "too detailed");
    // Without the host code flag the bytes are taken as they are: "AB" is dumped as 41 42.
    m_session->LogDataStr(4, "dump", false, "AB");
    m_session.reset();
    EXPECT_EQ(4, LogLevel());
    EXPECT_EQ(m_dir.string(), LogDir());

    const std::string log = testing::ReadFile(m_dir / (LogPrefix() + "261214.LOG"));
    EXPECT_NE(std::string::npos, log.find("T:14.03.07.125 I:04212 process line\r\n"));
    EXPECT_EQ(std::string::npos, log.find("too detailed"));
    EXPECT_NE(std::string::npos, testing::ReadFile(m_dir / (LogPrefix() + "261214.DAT")).find("41 42"));
    // The directory is switched back while the level is 0, and the old level is restored last.
    SetLogLevel(0);
    SetLogDir(oldDir);
    SetLogLevel(oldLevel);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST_F(SessionTest, ADestroyedSessionLeavesItsPoolWithoutBeingFreedTwice) {
    TObjectPool& pool = PoolList().GetPool("session-base-test");
    auto owned = TOrvComApi::Make<TFakeSession>();
    // Taken before the move, because afterwards the unique pointer is empty and the pool owns the
    // session.
    TFakeSession* session = owned.get();
    pool.Add(std::move(owned), session->SessionId());
    // A session that has just been added counts as acquired, so it must be released before it can
    // be handed out again.
    ASSERT_EQ(1, pool.AcquiredCount());
    ASSERT_TRUE(pool.Release(session));
    ASSERT_EQ(1, pool.ReleasedCount());

    // Whoever frees a pooled session first takes it out of the pool.
    delete pool.Acquire("");
    EXPECT_EQ(0, pool.Count());
}

TEST_F(SessionTest, AnXmlProfileStoreKeepsConnectionsInItsOwnSection) {
    auto session = TOrvComApi::Make<TFakeSession>();
    TOrvProfiles store;
    // Set before the store is attached, while the next change comes after it. The section name
    // therefore has to be worked out from the store's current type on each call, not remembered
    // when the store is attached.
    store.SetStreamingType(TStreamingType::stOLEDOC);
    session->SetOrvProfiles(&store);
    EXPECT_EQ("FakeSession", session->GetSubKey());
    store.SetStreamingType(TStreamingType::stXML);
    EXPECT_EQ("Connections", session->GetSubKey());
}

}  // namespace
}  // namespace orv
