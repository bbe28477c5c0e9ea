#pragma once
// Watches the time a test takes for something that must happen at once, without asserting on
// speed: unless stopped within the bound (10 s, far beyond any normal run), a helper thread
// marks itself fired and runs the rescue action, if any (shut the dispatcher down, so that a
// blocked worker comes free). Waits in such a test run with a longer bound, so a wait that
// slept through its wake-up and passed only at its deadline still fails the test.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orv {

class Rescue final {
public:
    static constexpr int kLongerWaitMs = 20000;  // bound for the waits of a watched test

    explicit Rescue(std::function<void()> action = {}, std::chrono::milliseconds bound = std::chrono::seconds(10))
        : m_helper([this, action = std::move(action), bound] {
              std::unique_lock lock(m_mutex);
              if (m_changed.wait_for(lock, bound, [this] { return m_disarmed; })) return;
              m_fired = true;
              lock.unlock();
              if (action) action();
          }) {}

    ~Rescue() {
        Stop();
        m_helper.join();
    }

    Rescue(const Rescue&) = delete;
    Rescue& operator=(const Rescue&) = delete;

    // Disarms it; true when it had fired already.
    bool Stop() {
        {
            std::scoped_lock lock(m_mutex);
            m_disarmed = true;
        }
        m_changed.notify_one();
        std::scoped_lock lock(m_mutex);
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_disarmed = false;
    bool m_fired = false;
    std::thread m_helper;  // last: starts once the members it uses exist
};

}  // namespace orv
