#include "engine/session/SessionSubscriptions.h"

#include "engine/session/OrvComApi.h"

namespace orv {

SessionLink::~SessionLink() {
    if (TOrvComApi* session = m_session.Get()) Leave(*session);
}

TOrvComApi* SessionLink::Get() const { return m_session.Get(); }

bool SessionLink::Set(TOrvComApi* session) {
    TOrvComApi* old = m_session.Get();
    if (session == old) return false;
    if (old) Leave(*old);
    m_session = session;
    if (session) Join(*session);
    return true;
}

bool SessionLink::Forget(const Component& going) {
    if (&going != m_session.Get()) return false;
    m_session = nullptr;
    return true;
}

void SessionLink::Leave(TOrvComApi& session) {
    for (const Entry& entry : m_entries) session.RemoveNotification(entry.code, entry.handler);
    session.RemoveSubscriber(m_subscriber);
    session.RemoveFreeNotification(m_subscriber);
    m_subscriber.RemoveFreeNotification(session);
}

void SessionLink::Join(TOrvComApi& session) {
    session.FreeNotification(m_subscriber);
    for (const Entry& entry : m_entries)
        session.AddNotification(&m_subscriber, entry.code, m_delivery.threadMode, m_delivery.priority,
                                entry.synchronous, entry.handler);
}

}  // namespace orv
