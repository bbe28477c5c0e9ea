#include "workbench/shell/script/runtime/Dictionary.h"

#include <bit>
#include <cstring>

namespace orv::script::runtime {

namespace {

enum : com::DISPID { kAdd = 1, kExists, kKeys, kItems, kRemove, kRemoveAll, kItemCount, kKey, kCompareMode };

constexpr MemberName kDictionaryMembers[] = {
    {"ITEM", com::DISPID_VALUE, true}, {"ADD", kAdd, true},       {"EXISTS", kExists, true},       {"KEYS", kKeys, true},
    {"ITEMS", kItems, true},           {"REMOVE", kRemove, true}, {"REMOVEALL", kRemoveAll, true}, {"COUNT", kItemCount},
    {"KEY", kKey, true},               {"COMPAREMODE", kCompareMode}, {"_NEWENUM", com::DISPID_NEWENUM, true},
};

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool IsNumber(com::VARTYPE type) {
    switch (type) {
    case com::VT_I2:
    case com::VT_I4:
    case com::VT_R4:
    case com::VT_R8:
    case com::VT_CY:
    case com::VT_DATE:
    case com::VT_BOOL:
    case com::VT_UI1: return true;
    default: return false;
    }
}

}  // namespace

std::span<const MemberName> Dictionary::Members() const { return kDictionaryMembers; }

std::u16string Dictionary::Identity(const com::Variant& key) const {
    const com::VARTYPE type = key.Type();
    if (type == com::VT_BSTR) {
        std::u16string identity = u"s" + std::u16string(com::BstrView(key.Raw().bstrVal));
        if (m_compareMode != 0) {
            for (char16_t& c : identity) c = Upper(c);
        }
        return identity;
    }
    if (IsNumber(type)) {
        com::Variant number;
        if (Failed(com::VariantChangeType(number.Out(), &key.Raw(), 0, com::VT_R8))) Raise(rterr::kTypeMismatch);
        const double value = number.R8() == 0 ? 0.0 : number.R8();  // one key for 0 and -0
        const auto bits = std::bit_cast<std::uint64_t>(value);
        std::u16string identity = u"n";
        for (int shift = 0; shift < 64; shift += 16) identity += static_cast<char16_t>((bits >> shift) & 0xFFFF);
        return identity;
    }
    if (type == com::VT_EMPTY) return u"e";
    if (type == com::VT_NULL) return u"z";
    if (type == com::VT_DISPATCH || type == com::VT_UNKNOWN) {
        // The identity of an object is its IUnknown.
        com::IUnknown* unknown = nullptr;
        if (key.Raw().punkVal) key.Raw().punkVal->QueryInterface(com::IID_IUnknown, reinterpret_cast<void**>(&unknown));
        if (unknown) unknown->Release();  // the key keeps the object alive
        const auto address = reinterpret_cast<std::uintptr_t>(unknown);
        std::u16string identity = u"o";
        for (std::size_t shift = 0; shift < sizeof address * 8; shift += 16) {
            identity += static_cast<char16_t>((address >> shift) & 0xFFFF);
        }
        return identity;
    }
    Raise(rterr::kTypeMismatch);
}

Dictionary::Entries::iterator Dictionary::Find(const com::Variant& key) {
    const auto found = m_index.find(Identity(key));
    return found == m_index.end() ? m_entries.end() : found->second;
}

Dictionary::Entries::iterator Dictionary::Insert(const com::Variant& key, com::Variant item) {
    if (m_entries.size() >= kMaxDictionaryItems) Raise(rterr::kOutOfMemory);
    std::u16string identity = Identity(key);
    m_entries.push_back({key, std::move(item)});
    const auto entry = std::prev(m_entries.end());
    m_index.emplace(std::move(identity), entry);
    return entry;
}

com::Variant Dictionary::Item(Call& call) {
    call.Expect(1, 1);
    const com::Variant& key = call.args[0];
    auto entry = Find(key);
    if (call.IsPut()) {
        if (entry == m_entries.end()) {
            Insert(key, *call.value);
        } else {
            entry->item = *call.value;
        }
        return {};
    }
    if (entry == m_entries.end()) entry = Insert(key, {});
    return entry->item;
}

void Dictionary::Rename(Call& call) {
    call.Expect(1, 1);
    const com::Variant& newKey = *call.value;
    auto entry = Find(call.args[0]);
    if (entry == m_entries.end()) Raise(rterr::kElementNotFound);
    std::u16string identity = Identity(newKey);
    if (m_index.count(identity)) Raise(rterr::kKeyExists);
    m_index.erase(Identity(entry->key));
    entry->key = newKey;
    m_index.emplace(std::move(identity), entry);
}

com::Variant Dictionary::Run(Call& call) {
    if (call.id == com::DISPID_VALUE) return Item(call);
    if (call.id == kKey) {
        if (!call.IsPut()) throw BadCall{DISP_E_MEMBERNOTFOUND};
        Rename(call);
        return {};
    }
    if (call.id == kCompareMode) {
        return Property(call, com::Variant(m_compareMode), [&](const com::Variant& value) {
            const std::int32_t mode = LongOf(value);
            if (mode < 0 || !m_entries.empty()) Raise(rterr::kInvalidCall);
            m_compareMode = mode;
        });
    }
    if (call.IsPut()) throw BadCall{DISP_E_MEMBERNOTFOUND};
    switch (call.id) {
    case kAdd:
        call.Expect(2, 2);
        if (Find(call.args[0]) != m_entries.end()) Raise(rterr::kKeyExists);
        Insert(call.args[0], call.args[1]);
        return {};
    case kExists:
        call.Expect(1, 1);
        return com::Variant(Find(call.args[0]) != m_entries.end());
    case kKeys:
    case kItems: {
        call.Expect(0, 0);
        std::vector<com::Variant> values;
        values.reserve(m_entries.size());
        for (const Entry& entry : m_entries) values.push_back(call.id == kKeys ? entry.key : entry.item);
        return MakeArray(std::move(values));
    }
    case kRemove: {
        call.Expect(1, 1);
        const auto entry = Find(call.args[0]);
        if (entry == m_entries.end()) Raise(rterr::kElementNotFound);
        m_index.erase(Identity(entry->key));
        m_entries.erase(entry);
        return {};
    }
    case kRemoveAll:
        call.Expect(0, 0);
        m_index.clear();
        m_entries.clear();
        return {};
    case kItemCount:
        call.Expect(0, 0);
        return com::Variant(static_cast<std::int32_t>(m_entries.size()));
    case com::DISPID_NEWENUM: {
        call.Expect(0, 0);
        std::vector<com::Variant> keys;
        keys.reserve(m_entries.size());
        for (const Entry& entry : m_entries) keys.push_back(entry.key);
        return EnumeratorOver(std::move(keys));
    }
    default: throw BadCall{DISP_E_MEMBERNOTFOUND};
    }
}

}  // namespace orv::script::runtime
