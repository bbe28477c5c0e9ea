#pragma once
// Binding classes of the XML screen document: root ORVANE with status and screen.
//
// Reading a child element through its property appends it empty when it is missing (the
// engine's binding rule, XmlBinding.h), so a reader that must tell a missing element from an
// empty one asks Has... first. Element text is the engine's 8-bit text.
#include "engine/profiles/XmlBinding.h"

#include <string>
#include <string_view>

namespace orv {

// An element whose own text is a value.
class XmlValueNode : public XmlNode {
public:
    using XmlNode::XmlNode;
    std::string NodeValue() const { return Node().text().get(); }
    void SetNodeValue(std::string_view value);
};

// field/name: the field's name, with its length.
class TXMLXmlNameType final : public XmlValueNode {
public:
    using XmlValueNode::XmlValueNode;
    std::string GetLen() const { return GetText("len"); }
    void SetLen(int value) { SetInteger("len", value); }
};

// field/attr: byte, eab, display, prot, numeric, intense, mdt.
class TXMLAttrType final : public XmlNode {
public:
    using XmlNode::XmlNode;
};

// field/value: the content, with its maximum and actual length.
class TXMLValueType final : public XmlValueNode {
public:
    using XmlValueNode::XmlValueNode;
    bool HasMaxlen() const { return HasAttribute("maxlen"); }
    // EXmlConversionError when missing or not a number.
    int GetMaxlen() const { return GetInteger("maxlen"); }
    void SetMaxlen(int value) { SetInteger("maxlen", value); }
    void SetLen(int value) { SetInteger("len", value); }
};

class TXMLFieldType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    // The "name" attribute, "R%.2dC%.2d".
    std::string GetPositionName() const { return GetText("name"); }
    void SetPositionName(std::string_view value) { SetText("name", value); }
    TXMLXmlNameType Name() const { return ChildElement<TXMLXmlNameType>("name"); }
    TXMLAttrType Attr() const { return ChildElement<TXMLAttrType>("attr"); }
    TXMLValueType Value() const { return ChildElement<TXMLValueType>("value"); }
};

class TXMLFieldsType final : public XmlNodeCollection<TXMLFieldType> {
public:
    TXMLFieldsType(XmlDocumentPtr document, pugi::xml_node node)
        : XmlNodeCollection<TXMLFieldType>(std::move(document), node, "field") {}
};

class TXMLScreenType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    XmlValueNode Rows() const { return ChildElement<XmlValueNode>("rows"); }
    XmlValueNode Cols() const { return ChildElement<XmlValueNode>("cols"); }
    XmlValueNode Type() const { return ChildElement<XmlValueNode>("type"); }
    XmlValueNode Model() const { return ChildElement<XmlValueNode>("model"); }
    TXMLFieldsType Fields() const { return ChildElement<TXMLFieldsType>("fields"); }
    bool Has(const char* name) const { return Node().child(name) != nullptr; }
};

// status/xmlscreen: the screen name.
class TXMLXmlscreenType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    std::string GetName() const { return GetText("name"); }
    void SetName(std::string_view value) { SetText("name", value); }
};

class TXMLStatusType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    XmlValueNode Direction() const { return ChildElement<XmlValueNode>("direction"); }
    XmlValueNode Transaction() const { return ChildElement<XmlValueNode>("transaction"); }
    XmlValueNode CursorPos() const { return ChildElement<XmlValueNode>("cursor_pos"); }
    XmlValueNode Session() const { return ChildElement<XmlValueNode>("session"); }
    XmlValueNode State() const { return ChildElement<XmlValueNode>("state"); }
    TXMLXmlscreenType Xmlscreen() const { return ChildElement<TXMLXmlscreenType>("xmlscreen"); }
    XmlValueNode CursorField() const { return ChildElement<XmlValueNode>("cursor_field"); }
    XmlValueNode Key() const { return ChildElement<XmlValueNode>("key"); }
    XmlValueNode Timestamp() const { return ChildElement<XmlValueNode>("timestamp"); }
    bool Has(const char* name) const { return Node().child(name) != nullptr; }
};

class TXMLORVANEType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    bool HasStatus() const { return Node().child("status") != nullptr; }
    TXMLStatusType Status() const { return ChildElement<TXMLStatusType>("status"); }
    TXMLScreenType Screen() const { return ChildElement<TXMLScreenType>("screen"); }
};

// A new document whose root is ORVANE.
TXMLORVANEType NewOrvaneDocument();
// The text parsed (read as 8-bit bytes); EXmlBindingError when it does not parse or its root
// is not ORVANE.
TXMLORVANEType ParseOrvaneDocument(std::string_view text);
// The engine's written form of the document (two spaces, CR LF) without the declaration.
std::string OrvaneText(const TXMLORVANEType& root);

}  // namespace orv
