// Keyboards in their XML forms: KeyboardMap, KeyMap and MappedKey elements.
#include <string>

#include "emulator/keyboard/KeyFunctionNames.h"
#include "emulator/keyboard/KeyboardMapXml.h"
#include "emulator/keyboard/OrvKeyboardMap.h"
#include "engine/base/Variant.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/profiles/XmlReadHelpers.h"
#include "engine/profiles/XmlUtils.h"
#include "platform/AtomicFile.h"
#include "platform/Guid.h"
#include "platform/Prompter.h"

namespace orv {
namespace {

bool Flag(pugi::xml_node node, const char* name) { return GetAttributeDef(node, name, Variant(false)).Bool(); }

const char* FlagText(bool flag) { return flag ? "-1" : "0"; }

}  // namespace

void TOrvKeybMap::LoadFromXml(const TXMLMappedKeysType& node) {
    const pugi::xml_node n = node.Node();
    LShift = Flag(n, "LShift");
    RShift = Flag(n, "RShift");
    LControl = Flag(n, "LControl");
    RControl = Flag(n, "RControl");
    LMenu = Flag(n, "LMenu");
    RMenu = Flag(n, "RMenu");
    NumLock = Flag(n, "NumLock");
    ScanCode = static_cast<std::int32_t>(GetAttributeDef(n, "ScanCode", Variant(std::int32_t{0})).Int());
    ProccessOnKeyUp = AnyFlag();
    if (m_collection) m_collection->Update();
}

void TOrvKeybMap::SaveToXml(TXMLMappedKeysType node) const {
    node.SetLShift(FlagText(LShift));
    node.SetRShift(FlagText(RShift));
    node.SetLControl(FlagText(LControl));
    node.SetRControl(FlagText(RControl));
    node.SetLMenu(FlagText(LMenu));
    node.SetRMenu(FlagText(RMenu));
    node.SetNumLock(FlagText(NumLock));
    node.SetScanCode(ScanCode);
}

void TOrvKeybFunction::LoadFromXml(const TXMLKeyMapType& node) {
    // Read without the binding's element property, which would add a missing FunctionKey.
    SetAidKey(node.Node().child("FunctionKey").attribute("AidKey").value());
    SetSendToHost(IsHostKey(m_aidKey));
    const TXMLMappedKeysTypeList keys = node.MappedKey();
    for (std::size_t i = 0; i < keys.Count(); ++i) m_keyMaps.Add().LoadFromXml(keys.Items(i));
}

TXMLKeyMapType TOrvKeybFunction::SaveToXml() const { return SaveToXml(NewKeyMap()); }

TXMLKeyMapType TOrvKeybFunction::SaveToXml(TXMLKeyMapType node) const {
    node.FunctionKey().SetAidKey(m_aidKey);
    TXMLMappedKeysTypeList keys = node.MappedKey();
    for (std::size_t i = 0; i < m_keyMaps.Count(); ++i) m_keyMaps.Items(i).SaveToXml(keys.Add());
    return node;
}

void TOrvKeyboard::EnsureId() {
    if (ID.empty()) ID = Guid::Create().ToString();
}

void TOrvKeyboard::LoadFromXml(const TXMLKeyboardMapType& node) {
    Loaded = true;
    m_keyboardName = node.Name();
    if (m_keyboardName.empty()) throw EAbort();
    ID = node.Id();
    if (ID.empty()) {
        EnsureId();
        TXMLKeyboardMapType(node).SetId(ID);
    }
    for (std::size_t i = 0; i < node.Count(); ++i) m_functions.Add().LoadFromXml(node.KeyMap(i));
}

TXMLKeyboardMapType TOrvKeyboard::SaveToXml() { return SaveToXml(NewKeyboardMap()); }

TXMLKeyboardMapType TOrvKeyboard::SaveToXml(TXMLKeyboardMapType node) {
    std::string name = m_keyboardName;
    // A keyboard of a map is written under the name its store knows it by, which drops the
    // location suffix " (n)" the map's list gave it.
    const TOrvCustomKeyboardMap* map = m_collection ? m_collection->Owner() : nullptr;
    TOrvProfiles* store = map ? map->Profiles() : nullptr;
    if (store && store->StreamingType() == TStreamingType::stXML) {
        if (auto stored = store->FindProfile(kKeyboardMapsSection, name, ProfileType, ID)) name = *stored;
    }
    node.SetName(name);
    EnsureId();
    node.SetId(ID);
    node.SetType(ProfileType);
    for (std::size_t i = 0; i < m_functions.Count(); ++i) m_functions.Items(i).SaveToXml(node.Add());
    return node;
}

void TOrvKeyboard::LoadFromXmlText(std::string_view text) { LoadFromXml(GetKeyboardMap(ParseXmlDocument(text))); }

std::string TOrvKeyboard::SaveToXmlText() { return KeyboardElementText(SaveToXml()); }

void TOrvKeyboard::LoadFromXmlFile(const std::string& fileName) {
    const TXMLKeyboardMapType node = LoadKeyboardMap(fileName);
    Loaded = true;
    LoadFromXml(node);
}

void TOrvKeyboard::SaveToXmlFile(const std::string& fileName) {
    const TXMLKeyboardMapType node = SaveToXml();
    if (WriteFileAtomically(fileName, WriteXmlText(*node.Document())) != 0) {
        throw EOrvException("Cannot create file " + fileName);
    }
}

void TOrvCustomKeyboardMap::LoadFromXml(const TXMLKeyboardMapsType& node) {
    while (m_keyboards.Count() > m_builtInCount) m_keyboards.Delete(m_keyboards.Count() - 1);
    TOrvProfiles* store = Profiles();
    for (std::size_t i = 0; i < node.Count(); ++i) {
        TOrvKeyboard& keyboard = m_keyboards.Add();
        keyboard.LoadFromXml(node.Items(i));
        keyboard.ProfileType = m_profileType;
        if (store) {
            keyboard.StoreReadOnly = store->GetReadOnly();
            keyboard.Location = store->GetLocationIndex();
        }
    }
}

TXMLKeyboardMapsType TOrvCustomKeyboardMap::SaveToXml() {
    TXMLKeyboardMapsType maps = NewKeyboardMaps();
    for (std::size_t i = m_builtInCount; i < m_keyboards.Count(); ++i) {
        TOrvKeyboard& keyboard = m_keyboards.Items(i);
        keyboard.ProfileType = m_profileType;
        keyboard.SaveToXml(maps.Add());
    }
    return maps;
}

std::string TOrvCustomKeyboardMap::SaveToXmlText() { return KeyboardElementText(SaveToXml()); }

void TOrvCustomKeyboardMap::LoadFromXmlText(std::string_view text) {
    LoadFromXml(GetKeyboardMaps(ParseXmlDocument(text)));
}

}  // namespace orv
