/*
 * Gives typed access to the attributes and repeated children of one XML element. An XmlNode holds
 * the shared document next to its element, because pugixml handles are valid only while their
 * document lives. The integer and boolean getters go through ConvertAttribute and raise on a
 * missing or unfit value, while the text and character getters do not; the setters go through
 * SetText, which adds a missing attribute. The item methods address the children of one tag by an
 * index from 0.
 */
#include "engine/profiles/XmlBinding.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "engine/base/Variant.h"
#include "engine/profiles/XmlUtils.h"

namespace orv {

XmlDocumentPtr ParseXmlDocument(std::string_view text, unsigned options) {
    auto document = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result result = ParseXmlText(*document, AddXmlDeclaration(text), options);
    // Text without an element can end here as well, where ProfileDocument::FromText accepts it as
    // an empty document.
    if (!result) {
        throw EXmlBindingError(std::string("XML error at offset ") + std::to_string(result.offset) + ": " +
                               result.description());
    }
    return document;
}
namespace {

std::string ConversionMessage(pugi::xml_node node, const char* name, const char* kindName) {
    std::string message = "Attribute ";
    message += name;
    message += " of ";
    message += node.name();
    message += ": \"";
    // A missing attribute reads as "" here, so its message looks the same as that of an empty one.
    message += node.attribute(name).value();
    message += "\" is not ";
    message += kindName;
    return message;
}

Variant ConvertAttribute(pugi::xml_node node, const char* name, VariantKind kind, const char* kindName) {
    const pugi::xml_attribute attr = node.attribute(name);
    std::optional<Variant> value;
    // A missing attribute and text that does not convert both leave value empty and raise the same
    // error.
    if (attr) value = Variant::FromText(attr.value(), kind);
    if (!value) throw EXmlConversionError(ConversionMessage(node, name, kindName));
    return *value;
}

}  // namespace

XmlNode::XmlNode(XmlDocumentPtr document, pugi::xml_node node) : m_document(std::move(document)), m_node(node) {
    // The pointer is tested first because the last test dereferences it. Comparing the roots makes
    // sure the document kept alive is the one the element belongs to; a null node already fails
    // the type test.
    if (!m_document || node.type() != pugi::node_element || node.root() != *m_document) {
        throw std::invalid_argument("XmlNode needs an element of its document");
    }
}

bool XmlNode::HasAttribute(const char* name) const {
    return static_cast<bool>(m_node.attribute(name));
}

std::string XmlNode::GetText(const char* name) const {
    // A missing attribute gives an empty string; HasAttribute tells the two apart.
    return m_node.attribute(name).value();
}

void XmlNode::SetText(const char* name, std::string_view value) {
    // The length is passed along because a string_view need not end with a zero.
    Attribute(name).set_value(value.data(), value.size());
}

std::int32_t XmlNode::GetInteger(const char* name) const {
    return static_cast<std::int32_t>(ConvertAttribute(m_node, name, VariantKind::Int32, "an integer").Int());
}

void XmlNode::SetInteger(const char* name, std::int32_t value) {
    SetText(name, std::to_string(value));
}

bool XmlNode::GetBoolean(const char* name) const {
    return ConvertAttribute(m_node, name, VariantKind::Bool, "a boolean").Bool();
}

void XmlNode::SetBoolean(const char* name, bool value) {
    SetText(name, value ? "True" : "False");
}

char XmlNode::GetCharacter(const char* name, char ifEmpty) const {
    const char* text = m_node.attribute(name).value();
    // Missing and empty attributes both give ifEmpty. Of longer text only the first byte counts:
    // "abc" gives 'a'.
    return text[0] == '\0' ? ifEmpty : text[0];
}

void XmlNode::SetCharacter(const char* name, char value) {
    SetText(name, std::string_view(&value, 1));
}

pugi::xml_node XmlNode::ChildNode(const char* name) const {
    pugi::xml_node parent = m_node;  // handles are shallow: the element itself is not const
    pugi::xml_node child = parent.child(name);
    // A missing child is added, so asking for one can change the document even through a const
    // XmlNode.
    return child ? child : parent.append_child(name);
}

pugi::xml_attribute XmlNode::Attribute(const char* name) {
    pugi::xml_attribute attr = m_node.attribute(name);
    return attr ? attr : m_node.append_attribute(name);
}

std::size_t XmlNode::ItemCount(const char* tag) const {
    std::size_t count = 0;
    for (pugi::xml_node item = m_node.child(tag); item; item = item.next_sibling(tag)) ++count;
    return count;
}

pugi::xml_node XmlNode::ItemNode(const char* tag, std::size_t index) const {
    std::size_t i = 0;
    for (pugi::xml_node item = m_node.child(tag); item; item = item.next_sibling(tag)) {
        // The count goes up after the comparison, so index 0 is the first item. With two items,
        // index 2 matches none and reaches the exception below.
        if (i++ == index) return item;
    }
    throw std::out_of_range(std::string("No item ") + std::to_string(index) + " in " + m_node.name());
}

pugi::xml_node XmlNode::InsertItemNode(const char* tag, std::size_t index) {
    // With two items, index 0 or 1 inserts before that item, 2 adds behind the last one, and 3
    // raises out_of_range from ItemNode before anything is inserted.
    if (index == ItemCount(tag)) {
        pugi::xml_node last = m_node.last_child();
        while (last && std::string_view(last.name()) != tag) last = last.previous_sibling();
        // After the last item, so the items stay together even among other children.
        return last ? m_node.insert_child_after(tag, last) : m_node.append_child(tag);
    }
    return m_node.insert_child_before(tag, ItemNode(tag, index));
}

void XmlNode::DeleteItemNode(const char* tag, std::size_t index) {
    // ItemNode raises for an index out of range, so nothing is removed then.
    m_node.remove_child(ItemNode(tag, index));
}

void XmlNode::ClearItemNodes(const char* tag) {
    // Each call removes the first child with this tag and returns false once none is left;
    // children with other tags stay.
    while (m_node.remove_child(tag)) {
    }
}

}  // namespace orv
