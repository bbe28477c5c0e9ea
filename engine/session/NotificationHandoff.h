#pragma once
// The hand-off of a session's calls from its reader thread to the main thread.
//
// Notifications go through a one-slot hand-off: the raising thread takes the slot, queues
// the dispatch on the main thread and waits until it ran. The slot is a binary semaphore,
// not a mutex, because the main thread frees it, before it dispatches, so that the next
// notification can queue meanwhile. At most one notification per session waits for the
// main thread at a time.
//
// Every main-thread call a reader waits on is counted, so that a Close made inside one
// knows it must not wait for that reader (ServesWaitingReader).
//
// Threads: Pass and Run from a thread that is not the main one; ServesWaitingReader from any.
// The calls given run on the main thread; exceptions they raise stay there.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "engine/log/IOrvSessionLog.h"
#include "engine/log/LogLevels.h"
#include "platform/Dispatcher.h"
#include "platform/Semaphore.h"

namespace orv {

class NotificationHandoff final {
public:
    // Runs dispatch(code) on the main thread and waits for it; the steps are logged to `log`.
    // Without a running dispatcher the notification is not dispatched.
    void Pass(std::uint8_t code, IOrvSessionLog& log, const std::function<void(std::uint8_t)>& dispatch);

    // Runs `call` on the main thread and waits for its result; `fallback` when it raised
    // (logged to `log`) or the dispatcher is gone.
    template <class R>
    R Run(const std::function<R()>& call, R fallback, IOrvSessionLog& log);

    // True on the main thread while it runs a call that a reader waits on.
    bool ServesWaitingReader() const { return Dispatcher::IsMainThread() && m_depth.load() > 0; }

private:
    // Counts a main-thread call that a reader waits on for as long as it runs.
    class DepthScope {
    public:
        explicit DepthScope(std::atomic<int>& depth) : m_depth(depth) { ++m_depth; }
        ~DepthScope() { --m_depth; }
        DepthScope(const DepthScope&) = delete;
        DepthScope& operator=(const DepthScope&) = delete;

    private:
        std::atomic<int>& m_depth;
    };

    void Dispatch(IOrvSessionLog& log, const std::function<void(std::uint8_t)>& dispatch);

    Semaphore m_slot{1, 1};
    std::uint8_t m_code = 0;
    std::atomic<int> m_depth{0};
};

template <class R>
R NotificationHandoff::Run(const std::function<R()>& call, R fallback, IOrvSessionLog& log) {
    R result = fallback;
    try {
        Dispatcher::InvokeBlocking([&] {
            DepthScope scope(m_depth);
            result = call();
        });
    } catch (const std::exception& e) {
        if (log.LogOn(kLogErrors)) {
            log.WriteLog(kLogErrors, std::string("TOrvTelnet: a form for the socket reader failed: ") + e.what());
        }
        result = fallback;
    }
    return result;
}

}  // namespace orv
