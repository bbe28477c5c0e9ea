#include "platform/PropertyFiler.h"

#include <stdexcept>
#include <vector>

#include "platform/AnsiText.h"

namespace orv {
namespace {

void PutLE32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

void PropertyWriter::WriteName(std::string_view name) {
    if (name.size() > 255) throw std::invalid_argument("property name longer than 255 characters");
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(name.size())};
    bytes.insert(bytes.end(), name.begin(), name.end());
    m_writer.WriteRaw(bytes);
}

void PropertyWriter::WriteString(std::string_view text) {
    if (IsSevenBit(text)) {
        m_writer.WriteString(text);
        return;
    }
    // Every ANSI character is one UTF-16 unit.
    const std::string utf8 = AnsiToUtf8(text);
    std::vector<std::uint8_t> bytes;
    if (utf8.size() < 2 * text.size()) {
        bytes.push_back(static_cast<std::uint8_t>(FilerTag::Utf8String));
        PutLE32(bytes, static_cast<std::uint32_t>(utf8.size()));
        bytes.insert(bytes.end(), utf8.begin(), utf8.end());
    } else {
        bytes.push_back(static_cast<std::uint8_t>(FilerTag::WString));
        PutLE32(bytes, static_cast<std::uint32_t>(text.size()));
        for (const char c : text) {
            const char32_t u = AnsiToUnicode(static_cast<unsigned char>(c));
            bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((u >> 8) & 0xFF));
        }
    }
    m_writer.WriteRaw(bytes);
}

bool PropertyReader::NextItem() {
    if (m_reader.EndOfList()) {
        m_reader.ReadListEnd();
        return false;
    }
    const FilerTag tag = m_reader.NextTag();
    if (tag == FilerTag::Int8 || tag == FilerTag::Int16 || tag == FilerTag::Int32) m_reader.ReadInteger();
    m_reader.ReadListBegin();
    return true;
}

bool PropertyReader::NextProperty(std::string& name) {
    if (m_reader.EndOfList()) {
        m_reader.ReadListEnd();
        return false;
    }
    const auto length = m_reader.ReadRaw(1);
    const auto chars = m_reader.ReadRaw(length[0]);
    name.assign(chars.begin(), chars.end());
    return true;
}

}  // namespace orv
