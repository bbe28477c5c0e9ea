#pragma once
// How a session runs its handlers: in the calling thread, or, while its events are
// synchronised, on the main thread through the dispatcher. Handlers run with the session as
// sender; whatever they throw stays here.
//
// Lifetime: a session closes its hand-off first thing when it goes; from then on nothing runs,
// and calls queued earlier are dropped when they come up (also after the hand-off is gone).
// Threads: Run and Post from any thread; Close on the thread that destroys the session.
#include "engine/session/OrvNotification.h"

#include <atomic>
#include <memory>

namespace orv {

class EventHandOff final {
public:
    bool Synchronize() const { return m_synchronize.load(); }
    void SetSynchronize(bool value) { m_synchronize = value; }

    void Close() { m_closed = true; }
    bool Closed() const { return m_closed.load(); }

    // Runs handler: on the main thread, waiting for it, when synchronised and called from
    // another thread; else directly. False when it threw or could not run.
    bool Run(const OrvNotifyEvent& handler, TOrvComApi& sender) const;
    // While synchronised and a main thread is known, queues the call there without waiting
    // (also from the main thread); else runs it directly. sender must live until it runs or
    // until this hand-off is closed.
    void Post(const OrvNotifyEvent& handler, TOrvComApi& sender);

private:
    std::atomic<bool> m_synchronize{false};
    std::atomic<bool> m_closed{false};
    std::shared_ptr<int> m_lifeToken = std::make_shared<int>(0);  // queued calls check it
};

}  // namespace orv
