/*
 * Checks an event manager by subscribing small logging components to numeric identifiers, firing
 * those identifiers and comparing the shared log with the expected order of calls. The fixture
 * owns the log, the subscribers and the manager, so a test mostly subscribes, fires and reads back
 * the names. Tests of synchronised handlers fire from a worker while the main thread serves the
 * calls, which means that the main thread has to be joining the worker or processing the queue for
 * the publisher to get on. The later tests run several publishers or subscribers at once and check
 * totals, since the interleaving is not fixed.
 */
#include "engine/session/OrvEvMgr.h"

#include "platform/Dispatcher.h"
#include "platform/Thread.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/platform/Rescue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

// The tests need only two identifiers that differ; firing one must leave subscriptions to the
// other alone.
constexpr int kTrace = 8224;
constexpr int kSelect = 4096;

struct ViewerError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A subscriber that writes its name into a shared log when called; Then runs after that.
class Viewer final : public Component {
public:
    Viewer(std::vector<std::string>& log, std::string name) : m_log(log) { SetName(std::move(name)); }

    // The name is logged before Then runs, so a Then that throws still leaves its entry in the
    // log.
    void OnEvent(const OrvEvSender& /*sender*/) {
        m_log.push_back(Name());
        if (Then) Then();
    }
    void OnOther(const OrvEvSender& /*sender*/) { m_log.push_back(Name() + " other"); }

    // Builds a new handler value on each call. Tests subscribe with one value and remove with
    // another, which works because removal compares the object and the member.
    OrvEvHandler Handler() { return {*this, &Viewer::OnEvent}; }

    // May be left empty, in which case the viewer only logs.
    std::function<void()> Then;

private:
    std::vector<std::string>& m_log;
};

class EvMgrTest : public MainThreadTest {
protected:
    // The viewers are held by pointer, so the returned reference stays valid when the vector
    // grows.
    Viewer& MakeViewer(const std::string& name) { return *m_viewers.emplace_back(std::make_unique<Viewer>(m_log, name)); }
    void Subscribe(Viewer& viewer, int priority, bool synchronized = false, int eventId = kTrace) {
        m_mgr.AddEvent(&viewer, eventId, priority, synchronized, viewer.Handler());
    }
    void Fire(int eventId = kTrace) { m_mgr.FireEvent(OrvEvSender(), eventId); }

    // Runs body in a worker and joins it; the join serves the worker's calls to this thread.
    static void OnWorker(std::function<void()> body) {
        // The rescue has to be in place before the join, because this thread is then busy in Join
        // and cannot call Shutdown itself. Stop returning false is part of the expected result,
        // and the join is checked with EXPECT so that Stop is reached either way.
        Thread worker(std::move(body));
        Rescue rescue([] { Dispatcher::Shutdown(); });
        EXPECT_EQ(WaitResult::Signalled, worker.Join(Rescue::kLongerWaitMs));
        EXPECT_FALSE(rescue.Stop());
    }

    // Declared before the viewers and the manager, so it is destroyed after them; each viewer
    // keeps a reference to it.
    std::vector<std::string> m_log;
    std::vector<std::unique_ptr<Viewer>> m_viewers;
    TOrvEvMgr m_mgr;
};

TEST_F(EvMgrTest, HigherPrioritiesFirstEqualOnesInOrderOfSubscription) {
    struct Sub {
        const char* name;
        int priority;
    };
    // Sorted by priority this gives f (9), then b and e (both 5), a and c (both 0), and d (-3).
    // Each equal pair keeps the order in which it was subscribed.
    const Sub kSubs[] = {{"a", 0}, {"b", 5}, {"c", 0}, {"d", -3}, {"e", 5}, {"f", 9}};
    for (const Sub& s : kSubs) Subscribe(MakeViewer(s.name), s.priority);
    Viewer& other = MakeViewer("other");
    // With priority 100 this one would head the log if Fire did not select by identifier.
    Subscribe(other, 100, false, kSelect);

    Fire();
    EXPECT_EQ((std::vector<std::string>{"f", "b", "e", "a", "c", "d"}), m_log);
    m_log.clear();
    Fire(12345);  // nobody subscribed
    EXPECT_TRUE(m_log.empty());
}

TEST_F(EvMgrTest, RemovedHandlerIsNotCalledAndItsEntryGoesAtTheNextFireOfItsId) {
    Viewer& a = MakeViewer("a");
    Viewer& b = MakeViewer("b");
    Subscribe(a, 0);
    Subscribe(b, 0);
    // Removal takes effect for calls at once but leaves the entry in the list, so Count stays at 2
    // until a walk for kTrace drops it.
    m_mgr.RemoveEvent(kTrace, a.Handler());
    EXPECT_EQ(2, m_mgr.Count());
    Fire(kSelect);  // another identifier leaves the entry
    EXPECT_EQ(2, m_mgr.Count());
    Fire();
    EXPECT_EQ((std::vector<std::string>{"b"}), m_log);
    EXPECT_EQ(1, m_mgr.Count());
}

