#include "automation/xml/OrvXmlScreenXml.h"

#include "engine/profiles/XmlUtils.h"

#include <memory>

namespace orv {

namespace {

constexpr char kRootName[] = "ORVANE";

}  // namespace

void XmlValueNode::SetNodeValue(std::string_view value) {
    pugi::xml_node node = Node();
    node.remove_children();
    if (!value.empty()) node.append_child(pugi::node_pcdata).set_value(std::string(value).c_str());
}

TXMLORVANEType NewOrvaneDocument() {
    auto document = std::make_shared<pugi::xml_document>();
    const pugi::xml_node root = document->append_child(kRootName);
    return TXMLORVANEType(document, root);
}

TXMLORVANEType ParseOrvaneDocument(std::string_view text) {
    // A value of blanks only is the field's text: a user who blanked a field sends it so, and
    // pugixml drops such text unless asked to keep it.
    XmlDocumentPtr document = ParseXmlDocument(text, pugi::parse_default | pugi::parse_ws_pcdata_single);
    const pugi::xml_node root = document->document_element();
    if (std::string_view(root.name()) != kRootName) throw EXmlBindingError("The document's root element is not ORVANE");
    return TXMLORVANEType(document, root);
}

std::string OrvaneText(const TXMLORVANEType& root) {
    std::string text = WriteXmlText(*root.Document());
    const std::string declaration = std::string(kXmlDeclaration) + "\r\n";
    if (text.compare(0, declaration.size(), declaration) == 0) text.erase(0, declaration.size());
    return text;
}

}  // namespace orv
