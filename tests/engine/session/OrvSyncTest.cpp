// The wait object: waits ending by event, by time-out and by cancel while the main thread keeps
// running queued calls; key strings split at wait marks; its log and trace vocabulary.
#include "engine/session/OrvSync.h"
#include "engine/session/OrvComApi.h"
#include "platform/Dispatcher.h"
#include "platform/Thread.h"
#include "tests/support/SessionTestSupport.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/platform/Rescue.h"
#include "tests/support/FakeSession.h"
#include "tests/support/FakeTrace.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <thread>

namespace orv {
namespace {

using test::FakeTrace;
using test::TFakeSession;
using Strings = std::vector<std::string>;

// Holds one fake session and drives it from the main thread. The helpers change the session's
// state and raise its events separately, so a test can set a state without the matching
// notification, or the reverse. The session is destroyed before the base fixture is torn down.
class SyncTest : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        NewSession();
    }
    void TearDown() override {
        m_session.reset();
        MainThreadTest::TearDown();
    }

    // The old session is destroyed before the new one is made; a plain assignment would make the
    // new one first, and both would exist for a moment.
    void NewSession() {
        m_session.reset();
        m_session = TOrvComApi::Make<TFakeSession>();
    }
    TOrvSync& Sync() { return m_session->Sync(); }
    void Notify(std::uint8_t code) { m_session->NotifyEvent(code); }
    // State first, then the events, so a subscriber that reads the session while it handles
    // ceSessionConnected finds it connected. The unlock comes along too; a case that needs a
    // connection still waiting for its first unlock raises its events itself.
    void Connect() {
        m_session->SetConnected(true);
        Notify(ceSessionConnected);
        Notify(ceKbdUnLocked);
    }
    // Same order as in Connect(): the session already reads as disconnected when the event is
    // handled.
    void Drop() {
        m_session->SetConnected(false);
        Notify(ceSessionDisconnected);
    }
    // A new 2 x 20 screen whose first row reads text, with its notification.
    void Screen(const std::string& text) { m_session->PushScreen(2, 20, {{2, 1, 5, "", true}}, {text}); }

    std::unique_ptr<TFakeSession> m_session;
};

// Runs action on the main thread from a worker: it can only run while the main thread runs
// queued calls, as its waits do (and the join at the end, so a worker never stays blocked).
class FromWorker final {
public:
    // The worker blocks in InvokeBlocking until the main thread has run the action. When the
    // dispatcher is shut down instead, as the rescue in the table test below does, the exception
    // ends the call, and catching it lets the worker finish normally.
    explicit FromWorker(std::function<void()> action)
        : m_worker([action = std::move(action)] {
              try {
                  Dispatcher::InvokeBlocking(action);
              } catch (const DispatcherShutDown&) {
              }
          }) {}

private:
    Thread m_worker;
};

// One row of a wait table: prepare runs before the wait, trigger is what should end it, wait gets
// the time-out in milliseconds. The result is an int so that yes/no waits (1 or 0) and WaitForAny,
// which answers with an index or -1, fit the same column.
struct WaitCase {
    const char* name;
    std::function<void()> prepare;
    std::function<void()> trigger;
    std::function<int(int timeoutMs)> wait;
    int expected;
};

