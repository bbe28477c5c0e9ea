#pragma once
// Typed access to the elements of an engine XML document: the base of every binding class.
//
// A binding object is a light handle: the document it belongs to (shared, so a handle keeps
// its document alive) and one element of it. Copies refer to the same element. Handles of
// one document may be used by one thread at a time.
//
// Value forms: text as it stands; integers in decimal; booleans written "True" or "False"
// and read as "True"/"False" in any letter case or a number (0 false); a character as a
// one-character text. Reading a typed value never changes the document; an element
// property appends its child element when it is missing, so elements appear in the order
// in which a writer first touches them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "engine/base/OrvExceptions.h"

namespace orv {

using XmlDocumentPtr = std::shared_ptr<pugi::xml_document>;

// A document that cannot be read or bound: unreadable file, broken XML, wrong root element.
class EXmlBindingError final : public EOrvException {
public:
    using EOrvException::EOrvException;
};

// A typed attribute whose text is missing, empty or does not convert to the type.
class EXmlConversionError final : public EOrvException {
public:
    using EOrvException::EOrvException;
};

// A new document of text; a text without the engine's XML declaration gets it first
// (AddXmlDeclaration). EXmlBindingError "XML error at offset N: why" when it does not parse.
// options are pugixml's parse options.
XmlDocumentPtr ParseXmlDocument(std::string_view text, unsigned options = pugi::parse_default);

class XmlNode {
public:
    // node must be an element of document (std::invalid_argument otherwise).
    XmlNode(XmlDocumentPtr document, pugi::xml_node node);

    const XmlDocumentPtr& Document() const { return m_document; }
    pugi::xml_node Node() const { return m_node; }

    bool HasAttribute(const char* name) const;

    // A missing attribute reads as the empty text.
    std::string GetText(const char* name) const;
    void SetText(const char* name, std::string_view value);

    // EXmlConversionError for a missing, empty or non-converting text.
    std::int32_t GetInteger(const char* name) const;
    void SetInteger(const char* name, std::int32_t value);
    bool GetBoolean(const char* name) const;
    void SetBoolean(const char* name, bool value);

    // The text's first character; ifEmpty for a missing or empty text.
    char GetCharacter(const char* name, char ifEmpty) const;
    void SetCharacter(const char* name, char value);

protected:
    // The child element bound to its class, appended empty when missing (the document
    // changes even though the handle is const: handles are shallow).
    template <class Element>
    Element ChildElement(const char* name) const {
        return Element(m_document, ChildNode(name));
    }

    // Children named tag, the items of a collection element; an index counts those only.
    std::size_t ItemCount(const char* tag) const;
    pugi::xml_node ItemNode(const char* tag, std::size_t index) const;  // std::out_of_range
    pugi::xml_node InsertItemNode(const char* tag, std::size_t index);  // index <= count
    void DeleteItemNode(const char* tag, std::size_t index);            // std::out_of_range
    void ClearItemNodes(const char* tag);

private:
    pugi::xml_node ChildNode(const char* name) const;
    pugi::xml_attribute Attribute(const char* name);

    XmlDocumentPtr m_document;
    pugi::xml_node m_node;
};

// An element whose children named ItemTag are the items of an ordered collection, each
// bound to Item. Children of other names are left alone and not counted. itemTag must
// outlive the collection (the binding classes pass string literals).
template <class Item>
class XmlNodeCollection : public XmlNode {
public:
    XmlNodeCollection(XmlDocumentPtr document, pugi::xml_node node, const char* itemTag)
        : XmlNode(std::move(document), node), m_itemTag(itemTag) {}

    std::size_t Count() const { return ItemCount(m_itemTag); }
    Item Items(std::size_t index) const { return Item(Document(), ItemNode(m_itemTag, index)); }
    // A new empty item at the end, or before the item at index (index == Count appends).
    Item Add() { return Insert(Count()); }
    Item Insert(std::size_t index) { return Item(Document(), InsertItemNode(m_itemTag, index)); }
    void Delete(std::size_t index) { DeleteItemNode(m_itemTag, index); }
    void Clear() { ClearItemNodes(m_itemTag); }

private:
    const char* m_itemTag;
};

}  // namespace orv
