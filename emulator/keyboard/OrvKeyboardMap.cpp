#include "emulator/keyboard/OrvKeyboardMap.h"

#include "engine/profiles/OrvProfiles.h"

namespace orv {

TOrvCustomKeyboardMap::TOrvCustomKeyboardMap(std::string classSection, std::string profileType)
    : m_keyboards(this), m_classSection(std::move(classSection)), m_profileType(std::move(profileType)) {}

TOrvProfiles* TOrvCustomKeyboardMap::Profiles() const { return m_profiles.Get(); }

void TOrvCustomKeyboardMap::Init() {
    LoadKeyboard(m_defaultName);
    m_builtInCount = m_keyboards.Count();
}

std::string TOrvCustomKeyboardMap::CurrentKeyboardName() {
    const TOrvKeyboard* keyboard = CurrentKeyboard();
    return keyboard ? keyboard->KeyboardName() : std::string();
}

bool TOrvCustomKeyboardMap::XmlStore() const {
    const TOrvProfiles* store = Profiles();
    return store && store->StreamingType() == TStreamingType::stXML;
}

std::string TOrvCustomKeyboardMap::SectionName() const { return XmlStore() ? kKeyboardMapsSection : m_classSection; }

void TOrvCustomKeyboardMap::AddBuiltIn() {
    TOrvKeyboard& keyboard = m_keyboards.Add();
    BuildBuiltIn(keyboard);
    keyboard.ProfileType = m_profileType;
}

void TOrvCustomKeyboardMap::LoadDefaults() { m_keyboards.Clear(); }

void TOrvCustomKeyboardMap::LoadDefaultsWithBuiltIn() {
    m_keyboards.Clear();
    AddBuiltIn();
    m_keyboards.Select(0);
    if (Profiles()) LoadFromProfiles();
}

void TOrvCustomKeyboardMap::LoadKeyboard(const std::string& name) {
    m_keyboards.Clear();
    TOrvProfiles* store = Profiles();
    if (store == nullptr) {
        AddBuiltIn();
        m_kbNameIndex = m_defaultName;
        m_keyboards.SelName = name;
        return;
    }
    if (XmlStore()) {
        LoadFromXmlStore(*store, name);
    } else {
        LoadFromStreamStore(*store, name);
    }
}

TOrv3270KeyboardMap::TOrv3270KeyboardMap() : TOrvCustomKeyboardMap("TOrv3270KeyboardMap", "3270") { Init(); }

void TOrv3270KeyboardMap::BuildBuiltIn(TOrvKeyboard& keyboard) const { Build3270StandardKeyboard(keyboard); }

TOrv5250KeyboardMap::TOrv5250KeyboardMap() : TOrvCustomKeyboardMap("TOrv5250KeyboardMap", "5250") { Init(); }

void TOrv5250KeyboardMap::BuildBuiltIn(TOrvKeyboard& keyboard) const { Build5250StandardKeyboard(keyboard); }

}  // namespace orv
