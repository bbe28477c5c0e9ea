#pragma once
// A component's table of session subscriptions, added or removed in one go, and the
// leave-taking of a session a control stops listening to.
#include <cstdint>
#include <span>

#include "engine/session/OrvComApi.h"

namespace orv {

template <class T>
struct SessionSubscription {
    std::uint8_t code;
    void (T::*handler)(TOrvComApi&);
};

// subscriber: the component the session keeps the subscriptions under.
template <class T>
void SubscribeTable(TOrvComApi& session, Component& subscriber, T& object,
                    std::span<const SessionSubscription<T>> entries, std::uint32_t threadMode, std::int32_t priority,
                    bool synchronous, bool add) {
    for (const SessionSubscription<T>& entry : entries) {
        if (add)
            session.AddNotification(&subscriber, entry.code, threadMode, priority, synchronous,
                                    OrvNotifyMethod(&object, entry.handler));
        else
            session.RemoveNotification(entry.code, OrvNotifyMethod(&object, entry.handler));
    }
}

// Synchronous subscriptions; when they go, the session also forgets the subscriber and stops
// telling it when it goes.
template <class T>
void SubscribeAll(TOrvComApi& session, Component& subscriber, T& object, std::span<const SessionSubscription<T>> entries,
                  std::uint32_t threadMode, std::int32_t priority, bool add) {
    SubscribeTable(session, subscriber, object, entries, threadMode, priority, true, add);
    if (add) return;
    session.RemoveSubscriber(subscriber);
    session.RemoveFreeNotification(subscriber);
    subscriber.RemoveFreeNotification(session);
}

}  // namespace orv
