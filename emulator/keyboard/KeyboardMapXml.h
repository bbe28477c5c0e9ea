#pragma once
// Binding of the keyboard documents: KeyboardMaps (a map's user keyboards) and KeyboardMap
// (one keyboard), one class per element type (value forms and handle rules:
// engine/profiles/XmlBinding.h). Every value is an attribute; the flags of MappedKey are
// written -1 and 0, so they are bound as text.
//
// Declared by the schema and never read or written by keyboards: KeyboardMap's BasedOn,
// FunctionKey's Name and Type, MappedKey's LMouse, MMouse, RMouse and DMouse.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/profiles/XmlBinding.h"

namespace orv {

inline constexpr const char* kKeyboardMapsElement = "KeyboardMaps";
inline constexpr const char* kKeyboardMapElement = "KeyboardMap";
inline constexpr const char* kKeyMapElement = "KeyMap";

#define ORV_KEYB_TEXT(name)                                         \
    std::string name() const { return GetText(#name); }             \
    void Set##name(std::string_view value) { SetText(#name, value); }

// <MappedKey>: one key combination.
class TXMLMappedKeysType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    ORV_KEYB_TEXT(LMouse)
    ORV_KEYB_TEXT(MMouse)
    ORV_KEYB_TEXT(RMouse)
    ORV_KEYB_TEXT(DMouse)
    ORV_KEYB_TEXT(LShift)
    ORV_KEYB_TEXT(RShift)
    ORV_KEYB_TEXT(LControl)
    ORV_KEYB_TEXT(RControl)
    ORV_KEYB_TEXT(LMenu)
    ORV_KEYB_TEXT(RMenu)
    ORV_KEYB_TEXT(NumLock)
    // EXmlConversionError for a missing or non-numeric value.
    std::int32_t ScanCode() const { return GetInteger("ScanCode"); }
    void SetScanCode(std::int32_t value) { SetInteger("ScanCode", value); }
};

// The MappedKey children of one KeyMap.
class TXMLMappedKeysTypeList final : public XmlNodeCollection<TXMLMappedKeysType> {
public:
    static constexpr const char* kItemTag = "MappedKey";
    TXMLMappedKeysTypeList(XmlDocumentPtr document, pugi::xml_node node)
        : XmlNodeCollection(std::move(document), node, kItemTag) {}
};

// <FunctionKey>: the function's code.
class TXMLHostKeyType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    ORV_KEYB_TEXT(Name)
    ORV_KEYB_TEXT(AidKey)
    ORV_KEYB_TEXT(Type)
};

// <KeyMap>: one function.
class TXMLKeyMapType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    TXMLHostKeyType FunctionKey() const { return ChildElement<TXMLHostKeyType>("FunctionKey"); }
    TXMLMappedKeysTypeList MappedKey() const { return TXMLMappedKeysTypeList(Document(), Node()); }
};

// <KeyboardMap>: one keyboard, its functions in order.
class TXMLKeyboardMapType final : public XmlNodeCollection<TXMLKeyMapType> {
public:
    static constexpr const char* kItemTag = "KeyMap";
    TXMLKeyboardMapType(XmlDocumentPtr document, pugi::xml_node node)
        : XmlNodeCollection(std::move(document), node, kItemTag) {}
    ORV_KEYB_TEXT(Id)
    ORV_KEYB_TEXT(Type)
    ORV_KEYB_TEXT(Name)
    ORV_KEYB_TEXT(BasedOn)
    TXMLKeyMapType KeyMap(std::size_t index) const { return Items(index); }
};

// <KeyboardMaps>: user keyboards of a map.
class TXMLKeyboardMapsType final : public XmlNodeCollection<TXMLKeyboardMapType> {
public:
    static constexpr const char* kItemTag = "KeyboardMap";
    TXMLKeyboardMapsType(XmlDocumentPtr document, pugi::xml_node node)
        : XmlNodeCollection(std::move(document), node, kItemTag) {}
};

#undef ORV_KEYB_TEXT

// The document's root element bound as KeyboardMaps; a document without a root gets one
// named rootName. EXmlBindingError when the root has another name.
TXMLKeyboardMapsType GetKeyboardMaps(const XmlDocumentPtr& document, std::string_view rootName = kKeyboardMapsElement);
TXMLKeyboardMapsType NewKeyboardMaps();
// The same for a KeyboardMap root.
TXMLKeyboardMapType GetKeyboardMap(const XmlDocumentPtr& document);
// The file bound as a KeyboardMap; EXmlBindingError when it cannot be read or bound.
TXMLKeyboardMapType LoadKeyboardMap(const std::string& fileName);
TXMLKeyboardMapType NewKeyboardMap();
TXMLKeyMapType NewKeyMap();

// The element alone, without declaration, as keyboard texts and profile stores keep it.
std::string KeyboardElementText(const XmlNode& node);

}  // namespace orv
