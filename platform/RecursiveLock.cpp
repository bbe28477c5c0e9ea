#include "platform/RecursiveLock.h"

#include <stdexcept>

namespace orv {

// A free or own lock is taken at once; only a contended one waits (and may run queued calls).
void RecursiveLock::lock() {
    if (!try_lock()) Wait(kInfinite);
}

bool RecursiveLock::try_lock() {
    if (HeldHere()) {
        m_depth.fetch_add(1);
        return true;
    }
    std::scoped_lock lock(m_mutex);
    return TryTakeLocked();
}

void RecursiveLock::unlock() {
    if (!HeldHere()) throw std::logic_error("RecursiveLock::unlock: not held by this thread");
    // An inner hold: the lock stays this thread's, no waiter can take it.
    if (m_depth.load() > 1) {
        m_depth.fetch_sub(1);
        return;
    }
    std::scoped_lock lock(m_mutex);
    m_owner.store(std::thread::id(), std::memory_order_relaxed);
    m_depth.store(0);
    WakeWaitersLocked();
}

bool RecursiveLock::TryTakeLocked() {
    const auto self = std::this_thread::get_id();
    if (m_depth.load() > 0 && m_owner.load(std::memory_order_relaxed) != self) return false;
    m_owner.store(self, std::memory_order_relaxed);
    m_depth.fetch_add(1);
    return true;
}

}  // namespace orv
