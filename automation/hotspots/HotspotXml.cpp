#include "automation/hotspots/HotspotXml.h"

#include <array>
#include <stdexcept>

#include "engine/base/Variant.h"

namespace orv {

namespace {

struct ViewAsName {
    std::string_view text;
    TOrvHotspotViewAs viewAs;
};

// "Hoover" is a misspelling that stored sets carry; it reads as hover.
constexpr std::array<ViewAsName, 5> kViewAsNames{{
    {"Plain", TOrvHotspotViewAs::hsPlain},
    {"Link", TOrvHotspotViewAs::hsLink},
    {"Button", TOrvHotspotViewAs::hsButton},
    {"Hover", TOrvHotspotViewAs::hsHover},
    {"Hoover", TOrvHotspotViewAs::hsHover},
}};

pugi::xml_node Root(const XmlDocumentPtr& document, const char* name) {
    if (!document) throw std::invalid_argument("a hotspot binding needs a document");
    const pugi::xml_node root = document->document_element();
    if (!root) throw EXmlBindingError("The document has no element");
    if (std::string_view(root.name()) != name) {
        throw EXmlBindingError(std::string("The document element is ") + root.name() + ", not " + name);
    }
    return root;
}

XmlDocumentPtr NewDocument(const char* root) {
    auto document = std::make_shared<pugi::xml_document>();
    document->append_child(root);
    return document;
}

}  // namespace

TXMLHotspotsType GetHotspotGroup(const XmlDocumentPtr& document) {
    return TXMLHotspotsType(document, Root(document, kHotspotGroupElement));
}

TXMLHotspotsType NewHotspotGroup() { return GetHotspotGroup(NewDocument(kHotspotGroupElement)); }

TXMLHotspotItemType GetHotspot(const XmlDocumentPtr& document) {
    return TXMLHotspotItemType(document, Root(document, kHotspotElement));
}

TXMLHotspotItemType NewHotspot() { return GetHotspot(NewDocument(kHotspotElement)); }

std::string ViewAsToText(TOrvHotspotViewAs viewAs) {
    if (viewAs == TOrvHotspotViewAs::hsNone) return {};
    for (const auto& name : kViewAsNames) {
        if (name.viewAs == viewAs) return std::string(name.text);
    }
    return std::to_string(static_cast<unsigned>(viewAs));
}

TOrvHotspotViewAs TextToViewAs(std::string_view text) {
    for (const auto& name : kViewAsNames) {
        if (EqualsIgnoringCase(text, name.text)) return name.viewAs;
    }
    const auto number = ParseInt32(text, IntegerSyntax{});
    if (!number) return TOrvHotspotViewAs::hsNone;
    return static_cast<TOrvHotspotViewAs>(static_cast<std::uint32_t>(*number) & 0xFF);
}

}  // namespace orv
