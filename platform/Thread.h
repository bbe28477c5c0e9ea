#pragma once
// A worker thread whose end can be awaited with a time-out; the wait runs queued calls when
// made on the main thread (Waitable.h), so joining a worker that is blocked in
// Dispatcher::InvokeBlocking does not deadlock.
#include "platform/Waitable.h"

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace orv {

class Thread final {
public:
    // Starts body at once; body runs once the constructor has returned, so it may use this
    // object. An exception leaving body ends the process, as with std::thread: a thread body
    // catches what it can handle.
    explicit Thread(std::function<void()> body);
    // The same with a stack of stackBytes (rounded up to what the system allows) instead of
    // the process default; 0 keeps the default. Throws std::system_error when the thread
    // cannot be made.
    Thread(std::function<void()> body, std::size_t stackBytes);
    // Joins (Join(kInfinite)) unless joined or detached already; run on the thread itself it
    // detaches, so a thread may free its own object and end by itself.
    ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Waits for body to end; on Signalled the thread is joined (and later calls return
    // Signalled at once). Throws std::logic_error when called on this thread itself or after
    // Detach.
    WaitResult Join(int timeoutMs);
    // Lets the thread end on its own; for a thread that finishes its own teardown.
    void Detach();

    // True on this thread itself.
    bool IsCurrent() const { return ::pthread_equal(::pthread_self(), m_handle) != 0; }

private:
    struct Shared;
    static void* Run(void* shared);

    std::shared_ptr<Shared> m_shared;  // shared with the thread, which may outlive a detached object
    pthread_t m_handle{};
    bool m_joinable = false;
    bool m_detached = false;
};

}  // namespace orv
