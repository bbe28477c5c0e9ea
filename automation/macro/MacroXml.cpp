/*
 * Produces macro bindings whose root element has been checked: a document passed in is tested for
 * its root name, and a newly built one goes through the same test.
 */
#include "automation/macro/MacroXml.h"

#include <stdexcept>

namespace orv {

TXMLMacroType GetMacro(const XmlDocumentPtr& document) {
    if (!document) throw std::invalid_argument("a macro binding needs a document");
    const pugi::xml_node root = document->document_element();
    if (!root) throw EXmlBindingError("The document has no element");
    if (std::string_view(root.name()) != kMacroElement) {
        throw EXmlBindingError(std::string("The document element is ") + root.name() + ", not " + kMacroElement);
    }
    return TXMLMacroType(document, root);
}

TXMLMacroType NewMacro() {
    auto document = std::make_shared<pugi::xml_document>();
    pugi::xml_node declaration = document->append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    document->append_child(kMacroElement);
    // The binding shares ownership of the document, so it outlives this local pointer.
    return GetMacro(document);
}

}  // namespace orv
