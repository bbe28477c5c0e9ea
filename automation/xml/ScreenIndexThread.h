#pragma once
// TScreenIndexThread: the screen loader of an XML virtual host. Screen files are loaded one at
// a time, in the order asked, on the loader's own thread, so two quick switches never race
// each other and the last one asked is the one shown.
//
// Threads: Queue, Clear and WaitIdle from any thread. Destruction on the main thread, before
// the host goes: it drops what is still asked for, lets the file being loaded finish and
// joins, serving the main thread's queued calls meanwhile.
#include "platform/Event.h"
#include "platform/Thread.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace orv {

class TScreenIndexThread final {
public:
    // Called on the loader thread with each file asked for; it must not throw.
    using Load = std::function<void(const std::string& path)>;

    explicit TScreenIndexThread(Load load);
    ~TScreenIndexThread();

    TScreenIndexThread(const TScreenIndexThread&) = delete;
    TScreenIndexThread& operator=(const TScreenIndexThread&) = delete;

    void Queue(std::string path);
    // Drops what is asked for and not yet being loaded.
    void Clear();
    // Until nothing is asked for or being loaded; false at the time-out.
    bool WaitIdle(int timeoutMs);

private:
    void Execute();

    Load m_load;
    std::mutex m_lock;
    std::deque<std::string> m_queue;
    bool m_busy = false;  // a file is being loaded
    Event m_work{ResetMode::Auto};
    Event m_stop{ResetMode::Manual};
    Event m_idle{ResetMode::Manual};
    Thread m_thread;  // last: started when everything it uses exists
};

}  // namespace orv
