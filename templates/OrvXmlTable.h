#pragma once
// A table of a screen template: a rectangle whose rows repeat one record layout. Its columns
// and header rows are found from the screen once (DetectLayout) and then changed only by the
// user; the XML output writes one element per data row with one element per visible column.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "templates/OrvXmlArea.h"

namespace orv {

class THostFields;
class TOrvXmlTable;

class TOrvXmlColumn final {
public:
    // Appended to table, the columns renumbered, left 0, visible, no title.
    static TOrvXmlColumn& Create(TOrvXmlTable& table);
    // A column of a file's "column" element; an empty title is derived from the screen.
    static TOrvXmlColumn& CreateFromXml(TOrvXmlTable& table, pugi::xml_node column, const std::string& file);

    // The table's Left for the first column, else the stored left.
    int GetLeft() const;
    // Up to the next column's left; the last one up to the table's Right.
    int GetWidth() const;
    // A left that makes the width negative is refused; one at or before the previous
    // column's stored left becomes that left + 1. Taken into 0 .. the screen's columns first.
    void SetLeft(int value);
    // The title, or "Col<index + 1>".
    std::string GetName() const;
    // The header cells joined by blanks, as an element name.
    std::string DeriveTitle() const;
    void UpdateTitle();
    void Reindex(int index) { m_index = index; }
    void WriteXml(pugi::xml_node column) const;

    int Index() const { return m_index; }
    int StoredLeft() const { return m_left; }

    std::string Title;
    bool Visible = true;

private:
    friend class TOrvXmlTable;
    explicit TOrvXmlColumn(TOrvXmlTable& table) : m_table(table) {}

    int m_left = 0;
    TOrvXmlTable& m_table;
    int m_index = 0;
};

class TOrvXmlTable final : public TOrvXmlArea {
public:
    // A new table in owner's area list: one column and the tag "Table".
    static TOrvXmlTable& Create(TOrvXmlTemplate& owner, int right, int bottom, int left, int top);
    // A table of a file's "area" element: columns, header rows and row tag as written;
    // ETemplateError for a header-rows text that is no number.
    static TOrvXmlTable& CreateFromXml(TOrvXmlTemplate& owner, pugi::xml_node area, const std::string& file);
    ~TOrvXmlTable() override;

    AreaKind Kind() const override { return AreaKind::Table; }
    std::string GetTagName() const override { return Tag(); }
    // The data rows; raises the field list's "Invalid row" for a row the screen lacks.
    std::string GetOwnXml() const override;
    void WriteXml(pugi::xml_node area) const override;

    // Columns from the screen's image, then the header rows.
    void DetectLayout();
    void DetectHeaderRows();

    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    // std::out_of_range for a bad index.
    TOrvXmlColumn& GetColumn(int index) const;
    TOrvXmlColumn& AddColumn();
    void DeleteColumn(int index);
    void SetColumnCount(int count);

    int HeaderRows() const { return m_headerRows; }
    // Derives every column's title again, replacing typed ones. At most the table's rows.
    void SetHeaderRows(int rows);
    std::string GetRowTag() const { return m_rowTag.empty() ? "Row" : m_rowTag; }
    // Kept unchanged when the text makes no element name.
    void SetRowTag(std::string_view text);

    // Width of the table as its columns count it: Right - Left.
    int Width() const { return Right() - Left(); }
    // The trimmed text of a column's cell on row; rows the screen lacks raise "Invalid row".
    std::string CellText(const TOrvXmlColumn& column, int row) const;

private:
    friend class TOrvXmlColumn;
    explicit TOrvXmlTable(TOrvXmlTemplate& owner) : TOrvXmlArea(owner) {}
    TOrvXmlColumn& Append();
    void Renumber();
    std::string CellText(const TOrvXmlColumn& column, const THostFields& fields, int row) const;
    // rows taken into 0 .. the table's row count.
    int BoundedHeaderRows(int rows) const;

    int m_headerRows = 0;
    std::vector<std::unique_ptr<TOrvXmlColumn>> m_columns;
    std::string m_rowTag;
};

// The screen as the table sees it: one line per row up to the last row a field starts on;
// input fields as their text boxed in "X", gaps as blanks. Only the screen's cells are drawn.
std::vector<std::string> TableScreenImage(const THostFields& fields);

}  // namespace orv
