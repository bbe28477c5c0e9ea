/*
 * Binds a session profile document to typed element classes: the text is parsed, its root is
 * checked to be Connection, and the child elements are reached from there by tag name.
 * LoadConnection goes through ParseConnection, and that and NewConnection both end in
 * GetConnection, so the root is checked or created in one place. ConnectionText goes the other way
 * and writes out the document behind a connection.
 */
#include "engine/profiles/ConnectionXml.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "engine/profiles/XmlUtils.h"

namespace orv {

TXMLHostType TXMLConnectionType::Host() const {
    return ChildElement<TXMLHostType>("Host");
}

TXMLFtpOptionsType TXMLConnectionType::FtpOptions() const {
    return ChildElement<TXMLFtpOptionsType>("FtpOptions");
}

TXMLVTOptionsType TXMLConnectionType::VtOptions() const {
    return ChildElement<TXMLVTOptionsType>("VtOptions");
}

TXMLDisplayTerminalType TXMLConnectionType::Display() const {
    return ChildElement<TXMLDisplayTerminalType>("Display");
}

TXMLPrinterType TXMLConnectionType::Printer() const {
    return ChildElement<TXMLPrinterType>("Printer");
}

TXMLPreferencesType TXMLConnectionType::Preferences() const {
    return ChildElement<TXMLPreferencesType>("Preferences");
}

TXMLSocksType TXMLConnectionType::Socks() const {
    return ChildElement<TXMLSocksType>("Socks");
}

TXMLSSLType TXMLConnectionType::SSL() const {
    return ChildElement<TXMLSSLType>("SSL");
}

TXMLSSHType TXMLConnectionType::SSH() const {
    return ChildElement<TXMLSSHType>("SSH");
}

TXMLCharacterTableType TXMLConnectionType::Table() const {
    return ChildElement<TXMLCharacterTableType>("Table");
}

TXMLBackupsType TXMLHostType::Backups() const {
    return ChildElement<TXMLBackupsType>("Backups");
}

TXMLConnectionType GetConnection(const XmlDocumentPtr& document) {
    if (!document) throw std::invalid_argument("GetConnection needs a document");
    pugi::xml_node root = document->document_element();
    // This is the branch NewConnection relies on; the caller's document itself is changed by it.
    if (!root) root = document->append_child(kConnectionElement);
    // The string_view makes this a comparison of characters rather than of pointers, and letter
    // case counts.
    if (std::string_view(root.name()) != kConnectionElement) {
        throw EXmlBindingError(std::string("The document element is ") + root.name() + ", not " + kConnectionElement);
    }
    return TXMLConnectionType(document, root);
}

TXMLConnectionType NewConnection() {
    return GetConnection(std::make_shared<pugi::xml_document>());
}

TXMLConnectionType ParseConnection(std::string_view text) {
    return GetConnection(ParseXmlDocument(text));
}

TXMLConnectionType LoadConnection(const std::string& fileName) {
    // Binary mode keeps line ends and all other bytes as stored, leaving their reading to the XML
    // parser.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EXmlBindingError("Cannot open the file " + fileName);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
        return ParseConnection(text);
    } catch (const EXmlBindingError& e) {
        // The parser is given text alone, so the file name is added here; exceptions of other
        // types pass through unchanged.
        throw EXmlBindingError(fileName + ": " + e.what());
    }
}

std::string ConnectionText(const TXMLConnectionType& connection) {
    return WriteXmlText(*connection.Document());
}

}  // namespace orv
