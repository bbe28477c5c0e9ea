#pragma once
// A control's table of synchronous session subscriptions, added or removed in one go, and
// the leave-taking of a session the control stops listening to.
#include <cstdint>
#include <span>

#include "engine/session/OrvComApi.h"

namespace orv {

template <class T>
struct SessionSubscription {
    std::uint8_t code;
    void (T::*handler)(TOrvComApi&);
};

// subscriber: the component the session forgets when it leaves, and tells when it goes.
template <class T>
void SubscribeAll(TOrvComApi& session, Component& subscriber, T& object, std::span<const SessionSubscription<T>> entries,
                  std::uint32_t threadMode, std::int32_t priority, bool add) {
    for (const SessionSubscription<T>& entry : entries) {
        if (add)
            session.AddNotification(&subscriber, entry.code, threadMode, priority, true,
                                    OrvNotifyMethod(&object, entry.handler));
        else
            session.RemoveNotification(entry.code, OrvNotifyMethod(&object, entry.handler));
    }
    if (add) return;
    session.RemoveSubscriber(subscriber);
    session.RemoveFreeNotification(subscriber);
    subscriber.RemoveFreeNotification(session);
}

}  // namespace orv
