#pragma once
// A re-entrant lock that knows how deep its owner holds it, with a try variant.
//
// The owning thread may take it again; it is free once unlocked as often as it was locked.
// The lower-case names make it a Lockable, so std::scoped_lock and std::unique_lock work.
// A contended lock() on the main thread runs queued calls while it waits (Waitable.h): a
// worker that holds the lock and waits for the main thread cannot deadlock it.
#include "platform/Waitable.h"

#include <atomic>
#include <thread>

namespace orv {

class RecursiveLock final : private Waitable {
public:
    RecursiveLock() = default;

    void lock();
    // Never waits and never runs queued calls.
    bool try_lock();
    // Throws std::logic_error when the calling thread does not hold the lock.
    void unlock();

    // How many times the owner holds the lock now (0 when free), read from any thread.
    int Depth() const { return m_depth.load(); }

private:
    // Takes the lock when it is free or this thread's, without the mutex: the depth goes
    // from 0 to 1 in one step, so two threads never both take a free lock.
    bool TryTakeLocked() override;

    // Held by this thread: only the owner sets its own id here, so the owner may read it
    // without the mutex and take or give back an inner hold without it. A thread that just
    // took a free lock has the depth before its id; no other thread reads the id as its own.
    bool HeldHere() const { return m_depth.load() > 0 && m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

    std::atomic<std::thread::id> m_owner;
    std::atomic<int> m_depth = 0;
};

}  // namespace orv
