#include "emulator/keyboard/OrvKeyboard.h"

#include "emulator/keyboard/KeyFunctionNames.h"
#include "emulator/keyboard/OrvKeyboardMap.h"
#include "engine/base/TextCase.h"
#include "platform/Prompter.h"
#include "platform/ScanCodes.h"

namespace orv {
namespace {

bool ModifiersMatch(const TOrvKeybMap& map, const KeyStateArray& keys, ShiftState shift) {
    const bool control = map.LControl || map.RControl;
    if (control != shift.ctrl) return false;
    if (LegacyModifierMode()) {
        return (map.LShift || map.RShift) == IsKeyDown(keys, kVkShift) && control == IsKeyDown(keys, kVkControl) &&
               (map.LMenu || map.RMenu) == IsKeyDown(keys, kVkMenu);
    }
    return map.LShift == IsKeyDown(keys, kVkLShift) && map.RShift == IsKeyDown(keys, kVkRShift) &&
           map.LControl == IsKeyDown(keys, kVkLControl) && map.RControl == IsKeyDown(keys, kVkRControl) &&
           map.LMenu == IsKeyDown(keys, kVkLMenu) && map.RMenu == IsKeyDown(keys, kVkRMenu);
}

bool Matches(const TOrvKeybMap& map, int scanCode, const KeyStateArray* keys, ShiftState shift) {
    if (map.ScanCode != scanCode) return false;
    if (keys == nullptr) return true;
    if (!ModifiersMatch(map, *keys, shift)) return false;
    return !IsNumLockKey(scanCode) || map.NumLock == ((*keys)[kVkNumLock] != 0);
}

}  // namespace

TOrvKeyboard::TOrvKeyboard(TOrvKeyboards* collection) : m_collection(collection), m_functions(this) {}

void TOrvKeyboard::SetKeyboardName(std::string name) {
    for (;;) {
        TOrvKeyboard* other = nullptr;
        for (std::size_t i = 0; m_collection && i < m_collection->Count(); ++i) {
            TOrvKeyboard& candidate = m_collection->Items(i);
            if (&candidate != this && SameText(candidate.m_keyboardName, name)) {
                other = &candidate;
                break;
            }
        }
        if (other == nullptr) break;
        if (Loaded) {
            m_collection->Remove(*other);
            break;
        }
        if (!InputQuery("Profile name already exist", "New profile name", name)) throw EAbort();
    }
    m_keyboardName = std::move(name);
    Changed();
}

void TOrvKeyboard::Assign(const TOrvKeyboard& source) {
    if (&source == this) return;
    // Taking the name may remove a keyboard of this collection, the source among them.
    const std::string name = source.m_keyboardName;
    const std::string id = source.ID;
    StoreReadOnly = source.StoreReadOnly;
    ReadOnly = source.ReadOnly;
    Location = source.Location;
    Loaded = source.Loaded;
    ProfileType = source.ProfileType;
    m_functions.Assign(source.m_functions);
    if (m_keyboardName.empty()) SetKeyboardName(name);
    ID = id;
    const TOrvCustomKeyboardMap* map = m_collection ? m_collection->Owner() : nullptr;
    if (map && m_keyboardName == map->DefaultName()) ReadOnly = true;
}

std::string TOrvKeyboard::GetDisplayName() const {
    return m_keyboardName.empty() ? std::string("TOrvKeyboard") : m_keyboardName;
}

void TOrvKeyboard::Changed() {
    if (m_collection) m_collection->Update();
}

const TOrvKeybMap* TOrvKeyboard::FindKeyMap(int scanCode, const KeyStateArray* keyState, ShiftState shift) const {
    for (std::size_t f = 0; f < m_functions.Count(); ++f) {
        const TOrvKeybMaps& maps = m_functions.Items(f).KeyMaps();
        for (std::size_t m = 0; m < maps.Count(); ++m) {
            if (Matches(maps.Items(m), scanCode, keyState, shift)) return &maps.Items(m);
        }
    }
    return nullptr;
}

TOrvKeyboard& TOrvKeyboards::Add() {
    m_items.push_back(std::make_unique<TOrvKeyboard>(this));
    Update();
    return *m_items.back();
}

void TOrvKeyboards::Delete(std::size_t index) {
    if (index >= m_items.size()) return;
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    Update();
}

void TOrvKeyboards::Remove(const TOrvKeyboard& keyboard) {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == &keyboard) return Delete(i);
    }
}

void TOrvKeyboards::Clear() {
    m_items.clear();
    Update();
}

void TOrvKeyboards::Assign(const TOrvKeyboards& source) {
    if (&source == this) return;
    Clear();
    SelIndex = source.SelIndex;
    SelName = source.SelName;
    for (const auto& item : source.m_items) Add().Assign(*item);
}

int TOrvKeyboards::IndexOfName(std::string_view name) const {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->KeyboardName() == name) return static_cast<int>(i);
    }
    return -1;
}

void TOrvKeyboards::Select(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size()) return;
    SelIndex = index;
    SelName = m_items[static_cast<std::size_t>(index)]->KeyboardName();
}

TOrvKeyboard* TOrvKeyboards::Current() {
    if (SelIndex < 0 || static_cast<std::size_t>(SelIndex) >= m_items.size()) SelIndex = 0;
    const int named = IndexOfName(SelName);
    if (named >= 0) {
        Select(named);
        return m_items[static_cast<std::size_t>(named)].get();
    }
    return m_items.empty() ? nullptr : m_items[static_cast<std::size_t>(SelIndex)].get();
}

}  // namespace orv
