#include "platform/Dispatcher.h"
#include "platform/RecursiveLock.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/platform/Rescue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <thread>
#include <vector>

namespace orv {
namespace {

using namespace std::chrono_literals;

// Whether another thread's unlock is refused.
bool UnlockIsRefusedElsewhere(RecursiveLock& lock) {
    bool refused = false;
    std::thread([&] {
        try {
            lock.unlock();
        } catch (const std::logic_error&) {
            refused = true;
        }
    }).join();
    return refused;
}

TEST(RecursiveLock, CountsTheDepthOfTheOwner) {
    RecursiveLock lock;
    EXPECT_EQ(0, lock.Depth());
    lock.lock();
    EXPECT_TRUE(lock.try_lock());
    {
        std::scoped_lock again(lock);
        EXPECT_EQ(3, lock.Depth());
    }
    int seenFromOther = -1;
    std::thread([&] { seenFromOther = lock.Depth(); }).join();
    EXPECT_EQ(2, seenFromOther);
    lock.unlock();
    EXPECT_EQ(1, lock.Depth());
    lock.unlock();
    EXPECT_EQ(0, lock.Depth());
}

TEST(RecursiveLock, TryLockFromAnotherThreadFailsWhileHeld) {
    RecursiveLock lock;
    lock.lock();
    lock.lock();
    bool whileHeld = true;
    std::thread([&] { whileHeld = lock.try_lock(); }).join();
    EXPECT_FALSE(whileHeld);
    lock.unlock();
    std::thread([&] { whileHeld = lock.try_lock(); }).join();
    EXPECT_FALSE(whileHeld);  // still held once
    lock.unlock();
    bool whenFree = false;
    int depthThere = 0;
    std::thread([&] {
        whenFree = lock.try_lock();
        depthThere = lock.Depth();
        if (whenFree) lock.unlock();
    }).join();
    EXPECT_TRUE(whenFree);
    EXPECT_EQ(1, depthThere);
    EXPECT_EQ(0, lock.Depth());
}

TEST(RecursiveLock, WaitingThreadGetsItWhenTheOwnerLetsGo) {
    RecursiveLock lock;
    lock.lock();
    std::atomic<bool> got = false;
    std::thread waiter([&] {
        std::scoped_lock hold(lock);
        got = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(got.load());
    lock.unlock();
    waiter.join();
    EXPECT_TRUE(got.load());
}

TEST(RecursiveLock, UnlockByAThreadThatDoesNotHoldItIsRefused) {
    RecursiveLock lock;
    EXPECT_THROW(lock.unlock(), std::logic_error);
    lock.lock();
    EXPECT_TRUE(UnlockIsRefusedElsewhere(lock));
    EXPECT_EQ(1, lock.Depth());
    lock.unlock();
}

// Inner holds are taken and given back without the waiters seeing the lock free, and only
// the owner may give one back.
TEST(RecursiveLock, AWaiterGetsItOnlyWhenTheLastHoldIsGivenBack) {
    RecursiveLock lock;
    lock.lock();
    lock.lock();
    std::atomic<bool> got = false;
    std::thread waiter([&] {
        std::scoped_lock hold(lock);
        got = true;
    });
    EXPECT_TRUE(UnlockIsRefusedElsewhere(lock));
    lock.unlock();
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(got.load()) << "held once still";
    EXPECT_EQ(1, lock.Depth());
    lock.unlock();
    waiter.join();
    EXPECT_TRUE(got.load());
    EXPECT_EQ(0, lock.Depth());
}

// Free holds are taken and given back without the mutex: threads that keep taking it, some
// of them twice over, must each see the others' writes and never sleep through a release
// (a lost wake-up hangs the test).
TEST(RecursiveLock, ManyThreadsTakingItInTurnLoseNoHoldAndNoWakeUp) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    RecursiveLock lock;
    long counter = 0;  // guarded by the lock alone
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                std::scoped_lock hold(lock);
                if ((i + t) % 3 == 0) {
                    std::scoped_lock inner(lock);
                    ++counter;
                } else {
                    ++counter;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(long{kThreads} * kRounds, counter);
    EXPECT_EQ(0, lock.Depth());
}

using RecursiveLockOnMainThread = MainThreadTest;

TEST_F(RecursiveLockOnMainThread, ContendedLockRunsQueuedCalls) {
    // The worker holds the lock while it waits for the main thread: unless the main thread's
    // lock() runs that call, both wait forever. The rescue turns such a hang into a failure by
    // shutting the dispatcher down, which frees the worker.
    RecursiveLock lock;
    std::binary_semaphore holding(0);
    bool ranOnMain = false;
    std::thread worker([&] {
        std::scoped_lock hold(lock);
        holding.release();
        try {
            Dispatcher::InvokeBlocking([&] { ranOnMain = Dispatcher::IsMainThread(); });
        } catch (const DispatcherShutDown&) {
        }
    });
    Rescue rescue([] { Dispatcher::Shutdown(); });
    EXPECT_TRUE(holding.try_acquire_for(kBound));
    lock.lock();
    lock.unlock();
    EXPECT_FALSE(rescue.Stop());
    worker.join();
    EXPECT_TRUE(ranOnMain);
}

}  // namespace
}  // namespace orv
