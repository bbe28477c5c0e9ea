#pragma once
// The rule of a rule set that fitted the last screen. Lives until its rule set identifies the
// next screen or goes; hold it no longer.
#include <string>

#include <pugixml.hpp>

namespace orv {

// An attribute's value; empty when the element is missing or lacks the attribute.
std::string ReadXmlAttribute(pugi::xml_node element, const char* name);

class TOrvXmlRule final {
public:
    explicit TOrvXmlRule(pugi::xml_node element) : m_element(element) {}

    std::string GetId() const { return ReadXmlAttribute(m_element, "id"); }
    // The template file's name, without folder.
    std::string GetSource() const { return ReadXmlAttribute(m_element, "source"); }
    pugi::xml_node Element() const { return m_element; }

private:
    pugi::xml_node m_element;
};

}  // namespace orv
