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
// unsubscribe while the walk goes on. Removing entries waits for handlers of theirs that
// other threads are running (a subscriber goes right after), running what is queued for the
// main thread meanwhile; a handler that removes its own entry does not wait for itself.
#include "engine/session/EventHandOff.h"
#include "engine/session/OrvNotification.h"
#include "platform/Event.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orv {

class NotificationList final {
    struct Entry;

public:
    // A code travels as a byte; only its low seven bits name it.
    static constexpr std::uint8_t kCodeMask = 0x7F;

    // Adds an entry; subscriber, when given, joins the subscribed components unless it is
    // there. A thread mode other than 0 or one bit of a byte is stored as 0.
    void Add(Component* subscriber, std::uint8_t code, std::uint32_t threadMode, std::int32_t priority,
             bool synchronous, OrvNotifyMethod handler);
    // Removes the last entry in dispatch order of that code and handler; nothing when there
    // is none. Returns when no other thread runs its handler.
    void Remove(std::uint8_t code, const OrvNotifyMethod& handler);
    // Forgets the component in the list of subscribed components; its entries stay.
    void ForgetSubscriber(Component& subscriber);
    // Forgets the component and removes its entries: it is going. Returns when no other
    // thread runs a handler of theirs.
    void DropSubscriber(Component& subscriber);
    void Clear();

    // The entries in dispatch order, dead ones left out (a copy).
    std::vector<TOrvNotification> Entries() const;
    std::vector<Component*> Subscribers() const;

    // Runs the handlers of code's live entries in order, with sender, the synchronous ones
    // through handOff. False when one threw or could not run: the rest are not run.
    bool Dispatch(std::uint8_t code, TOrvComApi& sender, const EventHandOff& handOff);
    // False only when no entry of code can run now; read without the lock.
    bool MayRun(std::uint8_t code) const { return MayHaveLive(code & kCodeMask); }

    // One pass over the entries of a code. The list must outlive the walk.
    class Walk final {
    public:
        Walk(NotificationList& list, std::uint8_t code);
        ~Walk();
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;

        // The next live entry of the code: its handler and whether it runs synchronously.
        // False at the end of the list, or when the list was emptied under the walk. The
        // handler stays valid until the next call or the end of the walk, even when its
        // entry is removed meanwhile.
        bool Next(const OrvNotifyEvent*& call, bool& synchronous);
        // Whether the entry last handed out is still live: a synchronous handler that waited
        // for the main thread may have been removed meanwhile.
        bool CurrentLive() const;

    private:
        // At the end: counted no more; what Clear left for the last walk goes to `cleared`.
        void EndLocked(std::vector<std::shared_ptr<Entry>>& cleared);

        NotificationList& m_list;
        const std::uint8_t m_code;
        const Entry* m_current = nullptr;  // the entry the walk stands on; kept while walks run
        std::size_t m_at = 0;              // where it stood then: found again there unless the list moved
        // Entries of the code the walk stepped over or handed out, up to where it stands. Only
        // this walk erases entries while it is counted, so when this is all of them no entry of
        // the code lies ahead, and the last step needs no look at the rest of the list.
        std::size_t m_passed = 0;
        bool m_handedOut = false;                      // its handler may be running
        bool m_counted = false;                        // among the list's running walks
        bool m_ended = false;
    };

private:
    // The handler's call as it was added, apart from Handler, which a removal clears while a
    // walk may be running the call: the walk runs it in place instead of copying it.
    struct Entry final : TOrvNotification {
        OrvNotifyEvent Run;
    };
    using EntryPtr = std::shared_ptr<Entry>;
    // Only compared: the walk that handed the entry out holds it until the run is ended.
    struct Running {
        const Entry* Run;
        std::thread::id Thread;
    };

    void EndRunLocked(const Entry* entry);
    // One walk fewer; the last one takes what Clear left, to let it go after the lock.
    void EndWalkLocked(std::vector<EntryPtr>& cleared);
    void AwaitRuns(const std::vector<EntryPtr>& removed);
    // The codes with a live entry, read without the lock: most codes a session raises have
    // no subscriber, and their dispatch then takes no lock at all. Set by Add, recounted
    // after a removal.
    bool MayHaveLive(std::uint8_t code) const {
        return (m_liveCodes[code >> 6].load(std::memory_order_acquire) >> (code & 63)) & 1;
    }
    void RecountLiveCodesLocked();

    mutable std::mutex m_lock;
    std::vector<EntryPtr> m_entries;  // dispatch order
    // Entries Clear took away while walks ran: a walk may stand on one. Only Clear removes
    // an entry under a walk (the others leave it, dead, or erase it as the lone walk).
    std::vector<EntryPtr> m_cleared;
    std::array<std::size_t, kCodeMask + 1> m_codeEntries{};  // entries in m_entries by code, dead ones too
    std::vector<Component*> m_subscribers;                      // each component once
    int m_walks = 0;  // walks running; dead entries are erased only by a lone walk
    std::vector<Running> m_running;  // entries whose handler a walk has handed out
    Event m_runEnded{ResetMode::Manual};
    int m_awaiting = 0;  // removers waiting for a run to end; only they need the signal
    std::atomic<std::uint64_t> m_liveCodes[2] = {0, 0};
};

}  // namespace orv
