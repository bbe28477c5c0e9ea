#pragma once
// Binding of the transfer definition element "INDFILE": attributes Name and Id, one child
// element per setting holding its value as text. Reading goes through the engine's default
// readers (GetAttributeDef, GetChildValueDef), so a missing or unreadable item gives the
// caller's default; writing puts the children in the order a caller sets them.
#include "engine/profiles/XmlBinding.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

inline constexpr const char* kIndFileElement = "INDFILE";

class TXMLINDFILEType final : public XmlNode {
public:
    using XmlNode::XmlNode;

    // Children: the text of a missing or unreadable one is def (a missing one is appended
    // empty, as the engine's child reader does).
    std::string ChildText(const char* name, const std::string& def) const;
    std::int32_t ChildInteger(const char* name, std::int32_t def) const;
    bool ChildBoolean(const char* name, bool def) const;

    // Sets the child's text, appending the child when it is missing.
    void SetChildText(const char* name, std::string_view value);
    void SetChildInteger(const char* name, std::int32_t value);
    // "true" or "false".
    void SetChildBoolean(const char* name, bool value);
};

// The root element of document bound; EXmlBindingError when the root is no INDFILE.
TXMLINDFILEType GetINDFILE(const XmlDocumentPtr& document);
// A new document of XML version "1.0" with an empty INDFILE root.
TXMLINDFILEType NewINDFILE();

}  // namespace orv
