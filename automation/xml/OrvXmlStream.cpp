/*
 * Carries a screen and its status texts between a field list and an XML document. The text and
 * file calls are thin layers over LoadFromDoc and CreateDoc, which hand each element to its own
 * part object. On reading, the status part must run first, because the direction it records
 * decides how the screen part treats the fields.
 */
#include "automation/xml/OrvXmlStream.h"

#include "engine/base/OrvExceptions.h"
#include "engine/base/TextCase.h"
#include "platform/AtomicFile.h"
#include "platform/Format.h"

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orv {

TOrvXmlStream::TOrvXmlStream() : m_screenPart(*this), m_statusPart(*this) {}

void TOrvXmlStream::LoadFromDoc(const TXMLORVANEType& root) {
    if (!m_fields) throw EOrvException("The XML stream has no field list to load");
    if (root.HasStatus()) {
        m_statusPart.LoadFromNode(root.Status());
    } else {
        // Clears the direction left by an earlier document, which the comparison below would
        // otherwise use.
        m_statusPart.SetLastDirection({});
    }
    // The flag is true when the directions differ: an INPUT document read by an OUTPUT stream is
    // limited to its modified fields.
    m_screenPart.LoadFromNode(root.Screen(), m_statusPart.LastDirection() != m_direction);
}

TXMLORVANEType TOrvXmlStream::CreateDoc() {
    TXMLORVANEType root = NewOrvaneDocument();
    if (m_includeStatus) m_statusPart.SaveToNode(root.Status());
    m_screenPart.SaveToNode(root.Screen());
    return root;
}

void TOrvXmlStream::LoadFromXml(std::string_view text) { LoadFromDoc(ParseOrvaneDocument(text)); }

std::string TOrvXmlStream::GetXml() { return OrvaneText(CreateDoc()); }

void TOrvXmlStream::SaveToFile(const std::string& fileName) { WriteDocumentFile(fileName, GetXml()); }

std::string TOrvXmlStream::GetTransaction() const {
    if (!m_fields) return {};
    // At least four digits: "AB" and screen 7 give "AB-0007".
    return Format("%s-%.4d", m_transactionId.c_str(), m_fields->ScreenNumber());
}

std::string SessionStateText(int state) {
    static constexpr std::array<const char*, 3> kTexts = {"NONE", "SSCP-LU", "LU-LU"};
    // A state outside 0 to 2, such as -1 or 3, reads as "NONE".
    return state >= 0 && state < static_cast<int>(kTexts.size()) ? kTexts[static_cast<std::size_t>(state)] : kTexts[0];
}

std::string KeyboardStateText(bool locked) { return locked ? "LOCKED" : "UNLOCKED"; }

std::string TerminalTypeOf(std::string_view sessionType) {
    // "tn3270" becomes "3270", while a text shorter than two characters passes unchanged.
    if (sessionType.size() >= 2 && UpperAscii(sessionType.substr(0, 2)) == "TN") sessionType.remove_prefix(2);
    return std::string(sessionType);
}

std::string ReadDocumentFile(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary);
    std::ostringstream text;
    if (!file || !(text << file.rdbuf())) throw std::runtime_error(Format("Cannot read %s", fileName.c_str()));
    return std::move(text).str();
}

void WriteDocumentFile(const std::string& fileName, std::string_view bytes) {
    if (const int error = WriteFileAtomically(fileName, bytes); error != 0) {
        throw std::runtime_error(Format("Cannot write %s: %s", fileName.c_str(), std::strerror(error)));
    }
}

}  // namespace orv
