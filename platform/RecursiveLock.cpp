#include "platform/RecursiveLock.h"

#include <stdexcept>

namespace orv {

void RecursiveLock::lock() { Wait(kInfinite); }

bool RecursiveLock::try_lock() {
    std::scoped_lock lock(m_mutex);
    return TryTakeLocked();
}

void RecursiveLock::unlock() {
    std::scoped_lock lock(m_mutex);
    if (m_depth.load() == 0 || m_owner != std::this_thread::get_id()) {
        throw std::logic_error("RecursiveLock::unlock: not held by this thread");
    }
    if (m_depth.fetch_sub(1) > 1) return;
    m_owner = std::thread::id();
    WakeWaitersLocked();
}

bool RecursiveLock::TryTakeLocked() {
    const auto self = std::this_thread::get_id();
    if (m_depth.load() > 0 && m_owner != self) return false;
    m_owner = self;
    m_depth.fetch_add(1);
    return true;
}

}  // namespace orv
