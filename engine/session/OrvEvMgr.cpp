/*
 * Delivers numbered messages to subscribed handlers in priority order. AddEvent keeps m_events
 * sorted; FireEvent copies the matching entries under the lock and then calls them one by one
 * without it. The entries are shared pointers, so a walk in progress also sees a handler that
 * RemoveEvent clears meanwhile. Handlers marked synchronised go through the dispatcher while
 * m_synchronized is on.
 */
#include "engine/session/OrvEvMgr.h"

#include "platform/Dispatcher.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace orv {

TOrvEvMgr::TOrvEvMgr(Component* owner) : Component(owner) {}

TOrvEvMgr::~TOrvEvMgr() {
    // Set before the lock is taken, so a new FireEvent returns at once and a walk in progress
    // stops handing calls to the main thread.
    m_destroying = true;
    std::scoped_lock lock(m_lock);
    m_controls.clear();
    m_events.clear();
    m_synchronized = false;
}

void TOrvEvMgr::AddEvent(const Component* control, int eventId, int priority, bool synchronized,
                         OrvEvHandler handler) {
    auto entry = std::make_shared<TOrvGralEvent>(TOrvGralEvent{eventId, std::move(handler), synchronized, priority});
    std::scoped_lock lock(m_lock);
    if (synchronized) SetSynchronized(true);
    if (control != nullptr && std::find(m_controls.begin(), m_controls.end(), control) == m_controls.end()) {
        m_controls.push_back(control);
    }
    // Inserting before the first lower priority keeps equal ones in order of subscription: a new 3
    // in 5, 3, 3, 1 goes just ahead of the 1.
    const auto before = std::find_if(m_events.begin(), m_events.end(),
                                     [priority](const EntryPtr& e) { return e->Priority < priority; });
    m_events.insert(before, std::move(entry));
}

void TOrvEvMgr::RemoveEvent(int eventId, const OrvEvHandler& handler) {
    std::scoped_lock lock(m_lock);
    const auto it = std::find_if(m_events.begin(), m_events.end(), [&](const EntryPtr& e) {
        // Cleared entries are passed over, so when the same handler was added twice, a second call
        // clears the second subscription.
        return e->EventId == eventId && e->Handler && e->Handler == handler;
    });
    if (it != m_events.end()) (*it)->Handler = {};
}

void TOrvEvMgr::RemoveControl(const Component* control) {
    std::scoped_lock lock(m_lock);
    const auto it = std::find(m_controls.begin(), m_controls.end(), control);
    if (it != m_controls.end()) m_controls.erase(it);
}

void TOrvEvMgr::FireEvent(const OrvEvSender& sender, int eventId) {
    if (m_destroying.load()) return;
    try {
        for (const EntryPtr& entry : TakeWalk(eventId)) CallEntry(entry, sender);
    } catch (...) {
        // A failing handler ends this message only; the publisher carries on.
    }
}

void TOrvEvMgr::SetSynchronized(bool value) { m_synchronized = value; }

void TOrvEvMgr::CallSynchronized(const OrvEvHandler& handler, const OrvEvSender& sender) {
    if (m_destroying.load()) return;
    if (!m_synchronized.load()) {
        handler(sender);
        return;
    }
    // Capturing by reference works because the call blocks: both arguments outlive the queued run.
    Dispatcher::InvokeBlocking([&handler, &sender] { handler(sender); });
}

int TOrvEvMgr::Count() const {
    std::scoped_lock lock(m_lock);
    return static_cast<int>(m_events.size());
}

int TOrvEvMgr::ControlCount() const {
    std::scoped_lock lock(m_lock);
    return static_cast<int>(m_controls.size());
}

std::vector<TOrvEvMgr::EntryPtr> TOrvEvMgr::TakeWalk(int eventId) {
    std::vector<EntryPtr> walk;
    std::scoped_lock lock(m_lock);
    // Only this identifier's dead entries go; those of other identifiers stay in Count until their
    // own message fires.
    std::erase_if(m_events, [eventId](const EntryPtr& e) { return e->EventId == eventId && !e->Handler; });
    for (const EntryPtr& entry : m_events) {
        if (entry->EventId == eventId) walk.push_back(entry);
    }
    return walk;
}

// Returns the handler by value, so the lock is released before the caller runs it.
OrvEvHandler TOrvEvMgr::HandlerOf(const TOrvGralEvent& entry) const {
    std::scoped_lock lock(m_lock);
    return entry.Handler;
}

void TOrvEvMgr::CallEntry(const EntryPtr& entry, const OrvEvSender& sender) {
    if (!entry->Synchronized || !m_synchronized.load()) {
        // Read now, not when the walk started: an earlier handler may have removed this one.
        HandlerOf(*entry)(sender);
        return;
    }
    if (m_destroying.load()) return;
    // Read again on the main thread: the subscriber may have removed itself there, and gone,
    // while this call waited in the queue.
    Dispatcher::InvokeBlocking([this, &entry, &sender] { HandlerOf(*entry)(sender); });
}

TOrvEvMgr& GlobalEvMgr() {
    static TOrvEvMgr manager;
    return manager;
}

}  // namespace orv
