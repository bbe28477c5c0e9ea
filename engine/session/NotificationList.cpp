/*
 * Keeps the handlers of notifications in priority order and calls those of one code in turn, while
 * handlers and other threads may subscribe and unsubscribe. Dispatch drives a Walk, whose steps
 * pick an entry under the list's lock and let its handler run outside it. While a walk is counted
 * in m_walks, removals blank an entry's handler instead of erasing the entry, so the walk can find
 * its place again. m_running notes which thread runs which entry, and a remover waits until other
 * threads have left the handlers it took out.
 */
#include "engine/session/NotificationList.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace orv {

namespace {

// Accepts a single bit up to 0x80, anything else becomes 0: 0x10 & 0x0F is 0, so 0x10 stays; 0x18
// & 0x17 leaves 0x10, so 0x18 is refused.
std::uint8_t ValidThreadMode(std::uint32_t mode) {
    const bool oneBit = mode != 0 && mode <= 0x80 && (mode & (mode - 1)) == 0;
    return oneBit ? static_cast<std::uint8_t>(mode) : 0;
}

}  // namespace

void NotificationList::Add(Component* subscriber, std::uint8_t code, std::uint32_t threadMode,
                           std::int32_t priority, bool synchronous, OrvNotifyMethod handler) {
    auto entry = std::make_shared<Entry>();
    // Taken before the handler is moved away below. Run outlives a blanked Handler, so a call in
    // progress keeps its target.
    entry->Run = handler.Call();
    static_cast<TOrvNotification&>(*entry) = TOrvNotification{static_cast<std::uint8_t>(code & kCodeMask),
                                                              std::move(handler), synchronous, priority,
                                                              ValidThreadMode(threadMode), subscriber};
    std::scoped_lock lock(m_lock);
    if (subscriber && std::find(m_subscribers.begin(), m_subscribers.end(), subscriber) == m_subscribers.end()) {
        m_subscribers.push_back(subscriber);
    }
    // Stops at the first lower priority, so equals keep their order of subscription: a new 3 in 5,
    // 3, 1 goes before the 1.
    const auto before =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->Priority < priority; });
    const std::uint8_t live = entry->Code;
    m_entries.insert(before, std::move(entry));
    ++m_codeEntries[live];
    // One bit per code over two words: code 70 is bit 6 of word 1.
    m_liveCodes[live >> 6].fetch_or(std::uint64_t{1} << (live & 63), std::memory_order_release);
}

// Rebuilt from the whole list, since another live entry may share the code of the one removed.
// Blanked entries do not count here, though m_codeEntries still includes them.
void NotificationList::RecountLiveCodesLocked() {
    std::uint64_t codes[2] = {0, 0};
    for (const auto& entry : m_entries) {
        if (entry->Handler) codes[entry->Code >> 6] |= std::uint64_t{1} << (entry->Code & 63);
    }
    m_liveCodes[0].store(codes[0], std::memory_order_release);
    m_liveCodes[1].store(codes[1], std::memory_order_release);
}

// Takes out one match per call, searching from the end, so a handler subscribed twice needs two
// calls.
void NotificationList::Remove(std::uint8_t code, const OrvNotifyMethod& handler) {
    code &= kCodeMask;
    std::vector<EntryPtr> removed;
    {
        std::scoped_lock lock(m_lock);
        for (auto i = m_entries.size(); i-- > 0;) {
            auto& entry = *m_entries[i];
            if (entry.Code != code || !entry.Handler || !(entry.Handler == handler)) continue;
            removed.push_back(m_entries[i]);
            // A blanked entry stays in the list, so its count in m_codeEntries must stay too; the
            // two change together.
            if (m_walks > 0) {
                entry.Handler = {};
            } else {
                m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
                --m_codeEntries[code];
            }
            RecountLiveCodesLocked();
            break;
        }
    }
    AwaitRuns(removed);
}

// Its entries stay subscribed, unlike with DropSubscriber.
void NotificationList::ForgetSubscriber(Component& subscriber) {
    std::scoped_lock lock(m_lock);
    std::erase(m_subscribers, &subscriber);
}

