/*
 * Parses engine XML into a pugixml tree whose strings hold the file's own bytes, and writes such a
 * tree back. ParseXmlText loads the text as Latin-1, which gives pugixml's UTF-8, then walks the
 * tree to fold each string back to single bytes. WriteXmlText declares those bytes to be UTF-8 so
 * that pugixml copies them, and passes the output through a writer that makes line ends CR LF. The
 * folding must run exactly once per parse, since a second pass would damage bytes from 0x80 up.
 */
#include "engine/profiles/XmlUtils.h"

#include <algorithm>

namespace orv {
namespace {

constexpr const char* kIndent = "  ";

bool HasHighBytes(std::string_view s) {
    // char may be signed, and bytes from 0x80 up would then compare as negative.
    return std::ranges::any_of(s, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// pugixml decodes a Latin-1 file into UTF-8; this turns such a string back into bytes.
// Only character references can yield code points beyond U+00FF; they have no byte.
std::string Utf8ToLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // Only the leads 0xC2 and 0xC3 encode U+0080 to U+00FF. Byte 0xE9 arrives as 0xC3 0xA9:
        // 0x03 shifted by 6 is 0xC0, and 0x29 added gives 0xE9.
        const bool twoByte = length == 2 && i + 1 < utf8.size() && lead <= 0xC3 && lead >= 0xC2 &&
                             (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80;
        if (twoByte) {
            out += static_cast<char>(((lead & 0x03u) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu));
        } else {
            out += '?';
        }
        // A longer sequence is skipped whole and so yields one '?'; the minimum keeps a cut-off
        // one inside the text.
        i += std::min(length, utf8.size() - i);
    }
    return out;
}

void NodeToEightBit(pugi::xml_node node) {
    if (HasHighBytes(node.name())) node.set_name(Utf8ToLatin1(node.name()).c_str());
    if (HasHighBytes(node.value())) {
        const std::string value = Utf8ToLatin1(node.value());
        node.set_value(value.data(), value.size());
    }
    for (pugi::xml_attribute attr : node.attributes()) {
        if (HasHighBytes(attr.name())) attr.set_name(Utf8ToLatin1(attr.name()).c_str());
        if (HasHighBytes(attr.value())) {
            const std::string value = Utf8ToLatin1(attr.value());
            attr.set_value(value.data(), value.size());
        }
    }
}

// Iterative, so a deeply nested file cannot exhaust the stack.
void DocumentToEightBit(pugi::xml_document& doc) {
    pugi::xml_node node = doc.first_child();
    while (node) {
        NodeToEightBit(node);
        if (pugi::xml_node child = node.first_child()) {
            node = child;
            continue;
        }
        while (node && !node.next_sibling()) node = node.parent();
        // The climb stops at a node that has a next sibling, or at null above the document node,
        // which ends the walk.
        if (node) node = node.next_sibling();
    }
}

bool StartsWithXmlDeclaration(std::string_view text) {
    constexpr std::string_view kOpen = "<?xml";
    // A blank must follow, so "<?xml-stylesheet" does not count as a declaration.
    if (!text.starts_with(kOpen) || text.size() == kOpen.size()) return false;
    const char next = text[kOpen.size()];
    return next == ' ' || next == '\t' || next == '\r' || next == '\n';
}

// pugixml ends lines with LF; the files end them with CR LF.
class CrLfWriter final : public pugi::xml_writer {
public:
    explicit CrLfWriter(std::string& out) : m_out(out) {}

    // Whole runs between line ends are appended at once: a screen document is written
    // many times a second.
    void write(const void* data, std::size_t size) override {
        std::string_view bytes(static_cast<const char*>(data), size);
        while (!bytes.empty()) {
            const std::size_t end = bytes.find('\n');
            const std::string_view run = bytes.substr(0, end);
            if (!run.empty()) {
                m_out.append(run);
                // Kept across calls, because pugixml hands over its output in chunks and a CR and
                // its LF may fall into different ones.
                m_afterCr = run.back() == '\r';
            }
            if (end == std::string_view::npos) break;
            if (!m_afterCr) m_out += '\r';
            m_out += '\n';
            m_afterCr = false;
            bytes.remove_prefix(end + 1);
        }
    }

private:
    std::string& m_out;
    bool m_afterCr = false;
};

}  // namespace

std::string AddXmlDeclaration(std::string_view text) {
    if (text.empty() || text.find(kXmlDeclaration) != std::string_view::npos) return std::string(text);
    std::string result(kXmlDeclaration);
    result += text;
    return result;
}

pugi::xml_parse_result ParseXmlText(pugi::xml_document& doc, std::string_view text, unsigned options) {
    if (text.starts_with(kXmlDeclaration)) {
        const std::string_view rest = text.substr(kXmlDeclaration.size());
        const auto first = rest.find_first_not_of(" \t\r\n");
        if (first != std::string_view::npos && StartsWithXmlDeclaration(rest.substr(first))) text = rest;
    }
    doc.reset();
    const pugi::xml_parse_result result =
        doc.load_buffer(text.data(), text.size(), options, pugi::encoding_latin1);
    if (!result) {
        // pugixml keeps the part parsed before the error; this drops it. The result is a separate
        // value and keeps its offset.
        doc.reset();
        return result;
    }
    DocumentToEightBit(doc);
    return result;
}

std::string WriteXmlText(const pugi::xml_document& doc) {
    std::string out(kXmlDeclaration);
    // Appended directly rather than through the writer, so the CR is given here.
    out += "\r\n";
    CrLfWriter writer(out);
    for (const pugi::xml_node node : doc.children()) {
        if (node.type() == pugi::node_declaration) continue;
        // Native UTF-8 to UTF-8 output copies the bytes unchanged.
        node.print(writer, kIndent, pugi::format_indent, pugi::encoding_utf8);
    }
    return out;
}

}  // namespace orv
