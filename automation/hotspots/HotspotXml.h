#pragma once
// Binding of the hotspot documents: "HotspotGroup" (a set), "Hotspot" (one hotspot, also an
// entry of an XML profile store), "HostType" and "Item" (value forms and handle rules:
// engine/profiles/XmlBinding.h). Typed getters convert strictly (EXmlConversionError); the
// readers in the hotspot classes decide what a missing attribute means.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/session/HotspotTypes.h"
#include "engine/profiles/XmlBinding.h"

namespace orv {

inline constexpr const char* kHotspotGroupElement = "HotspotGroup";
inline constexpr const char* kHotspotElement = "Hotspot";

// <HostType>: the host kinds a hotspot is meant for.
class TXMLHostTypeType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    bool AllowedIn3270() const { return GetBoolean("AllowedIn3270"); }
    void SetAllowedIn3270(bool value) { SetBoolean("AllowedIn3270", value); }
    bool AllowedIn5250() const { return GetBoolean("AllowedIn5250"); }
    void SetAllowedIn5250(bool value) { SetBoolean("AllowedIn5250", value); }
    bool AllowedInVt() const { return GetBoolean("AllowedInVt"); }
    void SetAllowedInVt(bool value) { SetBoolean("AllowedInVt", value); }
};

// <Item>: one pattern item.
class TXMLHotspotSubItemType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    std::string Pattern() const { return GetText("Pattern"); }
    void SetPattern(std::string_view value) { SetText("Pattern", value); }
    std::string Action() const { return GetText("Action"); }
    void SetAction(std::string_view value) { SetText("Action", value); }
    std::string ActionVT() const { return GetText("ActionVT"); }
    void SetActionVT(std::string_view value) { SetText("ActionVT", value); }
    std::int32_t Type() const { return GetInteger("Type"); }
    void SetType(std::int32_t value) { SetInteger("Type", value); }
    bool CaseSensitive() const { return GetBoolean("CaseSensitive"); }
    void SetCaseSensitive(bool value) { SetBoolean("CaseSensitive", value); }
    bool LeadingSpace() const { return GetBoolean("LeadingSpace"); }
    void SetLeadingSpace(bool value) { SetBoolean("LeadingSpace", value); }
    bool TrailingSpace() const { return GetBoolean("TrailingSpace"); }
    void SetTrailingSpace(bool value) { SetBoolean("TrailingSpace", value); }
    bool IsRegExp() const { return GetBoolean("IsRegExp"); }
    void SetIsRegExp(bool value) { SetBoolean("IsRegExp", value); }
};

// <Hotspot>: one hotspot; its "Item" children are a collection, "HostType" a child element.
class TXMLHotspotItemType final : public XmlNodeCollection<TXMLHotspotSubItemType> {
public:
    static constexpr const char* kItemTag = "Item";

    TXMLHotspotItemType(XmlDocumentPtr document, pugi::xml_node node)
        : XmlNodeCollection(std::move(document), node, kItemTag) {}

    // Appended empty when missing.
    TXMLHostTypeType HostType() const { return ChildElement<TXMLHostTypeType>("HostType"); }
    bool HasHostType() const { return Node().child("HostType"); }
};

// <HotspotGroup>: a set; its "Hotspot" children are a collection.
class TXMLHotspotsType final : public XmlNodeCollection<TXMLHotspotItemType> {
public:
    static constexpr const char* kItemTag = "Hotspot";

    TXMLHotspotsType(XmlDocumentPtr document, pugi::xml_node node)
        : XmlNodeCollection(std::move(document), node, kItemTag) {}
};

// The document functions: bind the root of a parsed document (EXmlBindingError when the root
// has another name), or a new document holding only that root.
TXMLHotspotsType GetHotspotGroup(const XmlDocumentPtr& document);
TXMLHotspotsType NewHotspotGroup();
TXMLHotspotItemType GetHotspot(const XmlDocumentPtr& document);
TXMLHotspotItemType NewHotspot();

// "Plain", "Link", "Button", "Hover"; empty for hsNone, and the number for a style above them.
std::string ViewAsToText(TOrvHotspotViewAs viewAs);
// The style names (and "Hoover") in any letter case; else the text as an integer number (its
// low 8 bits), 0 when it is none.
TOrvHotspotViewAs TextToViewAs(std::string_view text);

}  // namespace orv
