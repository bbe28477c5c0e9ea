#include "platform/Dispatcher.h"
#include "platform/Event.h"
#include "platform/Thread.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/platform/Rescue.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <memory>
#include <stdexcept>

namespace orv {
namespace {

using ThreadTest = MainThreadTest;

std::size_t OwnStackBytes() {
    pthread_attr_t attributes;
    if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return 0;
    std::size_t bytes = 0;
    ::pthread_attr_getstacksize(&attributes, &bytes);
    ::pthread_attr_destroy(&attributes);
    return bytes;
}

TEST_F(ThreadTest, AThreadRunsOnTheStackItAsksFor) {
    struct Case {
        std::size_t asked;
        std::size_t least, most;
    };
    const Case cases[] = {
        {256 * 1024, 256 * 1024, 256 * 1024 + 4096},
        {1, 16 * 1024, 256 * 1024},      // raised to what the system allows
        {0, 1024 * 1024, std::size_t{1} << 30},  // the process default
    };
    for (const auto& c : cases) {
        std::size_t seen = 0;
        Thread worker([&] { seen = OwnStackBytes(); }, c.asked);
        ASSERT_EQ(WaitResult::Signalled, worker.Join(Rescue::kLongerWaitMs));
        EXPECT_GE(seen, c.least) << c.asked;
        EXPECT_LE(seen, c.most) << c.asked;
    }
}

TEST_F(ThreadTest, JoinOnTheMainThreadServesAWorkerWaitingForIt) {
    bool ranOnMain = false;
    Thread worker([&] {
        try {
            Dispatcher::InvokeBlocking([&] { ranOnMain = Dispatcher::IsMainThread(); });
        } catch (const DispatcherShutDown&) {
        }
    });
    Rescue rescue([] { Dispatcher::Shutdown(); });  // frees the worker should the join not serve it
    EXPECT_EQ(WaitResult::Signalled, worker.Join(Rescue::kLongerWaitMs));
    EXPECT_FALSE(rescue.Stop());
    EXPECT_TRUE(ranOnMain);
}

TEST_F(ThreadTest, JoinTimesOutWhileTheBodyRuns) {
    Event release(ResetMode::Manual);
    Thread worker([&] { release.Wait(10000); });
    EXPECT_EQ(WaitResult::Timeout, worker.Join(20));
    release.Set();
    EXPECT_EQ(WaitResult::Signalled, worker.Join(10000));
    EXPECT_EQ(WaitResult::Signalled, worker.Join(0));  // joined before
}

TEST_F(ThreadTest, AThreadMayUseAndFreeItsOwnObjectButNotJoinIt) {
    std::unique_ptr<Thread> self;
    Event go(ResetMode::Manual);
    Event done(ResetMode::Manual);
    bool isCurrent = false;
    bool refused = false;
    self = std::make_unique<Thread>([&] {
        go.Wait(kInfinite);
        isCurrent = self->IsCurrent();
        try {
            self->Join(0);
        } catch (const std::logic_error&) {
            refused = true;
        }
        self.reset();  // ends by itself
        done.Set();
    });
    EXPECT_FALSE(self->IsCurrent());
    go.Set();
    EXPECT_EQ(WaitResult::Signalled, done.Wait(10000));
    EXPECT_TRUE(isCurrent);
    EXPECT_TRUE(refused);
}

TEST_F(ThreadTest, DetachedThreadFinishesOnItsOwn) {
    Event done(ResetMode::Manual);
    {
        Thread worker([&] { done.Set(); });
        worker.Detach();
        EXPECT_THROW(worker.Join(0), std::logic_error);
    }
    EXPECT_EQ(WaitResult::Signalled, done.Wait(10000));
}

}  // namespace
}  // namespace orv