void NotificationList::DropSubscriber(Component& subscriber) {
    std::vector<EntryPtr> removed;
    {
        std::scoped_lock lock(m_lock);
        std::erase(m_subscribers, &subscriber);
        for (const auto& entry : m_entries) {
            if (entry->Subscriber == &subscriber) removed.push_back(entry);
        }
        if (m_walks == 0) {
            for (const auto& entry : removed) --m_codeEntries[entry->Code];
            std::erase_if(m_entries, [&](const auto& e) { return e->Subscriber == &subscriber; });
        } else {
            for (const auto& entry : removed) {
                entry->Handler = {};
                entry->Subscriber = nullptr;
            }
        }
        RecountLiveCodesLocked();
    }
    AwaitRuns(removed);
}

void NotificationList::EndRunLocked(const Entry* entry) {
    const auto self = std::this_thread::get_id();
    // Several threads can run the same entry at once, so the record must match the thread as well;
    // one record goes per ended run.
    const auto at = std::find_if(m_running.begin(), m_running.end(),
                                 [&](const Running& r) { return r.Run == entry && r.Thread == self; });
    if (at == m_running.end()) return;
    m_running.erase(at);
    if (m_awaiting > 0) m_runEnded.Set();
}

void NotificationList::AwaitRuns(const std::vector<EntryPtr>& removed) {
    if (removed.empty()) return;
    const auto self = std::this_thread::get_id();
    for (;;) {
        {
            std::scoped_lock lock(m_lock);
            // Runs on the calling thread are left out: a handler that unsubscribes itself would
            // otherwise wait for its own return.
            const bool busy = std::any_of(m_running.begin(), m_running.end(), [&](const Running& r) {
                return r.Thread != self && std::any_of(removed.begin(), removed.end(),
                                                       [&](const EntryPtr& e) { return e.get() == r.Run; });
            });
            if (!busy) return;
            // Reset and counted under the lock that saw the run busy, so a run ending right
            // afterwards finds m_awaiting above 0 and its signal is not lost.
            m_runEnded.Reset();
            ++m_awaiting;
        }
        // Briefly: another remover may reset the signal this one waits for. On the main
        // thread the wait runs queued calls, which a synchronous handler may be waiting on.
        m_runEnded.Wait(20);
        std::scoped_lock lock(m_lock);
        --m_awaiting;
    }
}

void NotificationList::EndWalkLocked(std::vector<EntryPtr>& cleared) {
    if (--m_walks == 0) cleared.swap(m_cleared);
}

void NotificationList::Clear() {
    std::vector<EntryPtr> entries;  // let go after the lock
    std::scoped_lock lock(m_lock);
    m_subscribers.clear();
    // A walk still holds a plain pointer to its current entry, so the entries are parked until the
    // last walk ends. The walk itself stops at its next step, its entry no longer being in the
    // list.
    if (m_walks > 0) {
        m_cleared.insert(m_cleared.end(), std::make_move_iterator(m_entries.begin()),
                         std::make_move_iterator(m_entries.end()));
    } else {
        entries.swap(m_entries);
    }
    // Moving the entries out leaves null pointers in the list, which must go before the recount
    // reads it.
    m_entries.clear();
    m_codeEntries.fill(0);
    RecountLiveCodesLocked();
}

std::vector<TOrvNotification> NotificationList::Entries() const {
    std::scoped_lock lock(m_lock);
    std::vector<TOrvNotification> result;
    for (const auto& entry : m_entries) {
        if (entry->Handler) result.push_back(*entry);
    }
    return result;
}

std::vector<Component*> NotificationList::Subscribers() const {
    std::scoped_lock lock(m_lock);
    return m_subscribers;
}

