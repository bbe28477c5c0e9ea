#pragma once
// When a session connected and last sent an AID, and whether it stayed idle past its
// inactivity time-out. The keep-alive ticks of the reader decide the time-out, and the reader
// ends a connection that timed out.
//
// Threads: any thread; each value is read and written whole.
#include "platform/Clock.h"

#include <atomic>
#include <cstdint>

namespace orv {

class SessionActivity final {
public:
    SessionActivity();

    // The connect time and the last activity become now.
    void Connected(SystemTimePoint now);
    void AidSent(SystemTimePoint now) { m_lastActivity = now; }
    // With a time-out of a minute or more, TimedOut becomes whether more than the time-out
    // less 10 ms passed since the last AID. The whole time counts, also beyond a day.
    void Tick(SystemTimePoint now);
    void ClearTimedOut() { m_timedOut = false; }

    // Minutes; 0: never.
    std::int32_t InactivityTimeout() const { return m_inactivityTimeout.load(); }
    void SetInactivityTimeout(std::int32_t minutes) { m_inactivityTimeout = minutes; }
    bool TimedOut() const { return m_timedOut.load(); }
    SystemTimePoint ConnectTime() const { return m_connectTime.load(); }
    SystemTimePoint LastActivity() const { return m_lastActivity.load(); }
    void SetLastActivity(SystemTimePoint time) { m_lastActivity = time; }

private:
    std::atomic<SystemTimePoint> m_connectTime;
    std::atomic<SystemTimePoint> m_lastActivity;
    std::atomic<std::int32_t> m_inactivityTimeout{0};
    std::atomic<bool> m_timedOut{false};
};

}  // namespace orv
