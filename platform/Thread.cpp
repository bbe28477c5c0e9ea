#include "platform/Thread.h"

#include "platform/Event.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <stdexcept>
#include <system_error>

namespace orv {

struct Thread::Shared {
    explicit Shared(std::function<void()> work) : body(std::move(work)) {}
    std::function<void()> body;
    Event constructed{ResetMode::Manual};  // the body waits for it, so it may use its Thread object
    Event finished{ResetMode::Manual};
};

namespace {

std::size_t AllowedStack(std::size_t bytes) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const auto pageBytes = static_cast<std::size_t>(page > 0 ? page : 4096);
    const long least = ::sysconf(_SC_THREAD_STACK_MIN);
    bytes = std::max(bytes, static_cast<std::size_t>(least > 0 ? least : 16384));
    return (bytes + pageBytes - 1) / pageBytes * pageBytes;
}

}  // namespace

// Owns one reference to the shared state for the thread's lifetime.
void* Thread::Run(void* argument) {
    const std::unique_ptr<std::shared_ptr<Shared>> owned(static_cast<std::shared_ptr<Shared>*>(argument));
    const std::shared_ptr<Shared> shared = *owned;
    shared->constructed.Wait(kInfinite);
    const std::function<void()> body = std::move(shared->body);  // what it captured goes as the thread ends
    try {
        body();
    } catch (...) {
        std::terminate();  // as with std::thread: a thread body catches what it can handle
    }
    shared->finished.Set();
    return nullptr;
}

Thread::Thread(std::function<void()> body) : Thread(std::move(body), 0) {}

Thread::Thread(std::function<void()> body, std::size_t stackBytes)
    : m_shared(std::make_shared<Shared>(std::move(body))) {
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    int error = stackBytes > 0 ? ::pthread_attr_setstacksize(&attributes, AllowedStack(stackBytes)) : 0;
    auto* argument = new std::shared_ptr<Shared>(m_shared);
    if (error == 0) error = ::pthread_create(&m_handle, &attributes, Run, argument);
    ::pthread_attr_destroy(&attributes);
    if (error != 0) {
        delete argument;
        throw std::system_error(error, std::generic_category(), "Thread: cannot start a thread");
    }
    m_joinable = true;
    m_shared->constructed.Set();
}

Thread::~Thread() {
    if (!m_joinable) return;
    if (IsCurrent()) {
        Detach();  // the thread frees its own object; it ends by itself
        return;
    }
    Join(kInfinite);
}

WaitResult Thread::Join(int timeoutMs) {
    if (IsCurrent()) throw std::logic_error("Thread::Join: a thread cannot wait for itself");
    if (m_detached) throw std::logic_error("Thread::Join: the thread was detached");
    if (!m_joinable) return WaitResult::Signalled;  // joined before
    if (m_shared->finished.Wait(timeoutMs) == WaitResult::Timeout) return WaitResult::Timeout;
    ::pthread_join(m_handle, nullptr);
    m_joinable = false;
    return WaitResult::Signalled;
}

void Thread::Detach() {
    if (!m_joinable) return;
    ::pthread_detach(m_handle);
    m_joinable = false;
    m_detached = true;
}

}  // namespace orv
