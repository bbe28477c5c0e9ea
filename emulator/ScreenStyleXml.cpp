/*
 * Creates, reads and writes screen style documents and names the 5250 colour slots in them. New
 * and parsed documents both pass through GetScreenStyle, which checks the root element before it
 * binds a style object to the document.
 */
#include "emulator/ScreenStyleXml.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "engine/profiles/ProfileDocument.h"
#include "engine/profiles/XmlUtils.h"

namespace orv {
namespace {

// The bytes whose slots no document carries: the non-display attributes.
constexpr std::uint8_t kFirstSlot = 0x20;
constexpr std::uint8_t kLastSlot = 0x3E;

// A prefix in the name or an xmlns attribute counts, so GetScreenStyle accepts only a plain root
// element.
bool InNamespace(pugi::xml_node element) {
    if (std::string_view(element.name()).find(':') != std::string_view::npos) return true;
    return static_cast<bool>(element.attribute("xmlns"));
}

}  // namespace

bool TXMLAttr5250ColorsType::HasAttrSlot(std::uint8_t attr) {
    // Bytes ending in binary 111 have no slot: 0x27, 0x2F and 0x37 are refused inside the range,
    // while 0x3F already lies above it.
    return attr >= kFirstSlot && attr <= kLastSlot && (attr & 0x07) != 0x07;
}

std::string TXMLAttr5250ColorsType::AttrName(std::uint8_t attr) {
    if (!HasAttrSlot(attr)) throw std::out_of_range("no 5250 attribute colour for this byte");
    // Four letters, two hex digits and the closing NUL take 7 of the 8 characters; 0x2A gives
    // Attr2A.
    char name[8];
    std::snprintf(name, sizeof name, "Attr%02X", static_cast<unsigned>(attr));
    return name;
}

TXMLScreenLayoutType GetScreenStyle(const XmlDocumentPtr& document) {
    if (!document) throw std::invalid_argument("GetScreenStyle needs a document");
    const pugi::xml_node root = document->document_element();
    if (!root) throw EXmlBindingError("The document has no element");
    if (std::string_view(root.name()) != kScreenStyleElement || InNamespace(root)) {
        throw EXmlBindingError(std::string("The document element is ") + root.name() + ", not " + kScreenStyleElement);
    }
    return TXMLScreenLayoutType(document, root);
}

TXMLScreenLayoutType NewScreenStyle() {
    auto document = std::make_shared<pugi::xml_document>();
    // The root has to exist first, or GetScreenStyle would throw.
    document->append_child(kScreenStyleElement);
    return GetScreenStyle(document);
}

TXMLScreenLayoutType ParseScreenStyle(std::string_view text) {
    return GetScreenStyle(ParseXmlDocument(text));
}

std::string ScreenStyleDocumentText(const TXMLScreenLayoutType& style) {
    return WriteXmlText(*style.Document());
}

std::string ScreenStyleElementText(const TXMLScreenLayoutType& style) {
    return ProfileDocument::ElementText(style.Node());
}

}  // namespace orv