TEST_F(EvMgrTest, RemovalMatchesIdObjectAndMember) {
    Viewer& a = MakeViewer("a");
    Viewer& b = MakeViewer("b");
    Subscribe(a, 0);
    Subscribe(b, 0);
    // The object a now has two entries under one identifier that differ only in the member, which
    // makes three entries in all.
    m_mgr.AddEvent(&a, kTrace, 0, false, OrvEvHandler(a, &Viewer::OnOther));

    m_mgr.RemoveEvent(kSelect, b.Handler());                       // other identifier
    m_mgr.RemoveEvent(kTrace, OrvEvHandler(b, &Viewer::OnOther));  // other member
    Fire();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "a other"}), m_log);

    m_log.clear();
    m_mgr.RemoveEvent(kTrace, b.Handler());  // same member on another object stays
    Fire();
    EXPECT_EQ((std::vector<std::string>{"a", "a other"}), m_log);
}

TEST_F(EvMgrTest, RemovingTwiceSubscribedHandlerRemovesTheFirstOnly) {
    Viewer& a = MakeViewer("a");
    Subscribe(a, 0);
    Subscribe(a, 0);
    // Two equal entries exist. One "a" in the log shows that exactly one went: none removed would
    // log two, both removed would log nothing.
    m_mgr.RemoveEvent(kTrace, a.Handler());
    Fire();
    EXPECT_EQ((std::vector<std::string>{"a"}), m_log);
}

TEST_F(EvMgrTest, HandlerRemovedByAnEarlierHandlerIsNotCalledInTheSameWalk) {
    Viewer& a = MakeViewer("a");
    Viewer& b = MakeViewer("b");
    // Both have priority 0 and a subscribed first, so b's entry is still ahead in the walk when a
    // removes it.
    a.Then = [&] { m_mgr.RemoveEvent(kTrace, b.Handler()); };
    Subscribe(a, 0);
    Subscribe(b, 0);
    Fire();
    EXPECT_EQ((std::vector<std::string>{"a"}), m_log);
    EXPECT_EQ(2, m_mgr.Count());  // b's entry goes at the next walk
    Fire();
    EXPECT_EQ(1, m_mgr.Count());
}

TEST_F(EvMgrTest, HandlerThatResubscribesItselfRunsOncePerMessage) {
    Viewer& a = MakeViewer("a");
    Viewer& b = MakeViewer("b");
    // Changes the list from inside the walk over it. The new entry lands behind b, and the running
    // walk must not reach it, or the first log would read a, b, a.
    a.Then = [&] {
        m_mgr.RemoveEvent(kTrace, a.Handler());
        Subscribe(a, 0);
    };
    Subscribe(a, 0);
    Subscribe(b, 0);
    Fire();
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), m_log);
    m_log.clear();
    Fire();  // now after b: it subscribed again after it
    EXPECT_EQ((std::vector<std::string>{"b", "a"}), m_log);
}

TEST_F(EvMgrTest, ExceptionOfAHandlerEndsTheWalkButNotThePublisher) {
    Viewer& a = MakeViewer("a");
    Viewer& b = MakeViewer("b");
    // With the higher priority, a runs first and its exception keeps b from being called. The
    // second Fire logs "a" again, so the exception neither unsubscribes a nor leaves the manager
    // unusable.
    a.Then = [] { throw ViewerError("bad record"); };
    Subscribe(a, 1);
    Subscribe(b, 0);
    EXPECT_NO_THROW(Fire());
    EXPECT_NO_THROW(Fire());
    EXPECT_EQ((std::vector<std::string>{"a", "a"}), m_log);
}

TEST_F(EvMgrTest, SendersReachTheHandlers) {
    std::vector<std::string> seen;
    struct Reader final : Component {
        std::vector<std::string>* seen;
        void OnEvent(const OrvEvSender& sender) {
            // Given an address, any_cast returns null on a type mismatch or an empty sender
            // instead of throwing. On success it points to the stored pointer, hence the double
            // dereference below. The type must match exactly, const included.
            const auto* text = std::any_cast<const std::string*>(&sender);
            seen->push_back(text != nullptr ? **text : "nil");
        }
    } reader;
    reader.seen = &seen;
    m_mgr.AddEvent(&reader, kTrace, 0, false, OrvEvHandler(reader, &Reader::OnEvent));
    const std::string record = "record";
    m_mgr.FireEvent(OrvEvSender(&record), kTrace);
    m_mgr.FireEvent(OrvEvSender(), kTrace);
    EXPECT_EQ((std::vector<std::string>{"record", "nil"}), seen);
}

