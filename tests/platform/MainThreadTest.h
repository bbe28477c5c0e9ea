#pragma once
// Fixture for tests of the dispatcher and the waits: the test's thread is the main thread and
// every queued call is counted, so a test can wait until a worker's call is queued without
// running it (std:: primitives never run queued calls).
#include "platform/Dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <semaphore>

namespace orv {

class MainThreadTest : public ::testing::Test {
protected:
    static constexpr std::chrono::seconds kBound{10};  // upper bound of every wait in these tests

    void SetUp() override {
        Dispatcher::Reset();
        Dispatcher::SetMainThread();
        Dispatcher::SetWaker([this] {
            ++m_wakes;
            m_queued.release();
        });
    }

    void TearDown() override { Dispatcher::Reset(); }

    // Blocks, running nothing, until one more call was queued; false when none came in time.
    bool AwaitQueued() { return m_queued.try_acquire_for(kBound); }

    std::atomic<int> m_wakes = 0;

private:
    std::counting_semaphore<1024> m_queued{0};
};

}  // namespace orv
