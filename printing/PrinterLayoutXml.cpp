#include "printing/PrinterLayoutXml.h"

#include <memory>
#include <stdexcept>

namespace orv::printer_xml {

TXMLPrinterLayoutType NewPrinterLayout() {
    auto document = std::make_shared<pugi::xml_document>();
    document->append_child(kPrinterLayoutElement);
    return GetPrinterLayout(document);
}

TXMLPrinterLayoutType GetPrinterLayout(const XmlDocumentPtr& document) {
    if (!document) throw std::invalid_argument("GetPrinterLayout needs a document");
    const pugi::xml_node root = document->document_element();
    if (!root) throw EXmlBindingError("The document has no element");
    if (std::string_view(root.name()) != kPrinterLayoutElement) {
        throw EXmlBindingError(std::string("The document element is ") + root.name() + ", not " +
                               kPrinterLayoutElement);
    }
    return TXMLPrinterLayoutType(document, root);
}

}  // namespace orv::printer_xml
