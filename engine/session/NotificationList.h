#pragma once
// The subscriber list of one session: the entries in dispatch order, the components that
// subscribed (each once), and the walk a dispatch takes over the entries of one code.
//
// Order: an entry goes before the first entry of lower priority, so higher priorities run
// first and equal ones in order of subscription.
// Dead entries: a removed entry whose list a walk is on keeps its place with a cleared
// handler, because a walk finds its way on by the entry it stands on; a walk that runs alone
// erases the dead entries of its code as it passes them.
//
// Threads: any thread; every call takes the list's lock for a short time. Handlers are never
// run under it: a walk hands out one handler at a time, so a handler may subscribe and
// unsubscribe while the walk goes on.
#include "engine/session/EventHandOff.h"
#include "engine/session/OrvNotification.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace orv {

class NotificationList final {
public:
    // A code travels as a byte; only its low seven bits name it.
    static constexpr std::uint8_t kCodeMask = 0x7F;

    // Adds an entry; subscriber, when given, joins the subscribed components unless it is
    // there. A thread mode other than 0 or one bit of a byte is stored as 0.
    void Add(Component* subscriber, std::uint8_t code, std::uint32_t threadMode, std::int32_t priority,
             bool synchronous, OrvNotifyMethod handler);
    // Removes the last entry in dispatch order of that code and handler; nothing when there
    // is none.
    void Remove(std::uint8_t code, const OrvNotifyMethod& handler);
    // Forgets the component in the list of subscribed components; its entries stay.
    void ForgetSubscriber(Component& subscriber);
    // Forgets the component and removes its entries: it is going.
    void DropSubscriber(Component& subscriber);
    void Clear();

    // The entries in dispatch order, dead ones left out (a copy).
    std::vector<TOrvNotification> Entries() const;
    std::vector<Component*> Subscribers() const;

    // Runs the handlers of code's live entries in order, with sender, the synchronous ones
    // through handOff. False when one threw or could not run: the rest are not run.
    bool Dispatch(std::uint8_t code, TOrvComApi& sender, const EventHandOff& handOff);

    // One pass over the entries of a code. The list must outlive the walk.
    class Walk final {
    public:
        Walk(NotificationList& list, std::uint8_t code);
        ~Walk();
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

        // The next live entry of the code: its handler and whether it runs synchronously.
        // False at the end of the list, or when the list was emptied under the walk.
        bool Next(OrvNotifyEvent& call, bool& synchronous);

    private:
        NotificationList& m_list;
        const std::uint8_t m_code;
        std::shared_ptr<TOrvNotification> m_current;  // the entry the walk stands on
    };

private:
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<TOrvNotification>> m_entries;  // dispatch order
    std::vector<Component*> m_subscribers;                      // each component once
    int m_walks = 0;  // walks running; dead entries are erased only by a lone walk
};

}  // namespace orv
