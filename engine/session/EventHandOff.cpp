#include "engine/session/EventHandOff.h"

#include "platform/Dispatcher.h"

namespace orv {

bool EventHandOff::Run(const OrvNotifyEvent& handler, TOrvComApi& sender) const {
    if (m_closed) return false;
    bool ran = true;
    const auto run = [&] {
        try {
            handler(sender);
        } catch (...) {
            ran = false;  // discarded where it was raised
        }
    };
    if (!m_synchronize || Dispatcher::IsMainThread()) {
        run();
        return ran;
    }
    try {
        Dispatcher::InvokeBlocking(run);
    } catch (...) {
        return false;  // the dispatcher shut down before the call ran
    }
    return ran;
}

void EventHandOff::Post(const OrvNotifyEvent& handler, TOrvComApi& sender) {
    if (m_closed || !handler) return;
    if (!m_synchronize || !Dispatcher::HasMainThread()) {
        try {
            handler(sender);
        } catch (...) {
            // As with any handler: discarded.
        }
        return;
    }
    // Runs on the main thread, where sessions are destroyed, so the token cannot go meanwhile.
    Dispatcher::Post([this, &sender, alive = std::weak_ptr<int>(m_lifeToken), handler] {
        if (alive.expired() || m_closed) return;
        handler(sender);
    });
}

}  // namespace orv