// Stops at the first handler that throws or whose hand-off answers false, and the ones after it
// are not called. Without subscribers the answer is true.
bool NotificationList::Dispatch(std::uint8_t code, TOrvComApi& sender, const EventHandOff& handOff) {
    if (!MayHaveLive(code & kCodeMask)) return true;
    Walk walk(*this, code);
    const OrvNotifyEvent* call = nullptr;
    bool synchronous = false;
    while (walk.Next(call, synchronous)) {
        if (synchronous) {
            // Checked again where it runs: its entry may have gone while the call waited.
            const OrvNotifyEvent live = [&walk, call](TOrvComApi& s) {
                if (walk.CurrentLive()) (*call)(s);
            };
            if (!handOff.Run(live, sender)) return false;
            continue;
        }
        try {
            (*call)(sender);
        } catch (...) {
            return false;
        }
    }
    return true;
}

// A walk counts among the running ones from its first step to its last: only while it
// stands on an entry must removals leave the entries in place. So a walk to the end takes
// the list's lock once per step and no more.
NotificationList::Walk::Walk(NotificationList& list, std::uint8_t code) : m_list(list), m_code(code & kCodeMask) {}

// Covers a walk left early, as when a handler throws: a count left behind would keep removals from
// erasing, and a run left on record would hold up removers.
NotificationList::Walk::~Walk() {
    if (!m_counted) return;
    std::vector<EntryPtr> cleared;  // let go after the lock
    std::scoped_lock lock(m_list.m_lock);
    if (m_handedOut) m_list.EndRunLocked(m_current);
    m_list.EndWalkLocked(cleared);
}

void NotificationList::Walk::EndLocked(std::vector<EntryPtr>& cleared) {
    m_current = nullptr;
    m_list.EndWalkLocked(cleared);
    m_counted = false;
    m_ended = true;
}

bool NotificationList::Walk::CurrentLive() const {
    std::scoped_lock lock(m_list.m_lock);
    return m_current && m_current->Handler;
}

bool NotificationList::Walk::Next(const OrvNotifyEvent*& call, bool& synchronous) {
    std::vector<EntryPtr> cleared;  // let go after the lock
    std::scoped_lock lock(m_list.m_lock);
    auto& list = m_list.m_entries;
    std::size_t i = 0;
    if (m_ended) return false;
    if (!m_counted) {
        ++m_list.m_walks;
        m_counted = true;
    }
    // The previous handler has returned by now, so its record goes first, even if no further entry
    // follows.
    if (m_handedOut) m_list.EndRunLocked(m_current);
    m_handedOut = false;
    if (m_current) {
        // Once as many entries of this code are passed as the list holds, the rest need no scan:
        // for code 3 in 3, 5, 3, 7, 9 the walk ends after two without reaching 7.
        if (m_passed == m_list.m_codeEntries[m_code]) {
            EndLocked(cleared);
            return false;
        }
        const auto current = [this](const EntryPtr& e) { return e.get() == m_current; };
        // m_at is only a hint. If a subscription of higher priority shifts the current entry from
        // 2 to 3, the search by address finds it and the walk goes on at 4.
        if (m_at < list.size() && current(list[m_at])) {
            i = m_at + 1;
        } else {
            const auto at = std::find_if(list.begin(), list.end(), current);
            if (at == list.end()) {  // the list was emptied under the walk
                EndLocked(cleared);
                return false;
            }
            i = static_cast<std::size_t>(at - list.begin()) + 1;
        }
    }
    // The length is read anew at every step: handlers subscribe and unsubscribe meanwhile.
    while (i < list.size()) {
        const auto& entry = *list[i];
        if (entry.Code != m_code) {
            ++i;
        } else if (entry.Handler) {
            break;
        } else if (m_list.m_walks == 1) {
            // No other walk can be standing on this entry, so it is erased at last; i stays, as
            // the next entry slides into its place.
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            --m_list.m_codeEntries[m_code];
        } else {
            // Still included in m_codeEntries, so it must count as passed.
            ++m_passed;
            ++i;
        }
    }
    if (i >= list.size()) {
        EndLocked(cleared);
        return false;
    }
    m_current = list[i].get();
    m_at = i;
    ++m_passed;
    // Recorded under the same lock that chose the entry, so a remover that comes next sees the run
    // and waits for it.
    m_list.m_running.push_back({m_current, std::this_thread::get_id()});
    m_handedOut = true;
    call = &m_current->Run;
    synchronous = m_current->Synchronous;
    return true;
}

}  // namespace orv
