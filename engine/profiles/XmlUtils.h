#pragma once
// Reading and writing the engine's XML documents as 8-bit text.
//
// A document in memory holds the engine's 8-bit text: every name and value is the bytes
// the file holds (or that a writer set), not UTF-8. Each byte b of a file stands for the
// character U+00b, so every byte survives a parse and write; a character reference beyond
// U+00FF has no byte and reads as '?'.
//
// The written form, byte for byte:
//   - the first line is exactly kXmlDeclaration;
//   - then the document's nodes, one element per line, indented two spaces per level;
//     an element that holds only text is written on one line ("<Name>text</Name>"), an
//     empty one as "<Name />"; attributes keep their order, in double quotes;
//   - in attribute values '&', '<', '"' and the bytes below 0x20 (tab, CR, LF included)
//     are written as references; in element text '&', '<', '>' and the bytes below 0x20
//     other than tab, CR and LF; every byte from 0x20 up is written as it is;
//   - every line ends with CR LF, the last one too. Line ends inside element text are
//     written as CR LF too and, as XML requires, read back as a line feed.
#include <cstddef>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace orv {

inline constexpr std::string_view kXmlDeclaration = R"(<?xml version="1.0" encoding="ISO-8859-1"?>)";

// The text to parse: kXmlDeclaration followed directly by text, unless text is empty or
// already holds that exact declaration somewhere.
std::string AddXmlDeclaration(std::string_view text);

// Replaces doc's content by the parsed 8-bit text. A leading kXmlDeclaration that another
// XML declaration follows (as AddXmlDeclaration makes of a text that has its own) is
// dropped, so the text still parses. The declaration's encoding is not consulted: engine
// text is 8-bit. On failure doc is left empty and the result says why.
pugi::xml_parse_result ParseXmlText(pugi::xml_document& doc, std::string_view text,
                                     unsigned options = pugi::parse_default);

// A pugixml writer that appends to a string, the bytes as they are.
class XmlStringWriter final : public pugi::xml_writer {
public:
    explicit XmlStringWriter(std::string& out) : m_out(out) {}
    void write(const void* data, std::size_t size) override { m_out.append(static_cast<const char*>(data), size); }

private:
    std::string& m_out;
};

// The document in the written form above. Declaration nodes of the document are not
// written; kXmlDeclaration takes their place.
std::string WriteXmlText(const pugi::xml_document& doc);

}  // namespace orv
