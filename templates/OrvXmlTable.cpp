#include "templates/OrvXmlTable.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/fields/HostFields.h"
#include "engine/log/OrvIntfLogg.h"
#include "templates/OrvXmlRule.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/TemplateText.h"

namespace orv {

namespace {

bool IsBlankByte(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool HasDigit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An element name for the output: names read from a file as written may be none.
std::string OutputName(std::string name) { return name.empty() || IsXmlName(name) ? name : MakeXmlName(name); }

}  // namespace

std::vector<std::string> TableScreenImage(const THostFields& fields) {
    std::vector<std::string> lines;
    const int rows = fields.Rows();
    const int cols = fields.Cols();
    fields.WithFields([&](std::span<const FieldPtr> list) {
        for (const auto& field : list) {
            const int row = field->Row();
            const int col = field->Col();
            if (row < 1 || row > rows || col < 1 || col > cols) continue;
            if (lines.size() < static_cast<std::size_t>(row)) lines.resize(static_cast<std::size_t>(row));
            const auto length = static_cast<std::size_t>(std::max<int>(field->Len(), 0));
            const std::string data = field->GetData();
            std::string piece;
            if (field->GetEditable()) {
                const std::string_view trimmed = TrimControl(data);
                const std::size_t leading = trimmed.empty() ? 0 : static_cast<std::size_t>(trimmed.data() - data.data());
                piece.assign(leading, 'X');
                piece += trimmed;
                if (piece.size() < length) piece.resize(length, 'X');
            } else {
                piece = data;
                if (piece.size() < length) piece.resize(length, ' ');
            }
            piece.resize(std::min(piece.size(), length));
            std::string& line = lines[static_cast<std::size_t>(row - 1)];
            if (line.size() < static_cast<std::size_t>(col - 1)) line.resize(static_cast<std::size_t>(col - 1), ' ');
            line += piece;
            if (line.size() > static_cast<std::size_t>(cols)) line.resize(static_cast<std::size_t>(cols));
        }
    });
    return lines;
}

// --- columns ---

TOrvXmlColumn& TOrvXmlColumn::Create(TOrvXmlTable& table) {
    TOrvXmlColumn& column = table.Append();
    column.SetLeft(0);
    column.Visible = true;
    return column;
}

TOrvXmlColumn& TOrvXmlColumn::CreateFromXml(TOrvXmlTable& table, pugi::xml_node element, const std::string& file) {
    const std::int32_t left = ReadXmlInteger(element, "left", file);
    TOrvXmlColumn& column = table.Append();
    column.SetLeft(left);
    column.Visible = ReadXmlAttribute(element, "visible") != "n";
    column.Title = ReadXmlAttribute(element, "title");
    if (column.Title.empty()) column.Title = column.DeriveTitle();
    return column;
}

int TOrvXmlColumn::GetLeft() const { return m_index == 0 ? m_table.Left() : m_left; }

int TOrvXmlColumn::GetWidth() const {
    const auto next = static_cast<std::size_t>(m_index) + 1;
    if (next < m_table.m_columns.size()) return m_table.m_columns[next]->GetLeft() - GetLeft();
    return m_table.Right() - GetLeft();
}

void TOrvXmlColumn::SetLeft(int value) {
    const int old = m_left;
    m_left = std::clamp(value, 0, m_table.ColLimit());
    if (GetWidth() < 0) {
        m_left = old;
    } else if (m_index > 0) {
        const int before = m_table.m_columns[static_cast<std::size_t>(m_index) - 1]->m_left;
        if (m_left <= before) m_left = before + 1;
    }
    m_table.Invalidate();
}

std::string TOrvXmlColumn::GetName() const {
    if (!Title.empty()) return Title;
    char name[24];
    std::snprintf(name, sizeof name, "Col%d", m_index + 1);
    return name;
}

std::string TOrvXmlColumn::DeriveTitle() const {
    const auto fields = m_table.Template().GetHostFields();
    std::string joined;
    for (int i = 0; i < m_table.m_headerRows; ++i) {
        const int row = m_table.Top() + i;
        if (i > 0) joined += ' ';
        if (row >= 1 && row <= fields->Rows()) joined += m_table.CellText(*this, *fields, row);
    }
    return std::string(TrimControl(MakeXmlName(joined)));
}

void TOrvXmlColumn::UpdateTitle() { Title = DeriveTitle(); }

void TOrvXmlColumn::WriteXml(pugi::xml_node element) const {
    WriteXmlAttribute(element, "title", Title);
    element.append_attribute("left").set_value(GetLeft());
    if (!Visible) element.append_attribute("visible").set_value("n");
}

// --- tables ---

TOrvXmlTable& TOrvXmlTable::Create(TOrvXmlTemplate& owner, int right, int bottom, int left, int top) {
    auto& table =
        static_cast<TOrvXmlTable&>(owner.Areas().Add(std::unique_ptr<TOrvXmlTable>(new TOrvXmlTable(owner))));
    table.PlaceEdges(right, bottom, left, top);
    TOrvXmlColumn::Create(table);
    table.SetOwnTag("Table");
    return table;
}

TOrvXmlTable& TOrvXmlTable::CreateFromXml(TOrvXmlTemplate& owner, pugi::xml_node element, const std::string& file) {
    auto& table =
        static_cast<TOrvXmlTable&>(owner.Areas().Add(std::unique_ptr<TOrvXmlTable>(new TOrvXmlTable(owner))));
    table.ReadXml(element, file);
    if (const pugi::xml_node header = element.child("header-rows")) {
        std::int32_t rows = 0;
        if (!ParseDecimal(header.child_value(), rows)) {
            throw ETemplateError(file + ": element \"header-rows\": \"" + header.child_value() +
                                 "\" is not a 32-bit decimal integer");
        }
        table.m_headerRows = table.BoundedHeaderRows(rows);
        if (table.m_headerRows != rows) {
            LogText(1, file + ": header-rows " + std::to_string(rows) + " taken as " +
                           std::to_string(table.m_headerRows) + ", within the table's rows");
        }
    }
    table.m_rowTag = ReadXmlAttribute(element, "row-tag");
    for (pugi::xml_node column = element.child("columns").child("column"); column;
         column = column.next_sibling("column")) {
        TOrvXmlColumn::CreateFromXml(table, column, file);
    }
    return table;
}

TOrvXmlTable::~TOrvXmlTable() = default;

TOrvXmlColumn& TOrvXmlTable::Append() {
    m_columns.push_back(std::unique_ptr<TOrvXmlColumn>(new TOrvXmlColumn(*this)));
    Renumber();
    return *m_columns.back();
}

void TOrvXmlTable::Renumber() {
    for (std::size_t i = 0; i < m_columns.size(); ++i) m_columns[i]->Reindex(static_cast<int>(i));
}

TOrvXmlColumn& TOrvXmlTable::GetColumn(int index) const {
    if (index < 0 || index >= GetColumnCount()) throw std::out_of_range("column index out of range");
    return *m_columns[static_cast<std::size_t>(index)];
}

TOrvXmlColumn& TOrvXmlTable::AddColumn() {
    TOrvXmlColumn& column = TOrvXmlColumn::Create(*this);
    Invalidate();
    return column;
}

void TOrvXmlTable::DeleteColumn(int index) {
    if (index < 0 || index >= GetColumnCount()) throw std::out_of_range("column index out of range");
    m_columns.erase(m_columns.begin() + index);
    Renumber();
    Invalidate();
}

void TOrvXmlTable::SetColumnCount(int count) {
    const int current = GetColumnCount();
    if (count > current) {
        const int width = current > 0 ? m_columns.back()->GetWidth() : Width();
        const int adding = count - current;
        for (int i = 0; i < adding; ++i) {
            const int start = GetColumnCount() > 1 ? m_columns.back()->GetLeft() : Left();
            AddColumn().SetLeft(start + width / (adding + 1));
        }
    } else {
        for (int i = current - 1; i >= std::max(count, 0); --i) DeleteColumn(i);
    }
}

int TOrvXmlTable::BoundedHeaderRows(int rows) const { return std::clamp(rows, 0, std::max(Bottom() - Top() + 1, 0)); }

void TOrvXmlTable::SetHeaderRows(int rows) {
    m_headerRows = BoundedHeaderRows(rows);
    for (const auto& column : m_columns) column->UpdateTitle();
    Invalidate();
}

void TOrvXmlTable::SetRowTag(std::string_view text) {
    std::string name = MakeXmlName(text);
    if (!name.empty()) m_rowTag = std::move(name);
    Invalidate();
}

std::string TOrvXmlTable::CellText(const TOrvXmlColumn& column, const THostFields& fields, int row) const {
    const std::string line = fields.GetRowText(row);
    const int left = column.GetLeft();
    const int width = column.GetWidth();
    if (left < 1 || width <= 0 || static_cast<std::size_t>(left - 1) >= line.size()) return {};
    return std::string(TrimControl(std::string_view(line).substr(static_cast<std::size_t>(left - 1),
                                                                  static_cast<std::size_t>(width))));
}

std::string TOrvXmlTable::CellText(const TOrvXmlColumn& column, int row) const {
    return CellText(column, *Template().GetHostFields(), row);
}

void TOrvXmlTable::DetectLayout() {
    const auto fields = Template().GetHostFields();
    const std::vector<std::string> image = TableScreenImage(*fields);
    const int width = Width();
    std::vector<int> counters(static_cast<std::size_t>(std::max(width, 0)), 0);
    const int bottom = std::min(Bottom(), fields->Rows());
    for (int row = std::max(Top(), 1); row <= bottom && width > 0; ++row) {
        if (static_cast<std::size_t>(row) > image.size()) break;
        const std::string& line = image[static_cast<std::size_t>(row - 1)];
        if (Left() < 1 || static_cast<std::size_t>(Left() - 1) >= line.size()) continue;
        const std::string_view piece =
            std::string_view(line).substr(static_cast<std::size_t>(Left() - 1), static_cast<std::size_t>(width));
        // A piece's last position never counts: the table's rightmost column stays out.
        for (std::size_t i = 0; i + 1 < piece.size(); ++i) {
            if (!IsBlankByte(piece[i])) ++counters[i];
        }
    }
    struct Run {
        int start;
        int end;
    };
    std::vector<Run> runs;
    for (int i = 0; i <= width - 2; ++i) {
        if (counters[static_cast<std::size_t>(i)] == 0) continue;
        int j = i;
        while (j + 1 <= width - 2 && counters[static_cast<std::size_t>(j) + 1] > 0) ++j;
        runs.push_back({Left() + i, Left() + j + 1});
        i = j;
    }
    while (GetColumnCount() > 1) DeleteColumn(GetColumnCount() - 1);
    if (runs.empty()) {
        if (GetColumnCount() > 0) DeleteColumn(0);
    } else {
        if (GetColumnCount() == 0) AddColumn();
        for (std::size_t j = 1; j < runs.size(); ++j) {
            const int gapStart = runs[j - 1].end;
            AddColumn().SetLeft(gapStart + (runs[j].start - gapStart) / 2);
        }
    }
    DetectHeaderRows();
}

void TOrvXmlTable::DetectHeaderRows() {
    m_headerRows = 0;
    if (Bottom() - Top() < 3) return;
    const auto fields = Template().GetHostFields();
    const int bottom = std::min(Bottom(), fields->Rows());
    const auto cell = [&](const TOrvXmlColumn& column, int row) {
        return row >= 1 && row <= fields->Rows() ? CellText(column, *fields, row) : std::string();
    };
    for (const auto& column : m_columns) {
        for (int row = Top() + 2; row <= bottom; ++row) {
            const std::string text = cell(*column, row);
            if (text.empty() || !HasDigit(text)) continue;
            int headings = 0;
            for (int top = Top(); top <= Top() + 2; ++top) {
                if (!HasDigit(cell(*column, top))) ++headings;
            }
            SetHeaderRows(headings);
            return;
        }
    }
}

std::string TOrvXmlTable::GetOwnXml() const {
    const auto fields = Template().GetHostFields();
    const std::string name = MakeXmlName(GetTagName());
    const std::string rowTag = OutputName(GetRowTag());
    std::string out;
    if (!name.empty()) out += "<" + name + ">";
    for (int row = Top() + m_headerRows; row <= Bottom(); ++row) {
        std::string rowText = "<" + rowTag + ">";
        int empty = 0;
        for (const auto& column : m_columns) {
            const std::string text = CellText(*column, *fields, row);
            if (text.empty()) ++empty;
            if (!column->Visible) continue;
            std::string cellName = OutputName(column->GetName());
            if (cellName.empty()) cellName = "Col" + std::to_string(column->Index() + 1);
            rowText += "<" + cellName + ">" + EscapeXmlText(BlankControlBytes(text)) + "</" + cellName + ">";
        }
        if (empty < GetColumnCount()) out += rowText + "</" + rowTag + ">";
    }
    if (!name.empty()) out += "</" + name + ">";
    return out;
}

void TOrvXmlTable::WriteXml(pugi::xml_node element) const {
    TOrvXmlArea::WriteXml(element);
    element.append_attribute("type").set_value("Table");
    WriteXmlAttribute(element, "row-tag", GetRowTag());
    element.append_child("header-rows").text().set(m_headerRows);
    pugi::xml_node columns = element.append_child("columns");
    for (const auto& column : m_columns) column->WriteXml(columns.append_child("column"));
}

}  // namespace orv
