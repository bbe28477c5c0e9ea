#include "emulator/keyboard/KeyboardMapXml.h"

#include <fstream>
#include <iterator>
#include <memory>

#include "engine/profiles/ProfileDocument.h"

namespace orv {
namespace {

pugi::xml_node BoundRoot(const XmlDocumentPtr& document, std::string_view rootName) {
    if (!document) throw std::invalid_argument("a keyboard document is needed");
    pugi::xml_node root = document->document_element();
    if (!root) root = document->append_child(std::string(rootName).c_str());
    if (std::string_view(root.name()) != rootName) {
        throw EXmlBindingError(std::string("The document element is ") + root.name() + ", not " + std::string(rootName));
    }
    return root;
}

XmlDocumentPtr NewDocument(const char* rootName) {
    auto document = std::make_shared<pugi::xml_document>();
    document->append_child(rootName);
    return document;
}

}  // namespace

TXMLKeyboardMapsType GetKeyboardMaps(const XmlDocumentPtr& document, std::string_view rootName) {
    return TXMLKeyboardMapsType(document, BoundRoot(document, rootName));
}

TXMLKeyboardMapsType NewKeyboardMaps() { return GetKeyboardMaps(NewDocument(kKeyboardMapsElement)); }

TXMLKeyboardMapType GetKeyboardMap(const XmlDocumentPtr& document) {
    return TXMLKeyboardMapType(document, BoundRoot(document, kKeyboardMapElement));
}

TXMLKeyboardMapType LoadKeyboardMap(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EXmlBindingError("Cannot open file " + fileName);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return GetKeyboardMap(ParseXmlDocument(text));
}

TXMLKeyboardMapType NewKeyboardMap() { return GetKeyboardMap(NewDocument(kKeyboardMapElement)); }

TXMLKeyMapType NewKeyMap() {
    const auto document = NewDocument(kKeyMapElement);
    return TXMLKeyMapType(document, document->document_element());
}

std::string KeyboardElementText(const XmlNode& node) { return ProfileDocument::ElementText(node.Node()); }

}  // namespace orv