TEST_F(EvMgrTest, SynchronisedHandlersRunOnTheMainThreadOthersOnThePublisher) {
    std::vector<std::thread::id> threads;
    Viewer& a = MakeViewer("a");
    Viewer& b = MakeViewer("b");
    Viewer& c = MakeViewer("c");
    // The vector needs no lock although two threads push to it: the walk waits for each
    // synchronised call to finish before it goes on to the next handler.
    for (Viewer* v : {&a, &b, &c}) v->Then = [&] { threads.push_back(std::this_thread::get_id()); };
    Subscribe(a, 2, true);
    Subscribe(b, 1, false);
    Subscribe(c, 0, true);
    EXPECT_TRUE(m_mgr.Synchronized());

    std::thread::id publisher;
    OnWorker([&] {
        publisher = std::this_thread::get_id();
        Fire();
    });
    const auto main = std::this_thread::get_id();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), m_log);
    EXPECT_EQ((std::vector<std::thread::id>{main, publisher, main}), threads);
}

TEST_F(EvMgrTest, WithoutTheSynchronisedFlagEveryHandlerRunsOnThePublisher) {
    std::thread::id ranOn;
    Viewer& a = MakeViewer("a");
    a.Then = [&] { ranOn = std::this_thread::get_id(); };
    Subscribe(a, 0, true);
    // Switches off the manager's own flag after the subscription, which asked for synchronisation;
    // the manager's flag overrides the one of the entry.
    m_mgr.SetSynchronized(false);
    std::thread::id publisher;
    OnWorker([&] {
        publisher = std::this_thread::get_id();
        Fire();
    });
    EXPECT_EQ(publisher, ranOn);
}

TEST_F(EvMgrTest, ExceptionOfASynchronisedHandlerComesBackAndEndsTheWalk) {
    Viewer& a = MakeViewer("a");
    Viewer& b = MakeViewer("b");
    a.Then = [] { throw ViewerError("on the main thread"); };
    Subscribe(a, 1, true);
    Subscribe(b, 0, false);  // would run on the publisher after a
    bool publisherSurvived = false;
    OnWorker([&] {
        Fire();
        // Reached only if Fire returns normally, so the flag shows that the exception stayed
        // inside the publisher's Fire. The log without b shows that it still ended the walk.
        publisherSurvived = true;
    });
    EXPECT_TRUE(publisherSurvived);
    EXPECT_EQ((std::vector<std::string>{"a"}), m_log);
}

TEST_F(EvMgrTest, CallSynchronizedRaisesTheHandlersExceptionInTheCaller) {
    Viewer& a = MakeViewer("a");
    // Set by hand, as this test subscribes nothing and passes the handler straight to
    // CallSynchronized. Unlike FireEvent, that call lets the handler's exception through to the
    // worker.
    m_mgr.SetSynchronized(true);
    std::string caught;
    std::thread::id ranOn;
    a.Then = [&] {
        ranOn = std::this_thread::get_id();
        throw ViewerError("refused");
    };
    OnWorker([&] {
        try {
            m_mgr.CallSynchronized(a.Handler(), OrvEvSender());
        } catch (const ViewerError& e) {
            caught = e.what();
        }
    });
    EXPECT_EQ("refused", caught);
    EXPECT_EQ(std::this_thread::get_id(), ranOn);
}

TEST_F(EvMgrTest, SynchronisedHandlerRemovedWhileItsCallWaitsIsNotCalled) {
    Viewer& a = MakeViewer("a");
    Subscribe(a, 0, true);
    // A plain std::thread, whose join does not serve queued calls. The call therefore stays queued
    // until ProcessPending below, which leaves time to remove the handler in between.
    std::thread worker([&] {
        try {
            // An exception that left the thread function would end the process, so the one for a
            // dispatcher shut down is caught here.
            Fire();
        } catch (const DispatcherShutDown&) {
        }
    });
    ASSERT_TRUE(AwaitQueued());
    m_mgr.RemoveEvent(kTrace, a.Handler());
    // The queued call is still processed and counted as one; it finds its handler removed and does
    // not call it.
    EXPECT_EQ(1u, Dispatcher::ProcessPending());
    Dispatcher::Shutdown();  // frees the worker should its call not have run
    worker.join();
    EXPECT_TRUE(m_log.empty());
}

// Counts the synchronised calls in the publisher's own counter (the sender), and checks on the
// publisher's thread that the sender is that publisher's.
struct SenderCounter final : Component {
    // Synchronised calls run on the main thread for both publishers, so the plain int behind the
    // pointer is never incremented by two threads at once.
    void OnSync(const OrvEvSender& sender) { ++*std::any_cast<int*>(sender); }
    void OnDirect(const OrvEvSender& sender) {
        if (std::any_cast<int*>(sender) != expected) ++mismatches;
    }
    // One value per thread: each publisher sets its own before firing, and OnDirect compares with
    // it on that same thread.
    static thread_local int* expected;
    // Atomic because OnDirect runs on both publisher threads, possibly at the same moment.
    std::atomic<int> mismatches = 0;
};
thread_local int* SenderCounter::expected = nullptr;

