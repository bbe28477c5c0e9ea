#include "platform/Dispatcher.h"
#include "platform/Event.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/platform/Rescue.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

using DispatcherTest = MainThreadTest;

class Recorder final {
public:
    explicit Recorder(std::thread::id& destroyedOn) : m_destroyedOn(destroyedOn) {}
    ~Recorder() { m_destroyedOn = std::this_thread::get_id(); }

private:
    std::thread::id& m_destroyedOn;
};

TEST_F(DispatcherTest, RunsInlineOnTheMainThread) {
    std::thread::id ranOn;
    Dispatcher::InvokeBlocking([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(std::this_thread::get_id(), ranOn);
    EXPECT_EQ(0u, Dispatcher::ProcessPending());
    EXPECT_EQ(0, m_wakes.load());
}

TEST_F(DispatcherTest, WorkerBlocksUntilTheMainThreadRanItsCall) {
    std::atomic<bool> returned = false;
    std::thread::id ranOn;
    std::thread worker([&] {
        Dispatcher::InvokeBlocking([&] { ranOn = std::this_thread::get_id(); });
        returned = true;
    });
    const bool queued = AwaitQueued();
    EXPECT_TRUE(queued);
    EXPECT_FALSE(returned.load());
    EXPECT_EQ(1u, Dispatcher::ProcessPending());
    Dispatcher::Shutdown();  // frees the worker should its call not have run
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(std::this_thread::get_id(), ranOn);
}

TEST_F(DispatcherTest, MainThreadEventWaitRunsQueuedCalls) {
    // The call the main thread waits for can only run if the wait itself runs it, and the wait
    // must wake for the queued call rather than at its deadline.
    Event done(ResetMode::Manual);
    std::thread::id ranOn;
    std::thread worker([&] {
        try {
            Dispatcher::InvokeBlocking([&] {
                ranOn = std::this_thread::get_id();
                done.Set();
            });
        } catch (const DispatcherShutDown&) {
        }
    });
    Rescue rescue([] { Dispatcher::Shutdown(); });
    EXPECT_EQ(WaitResult::Signalled, done.Wait(Rescue::kLongerWaitMs));
    EXPECT_FALSE(rescue.Stop());
    worker.join();
    EXPECT_EQ(std::this_thread::get_id(), ranOn);
}

TEST_F(DispatcherTest, WaitOnAWorkerRunsNothing) {
    Dispatcher::Post([] {});
    ASSERT_TRUE(AwaitQueued());
    std::thread worker([] {
        Event never(ResetMode::Manual);
        never.Wait(0);
    });
    worker.join();
    EXPECT_EQ(1u, Dispatcher::ProcessPending());
}

struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TEST_F(DispatcherTest, ExceptionTravelsBackToTheWorker) {
    std::string caught;
    std::thread worker([&] {
        try {
            Dispatcher::InvokeBlocking([] { throw HostError("refused"); });
        } catch (const HostError& e) {
            caught = e.what();
        }
    });
    EXPECT_TRUE(AwaitQueued());
    EXPECT_EQ(1u, Dispatcher::ProcessPending());  // the main thread is not disturbed
    Dispatcher::Shutdown();  // frees the worker should its call not have run
    worker.join();
    EXPECT_EQ("refused", caught);
}

TEST_F(DispatcherTest, ExceptionOnTheMainThreadReachesTheCaller) {
    EXPECT_THROW(Dispatcher::InvokeBlocking([] { throw HostError("inline"); }), HostError);
}

TEST_F(DispatcherTest, PostedCallsRunLaterOnTheMainThreadInOrder) {
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i) {
            Dispatcher::Post([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
    });
    worker.join();
    Dispatcher::Post([&] { order.push_back(4); });  // also queued when posted on the main thread
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(4, m_wakes.load());
    EXPECT_EQ(4u, Dispatcher::ProcessPending());
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), order);
    for (const auto id : threads) EXPECT_EQ(std::this_thread::get_id(), id);
}

TEST_F(DispatcherTest, PostedCallThatThrowsDoesNotStopTheOthers) {
    bool ranAfter = false;
    Dispatcher::Post([] { throw HostError("ignored"); });
    Dispatcher::Post([&] { ranAfter = true; });
    EXPECT_EQ(2u, Dispatcher::ProcessPending());
    EXPECT_TRUE(ranAfter);
}

TEST_F(DispatcherTest, CallsQueuedWhileRunningWaitForTheNextRound) {
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        Dispatcher::Post(again);
    };
    Dispatcher::Post(again);
    EXPECT_EQ(1u, Dispatcher::ProcessPending());
    EXPECT_EQ(1, runs);
    EXPECT_EQ(1u, Dispatcher::ProcessPending());
    EXPECT_EQ(2, runs);
    Dispatcher::Reset();  // drops the last re-post
}

