/*
 * Runs one callback per queued path on a private thread, in order. Queue adds a path and wakes the
 * thread, which empties the queue before sleeping again. While paths come and go, the busy flag
 * and the idle event change under the queue's lock, so WaitIdle sees no gap between two files.
 */
#include "automation/xml/ScreenIndexThread.h"

#include "platform/Waitable.h"

#include <optional>
#include <utility>

namespace orv {

TScreenIndexThread::TScreenIndexThread(Load load) : m_load(std::move(load)), m_thread([this] { Execute(); }) {
    m_idle.Set();
}

TScreenIndexThread::~TScreenIndexThread() {
    Clear();
    m_stop.Set();
    m_thread.Join(kInfinite);
}

void TScreenIndexThread::Queue(std::string path) {
    {
        std::scoped_lock lock(m_lock);
        m_queue.push_back(std::move(path));
        m_idle.Reset();
    }
    m_work.Set();
}

void TScreenIndexThread::Clear() {
    std::scoped_lock lock(m_lock);
    m_queue.clear();
    // A file still loading keeps the event unset; Execute sets it afterwards, when it finds the
    // queue empty.
    if (!m_busy) m_idle.Set();
}

bool TScreenIndexThread::WaitIdle(int timeoutMs) {
    // Manual reset: waiting does not take the signal from another waiter.
    return WaitAny({&m_idle}, timeoutMs).has_value();
}

void TScreenIndexThread::Execute() {
    for (;;) {
        const auto which = WaitAny({&m_stop, &m_work}, kInfinite);
        if (which == 0u) return;
        for (;;) {
            std::optional<std::string> path;
            {
                std::scoped_lock lock(m_lock);
                if (m_queue.empty()) {
                    m_busy = false;
                    m_idle.Set();
                    break;
                }
                m_busy = true;
                path = std::move(m_queue.front());
                m_queue.pop_front();
            }
            // Called without the lock, so Queue and Clear do not wait for a slow load.
            m_load(*path);
        }
    }
}

}  // namespace orv
