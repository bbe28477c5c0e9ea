#include "platform/Thread.h"

#include "platform/Event.h"

#include <stdexcept>

namespace orv {

struct Thread::Shared {
    Event constructed{ResetMode::Manual};  // the body waits for it, so it may use its Thread object
    Event finished{ResetMode::Manual};
};

Thread::Thread(std::function<void()> body) : m_shared(std::make_shared<Shared>()) {
    m_thread = std::thread([shared = m_shared, body = std::move(body)] {
        shared->constructed.Wait(kInfinite);
        body();
        shared->finished.Set();
    });
    m_id = m_thread.get_id();
    m_shared->constructed.Set();
}

Thread::~Thread() {
    if (!m_thread.joinable()) return;
    if (IsCurrent()) {
        m_thread.detach();  // the thread frees its own object; it ends by itself
        return;
    }
    Join(kInfinite);
}

WaitResult Thread::Join(int timeoutMs) {
    if (IsCurrent()) throw std::logic_error("Thread::Join: a thread cannot wait for itself");
    if (m_detached) throw std::logic_error("Thread::Join: the thread was detached");
    if (!m_thread.joinable()) return WaitResult::Signalled;  // joined before
    if (m_shared->finished.Wait(timeoutMs) == WaitResult::Timeout) return WaitResult::Timeout;
    m_thread.join();
    return WaitResult::Signalled;
}

void Thread::Detach() {
    if (!m_thread.joinable()) return;
    m_thread.detach();
    m_detached = true;
}

}  // namespace orv
