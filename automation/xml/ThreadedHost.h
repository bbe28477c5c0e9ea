#pragma once
// The worker of an application-fed session in threaded mode: a locked command queue run in
// order on its own thread. Notifications and the input callback are handed to the main
// thread (Dispatcher::InvokeBlocking) and the worker waits for each; the connect command runs
// the host's ConnectRemote on the worker itself.
//
// A command that throws is logged at level 1 and the worker goes on with the next one, so a
// failing handler never leaves a session that looks hung.
//
// Threads: Queue from any thread. Destruction on the main thread: it sets the stop event and
// joins; the join runs the worker's hand-offs while it waits, and the worker runs every
// command queued before the stop (it takes the work event before the stop event).
#include "platform/Event.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

namespace orv {

class TOrvMyCustomHost;

class TThreadedHost final {
public:
    enum Command : std::uint8_t {
        kConnect = 0,           // the host's ConnectRemote, on the worker
        kConnected = 1,         // RemoteState 2, ceSessionConnected
        kDisconnected = 2,      // RemoteState 0, ceSessionDisconnected
        kConnectFailed = 3,     // ceSessionConnectFail; RemoteState stays 1
        kSendInputFields = 4,   // OnSendInputFields on the main thread
        kScreenChanged = 6,     // ceScreenChanged
        kKbdLocked = 7,         // ceKbdLocked
        kKbdUnLocked = 8,       // ceKbdUnLocked
        kSessionState = 9,      // ceSessionState
    };

    // Starts the worker at once; host must outlive it.
    explicit TThreadedHost(TOrvMyCustomHost& host);
    ~TThreadedHost();

    TThreadedHost(const TThreadedHost&) = delete;
    TThreadedHost& operator=(const TThreadedHost&) = delete;

    void Queue(Command command);

private:
    void Execute();
    void RunQueued();
    void Run(Command command);
    // Raises the notification through the host's NotifyEvent on the main thread and waits.
    void Notify(std::uint8_t code);

    TOrvMyCustomHost& m_host;
    std::mutex m_queueLock;
    std::deque<Command> m_queue;
    Event m_work{ResetMode::Auto};
    Event m_stop{ResetMode::Auto};
    std::atomic<std::uint8_t> m_pendingEvent{0};
    Thread m_thread;  // last: started when everything it uses exists
};

}  // namespace orv
