/*
 * Gives typed access to the children of an INDFILE element and opens or creates the document
 * around it. Reads fall back to the caller's default, while numbers and booleans are written as
 * text through SetChildText. A new document passes through GetINDFILE like a parsed one, so both
 * meet the same root check.
 */
#include "automation/transfer/OrvIndfileXml.h"

#include "engine/base/Variant.h"
#include "engine/profiles/XmlReadHelpers.h"

#include <memory>
#include <string>

namespace orv {

std::string TXMLINDFILEType::ChildText(const char* name, const std::string& def) const {
    return GetChildValueDef(Node(), name, Variant(def)).Text();
}

std::int32_t TXMLINDFILEType::ChildInteger(const char* name, std::int32_t def) const {
    return static_cast<std::int32_t>(GetChildValueDef(Node(), name, Variant(def)).Int());
}

bool TXMLINDFILEType::ChildBoolean(const char* name, bool def) const {
    return GetChildValueDef(Node(), name, Variant(def)).Bool();
}

void TXMLINDFILEType::SetChildText(const char* name, std::string_view value) {
    pugi::xml_node child = Node().child(name);
    // An existing child is reused, so setting a value twice does not add a second element; among
    // duplicates the first one changes.
    if (!child) child = Node().append_child(name);
    child.text().set(std::string(value).c_str());
}

void TXMLINDFILEType::SetChildInteger(const char* name, std::int32_t value) { SetChildText(name, std::to_string(value)); }

void TXMLINDFILEType::SetChildBoolean(const char* name, bool value) { SetChildText(name, value ? "true" : "false"); }

TXMLINDFILEType GetINDFILE(const XmlDocumentPtr& document) {
    if (!document) throw EXmlBindingError("No document");
    const pugi::xml_node root = document->document_element();
    // A document without a root element fails here too, as its node is null.
    if (!root || std::string_view(root.name()) != kIndFileElement) {
        throw EXmlBindingError(std::string("The document element is not ") + kIndFileElement);
    }
    return TXMLINDFILEType(document, root);
}

TXMLINDFILEType NewINDFILE() {
    auto document = std::make_shared<pugi::xml_document>();
    auto declaration = document->append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    document->append_child(kIndFileElement);
    return GetINDFILE(document);
}

}  // namespace orv
