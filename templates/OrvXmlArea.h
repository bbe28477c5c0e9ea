#pragma once
// A rectangle of a screen template: a field, a table or a free (custom) area. Coordinates are
// 1-based and inclusive; the edge setters clamp to the template's current screen (a screen of
// no rows or columns to kMaxScreenSide), so that no edge a file or a person gives overflows a
// sum or a loop over rows.
//
// Areas are owned by their template's area list and made through the factories of the kinds,
// which add them to it; a pointer to an area stays valid until the area is removed, the
// template cleared or loaded anew, or the template goes.
#include <cstdint>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace orv {

class TOrvXmlTemplate;

// A selection of the screen control: 0-based first and last cells, inclusive.
struct CellSelection {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

enum class AreaKind { Field, Custom, Table };

// The largest screen side a template takes without a screen: a field list keeps its screen's
// rows and columns in a byte.
inline constexpr int kMaxScreenSide = 255;

class TOrvXmlArea {
public:
    virtual ~TOrvXmlArea();
    TOrvXmlArea(const TOrvXmlArea&) = delete;
    TOrvXmlArea& operator=(const TOrvXmlArea&) = delete;

    virtual AreaKind Kind() const = 0;
    // The element name in the XML output.
    virtual std::string GetTagName() const { return m_tag; }
    // XML the area writes by itself (tables).
    virtual std::string GetOwnXml() const { return {}; }
    // The area's attributes into an "area" element of a template file.
    virtual void WriteXml(pugi::xml_node area) const;

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Right() const { return m_right; }
    int Bottom() const { return m_bottom; }
    void SetTop(int value);
    void SetBottom(int value);
    void SetLeft(int value);
    void SetRight(int value);

    const std::string& Id() const { return m_id; }
    const std::string& Tag() const { return m_tag; }
    // Empty clears the tag; any other text is stored through MakeXmlName.
    void SetTag(std::string_view text);
    bool Visible() const { return m_visible; }
    void SetVisible(bool value);

    TOrvXmlTemplate& Template() const { return m_template; }
    void Invalidate();
    // The current screen's rows and columns, kMaxScreenSide for a side it lacks.
    int RowLimit() const;
    int ColLimit() const;

protected:
    // Gives the area a new id: a per-process counter as 8 upper-case hex digits.
    explicit TOrvXmlArea(TOrvXmlTemplate& owner);
    // The edges in the order of a new area: right, left, bottom, top.
    void PlaceEdges(int right, int bottom, int left, int top);
    // id, tag (as written), the edges (right, bottom, top, left) and visible of a file's element;
    // ETemplateError naming file, element and attribute for an edge that is not a number.
    void ReadXml(pugi::xml_node area, const std::string& file);
    void SetOwnTag(std::string tag) { m_tag = std::move(tag); }

private:
    int m_left = 0;
    int m_top = 0;
    int m_right = 0;
    int m_bottom = 0;
    TOrvXmlTemplate& m_template;
    std::string m_id;
    std::string m_tag;
    bool m_visible = true;
};

// -1, 0 or 1 by Top, then Left.
int CompareAreaPositions(const TOrvXmlArea& a, const TOrvXmlArea& b);

// A file's integer attribute: ETemplateError "file: element attribute name: ..." when it is
// missing or not a strict 32-bit decimal.
std::int32_t ReadXmlInteger(pugi::xml_node element, const char* name, const std::string& file);
// Attribute text for a file: control bytes other than TAB, CR and LF as blanks.
void WriteXmlAttribute(pugi::xml_node element, const char* name, std::string_view value);

}  // namespace orv
