#include "platform/Event.h"
#include "platform/Semaphore.h"
#include "platform/Waitable.h"
#include "tests/platform/Rescue.h"
#include "tests/support/WaitBounds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <semaphore>
#include <stdexcept>
#include <thread>

namespace orv {
namespace {

using namespace std::chrono_literals;

using test::kBoundMs;

struct ResetCase {
    const char* name;
    ResetMode mode;
    bool initiallySet;
    WaitResult first;
    WaitResult second;
};

const ResetCase kResetCases[] = {
    {"auto, set at creation", ResetMode::Auto, true, WaitResult::Signalled, WaitResult::Timeout},
    {"manual, set at creation", ResetMode::Manual, true, WaitResult::Signalled, WaitResult::Signalled},
    {"auto, clear", ResetMode::Auto, false, WaitResult::Timeout, WaitResult::Timeout},
    {"manual, clear", ResetMode::Manual, false, WaitResult::Timeout, WaitResult::Timeout},
};

TEST(Event, ResetModeDecidesWhetherAWaitTakesTheSignal) {
    for (const auto& c : kResetCases) {
        SCOPED_TRACE(c.name);
        Event event(c.mode, c.initiallySet);
        EXPECT_EQ(c.first, event.Wait(0));
        EXPECT_EQ(c.second, event.Wait(0));
        event.Set();
        EXPECT_EQ(WaitResult::Signalled, event.Wait(0));
        event.Set();
        event.Reset();
        EXPECT_EQ(WaitResult::Timeout, event.Wait(0));
    }
}

TEST(Event, TimedWaitRunsOut) {
    Event event(ResetMode::Manual);
    EXPECT_EQ(WaitResult::Timeout, event.Wait(20));
}

TEST(Event, WaiterReturnsOnlyOnceSet) {
    Event event(ResetMode::Auto);
    std::atomic<bool> returned = false;
    WaitResult result = WaitResult::Timeout;
    std::thread waiter([&] {
        result = event.Wait(Rescue::kLongerWaitMs);
        returned = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(returned.load());
    Rescue overdue;
    event.Set();
    waiter.join();
    EXPECT_FALSE(overdue.Stop()) << "the waiter slept through Set";
    EXPECT_EQ(WaitResult::Signalled, result);
}

TEST(Event, AutoResetLetsOneWaiterPassPerSet) {
    Event event(ResetMode::Auto);
    std::counting_semaphore<2> passed(0);
    auto wait = [&] {
        if (event.Wait(kBoundMs) == WaitResult::Signalled) passed.release();
    };
    std::thread first(wait);
    std::thread second(wait);
    event.Set();
    EXPECT_TRUE(passed.try_acquire_for(10s));
    EXPECT_FALSE(passed.try_acquire_for(20ms));  // the other one is still waiting
    event.Set();
    EXPECT_TRUE(passed.try_acquire_for(10s));
    first.join();
    second.join();
}

TEST(Event, ManualResetLetsEveryWaiterPass) {
    Event event(ResetMode::Manual);
    std::atomic<int> passed = 0;
    auto wait = [&] {
        if (event.Wait(kBoundMs) == WaitResult::Signalled) ++passed;
    };
    std::thread first(wait);
    std::thread second(wait);
    event.Set();
    first.join();
    second.join();
    EXPECT_EQ(2, passed.load());
}

// A session sets its screen event on every screen, set or not, and a screen wait resets it:
// a set that finds it set already changes nothing, and after a reset the next set wakes.
TEST(Event, ManualResetSetAgainAfterAResetWakesTheNextWaiter) {
    Event event(ResetMode::Manual);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        event.Set();
        event.Set();
        EXPECT_EQ(WaitResult::Signalled, event.Wait(0));
        EXPECT_EQ(WaitResult::Signalled, event.Wait(0)) << "a manual event stays set";
        event.Reset();
        EXPECT_EQ(WaitResult::Timeout, event.Wait(0));
        WaitResult result = WaitResult::Timeout;
        std::thread waiter([&] { result = event.Wait(Rescue::kLongerWaitMs); });
        std::this_thread::sleep_for(5ms);
        Rescue overdue;
        event.Set();
        waiter.join();
        EXPECT_FALSE(overdue.Stop()) << "the waiter slept through Set";
        EXPECT_EQ(WaitResult::Signalled, result);
        event.Reset();
    }
}

TEST(WaitAny, ReturnsTheLowestSignalledIndexAndTakesOnlyThatOne) {
    Event a(ResetMode::Auto);
    Event b(ResetMode::Auto, true);
    Event c(ResetMode::Auto, true);
    EXPECT_EQ(std::optional<std::size_t>(1), WaitAny({&a, &b, &c}, 0));
    EXPECT_EQ(WaitResult::Timeout, b.Wait(0));
    EXPECT_EQ(WaitResult::Signalled, c.Wait(0));
}

TEST(WaitAny, TimesOutWhenNothingIsSignalled) {
    Event a(ResetMode::Manual);
    Semaphore s(0, 1);
    EXPECT_EQ(std::nullopt, WaitAny({&a, &s}, 20));
}

TEST(WaitAny, WakesForTheObjectSignalledByAnotherThread) {
    // A player's loop: a semaphore that only nudges it and an event that ends it.
    Semaphore nudge(0, 255);
    Event wake(ResetMode::Auto);
    std::optional<std::size_t> first;
    std::optional<std::size_t> second;
    std::binary_semaphore firstSeen(0);
    Rescue overdue;
    std::thread player([&] {
        first = WaitAny({&nudge, &wake}, Rescue::kLongerWaitMs);
        firstSeen.release();
        second = WaitAny({&nudge, &wake}, Rescue::kLongerWaitMs);
    });
    std::this_thread::sleep_for(20ms);  // most often the player is asleep by now
    nudge.Release();
    firstSeen.acquire();
    std::this_thread::sleep_for(20ms);
    wake.Set();
    player.join();
    EXPECT_FALSE(overdue.Stop()) << "the player slept through a signal";
    EXPECT_EQ(std::optional<std::size_t>(0), first);
    EXPECT_EQ(std::optional<std::size_t>(1), second);
}

TEST(WaitAny, RefusesAnEmptyListOrANullEntry) {
    Event a(ResetMode::Manual, true);
    EXPECT_THROW(WaitAny({}, 0), std::invalid_argument);
    EXPECT_THROW(WaitAny({&a, nullptr}, 0), std::invalid_argument);
}

TEST(Semaphore, OneThreadTakesAnotherReleases) {
    Semaphore handoff;  // binary, free
    EXPECT_EQ(WaitResult::Signalled, handoff.Wait(0));
    EXPECT_EQ(WaitResult::Timeout, handoff.Wait(0));
    std::thread releaser([&] { EXPECT_TRUE(handoff.Release()); });
    EXPECT_EQ(WaitResult::Signalled, handoff.Wait(kBoundMs));
    releaser.join();

    // And the other way round: taken on a worker, released here.
    std::thread taker([&] { EXPECT_EQ(WaitResult::Signalled, handoff.Wait(kBoundMs)); });
    EXPECT_TRUE(handoff.Release());
    taker.join();
    EXPECT_EQ(WaitResult::Timeout, handoff.Wait(0));
}

TEST(Semaphore, ReleasesBeyondTheMaximumAreLost) {
    Semaphore binary;
    EXPECT_FALSE(binary.Release());  // already free

    Semaphore counted(0, 255);
    EXPECT_TRUE(counted.Release(254));
    EXPECT_TRUE(counted.Release());
    EXPECT_FALSE(counted.Release());
    EXPECT_FALSE(counted.Release(2));
    for (int i = 0; i < 255; ++i) ASSERT_EQ(WaitResult::Signalled, counted.Wait(0)) << i;
    EXPECT_EQ(WaitResult::Timeout, counted.Wait(0));
}

TEST(Semaphore, RefusesCountsOutOfRange) {
    EXPECT_THROW(Semaphore(2, 1), std::invalid_argument);
    EXPECT_THROW(Semaphore(-1, 1), std::invalid_argument);
    EXPECT_THROW(Semaphore(0, 0), std::invalid_argument);
    Semaphore s(0, 1);
    EXPECT_THROW(s.Release(0), std::invalid_argument);
}

}  // namespace
}  // namespace orv
