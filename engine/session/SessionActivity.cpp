#include "engine/session/SessionActivity.h"

#include <chrono>

namespace orv {

namespace {

constexpr std::int64_t kMsPerMinute = 60000;
constexpr std::int64_t kEarlyMs = 10;  // the time-out counts as run out this much early

}  // namespace

SessionActivity::SessionActivity() { Connected(Clock::Now()); }

void SessionActivity::Connected(SystemTimePoint now) {
    m_connectTime = now;
    m_lastActivity = now;
}

void SessionActivity::Tick(SystemTimePoint now) {
    const std::int64_t minutes = m_inactivityTimeout;
    if (minutes < 1) return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_lastActivity.load()).count();
    m_timedOut = elapsed - (minutes * kMsPerMinute - kEarlyMs) > 0;
}

}  // namespace orv
