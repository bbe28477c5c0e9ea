#pragma once
// A component's table of session subscriptions, added or removed in one go, and the link that
// binds a component to one session at a time with its table.
//
// The session class is only declared here, so that headers it includes (the wait object's)
// can hold a link; SubscribeTable takes it as a parameter and the link's steps live in the .cpp.
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "engine/session/OrvNotification.h"
#include "platform/ComponentLink.h"

namespace orv {

class TOrvComApi;

template <class T>
struct SessionSubscription {
    std::uint8_t code;
    void (T::*handler)(TOrvComApi&);
};

// subscriber: the component the session keeps the subscriptions under.
template <class T, class Session>
void SubscribeTable(Session& session, Component& subscriber, T& object,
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

// How a link's entries reach their handlers (TOrvComApi::AddNotification).
struct SessionDelivery {
    std::uint32_t threadMode = 0;
    std::int32_t priority = 0;
    bool synchronous = false;
};

// A component's binding to one session. Set leaves the session bound so far (its entries
// removed, the session forgets the subscriber and neither tells the other when it goes), then
// joins the new one (the session tells the subscriber when it goes, the entries are added in
// table order). Setting the bound session again does nothing.
//
// When the session goes, the link clears itself once every watcher has been told; a
// subscriber that may be called back in between (by other watchers of the going session)
// calls Forget from its Notification, so that nothing calls into the session any more.
// A link still bound when it goes leaves its session.
//
// Threads: the owning thread, like the components it joins.
class SessionLink final {
public:
    template <class T>
    using Table = std::type_identity_t<std::span<const SessionSubscription<T>>>;

    // onSessionThread: entries that are never synchronous, whatever delivery says.
    template <class T>
    SessionLink(Component& subscriber, T& object, Table<T> entries, SessionDelivery delivery,
                Table<T> onSessionThread = {})
        : m_subscriber(subscriber), m_delivery(delivery) {
        m_entries.reserve(entries.size() + onSessionThread.size());
        for (const SessionSubscription<T>& entry : entries)
            m_entries.push_back({entry.code, OrvNotifyMethod(&object, entry.handler), delivery.synchronous});
        for (const SessionSubscription<T>& entry : onSessionThread)
            m_entries.push_back({entry.code, OrvNotifyMethod(&object, entry.handler), false});
    }
    // A link that only watches its session; the subscriber subscribes by itself.
    explicit SessionLink(Component& subscriber) : m_subscriber(subscriber) {}
    ~SessionLink();

    SessionLink(const SessionLink&) = delete;
    SessionLink& operator=(const SessionLink&) = delete;

    TOrvComApi* Get() const;
    TOrvComApi* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    // False, changing nothing, when session is the one bound.
    bool Set(TOrvComApi* session);
    // For the subscriber's Notification: when going is the bound session, clears the link
    // without calling back into it (the session drops its entries itself) and answers true.
    bool Forget(const Component& going);

private:
    struct Entry {
        std::uint8_t code;
        OrvNotifyMethod handler;
        bool synchronous;
    };

    void Leave(TOrvComApi& session);
    void Join(TOrvComApi& session);

    Component& m_subscriber;
    SessionDelivery m_delivery;
    std::vector<Entry> m_entries;
    ComponentLink<TOrvComApi> m_session;
};

}  // namespace orv
