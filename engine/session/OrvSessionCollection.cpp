/*
 * Hands out one-character suffixes per profile name, so that sessions of one profile don't share
 * one. A caller finds or creates the profile's item in the collection, sets its kind, which fills
 * the slots, and then acquires and releases by session pointer. An item has no slots until SetKind
 * has filled them, so an earlier Acquire gives nothing.
 */
#include "engine/session/OrvSessionCollection.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace orv {

TOrvSessionItem::TOrvSessionItem(std::string displayName) : m_displayName(std::move(displayName)) {}

TOrvUniqueType TOrvSessionItem::Kind() const {
    std::scoped_lock lock(m_lock);
    return m_kind;
}

void TOrvSessionItem::SetKind(TOrvUniqueType kind) {
    if (kind == TOrvUniqueType::utNone) return;
    std::scoped_lock lock(m_lock);
    // A new item already has kind utLetters but no slots, so the emptiness test lets a first
    // SetKind(utLetters) fill them.
    if (kind == m_kind && !m_slots.empty()) return;
    m_kind = kind;
    m_slots.clear();
    const auto fill = [this](char first, char last) {
        for (char c = first; c <= last; ++c) m_slots.push_back(Slot{std::string(1, c), nullptr});
    };
    if (kind == TOrvUniqueType::utLetters) fill('A', 'Z');
    if (kind == TOrvUniqueType::utDigits) fill('1', '9');
}

bool TOrvSessionItem::Acquire(const Component* session, std::string& suffix) {
    std::scoped_lock lock(m_lock);  // taken before Release, so no other session slips in between
    // Takes m_lock a second time, which needs the recursive lock. A session holding "B" while "A"
    // is free moves to "A", and "B" becomes free.
    Release(session);
    const auto it = std::find_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.Holder == nullptr; });
    if (it == m_slots.end()) {
        suffix.clear();
        return false;
    }
    it->Holder = session;
    suffix = it->Suffix;
    return true;
}

void TOrvSessionItem::Release(const Component* session) {
    if (session == nullptr) return;
    std::scoped_lock lock(m_lock);
    const auto it = std::find_if(m_slots.begin(), m_slots.end(), [session](const Slot& s) { return s.Holder == session; });
    if (it != m_slots.end()) it->Holder = nullptr;
}

int TOrvSessionItem::Count() const {
    std::scoped_lock lock(m_lock);
    return static_cast<int>(m_slots.size());
}

std::string TOrvSessionItem::Suffix(int index) const {
    std::scoped_lock lock(m_lock);
    return SlotAt(index).Suffix;
}

const Component* TOrvSessionItem::Holder(int index) const {
    std::scoped_lock lock(m_lock);
    return SlotAt(index).Holder;
}

// Callers hold m_lock and copy what they need before letting go, since SetKind may clear the slots
// behind the reference.
const TOrvSessionItem::Slot& TOrvSessionItem::SlotAt(int index) const {
    if (index < 0 || index >= static_cast<int>(m_slots.size())) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
    return m_slots[static_cast<std::size_t>(index)];
}

TOrvSessionItem* TOrvSessionCollection::Find(std::string_view name, bool create) {
    std::scoped_lock lock(m_lock);
    const auto it = std::find_if(m_items.begin(), m_items.end(), [name](const auto& i) { return i->DisplayName() == name; });
    if (it != m_items.end()) return it->get();
    if (!create) return nullptr;
    // Still under the lock of the search, so two callers can't both add the name. Growth moves
    // only the owning pointers, so items handed out earlier stay valid.
    m_items.push_back(std::make_unique<TOrvSessionItem>(std::string(name)));
    return m_items.back().get();
}

int TOrvSessionCollection::Count() const {
    std::scoped_lock lock(m_lock);
    return static_cast<int>(m_items.size());
}

TOrvSessionCollection& GlobalSessionCollection() {
    static TOrvSessionCollection collection;
    return collection;
}

}  // namespace orv
