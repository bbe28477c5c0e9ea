#pragma once
// A display session that counts the screens and the connection it announces, so that a
// benchmark thread can wait for them (bounded: a screen that does not come fails the run).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "engine/base/OrvConsts.h"

namespace orv::bench {

inline constexpr int kBoundMs = 10000;  // a screen or a connection that does not come fails the run

// Counts the screens it announces and lets another thread wait for the next one.
template <class Session>
class CountingSession final : public Session {
public:
    using Session::NotifyEvent;
    void NotifyEvent(std::uint8_t code) override {
        Session::NotifyEvent(code);
        const std::uint8_t plain = code & 0x7F;
        if (plain != ceScreenChanged && plain != ceSessionConnected) return;
        {
            std::scoped_lock lock(m_lock);
            if (plain == ceScreenChanged) ++m_screens;
            else m_connected = true;
        }
        m_changed.notify_all();
    }

    bool WaitConnected() {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kBoundMs), [this] { return m_connected; });
    }
    bool WaitScreens(std::int64_t count) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(kBoundMs), [&] { return m_screens >= count; });
    }
    std::int64_t Screens() {
        std::scoped_lock lock(m_lock);
        return m_screens;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::int64_t m_screens = 0;
    bool m_connected = false;
};

}  // namespace orv::bench
