#include "engine/session/NotificationList.h"

#include <algorithm>
#include <utility>

namespace orv {

namespace {

std::uint8_t ValidThreadMode(std::uint32_t mode) {
    const bool oneBit = mode != 0 && mode <= 0x80 && (mode & (mode - 1)) == 0;
    return oneBit ? static_cast<std::uint8_t>(mode) : 0;
}

}  // namespace

void NotificationList::Add(Component* subscriber, std::uint8_t code, std::uint32_t threadMode,
                           std::int32_t priority, bool synchronous, OrvNotifyMethod handler) {
    auto entry = std::make_shared<TOrvNotification>(TOrvNotification{static_cast<std::uint8_t>(code & kCodeMask),
                                                                     std::move(handler), synchronous, priority,
                                                                     ValidThreadMode(threadMode), subscriber});
    std::scoped_lock lock(m_lock);
    if (subscriber && std::find(m_subscribers.begin(), m_subscribers.end(), subscriber) == m_subscribers.end()) {
        m_subscribers.push_back(subscriber);
    }
    const auto before =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->Priority < priority; });
    m_entries.insert(before, std::move(entry));
}

void NotificationList::Remove(std::uint8_t code, const OrvNotifyMethod& handler) {
    code &= kCodeMask;
    std::scoped_lock lock(m_lock);
    for (auto i = m_entries.size(); i-- > 0;) {
        auto& entry = *m_entries[i];
        if (entry.Code != code || !entry.Handler || !(entry.Handler == handler)) continue;
        if (m_walks > 0) {
            entry.Handler = {};
        } else {
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return;
    }
}

void NotificationList::ForgetSubscriber(Component& subscriber) {
    std::scoped_lock lock(m_lock);
    std::erase(m_subscribers, &subscriber);
}

void NotificationList::DropSubscriber(Component& subscriber) {
    std::scoped_lock lock(m_lock);
    std::erase(m_subscribers, &subscriber);
    if (m_walks == 0) {
        std::erase_if(m_entries, [&](const auto& e) { return e->Subscriber == &subscriber; });
        return;
    }
    for (auto& entry : m_entries) {
        if (entry->Subscriber != &subscriber) continue;
        entry->Handler = {};
        entry->Subscriber = nullptr;
    }
}

void NotificationList::Clear() {
    std::scoped_lock lock(m_lock);
    m_subscribers.clear();
    m_entries.clear();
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

bool NotificationList::Dispatch(std::uint8_t code, TOrvComApi& sender, const EventHandOff& handOff) {
    Walk walk(*this, code);
    OrvNotifyEvent call;
    bool synchronous = false;
    while (walk.Next(call, synchronous)) {
        if (synchronous) {
            if (!handOff.Run(call, sender)) return false;
            continue;
        }
        try {
            call(sender);
        } catch (...) {
            return false;
        }
    }
    return true;
}

NotificationList::Walk::Walk(NotificationList& list, std::uint8_t code) : m_list(list), m_code(code & kCodeMask) {
    std::scoped_lock lock(m_list.m_lock);
    ++m_list.m_walks;
}

NotificationList::Walk::~Walk() {
    std::scoped_lock lock(m_list.m_lock);
    --m_list.m_walks;
}

bool NotificationList::Walk::Next(OrvNotifyEvent& call, bool& synchronous) {
    std::scoped_lock lock(m_list.m_lock);
    auto& list = m_list.m_entries;
    std::size_t i = 0;
    if (m_current) {
        const auto at = std::find(list.begin(), list.end(), m_current);
        if (at == list.end()) return false;  // the list was emptied under the walk
        i = static_cast<std::size_t>(at - list.begin()) + 1;
    }
    // The length is read anew at every step: handlers subscribe and unsubscribe meanwhile.
    while (i < list.size()) {
        const auto& entry = *list[i];
        if (entry.Code != m_code) {
            ++i;
        } else if (entry.Handler) {
            break;
        } else if (m_list.m_walks == 1) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    if (i >= list.size()) return false;
    m_current = list[i];
    call = m_current->Handler.Call();
    synchronous = m_current->Synchronous;
    return true;
}

}  // namespace orv
