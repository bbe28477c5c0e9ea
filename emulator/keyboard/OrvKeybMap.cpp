#include "emulator/keyboard/OrvKeybMap.h"

#include <array>

#include "emulator/keyboard/OrvKeybFunction.h"
#include "platform/AnsiText.h"
#include "platform/KeyboardLayout.h"
#include "platform/ScanCodes.h"

namespace orv {
namespace {

// One character in the display set; nothing for a character it cannot show.
std::string DisplayChar(char32_t c) {
    const auto ansi = UnicodeToAnsi(c);
    return ansi ? std::string(1, static_cast<char>(*ansi)) : std::string();
}

// The original platform names character keys by their character under the layout.
std::string CharacterKeyName(int scanCode, const KeyboardLayout& layout) {
    const KeyChars chars = layout.Translate(scanCode, {});
    if (chars.dead || chars.text.size() != 1 || chars.text[0] <= U' ') return {};
    char32_t c = chars.text[0];
    // Upper case as the display set knows it: ASCII and Latin-1 letters.
    if ((c >= U'a' && c <= U'z') || (c >= U'\u00E0' && c <= U'\u00FE' && c != U'\u00F7')) c -= 0x20;
    return DisplayChar(c);
}

// The key's character under the map's modifiers, for keys the platform has no name for.
std::string TranslatedKeyName(const TOrvKeybMap& map, const KeyboardLayout& layout) {
    KeyModifiers modifiers;
    modifiers.shift = map.LShift || map.RShift;
    modifiers.control = map.LControl || map.RControl || map.RMenu;
    modifiers.alt = map.LMenu || map.RMenu;
    const KeyChars chars = layout.Translate(map.ScanCode, modifiers);
    if (chars.dead) return chars.text.empty() ? std::string() : DisplayChar(chars.text[0]);
    if (chars.text.size() == 1) {
        const char32_t c = chars.text[0];
        return c < 32 || c == 255 ? std::string() : DisplayChar(c);
    }
    if (chars.text.size() == 2) return DisplayChar(chars.text[1]);
    return {};
}

}  // namespace

void TOrvKeybMap::Assign(const TOrvKeybMap& source) {
    LShift = source.LShift;
    RShift = source.RShift;
    LControl = source.LControl;
    RControl = source.RControl;
    LMenu = source.LMenu;
    RMenu = source.RMenu;
    NumLock = source.NumLock;
    ScanCode = source.ScanCode;
    ProccessOnKeyUp = source.ProccessOnKeyUp;
    if (m_collection) m_collection->Update();
}

std::string TOrvKeybMap::GetDisplayName() const { return GetDisplayName(CurrentKeyboardLayout()); }

std::string TOrvKeybMap::GetDisplayName(const KeyboardLayout& layout) const {
    if (ScanCode == 0) return "New map";
    const std::array<std::pair<bool, const char*>, 7> modifiers{{
        {LShift, "Left Shift"},
        {RShift, "Right Shift"},
        {LControl, "Left Control"},
        {RControl, "Right Control"},
        {LMenu, "Left Alt"},
        {RMenu, "Right Alt"},
        {NumLock, "Num Lock"},
    }};
    std::string text;
    for (const auto& [set, name] : modifiers) {
        if (!set) continue;
        text += name;
        text += " + ";
    }
    std::string key(FixedKeyName(ScanCode));
    if (key.empty()) key = CharacterKeyName(ScanCode, layout);
    if (key.empty()) key = TranslatedKeyName(*this, layout);
    return text + key;
}

TOrvKeybMap& TOrvKeybMaps::Add() {
    m_items.push_back(std::make_unique<TOrvKeybMap>(this));
    Update();
    return *m_items.back();
}

void TOrvKeybMaps::Delete(std::size_t index) {
    if (index >= m_items.size()) return;
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    Update();
}

void TOrvKeybMaps::Clear() {
    m_items.clear();
    Update();
}

void TOrvKeybMaps::Assign(const TOrvKeybMaps& source) {
    if (&source == this) return;
    m_items.clear();
    for (const auto& item : source.m_items) {
        m_items.push_back(std::make_unique<TOrvKeybMap>(this));
        m_items.back()->Assign(*item);
    }
    Update();
}

std::string TOrvKeybMaps::DisplayName() const {
    std::string text;
    for (const auto& item : m_items) {
        if (!text.empty()) text += " or ";
        text += item->GetDisplayName();
    }
    return text;
}

void TOrvKeybMaps::Update() {
    if (m_owner) m_owner->Changed();
}

TOrvKeybMap& AddKeyMap(TOrvKeybFunction& function, bool lShift, bool rShift, bool lControl, bool rControl,
                       bool lMenu, bool rMenu, int /*virtualKey*/, int scanCode, bool numLock) {
    TOrvKeybMap& map = function.KeyMaps().Add();
    map.LShift = lShift;
    map.RShift = rShift;
    map.LControl = lControl;
    map.RControl = rControl;
    map.LMenu = lMenu;
    map.RMenu = rMenu;
    map.NumLock = numLock;
    map.ScanCode = scanCode;
    map.ProccessOnKeyUp = map.AnyFlag();
    return map;
}

}  // namespace orv