TEST_F(DispatcherTest, NestedWaitKeepsTheOrderOfQueuing) {
    std::vector<std::string> log;
    Event never(ResetMode::Manual);
    Dispatcher::Post([&] {
        log.push_back("A start");
        never.Wait(0);  // runs B and C inside A
        log.push_back("A end");
    });
    Dispatcher::Post([&] { log.push_back("B"); });
    Dispatcher::Post([&] { log.push_back("C"); });
    Dispatcher::ProcessPending();
    EXPECT_EQ((std::vector<std::string>{"A start", "B", "C", "A end"}), log);
    EXPECT_EQ(0u, Dispatcher::ProcessPending());
}

TEST_F(DispatcherTest, DisposalHappensLaterOnTheMainThread) {
    std::thread::id destroyedOn;
    std::thread worker([&] { Dispatcher::DisposeLater(std::make_unique<Recorder>(destroyedOn)); });
    worker.join();
    EXPECT_EQ(std::thread::id(), destroyedOn);
    Dispatcher::ProcessPending();
    EXPECT_EQ(std::this_thread::get_id(), destroyedOn);
}

TEST_F(DispatcherTest, ProcessPendingIsForTheMainThreadOnly) {
    bool threw = false;
    std::thread worker([&] {
        try {
            Dispatcher::ProcessPending();
        } catch (const std::logic_error&) {
            threw = true;
        }
    });
    worker.join();
    EXPECT_TRUE(threw);
}

TEST_F(DispatcherTest, ShutdownReleasesABlockedWorker) {
    bool ran = false;
    bool shutDownSeen = false;
    std::thread worker([&] {
        try {
            Dispatcher::InvokeBlocking([&] { ran = true; });
        } catch (const DispatcherShutDown&) {
            shutDownSeen = true;
        }
    });
    EXPECT_TRUE(AwaitQueued());
    Dispatcher::Shutdown();
    worker.join();
    EXPECT_TRUE(shutDownSeen);
    EXPECT_FALSE(ran);
}

TEST_F(DispatcherTest, AfterShutdownWorkersFailAtOnceAndNothingIsQueued) {
    Dispatcher::Shutdown();
    bool blockingFailed = false;
    bool posted = false;
    std::thread::id destroyedOn;
    std::thread worker([&] {
        try {
            Dispatcher::InvokeBlocking([] {});
        } catch (const DispatcherShutDown&) {
            blockingFailed = true;
        }
        Dispatcher::Post([&] { posted = true; });
        Dispatcher::DisposeLater(std::make_unique<Recorder>(destroyedOn));
        EXPECT_EQ(std::this_thread::get_id(), destroyedOn);
    });
    worker.join();
    EXPECT_TRUE(blockingFailed);
    EXPECT_EQ(0u, Dispatcher::ProcessPending());
    EXPECT_FALSE(posted);
    EXPECT_TRUE(Dispatcher::IsMainThread());
}

TEST_F(DispatcherTest, ShutdownDisposesWhatWasHandedOver) {
    std::thread::id destroyedOn;
    Dispatcher::DisposeLater(std::make_unique<Recorder>(destroyedOn));
    Dispatcher::Shutdown();
    EXPECT_EQ(std::this_thread::get_id(), destroyedOn);
}

TEST(DispatcherMainThread, WithoutAMainThreadCallsRunInTheCaller) {
    Dispatcher::Reset();
    std::thread::id ranOn;
    std::thread::id workerId;
    bool isMain = true;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        isMain = Dispatcher::IsMainThread();
        Dispatcher::InvokeBlocking([&] { ranOn = std::this_thread::get_id(); });
    });
    worker.join();
    EXPECT_FALSE(isMain);
    EXPECT_EQ(workerId, ranOn);
}

TEST(DispatcherMainThread, FirstClaimWins) {
    Dispatcher::Reset();
    EXPECT_FALSE(Dispatcher::HasMainThread());
    EXPECT_TRUE(Dispatcher::ClaimMainThread());
    EXPECT_TRUE(Dispatcher::ClaimMainThread());  // again by the same thread
    bool otherClaimed = true;
    bool otherIsMain = true;
    bool setThrew = false;
    std::thread other([&] {
        otherClaimed = Dispatcher::ClaimMainThread();
        otherIsMain = Dispatcher::IsMainThread();
        try {
            Dispatcher::SetMainThread();
        } catch (const std::logic_error&) {
            setThrew = true;
        }
    });
    other.join();
    EXPECT_FALSE(otherClaimed);
    EXPECT_FALSE(otherIsMain);
    EXPECT_TRUE(setThrew);
    EXPECT_TRUE(Dispatcher::IsMainThread());
    Dispatcher::Reset();
    EXPECT_FALSE(Dispatcher::IsMainThread());
}

}  // namespace
}  // namespace orv
