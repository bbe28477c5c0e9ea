#pragma once
// Objects a thread can wait on (events, semaphores, the recursive lock), and the one wait loop
// they share.
//
// Every wait made on the main thread (see Dispatcher.h) runs the calls queued for that thread
// while it blocks, and wakes at once for either a change of what it waits for or a newly queued
// call. A worker blocked in Dispatcher::InvokeBlocking is therefore served even when the main
// thread is itself waiting for that worker. Waits on other threads only block.
//
// An object must outlive every wait on it.
#include "platform/WaitBlock.h"

#include <atomic>
#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <span>

namespace orv {

constexpr int kInfinite = -1;  // a time-out that never runs out; so does any other negative value

enum class WaitResult { Signalled, Timeout };

class Waitable;

// Waits until one of objects is signalled and takes it (an auto-reset event is reset, a
// semaphore counts down one); the others are left as they are. The index of the object taken,
// the lowest one when several are signalled; nothing when timeoutMs ran out first. A time-out
// of 0 only looks (and, on the main thread, runs what is queued). Throws std::invalid_argument
// for an empty list or a null entry.
std::optional<std::size_t> WaitAny(std::span<Waitable* const> objects, int timeoutMs);
std::optional<std::size_t> WaitAny(std::initializer_list<Waitable*> objects, int timeoutMs);

class Waitable {
public:
    Waitable(const Waitable&) = delete;
    Waitable& operator=(const Waitable&) = delete;

    // Waits until this object is signalled and takes it; see WaitAny.
    WaitResult Wait(int timeoutMs);

protected:
    Waitable() = default;
    ~Waitable() = default;

    // Called on the waiting thread with m_mutex held: takes the signal when there is one.
    virtual bool TryTakeLocked() = 0;
    // Call with m_mutex held after a change that may let a wait finish.
    void WakeWaitersLocked() const { m_waiters.WakeAll(); }
    // Whether a wait is registered, read without m_mutex. A wait registers before it first
    // looks under m_mutex, so a change made before this answers false is seen by that look.
    bool AnyWaiter() const { return m_waiterCount.load() > 0; }

    std::mutex m_mutex;  // guards the derived object's state and the waiter list

private:
    friend class WaitRegistration;  // the wait loop's view of the object

    WaiterList m_waiters;
    std::atomic<int> m_waiterCount{0};  // registered waits; changed under m_mutex
};

}  // namespace orv