TEST_F(SyncTest, WaitsEndWhenTheirEventComesThroughTheMainThread) {
    // The time-out is long on purpose: a row is meant to end through its trigger, not because the
    // time is up.
    constexpr int T = Rescue::kLongerWaitMs;
    const auto none = [] {};
    const WaitCase cases[] = {
        {"WaitForConnect", none, [&] { Connect(); }, [&](int t) { return Sync().WaitForConnect(t); }, 1},
        {"WaitForConnect, session state",
         none,
         [&] {
             // No unlock is raised here: a connected session together with ceSessionState is
             // enough to end the connect wait.
             m_session->SetConnected(true);
             Notify(ceSessionConnected);
             Notify(ceSessionState);
         },
         [&](int t) { return Sync().WaitForConnect(t); },
         1},
        {"WaitForDisconnect", [&] { Connect(); }, [&] { Drop(); }, [&](int t) { return Sync().WaitForDisconnect(t); }, 1},
        {"WaitForUnlock",
         [&] {
             // Connect() has just raised an unlock, so the lock has to follow it; in the other
             // order the keyboard would count as unlocked before the wait begins.
             Connect();
             Notify(ceKbdLocked);
         },
         [&] { Notify(ceKbdUnLocked); },
         [&](int t) { return Sync().WaitForUnlock(t); },
         1},
        {"WaitForUnlock, connection drops",
         [&] {
             // Losing the connection ends the wait early, but the answer is 0, since the unlock
             // did not come.
             Connect();
             Notify(ceKbdLocked);
         },
         [&] { Drop(); },
         [&](int t) { return Sync().WaitForUnlock(t); },
         0},
        {"WaitForNewUnlock", [&] { Connect(); }, [&] { Notify(ceKbdUnLocked); },
         [&](int t) { return Sync().WaitForNewUnlock(t); }, 1},
        {"WaitForNewScreen",
         [&] {
             Connect();
             Screen("a");
             // With a time-out of 0 this call returns at once; it is made for its side effect, so
             // that screen "a" is the known one and screen "b" the new one.
             Sync().WaitForScreen(0, false);  // takes the snapshot
         },
         [&] { Screen("b"); },
         [&](int t) { return Sync().WaitForNewScreen(t); },
         1},
        {"WaitForScreen after an AID",
         [&] {
             // Screen "a" has already been notified. The AID after it makes that screen old, so
             // the wait needs screen "b"; the time-out table below has the same preparation
             // without a second screen and expects 0.
             Connect();
             Screen("a");
             Notify(ceSendAid);
         },
         [&] { Screen("b"); },
         [&](int t) { return Sync().WaitForScreen(t, false); },
         1},
        {"WaitFor",
         [&] {
             Connect();
             // A screen without the text, so the wait has to go on until the next one. The search
             // ignores case: "hello" is found in "say HELLO".
             Screen("nothing here");
         },
         [&] { Screen("say HELLO"); },
         [&](int t) { return Sync().WaitFor("hello", t, false, 0); },
         1},
        {"WaitForAny",
         [&] {
             Connect();
             Screen("nothing here");
         },
         [&] { Screen("hello world"); },
         [&](int t) {
             // The expected 1 is an index here, not a yes: "WORLD" is entry 1 and matches "world"
             // regardless of case, while "abc" is not on the screen.
             const Strings values = {"abc", "WORLD"};
             return Sync().WaitForAny(values, t, false);
         },
         1},
        {"WaitForStartDoc", [&] { Connect(); }, [&] { Notify(ceStartDocument); },
         [&](int t) { return Sync().WaitForStartDoc(t); }, 1},
        {"WaitForEndDoc", [&] { Connect(); }, [&] { Notify(ceEndDocument); },
         [&](int t) { return Sync().WaitForEndDoc(t); }, 1},
        {"WaitForEndDoc, disconnected", [&] { Connect(); }, [&] { Drop(); },
         [&](int t) { return Sync().WaitForEndDoc(t); }, 1},
        {"Wait, locked",
         [&] {
             Connect();
             Screen("a");
             Notify(ceKbdLocked);
         },
         [&] { Notify(ceKbdUnLocked); },
         [&](int t) { return Sync().Wait(t); },
         1},
        {"Wait, first unlock",
         [&] {
             // Connect() would raise the unlock as well, and in this row the first unlock has to
             // come from the trigger.
             m_session->SetConnected(true);
             Notify(ceSessionConnected);
         },
         [&] { Notify(ceKbdUnLocked); },
         [&](int t) { return Sync().Wait(t); },
         1},
        {"Cancel",
         [&] {
             // The trigger cancels the wait from a queued call while the wait is running; a
             // cancelled wait answers 0 just as one that ran out of time.
             Connect();
             Notify(ceKbdLocked);
         },
         [&] { Sync().Cancel(); },
         [&](int t) { return Sync().WaitForUnlock(t); },
         0},
        {"Connect", none, [&] { Connect(); }, [&](int t) { return Sync().Connect(t); }, 1},
        {"Disconnect", [&] { Connect(); }, [&] { Drop(); }, [&](int t) { return Sync().Disconnect(t); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a fresh session, so no event or screen of the row before can end its wait.
        // The lambdas reach the session through the fixture when they are called, which is why a
        // table built once works with every new session.
        NewSession();
        c.prepare();
        // If the wait does not run queued calls, the worker would stay blocked in InvokeBlocking;
        // shutting the dispatcher down releases it, and the test fails instead of hanging.
        Rescue rescue([] { Dispatcher::Shutdown(); });
        // A value that no row expects, so a result that was not assigned cannot pass.
        int result = -2;
        {
            // The trigger may be queued before the wait has begun, but it stays in the queue until
            // the main thread runs it, so it cannot come too early. The block ends the worker
            // before the rescue is asked whether it had to step in.
            FromWorker trigger(c.trigger);
            result = c.wait(T);
        }
        EXPECT_FALSE(rescue.Stop()) << "the wait did not run the queued call";
        EXPECT_EQ(c.expected, result);
    }
}

TEST_F(SyncTest, WaitsRunOutOfTimeAndRunQueuedCallsMeanwhile) {
    // Every row uses up its whole time-out, so it is kept short.
    constexpr int T = 30;
    const auto none = [] {};
    const auto connected = [&] {
        Connect();
        Screen("a");
    };
    // Like connected, but with a lock after the unlock that Connect() raises, so the unlock waits
    // have something left to wait for.
    const auto locked = [&] {
        Connect();
        Screen("a");
        Notify(ceKbdLocked);
    };
    const WaitCase cases[] = {
        {"WaitForConnect", none, none, [&](int t) { return Sync().WaitForConnect(t); }, 0},
        {"WaitForDisconnect", connected, none, [&](int t) { return Sync().WaitForDisconnect(t); }, 0},
        {"WaitForUnlock", locked, none, [&](int t) { return Sync().WaitForUnlock(t); }, 0},
        {"WaitForUnlock, -1 is WaitTimeout", locked, none,
         [&](int t) {
             // The time is passed in through the session-wide setting, and the wait itself gets
             // -1, which stands for that setting.
             Sync().SetWaitTimeout(t);
             return Sync().WaitForUnlock(-1);
         },
         0},
        {"WaitForNewUnlock", connected, none, [&](int t) { return Sync().WaitForNewUnlock(t); }, 0},
        {"WaitForNewScreen",
         [&] {
             connected();
             Sync().WaitForScreen(0, false);  // takes the snapshot
         },
         none, [&](int t) { return Sync().WaitForNewScreen(t); }, 0},
        {"WaitForScreen after an AID",
         [&] {
             connected();
             Notify(ceSendAid);
         },
         none, [&](int t) { return Sync().WaitForScreen(t, false); }, 0},
        {"WaitFor", connected, none, [&](int t) { return Sync().WaitFor("absent", t, false, 0); }, 0},
        {"WaitFor an empty text", connected, none, [&](int t) { return Sync().WaitFor("", t, false, 0); }, 0},
        {"WaitForAny", connected, none,
         [&](int t) {
             // Here a failed wait gives -1, because 0 would mean that the first value was found.
             const Strings values = {"x", "y"};
             return Sync().WaitForAny(values, t, true);
         },
         -1},
        {"WaitForStartDoc", connected, none, [&](int t) { return Sync().WaitForStartDoc(t); }, 0},
        {"WaitForEndDoc", connected, none, [&](int t) { return Sync().WaitForEndDoc(t); }, 0},
        {"Wait", locked, none, [&](int t) { return Sync().Wait(t); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewSession();
        c.prepare();
        bool ran = false;
        // Post() just queues the call. Between here and the check nothing but the wait can run the
        // main thread's queue, so ran turning true shows that the wait did it.
        Dispatcher::Post([&] { ran = true; });
        EXPECT_EQ(c.expected, c.wait(T));
        EXPECT_TRUE(ran);
    }
}

TEST_F(SyncTest, WaitsThatAreAnsweredAtOnce) {
    constexpr int T = Rescue::kLongerWaitMs;
    Rescue rescue;
    // Never connected: the disconnected event is signalled from the start.
    EXPECT_TRUE(Sync().WaitForDisconnect(T));
    // This changes the state without raising an event; with a time-out of 0 the connected session
    // gives a no at once.
    m_session->SetConnected(true);
    EXPECT_FALSE(Sync().WaitForDisconnect(0));

    Connect();
    EXPECT_TRUE(Sync().WaitForConnect(T));
    Screen("first screen");
    EXPECT_TRUE(Sync().Wait(T));
    EXPECT_TRUE(Sync().WaitFor("FIRST", T, false, 0));
    // The order of the values decides, not their place on the screen: "first" stands before
    // "screen" in the row, yet the answer is 0, the index of "screen".
    const Strings both = {"screen", "first"};
    EXPECT_EQ(0, Sync().WaitForAny(both, T, false));

    // A time-out of 0 waits for nothing, even for an event that is set.
    EXPECT_FALSE(Sync().WaitForScreen(0, false));
    EXPECT_FALSE(Sync().WaitForUnlock(0));
    Notify(ceKbdLocked);
    EXPECT_FALSE(Sync().Wait(0));  // locked: not settled, even without time to wait
    Notify(ceKbdUnLocked);

    // A screen that came after the AID, before the wait, without its notification yet.
    Notify(ceSendAid);
    // ShowScreen() raises no ceScreenChanged, so the wait cannot rely on the event and has to
    // notice for itself that the screen differs from the one it knows.
    m_session->ShowScreen(2, 20, {}, {"second"});
    EXPECT_TRUE(Sync().WaitForNewScreen(T));
    EXPECT_FALSE(rescue.Stop());
}

TEST_F(SyncTest, ANewScreenWaitIsNotEndedByTheLateNotificationOfAnEarlierScreen) {
    constexpr int T = Rescue::kLongerWaitMs;
    Rescue rescue;
    Connect();
    Screen("a");
    ASSERT_TRUE(Sync().WaitForScreen(T, true));  // screen a seen; the snapshot holds it
    {
        // Screen a's notification handed over once more, as a queued copy arrives late.
        FromWorker late([&] { Notify(ceScreenChanged); });
        // The repeated notification arrives during the wait, but the screen is still "a", so the
        // wait must go on to its end. The time-out is short because this call is expected to use
        // all of it.
        EXPECT_FALSE(Sync().WaitForNewScreen(300));
    }
    {
        FromWorker late([&] { Notify(ceScreenChanged); });
        // The two workers may be served in either order, and both must give a yes: the repeated
        // notification is passed over, and screen "b" ends the wait before or after it.
        FromWorker next([&] { Screen("b"); });
        EXPECT_TRUE(Sync().WaitForNewScreen(T));
    }
    EXPECT_FALSE(rescue.Stop());
}

// No session and no main-thread fixture are needed: each call has to answer before it waits.
// WaitForDisconnect says no here, although with a session that was never connected it says yes.
// WaitForAny says no with -1, since 0 is an index.
TEST(TOrvSync, WithoutASessionEverythingAnswersNo) {
    TOrvSync sync;
    EXPECT_FALSE(sync.IsConnected());
    EXPECT_FALSE(sync.WaitForConnect(-1));
    EXPECT_FALSE(sync.WaitForDisconnect(-1));
    EXPECT_FALSE(sync.WaitForScreen(-1, true));
    EXPECT_FALSE(sync.WaitForNewScreen(-1));
    EXPECT_FALSE(sync.WaitForUnlock(-1));
    EXPECT_FALSE(sync.WaitForNewUnlock(-1));
    EXPECT_FALSE(sync.Wait(-1));
    EXPECT_FALSE(sync.WaitFor("x", -1, true, 0));
    const Strings values = {"x"};
    EXPECT_EQ(-1, sync.WaitForAny(values, -1, true));
    EXPECT_FALSE(sync.WaitForStartDoc(-1));
    EXPECT_FALSE(sync.WaitForEndDoc(-1));
    EXPECT_FALSE(sync.SendKeys("abc"));
    EXPECT_FALSE(sync.Connect(-1));
    EXPECT_FALSE(sync.Disconnect(-1));
}

TEST_F(SyncTest, BindingMovesTheSubscriptions) {
    auto other = TOrvComApi::Make<TFakeSession>();
    TOrvSync sync;
    // Counts just the entries of this sync object. Each session also has a sync object of its own,
    // whose subscriptions would otherwise be counted along.
    const auto count = [&](const TOrvComApi& session) {
        int n = 0;
        for (const auto& entry : session.Notifications()) n += entry.Subscriber == &sync;
        return n;
    };
    sync.SetOrvCom(m_session.get());
    // The count is exact: an event added to or dropped from the subscriptions of TOrvSync changes
    // the 10 here and below.
    EXPECT_EQ(10, count(*m_session));
    sync.SetOrvCom(other.get());
    EXPECT_EQ(0, count(*m_session));
    EXPECT_EQ(10, count(*other));
    other.reset();  // a session that goes unbinds
    EXPECT_EQ(nullptr, sync.OrvCom());
}

TEST_F(SyncTest, KeyStringsSplitAtWaitMarks) {
    struct Case {
        const char* keys;
        Strings parts;
        bool result;
    };
    // A mark is @W or {WAIT}, in either case. "@@" is an escaped at sign, so "A@@WB" holds no mark
    // and goes out whole with its "@@". Marks at the start, at the end or in a row leave no empty
    // parts: "{ENTER}@w@w" is the single part "{ENTER}".
    const Case cases[] = {
        {"A@WB{wait}C", {"A", "B", "C"}, true},
        {"A@@WB", {"A@@WB"}, true},
        {"@WX", {"X"}, true},
        {"x{WAIT}", {"x"}, true},
        {"{ENTER}@w@w", {"{ENTER}"}, true},
    };
    // Connected, unlocked and showing a screen: the state in which Wait() is answered at once, so
    // the marks do not hold up the test.
    Connect();
    Screen("a");
    m_session->SetRecordKeys(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        // The recorded keys pile up over the rows, so each row compares just what was added after
        // this point.
        const auto before = m_session->Keys().size();
        EXPECT_EQ(c.result, Sync().SendKeys(c.keys));
        const auto keys = m_session->Keys();
        EXPECT_EQ(c.parts, Strings(keys.begin() + static_cast<std::ptrdiff_t>(before), keys.end()));
    }
    m_session->SetConnected(false);
    EXPECT_FALSE(Sync().SendKeys("A"));
    // The rows sent 3 + 1 + 1 + 1 + 1 = 7 parts; the "A" refused without a connection must not add
    // an eighth.
    EXPECT_EQ(7u, m_session->Keys().size());
}

// ---- Log and trace ----

class SyncLogTest : public test::SessionLogFixture {
protected:
    // Both outputs are attached before a test raises its first event, so the log starts with the
    // connect line.
    void SetUp() override {
        SessionLogFixture::SetUp();
        m_session->OpenOwnLogs(m_dir.string());
        m_session->SetOrvTrace(&m_trace);
    }

    // The texts of the level-5 lines written so far (time and thread cut off).
    Strings Lines() const {
        std::istringstream in(testing::ReadFile(m_dir / "TNfake_261214.LOG"));
        Strings lines;
        // The time and thread number have to match exactly, so this works while the fixture keeps
        // both fixed. Lines with another beginning are dropped, as are those that mention
        // LockScreen.
        const std::string stamp = "T:14.03.07.125 I:04212 ";
        for (std::string line; std::getline(in, line);) {
            // The log ends its lines with CR LF; getline removes the LF and leaves the CR, which
            // would spoil the comparison.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind(stamp, 0) != 0 || line.find("LockScreen") != std::string::npos) continue;
            lines.push_back(line.substr(stamp.size()));
        }
        return lines;
    }

    FakeTrace m_trace;
};

TEST_F(SyncLogTest, WaitsWriteTheirLinesAndRecords) {
    auto& sync = m_session->Sync();
    m_session->SetConnected(true);
    m_session->NotifyEvent(ceSessionConnected);
    m_session->NotifyEvent(ceKbdLocked);
    sync.WaitForUnlock(30);
    // The state changes but ceSessionDisconnected is not raised, so the next wait runs out and its
    // line ends in false.
    m_session->SetConnected(false);
    sync.WaitForDisconnect(30);
    // With waitNew set, the search is preceded by a WaitForScreen, which shows up in the lines;
    // the WaitForAny below passes false and goes straight to the search.
    sync.WaitFor("abc", 0, true, 7);
    const Strings values = {"a", "b"};
    sync.WaitForAny(values, 0, false);

    // The order shows the nesting: WaitForUnlock calls WaitForScreen inside itself. A wait entered
    // with 30 leaves with timeout=0 once its time is used up.
    EXPECT_EQ((Strings{"OnConnect",
                       "OnLock",
                       "Entering WaitForUnlock(timeout=30)",
                       "Entering WaitForScreen(timeout=0)",
                       "Leaving WaitForScreen(timeout=0):false",
                       "Leaving WaitForUnlock(timeout=0):false",
                       "Entering WaitForDisconnect(timeout=30)",
                       "Leaving WaitForDisconnect(timeout=0):false",
                       "Entering WaitFor(value=abc;timeout=0;waitNew:True;startPos:7)",
                       "Entering WaitForScreen(timeout=0)",
                       "Leaving WaitForScreen(timeout=0):false",
                       "Entering SearchString",
                       "Leaving SearchString Result=False",
                       "Leaving WaitFor(value=abc;timeout=0;waitNew:True;startPos:7):false",
                       "Entering WaitFor(values={a,b};timeout=0;waitNew:False)",
                       "Entering SearchString",
                       "Leaving SearchString",
                       "Leaving WaitFor(values={a,b};timeout=0;waitNew:False):-1"}),
              Lines());
    // The trace gets a "4:" record when a wait is entered and a "5:" record with the result when
    // it is left. SearchString appears in the log but not here, and the value list is written
    // "a,b" without the braces of the log.
    EXPECT_EQ((Strings{"4:WaitForUnlock", "4:WaitForScreen", "5:WaitForScreen,False", "5:WaitForUnlock,False",
                       "4:WaitForDisconnect", "5:WaitFordisconnect,False", "4:WaitFor \"abc\"", "4:WaitForScreen",
                       "5:WaitForScreen,False", "5:WaitFor \"abc\",False", "4:WaitFor \"a,b\"", "5:WaitFor \"a,b\",-1"}),
              m_trace.Records());
}

TEST_F(SyncLogTest, TypedTextBoundForHiddenFieldsIsMasked) {
    auto& sync = m_session->Sync();
    m_session->SetConnected(true);
    m_session->NotifyEvent(ceSessionConnected);
    m_session->NotifyEvent(ceKbdUnLocked);
    m_session->SetRecordKeys(true);

    // A screen with a password field: everything typed is masked.
    m_session->PushScreen(2, 20, {{1, 1, 8, "", true}, {2, 1, 8, "", true, true}});
    // Masking puts one asterisk for each typed character and leaves keys and wait marks readable:
    // "secret" becomes six asterisks, and "pw2@@" becomes five, both at signs counted.
    EXPECT_TRUE(sync.SendKeys("secret{ENTER}@Wpw2@@{ENTER}"));
    // A screen without one: the part for it is shown, the part after the mark is not.
    m_session->PushScreen(2, 20, {{1, 1, 8, "", true}});
    // The first part goes to the screen that is showing, which has no hidden field. What follows
    // {WAIT} is meant for a screen not yet known, so "pw" is masked in the entering line.
    EXPECT_TRUE(sync.SendKeys("user{TAB}@Ep{WAIT}pw"));

    // Masking touches the log and the trace; the session itself must receive the real text.
    EXPECT_EQ((Strings{"secret{ENTER}", "pw2@@{ENTER}", "user{TAB}@Ep", "pw"}), m_session->Keys());
    const Strings lines = Lines();
    const auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("Entering SendKeys(Keys=******{ENTER}@W*****{ENTER})"));
    EXPECT_TRUE(has("Sending OrvCom.SendKeys(DataString=******{ENTER})"));
    EXPECT_TRUE(has("Sending OrvCom.SendKeys(DataString=*****{ENTER})"));
    EXPECT_TRUE(has("Leaving SendKeys(Keys=******{ENTER}@W*****{ENTER})"));
    EXPECT_TRUE(has("Entering SendKeys(Keys=user{TAB}@Ep{WAIT}**)"));
    EXPECT_TRUE(has("Sending OrvCom.SendKeys(DataString=user{TAB}@Ep)"));
    for (const auto& line : lines) EXPECT_EQ(std::string::npos, line.find("secret")) << line;
    const auto records = m_trace.Records();
    EXPECT_NE(records.end(), std::find(records.begin(), records.end(), "4:SendKeys(\"******{ENTER}@W*****{ENTER}\")"));
    // The search compares whole records, so this finds just a record that has nothing after "5:".
    EXPECT_NE(records.end(), std::find(records.begin(), records.end(), "5:"));
}

}  // namespace
}  // namespace orv
