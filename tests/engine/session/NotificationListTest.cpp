// The subscriber list on its own: dispatch order, which entry a removal takes, and entries
// that go while walks run over the list, also walks nested in a handler.
#include "engine/session/NotificationList.h"

#include "platform/Event.h"
#include "platform/Thread.h"
#include "tests/support/SessionTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace orv {
namespace {

using test::CallLog;
using test::Recorder;
using test::SessionTest;
using Strings = std::vector<std::string>;

// The fixture's session is only the sender handed to the handlers.
class NotificationListTest : public SessionTest {
protected:
    Recorder& Subscribe(const std::string& name, std::uint8_t code, std::int32_t priority) {
        m_recorders.push_back(std::make_unique<Recorder>(name, m_log));
        Recorder& recorder = *m_recorders.back();
        m_list.Add(&recorder, code, 0, priority, false, recorder.Method());
        return recorder;
    }
    bool Dispatch(std::uint8_t code) { return m_list.Dispatch(code, *m_session, m_handOff); }
    std::vector<std::int32_t> Priorities() const {
        std::vector<std::int32_t> priorities;
        for (const auto& entry : m_list.Entries()) priorities.push_back(entry.Priority);
        return priorities;
    }

    CallLog m_log;
    std::vector<std::unique_ptr<Recorder>> m_recorders;
    NotificationList m_list;
    EventHandOff m_handOff;
};

TEST_F(NotificationListTest, HigherPrioritiesFirstThenOrderOfSubscription) {
    struct Entry {
        const char* name;
        std::uint8_t code;
        std::int32_t priority;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        Strings ran;  // dispatching ceScreenChanged
    };
    const Case cases[] = {
        {"priority, then subscription", {{"a", 4, 10}, {"b", 4, 50}, {"c", 4, 10}}, {"b", "a", "c"}},
        {"below zero", {{"a", 4, -5}, {"b", 4, 0}, {"c", 4, 5}}, {"c", "b", "a"}},
        {"other codes passed over", {{"a", 4, 0}, {"b", 5, 100}, {"c", 4, 0}, {"d", 6, -1}}, {"a", "c"}},
        {"the high bit of a code", {{"a", 0x80 | 4, 0}, {"b", 0x80 | 5, 0}}, {"a"}},
        {"no entry of the code", {{"a", 5, 0}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_list.Clear();
        for (const auto& e : c.entries) Subscribe(e.name, e.code, e.priority);
        EXPECT_TRUE(Dispatch(0x80 | ceScreenChanged));
        EXPECT_EQ(c.ran, m_log.Take());
    }
}

TEST_F(NotificationListTest, RemovalTakesTheLastMatchInDispatchOrder) {
    Recorder& x = Subscribe("x", ceScreenChanged, 50);
    m_list.Add(&x, ceScreenChanged, 0, 10, false, x.Method());
    Subscribe("y", ceScreenChanged, 20);
    m_list.Remove(ceKbdLocked, x.Method());  // another code: nothing
    EXPECT_EQ((std::vector<std::int32_t>{50, 20, 10}), Priorities());
    m_list.Remove(0x80 | ceScreenChanged, x.Method());
    EXPECT_EQ((std::vector<std::int32_t>{50, 20}), Priorities());
    m_list.Remove(ceScreenChanged, x.Method());
    m_list.Remove(ceScreenChanged, x.Method());  // none left: nothing
    EXPECT_EQ((std::vector<std::int32_t>{20}), Priorities());
    Dispatch(ceScreenChanged);
    EXPECT_EQ((Strings{"y"}), m_log.Take());
}

// A dispatch skips a code with no live entry without walking the list: whatever adds or
// takes away entries, each code still runs exactly its live handlers (codes on both sides of
// the 64th, where the bookkeeping changes its word).
TEST_F(NotificationListTest, EachCodeRunsItsLiveHandlersWhateverCameAndWent) {
    const std::uint8_t low = ceScreenChanged;
    const std::uint8_t high = 0x7E;
    Recorder& a = Subscribe("a", low, 0);
    Recorder& b = Subscribe("b", high, 0);
    m_list.Add(&b, low, 0, 0, false, b.Method());
    auto ran = [&](std::uint8_t code) {
        EXPECT_TRUE(Dispatch(code));
        return m_log.Take();
    };
    EXPECT_EQ((Strings{"a", "b"}), ran(low));
    EXPECT_EQ((Strings{"b"}), ran(high));
    EXPECT_EQ(Strings{}, ran(0x3F));

    m_list.Remove(low, a.Method());
    EXPECT_EQ((Strings{"b"}), ran(low));
    m_list.Remove(low, b.Method());
    EXPECT_EQ(Strings{}, ran(low));
    EXPECT_EQ((Strings{"b"}), ran(high)) << "another code's entry of the same handler stays";

    m_list.Add(&a, low, 0, 0, false, a.Method());
    EXPECT_EQ((Strings{"a"}), ran(low));

    // Taken away during a walk: the entry stays in the list, dead, and never runs again.
    a.action = [&](TOrvComApi&) { m_list.DropSubscriber(b); };
    EXPECT_EQ((Strings{"a"}), ran(low));
    a.action = nullptr;
    EXPECT_EQ(Strings{}, ran(high));
    m_list.Add(&b, high, 0, 0, false, b.Method());
    EXPECT_EQ((Strings{"b"}), ran(high));

    m_list.Clear();
    EXPECT_EQ(Strings{}, ran(low));
    EXPECT_EQ(Strings{}, ran(high));
    m_list.Add(&a, high, 0, 0, false, a.Method());
    EXPECT_EQ((Strings{"a"}), ran(high));
}

TEST_F(NotificationListTest, EntriesRemovedUnderNestedWalksNeitherRunNorComeBack) {
    Recorder& a = Subscribe("a", ceScreenChanged, 0);
    Recorder& b = Subscribe("b", ceScreenChanged, 0);
    Recorder& c = Subscribe("c", ceScreenChanged, 0);
    int aCalls = 0;
    int bCalls = 0;
    a.action = [&](TOrvComApi&) {
        if (++aCalls > 1) return;
        m_list.Remove(ceScreenChanged, a.Method());  // the entry the outer walk stands on
        Dispatch(ceScreenChanged);                   // a walk inside the walk passes it
    };
    b.action = [&](TOrvComApi&) {
        if (++bCalls == 1) m_list.Remove(ceScreenChanged, c.Method());
    };
    EXPECT_TRUE(Dispatch(ceScreenChanged));
    EXPECT_EQ((Strings{"a", "b", "b"}), m_log.Take());
    EXPECT_EQ(1u, m_list.Entries().size());
    EXPECT_TRUE(Dispatch(ceScreenChanged));
    EXPECT_EQ((Strings{"b"}), m_log.Take());
}

// A walk that handed out the last entry of its code ends without looking further, so it
// must still find what a handler added behind it, and only that.
TEST_F(NotificationListTest, AHandlerThatSubscribesDuringAWalkRunsInItOnlyBehindTheWalk) {
    Recorder& a = Subscribe("a", ceScreenChanged, 0);
    Recorder& behind = *m_recorders.emplace_back(std::make_unique<Recorder>("behind", m_log));
    Recorder& ahead = *m_recorders.emplace_back(std::make_unique<Recorder>("ahead", m_log));
    Subscribe("other code", ceKbdLocked, 0);
    bool armed = true;
    a.action = [&](TOrvComApi&) {
        if (!std::exchange(armed, false)) return;
        m_list.Add(&ahead, ceScreenChanged, 0, 5, false, ahead.Method());
        m_list.Add(&behind, ceScreenChanged, 0, -5, false, behind.Method());
    };
    EXPECT_TRUE(Dispatch(ceScreenChanged));
    EXPECT_EQ((Strings{"a", "behind"}), m_log.Take());
    EXPECT_TRUE(Dispatch(ceScreenChanged));
    EXPECT_EQ((Strings{"ahead", "a", "behind"}), m_log.Take());

    // Dead entries a lone walk erases as it passes are no longer counted either.
    armed = true;
    a.action = [&](TOrvComApi&) {
        if (!std::exchange(armed, false)) return;
        m_list.Remove(ceScreenChanged, behind.Method());
        m_list.Add(&behind, ceScreenChanged, 0, -9, false, behind.Method());
    };
    EXPECT_TRUE(Dispatch(ceScreenChanged));
    EXPECT_EQ((Strings{"ahead", "a", "behind"}), m_log.Take());
    EXPECT_EQ(4u, m_list.Entries().size());
    EXPECT_TRUE(Dispatch(ceScreenChanged));
    EXPECT_EQ((Strings{"ahead", "a", "behind"}), m_log.Take());
}

TEST_F(NotificationListTest, ASubscriberThatGoesTakesItsEntriesAlsoDuringAWalk) {
    Recorder& a = Subscribe("a", ceScreenChanged, 0);
    Recorder& b = Subscribe("b", ceScreenChanged, 0);
    m_list.Add(&b, ceKbdLocked, 0, 0, false, b.Method());
    Recorder& c = Subscribe("c", ceScreenChanged, 0);
    EXPECT_EQ((std::vector<Component*>{&a, &b, &c}), m_list.Subscribers());

    // Forgetting a subscriber leaves its entries.
    m_list.ForgetSubscriber(c);
    EXPECT_EQ((std::vector<Component*>{&a, &b}), m_list.Subscribers());
    EXPECT_EQ(4u, m_list.Entries().size());

    a.action = [&](TOrvComApi&) { m_list.DropSubscriber(b); };
    Dispatch(ceScreenChanged);
    EXPECT_EQ((Strings{"a", "c"}), m_log.Take());
    EXPECT_EQ((std::vector<Component*>{&a}), m_list.Subscribers());
    for (const auto& entry : m_list.Entries()) EXPECT_NE(&b, entry.Subscriber);
    Dispatch(ceKbdLocked);
    EXPECT_TRUE(m_log.Take().empty());

    a.action = nullptr;
    m_list.DropSubscriber(a);  // no walk runs
    EXPECT_EQ(1u, m_list.Entries().size());
}

TEST_F(NotificationListTest, AWalkEndsWhenTheListIsEmptiedUnderIt) {
    Recorder& a = Subscribe("a", ceScreenChanged, 0);
    Subscribe("b", ceScreenChanged, 0);
    a.action = [&](TOrvComApi&) { m_list.Clear(); };
    EXPECT_TRUE(Dispatch(ceScreenChanged));
    EXPECT_EQ((Strings{"a"}), m_log.Take());
    EXPECT_TRUE(m_list.Entries().empty());
}

TEST_F(NotificationListTest, AThrowingHandlerEndsTheWalk) {
    Recorder& a = Subscribe("a", ceScreenChanged, 0);
    Subscribe("b", ceScreenChanged, 0);
    a.action = [](TOrvComApi&) { throw std::runtime_error("handler"); };
    EXPECT_FALSE(Dispatch(ceScreenChanged));
    EXPECT_EQ((Strings{"a"}), m_log.Take());
}

// A subscriber may go the moment its entries are removed, so removal waits for a handler of
// theirs that another thread runs.
TEST_F(NotificationListTest, RemovalReturnsOnlyAfterAnotherThreadsRunOfTheHandlerEnds) {
    struct Case {
        const char* name;
        bool dropSubscriber;  // else the one entry is removed
    };
    for (const Case& c : {Case{"remove", false}, Case{"drop the subscriber", true}}) {
        SCOPED_TRACE(c.name);
        m_recorders.clear();
        m_list.Clear();
        Recorder& a = Subscribe("a", ceScreenChanged, 0);
        Event started(ResetMode::Manual);
        std::atomic<bool> finished{false};
        a.action = [&](TOrvComApi&) {
            started.Set();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished = true;
        };
        Thread reader([&] { Dispatch(ceScreenChanged); });
        ASSERT_EQ(WaitResult::Signalled, started.Wait(kBoundMs));
        if (c.dropSubscriber) {
            m_list.DropSubscriber(a);
        } else {
            m_list.Remove(ceScreenChanged, a.Method());
        }
        EXPECT_TRUE(finished);
        ASSERT_EQ(WaitResult::Signalled, reader.Join(kBoundMs));
        EXPECT_TRUE(m_list.Entries().empty());
    }
}

// A synchronous handler waits for the main thread; when that thread drops the subscriber
// meanwhile, the handler does not run and neither thread waits for the other for ever.
TEST_F(NotificationListTest, ASynchronousHandlerWaitingForTheMainThreadDoesNotRunOnceDropped) {
    Recorder& gate = Subscribe("gate", ceScreenChanged, 1);
    m_recorders.push_back(std::make_unique<Recorder>("late", m_log));
    Recorder& late = *m_recorders.back();
    m_list.Add(&late, ceScreenChanged, 0, 0, true, late.Method());
    m_handOff.SetSynchronize(true);
    Event started(ResetMode::Manual);
    gate.action = [&](TOrvComApi&) { started.Set(); };
    Thread reader([&] { Dispatch(ceScreenChanged); });
    ASSERT_EQ(WaitResult::Signalled, started.Wait(kBoundMs));
    // Without running queued calls: the reader gets to wait for this thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_list.DropSubscriber(late);
    ASSERT_EQ(WaitResult::Signalled, reader.Join(kBoundMs));
    EXPECT_EQ((Strings{"gate"}), m_log.Take());
}

}  // namespace
}  // namespace orv
