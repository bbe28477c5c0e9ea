#pragma once
// Scripting.Dictionary: keys to items in the order they were added. Add, Item (the default;
// reading a key that is not there adds it with Empty, as the language's dictionary does, and
// writing adds or replaces), Exists, Keys, Items, Remove, RemoveAll, Count, Key (renames a
// key), CompareMode (only while empty) and For Each over the keys (a snapshot taken when the
// loop starts).
//
// Keys are texts (compared by their units, or ignoring the case of A to Z under
// vbTextCompare), numbers of any subtype (compared by value: 1 and 1.0 are one key), Empty,
// Null, or objects (compared by identity); an array is no key ("Type mismatch"). A dictionary
// holds at most kMaxDictionaryItems ("Out of memory" past).
#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>

#include "workbench/shell/script/runtime/RuntimeObject.h"

namespace orv::script::runtime {

inline constexpr std::size_t kMaxDictionaryItems = std::size_t{1} << 22;

class Dictionary final : public RuntimeObject {
protected:
    std::string_view ClassName() const override { return "Dictionary"; }
    std::span<const MemberName> Members() const override;
    com::Variant Run(Call& call) override;

private:
    struct Entry {
        com::Variant key;
        com::Variant item;
    };
    using Entries = std::list<Entry>;

    // The key as compared: a tag and its value in units.
    std::u16string Identity(const com::Variant& key) const;
    Entries::iterator Find(const com::Variant& key);
    Entries::iterator Insert(const com::Variant& key, com::Variant item);
    com::Variant Item(Call& call);
    void Rename(Call& call);

    Entries m_entries;
    std::unordered_map<std::u16string, Entries::iterator> m_index;
    std::int32_t m_compareMode = 0;  // vbBinaryCompare
};

}  // namespace orv::script::runtime
