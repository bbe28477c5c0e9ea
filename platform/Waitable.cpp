#include "platform/Waitable.h"

#include "platform/Dispatcher.h"

#include <chrono>
#include <stdexcept>

namespace orv {

// Registers one wait with every object it watches, and on the main thread with the
// dispatcher's queue, for as long as the wait runs.
class WaitRegistration final {
public:
    WaitRegistration(std::span<Waitable* const> objects, WaitBlock& block, bool watchQueue)
        : m_objects(objects), m_block(block), m_watchQueue(watchQueue) {
        for (Waitable* object : m_objects) {
            std::scoped_lock lock(object->m_mutex);
            object->m_waiters.Add(m_block);
            object->m_waiterCount.fetch_add(1);
        }
        if (m_watchQueue) Dispatcher::AddMainWaiter(m_block);
    }

    ~WaitRegistration() {
        if (m_watchQueue) Dispatcher::RemoveMainWaiter(m_block);
        for (Waitable* object : m_objects) {
            std::scoped_lock lock(object->m_mutex);
            object->m_waiters.Remove(m_block);
            object->m_waiterCount.fetch_sub(1);
        }
    }

    WaitRegistration(const WaitRegistration&) = delete;
    WaitRegistration& operator=(const WaitRegistration&) = delete;

    // The first signalled object, taken; objects are asked in order.
    static std::optional<std::size_t> TakeFirst(std::span<Waitable* const> objects) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            std::scoped_lock lock(objects[i]->m_mutex);
            if (objects[i]->TryTakeLocked()) return i;
        }
        return std::nullopt;
    }
    std::optional<std::size_t> TakeFirst() const { return TakeFirst(m_objects); }

    // Main thread only: runs what is queued; true when anything ran.
    bool RunQueued() const { return m_watchQueue && Dispatcher::RunPending() > 0; }

private:
    std::span<Waitable* const> m_objects;
    WaitBlock& m_block;
    bool m_watchQueue;
};

namespace {

WaitDeadline DeadlineFor(int timeoutMs) {
    if (timeoutMs < 0) return std::nullopt;
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}

bool Expired(const WaitDeadline& deadline) {
    return deadline && std::chrono::steady_clock::now() >= *deadline;
}

}  // namespace

std::optional<std::size_t> WaitAny(std::span<Waitable* const> objects, int timeoutMs) {
    if (objects.empty()) throw std::invalid_argument("WaitAny: no object to wait for");
    for (const Waitable* object : objects) {
        if (object == nullptr) throw std::invalid_argument("WaitAny: null object");
    }
    // Most locks are free and most awaited signals already given: no need to register.
    if (auto index = WaitRegistration::TakeFirst(objects)) return index;
    const WaitDeadline deadline = DeadlineFor(timeoutMs);
    const bool pump = Dispatcher::IsMainThread();
    WaitBlock block;
    const WaitRegistration registration(objects, block, pump);
    for (;;) {
        block.Arm();
        if (auto index = registration.TakeFirst()) return index;
        // A queued call is often what signals the awaited object, so look again after running.
        const bool ran = registration.RunQueued();
        if (ran) {
            if (auto index = registration.TakeFirst()) return index;
        }
        if (Expired(deadline)) return std::nullopt;
        if (!ran) block.SleepUntil(deadline);
    }
}

std::optional<std::size_t> WaitAny(std::initializer_list<Waitable*> objects, int timeoutMs) {
    return WaitAny(std::span<Waitable* const>(objects.begin(), objects.size()), timeoutMs);
}

WaitResult Waitable::Wait(int timeoutMs) {
    Waitable* const self = this;
    return WaitAny(std::span<Waitable* const>(&self, 1), timeoutMs) ? WaitResult::Signalled : WaitResult::Timeout;
}

}  // namespace orv
