#include "platform/RecursiveLock.h"

#include <stdexcept>

namespace orv {

// A free or own lock is taken at once; only a contended one waits (and may run queued calls).
void RecursiveLock::lock() {
    if (!try_lock()) Wait(kInfinite);
}

bool RecursiveLock::try_lock() { return TryTakeLocked(); }

// The depth goes to 0 before the look for waiters, and a waiter registers before it tries
// to take the lock: either the waiter's try sees the lock free or this look sees the waiter.
void RecursiveLock::unlock() {
    if (!HeldHere()) throw std::logic_error("RecursiveLock::unlock: not held by this thread");
    // An inner hold: the lock stays this thread's, no waiter can take it.
    if (const int depth = m_depth.load(std::memory_order_relaxed); depth > 1) {
        m_depth.store(depth - 1, std::memory_order_relaxed);
        return;
    }
    m_owner.store(std::thread::id(), std::memory_order_relaxed);
    m_depth.store(0);
    if (!AnyWaiter()) return;
    std::scoped_lock lock(m_mutex);
    WakeWaitersLocked();
}

// Needs no mutex, though the wait loop calls it under one.
bool RecursiveLock::TryTakeLocked() {
    // Only the owner changes a depth above 0, and others only try to take it from 0: an
    // inner hold needs no read-modify-write.
    if (HeldHere()) {
        m_depth.store(m_depth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return true;
    }
    int free = 0;
    if (!m_depth.compare_exchange_strong(free, 1)) return false;
    m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    return true;
}

}  // namespace orv