// Each publisher counts the calls of its own sender: a sender shared between threads would
// send one publisher's calls to the other's counter.
TEST_F(EvMgrTest, PublishersOnTwoThreadsEachKeepTheirOwnSender) {
    constexpr int kFires = 200;
    SenderCounter counter;
    // The direct handlers at 1 and -1 surround the synchronised one at 0, so the sender is checked
    // both before and after the switch to the main thread.
    m_mgr.AddEvent(&counter, kTrace, 1, false, OrvEvHandler(counter, &SenderCounter::OnDirect));
    m_mgr.AddEvent(&counter, kTrace, 0, true, OrvEvHandler(counter, &SenderCounter::OnSync));
    m_mgr.AddEvent(&counter, kTrace, -1, false, OrvEvHandler(counter, &SenderCounter::OnDirect));

    int counts[2] = {0, 0};
    const auto publish = [&](int* own) {
        // Copies own, a parameter that is gone by the time the thread runs the inner lambda; the
        // rest outlives both joins and is taken by reference.
        return [&, own] {
            SenderCounter::expected = own;
            for (int i = 0; i < kFires; ++i) m_mgr.FireEvent(OrvEvSender(own), kTrace);
        };
    };
    Thread first(publish(&counts[0]));
    Thread second(publish(&counts[1]));
    Rescue rescue([] { Dispatcher::Shutdown(); });
    EXPECT_EQ(WaitResult::Signalled, first.Join(Rescue::kLongerWaitMs));
    EXPECT_EQ(WaitResult::Signalled, second.Join(Rescue::kLongerWaitMs));
    EXPECT_FALSE(rescue.Stop());
    EXPECT_EQ(kFires, counts[0]);
    EXPECT_EQ(kFires, counts[1]);
    EXPECT_EQ(0, counter.mismatches.load());
}

TEST_F(EvMgrTest, SubscribersOnWorkersAndPublishersAtOnceKeepTheListWhole) {
    constexpr int kRounds = 200;
    Viewer& steady = MakeViewer("steady");
    int steadyCalls = 0;
    steady.Then = [&] { ++steadyCalls; };
    Subscribe(steady, 0);
    struct Churn final : Component {
        void OnEvent(const OrvEvSender& /*sender*/) {}
    } churn;
    const OrvEvHandler churnHandler(churn, &Churn::OnEvent);
    Thread subscriber([&] {
        for (int i = 0; i < kRounds; ++i) {
            // Priorities run through 0, 1 and 2 while steady has 0, so churn's entry is inserted
            // sometimes behind steady and sometimes before it.
            m_mgr.AddEvent(&churn, kTrace, i % 3, false, churnHandler);
            m_mgr.RemoveEvent(kTrace, churnHandler);
        }
    });
    // Only this thread calls steady's handler (not synchronised), so the counter needs no lock.
    for (int i = 0; i < kRounds; ++i) Fire();
    EXPECT_EQ(WaitResult::Signalled, subscriber.Join(Rescue::kLongerWaitMs));
    // One more walk after the subscriber has ended drops removed entries that are still in the
    // list. That leaves steady alone and brings its calls to 200 + 1 = 201.
    Fire();
    EXPECT_EQ(kRounds + 1, steadyCalls);
    EXPECT_EQ(1, m_mgr.Count());
}

TEST_F(EvMgrTest, ControlsAreRecordedOnceAndForgottenWithoutTheirSubscriptions) {
    Viewer& a = MakeViewer("a");
    Subscribe(a, 0);
    Subscribe(a, 0, false, kSelect);
    // Two subscriptions by one component count as one control. RemoveControl then drops only that
    // record, so the subscription still fires below.
    EXPECT_EQ(1, m_mgr.ControlCount());
    m_mgr.RemoveControl(&a);
    EXPECT_EQ(0, m_mgr.ControlCount());
    Fire();
    EXPECT_EQ((std::vector<std::string>{"a"}), m_log);
}

TEST(GlobalEvMgrTest, OneManagerForEveryThread) {
    TOrvEvMgr* seen[2] = {};
    // Each thread writes its own slot, and both are joined before the slots are read.
    std::thread first([&] { seen[0] = &GlobalEvMgr(); });
    std::thread second([&] { seen[1] = &GlobalEvMgr(); });
    first.join();
    second.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(&GlobalEvMgr(), seen[0]);
}

}  // namespace
}  // namespace orv
