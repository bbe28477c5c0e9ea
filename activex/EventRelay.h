#pragma once
// The way a session's published events reach a control's sinks. The session's handlers hold
// the relay, never the control: a reader thread that raised an event just before the control
// began to go finds the relay detached, or fires on a point that has no sinks left, and
// never reaches freed memory.
//
// Threads: Fire from any thread (the point hands the call to the apartment thread); Detach
// on the apartment thread.
#include <functional>
#include <memory>
#include <mutex>
#include <span>

#include "platform/com/ConnectionPoint.h"

namespace orv::activex {

class EventRelay final {
public:
    explicit EventRelay(com::ComPtr<com::ConnectionPoint> point) : m_point(std::move(point)) {}

    // Calls `id` on every sink, newest first; nothing once detached.
    void Fire(com::DISPID id, std::span<com::VARIANT> args = {}) {
        com::ComPtr<com::ConnectionPoint> point;
        {
            std::scoped_lock hold(m_lock);
            point = m_point;
        }
        // Outside the lock: the firing waits for the apartment thread, which may be detaching.
        if (point) point->Fire(id, args);
    }
    // ConnectionPoint::FireThrough; 0 once detached.
    std::size_t FireThrough(const com::IID& iid, com::DISPID id) {
        com::ComPtr<com::ConnectionPoint> point;
        {
            std::scoped_lock hold(m_lock);
            point = m_point;
        }
        return point ? point->FireThrough(iid, id) : 0;
    }
    void Detach() {
        std::scoped_lock hold(m_lock);
        m_point.Reset();
    }

private:
    std::mutex m_lock;
    com::ComPtr<com::ConnectionPoint> m_point;
};

// An engine handler that fires `id` on the relay's sinks, for an event whose sender is Sender.
template <class Sender>
std::function<void(Sender&)> FireOf(const std::shared_ptr<EventRelay>& relay, com::DISPID id) {
    return [relay, id](Sender&) { relay->Fire(id); };
}

}  // namespace orv::activex
