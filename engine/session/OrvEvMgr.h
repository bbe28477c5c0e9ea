#pragma once
// The process-wide bus of numbered messages between components that do not know each other
// (the trace component and the trace viewers). A message is an identifier and a sender; a
// subscriber registers a handler for an identifier with a priority and may ask for its handler
// to run on the main thread.
//
// Order: higher priorities run first, equal priorities in order of subscription.
//
// Removal is lazy: RemoveEvent clears the handler of the subscription at once (it is not called
// again) and the next FireEvent of that identifier deletes the entry.
//
// Threads: every member may be called from any thread. FireEvent reads the list under the
// manager's lock but calls handlers outside it, so a handler may subscribe, remove or fire
// itself. A walk calls the subscriptions that existed when it started; one added by a handler
// runs from the next FireEvent on. Each call carries its own sender, so publishers on several
// threads do not see each other's senders. A synchronised handler reached on a worker runs on
// the main thread (Dispatcher::InvokeBlocking) while the publisher waits; it is skipped there
// when it was removed in the meantime. A handler that is not synchronised runs in the
// publisher's thread and may still be running there when RemoveEvent returns on another thread:
// such a subscriber must not go away while a publisher can still be calling it.
#include "engine/base/MethodRef.h"
#include "platform/Component.h"
#include "platform/RecursiveLock.h"

#include <any>
#include <atomic>
#include <memory>
#include <vector>

namespace orv {

// The sender of a message; what it holds is fixed by the message identifier (a pointer to the
// record, the frame, ...). Empty stands for no sender. Borrowed for the duration of the call.
using OrvEvSender = std::any;
using OrvEvHandler = MethodRef<const OrvEvSender&>;

// One subscription.
struct TOrvGralEvent {
    int EventId = 0;
    OrvEvHandler Handler;  // cleared: removed, deleted by the next FireEvent of EventId
    bool Synchronized = false;
    int Priority = 0;
};

class TOrvEvMgr final : public Component {
public:
    explicit TOrvEvMgr(Component* owner = nullptr);
    ~TOrvEvMgr() override;

    // Subscribes handler to eventId. A synchronised subscription turns the synchronised flag
    // on. control (may be null) is recorded once among the subscribing controls; it is only an
    // identity and is never used.
    void AddEvent(const Component* control, int eventId, int priority, bool synchronized, OrvEvHandler handler);
    // Clears the first subscription of eventId with that handler (same object and member).
    void RemoveEvent(int eventId, const OrvEvHandler& handler);
    // Forgets control among the subscribing controls; its subscriptions stay (the subscriber
    // removes each with RemoveEvent).
    void RemoveControl(const Component* control);

    // Calls the handlers of eventId in order with sender. An exception of a handler, also one
    // carried back from the main thread, ends the walk and goes no further. Does nothing once
    // the manager is being destroyed.
    void FireEvent(const OrvEvSender& sender, int eventId);

    // With the synchronised flag on, handlers marked synchronised run on the main thread.
    void SetSynchronized(bool value);
    bool Synchronized() const { return m_synchronized.load(); }

    // Runs handler with sender: on the main thread when the synchronised flag is on, else in
    // the caller. An exception the handler raises is raised again in the caller. Does nothing
    // once the manager is being destroyed.
    void CallSynchronized(const OrvEvHandler& handler, const OrvEvSender& sender);

    // Subscriptions, removed ones not yet deleted included.
    int Count() const;
    int ControlCount() const;

private:
    using EntryPtr = std::shared_ptr<TOrvGralEvent>;

    // Deletes the removed subscriptions of eventId and returns the live ones, in order.
    std::vector<EntryPtr> TakeWalk(int eventId);
    OrvEvHandler HandlerOf(const TOrvGralEvent& entry) const;
    void CallEntry(const EntryPtr& entry, const OrvEvSender& sender);

    mutable RecursiveLock m_lock;  // guards m_events, m_controls and every entry's Handler
    std::vector<EntryPtr> m_events;  // in dispatch order; shared with walks in progress
    std::vector<const Component*> m_controls;
    std::atomic<bool> m_synchronized = false;
    std::atomic<bool> m_destroying = false;
};

// The process's manager, made on first use (from any thread) and freed when the process ends.
TOrvEvMgr& GlobalEvMgr();

}  // namespace orv
