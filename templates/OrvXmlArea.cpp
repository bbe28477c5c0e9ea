#include "templates/OrvXmlArea.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "templates/OrvXmlTemplate.h"
#include "templates/TemplateText.h"

namespace orv {

namespace {

std::string NewAreaId() {
    static std::atomic<std::uint32_t> counter{0};
    char text[9];
    std::snprintf(text, sizeof text, "%08X", ++counter);
    return text;
}

}  // namespace

TOrvXmlArea::TOrvXmlArea(TOrvXmlTemplate& owner) : m_template(owner), m_id(NewAreaId()) {}

TOrvXmlArea::~TOrvXmlArea() { m_template.AreaGone(*this); }

int TOrvXmlArea::RowLimit() const {
    const int rows = m_template.ScreenRows();
    return rows > 0 ? rows : kMaxScreenSide;
}

int TOrvXmlArea::ColLimit() const {
    const int cols = m_template.ScreenCols();
    return cols > 0 ? cols : kMaxScreenSide;
}

void TOrvXmlArea::SetTop(int value) {
    m_top = std::min(value, RowLimit());
    if (m_bottom > 0 && m_bottom < value) m_top = m_bottom - 1;
    if (m_top <= 0) m_top = 1;
    Invalidate();
}

void TOrvXmlArea::SetBottom(int value) {
    m_bottom = std::min(value, RowLimit());
    if (m_bottom < m_top) m_bottom = m_top + 1;
    Invalidate();
}

void TOrvXmlArea::SetLeft(int value) {
    m_left = std::min(value, ColLimit());
    if (m_right > 0 && m_right < value) m_left = m_right - 1;
    if (m_left <= 0) m_left = 1;
    Invalidate();
}

void TOrvXmlArea::SetRight(int value) {
    m_right = std::min(value, ColLimit());
    if (m_right < m_left) m_right = m_left + 1;
    Invalidate();
}

void TOrvXmlArea::SetTag(std::string_view text) {
    m_tag = text.empty() ? std::string() : MakeXmlName(text);
    Invalidate();
}

void TOrvXmlArea::SetVisible(bool value) {
    m_visible = value;
    Invalidate();
}

void TOrvXmlArea::Invalidate() { m_template.Invalidate(); }

void TOrvXmlArea::PlaceEdges(int right, int bottom, int left, int top) {
    SetRight(right);
    SetLeft(left);
    SetBottom(bottom);
    SetTop(top);
    m_visible = true;
}

void TOrvXmlArea::ReadXml(pugi::xml_node area, const std::string& file) {
    const std::int32_t right = ReadXmlInteger(area, "right", file);
    const std::int32_t bottom = ReadXmlInteger(area, "bottom", file);
    const std::int32_t top = ReadXmlInteger(area, "top", file);
    const std::int32_t left = ReadXmlInteger(area, "left", file);
    m_id = ReadXmlAttribute(area, "id");
    m_tag = ReadXmlAttribute(area, "tag");
    SetRight(right);
    SetBottom(bottom);
    SetTop(top);
    SetLeft(left);
    m_visible = ReadXmlAttribute(area, "visible") != "n";
}

void TOrvXmlArea::WriteXml(pugi::xml_node area) const {
    if (!m_id.empty()) WriteXmlAttribute(area, "id", m_id);
    const std::string tag = GetTagName();
    if (!tag.empty()) WriteXmlAttribute(area, "tag", tag);
    area.append_attribute("top").set_value(m_top);
    area.append_attribute("left").set_value(m_left);
    area.append_attribute("bottom").set_value(m_bottom);
    area.append_attribute("right").set_value(m_right);
    if (!m_visible) area.append_attribute("visible").set_value("n");
}

int CompareAreaPositions(const TOrvXmlArea& a, const TOrvXmlArea& b) {
    if (a.Top() != b.Top()) return a.Top() < b.Top() ? -1 : 1;
    if (a.Left() != b.Left()) return a.Left() < b.Left() ? -1 : 1;
    return 0;
}

std::int32_t ReadXmlInteger(pugi::xml_node element, const char* name, const std::string& file) {
    const pugi::xml_attribute attribute = element.attribute(name);
    std::int32_t value = 0;
    if (!attribute) {
        throw ETemplateError(file + ": element \"" + element.name() + "\" lacks the attribute \"" + name + "\"");
    }
    if (!ParseDecimal(attribute.value(), value)) {
        throw ETemplateError(file + ": element \"" + element.name() + "\" attribute \"" + name + "\": \"" +
                             attribute.value() + "\" is not a 32-bit decimal integer");
    }
    return value;
}

void WriteXmlAttribute(pugi::xml_node element, const char* name, std::string_view value) {
    element.append_attribute(name).set_value(BlankControlBytes(value).c_str());
}

}  // namespace orv
