#pragma once
// Device-name suffixes: one-character suffixes, unique among the sessions of one profile, that
// display sessions take when they connect and give back when they disconnect.
//
// A holder is recorded by its identity only (never dereferenced); a session gives its suffix
// back before it goes.
//
// Threads: every member may be called from any thread. The collection's lock guards its items;
// each item's lock guards its suffixes. Items live as long as their collection.
#include "platform/Component.h"
#include "platform/RecursiveLock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

enum class TOrvUniqueType : std::uint8_t {
    utNone = 0,     // no suffix
    utLetters = 1,  // "A" to "Z"
    utDigits = 2,   // "1" to "9"
};

// The suffixes of one profile.
class TOrvSessionItem final {
public:
    explicit TOrvSessionItem(std::string displayName);
    TOrvSessionItem(const TOrvSessionItem&) = delete;
    TOrvSessionItem& operator=(const TOrvSessionItem&) = delete;

    // The profile Id the item serves.
    const std::string& DisplayName() const { return m_displayName; }
    TOrvUniqueType Kind() const;

    // utNone changes nothing; so does the item's own kind while it has suffixes. Any other kind
    // forgets every holder and refills the suffixes of that kind.
    void SetKind(TOrvUniqueType kind);
    // Gives session the first free suffix, after taking back the one it held. Suffix is that
    // text, or empty when all are held; returns whether one was given.
    bool Acquire(const Component* session, std::string& suffix);
    // Frees the suffix session holds, if any.
    void Release(const Component* session);

    // The suffixes in order, and who holds each (null: free).
    int Count() const;
    std::string Suffix(int index) const;
    const Component* Holder(int index) const;

private:
    struct Slot {
        std::string Suffix;
        const Component* Holder = nullptr;
    };

    const Slot& SlotAt(int index) const;

    const std::string m_displayName;
    mutable RecursiveLock m_lock;  // guards m_kind and m_slots
    TOrvUniqueType m_kind = TOrvUniqueType::utLetters;
    std::vector<Slot> m_slots;
};

class TOrvSessionCollection final {
public:
    TOrvSessionCollection() = default;
    TOrvSessionCollection(const TOrvSessionCollection&) = delete;
    TOrvSessionCollection& operator=(const TOrvSessionCollection&) = delete;

    // The first item named name (case-sensitive); when there is none, a new one when create is
    // set, else null.
    TOrvSessionItem* Find(std::string_view name, bool create);
    int Count() const;

private:
    mutable RecursiveLock m_lock;  // guards m_items
    std::vector<std::unique_ptr<TOrvSessionItem>> m_items;
};

// The process's suffix pools, made on first use (from any thread) and freed when the process
// ends.
TOrvSessionCollection& GlobalSessionCollection();

}  // namespace orv
