#include "emulator/style/ScreenStyleXml.h"

#include <memory>
#include <stdexcept>

#include "emulator/style/ScreenProps.h"
#include "engine/profiles/ProfileDocument.h"
#include "engine/profiles/XmlUtils.h"
#include "platform/Format.h"

namespace orv::style_xml {
namespace {

bool InNamespace(pugi::xml_node element) {
    if (std::string_view(element.name()).find(':') != std::string_view::npos) return true;
    return static_cast<bool>(element.attribute("xmlns"));
}

}  // namespace

bool TXMLAttr5250ColorsType::HasAttrSlot(std::uint8_t attr) {
    // Not the non-display attributes 0x27, 0x2F and 0x37.
    return attr >= kFirstAttr && attr <= kLastAttr && (attr & 0x07) != 0x07;
}

std::string TXMLAttr5250ColorsType::AttrName(std::uint8_t attr) {
    if (!HasAttrSlot(attr)) throw std::out_of_range("no 5250 attribute colour for this byte");
    return Format("Attr%02X", static_cast<unsigned>(attr));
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

}  // namespace orv::style_xml
