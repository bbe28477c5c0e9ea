/*
 * Turns a host field list into two parallel planes, one of character bytes and one of field
 * indexes. UpdateScreen drives a rebuild: it empties the planes, copies the list, places the
 * fields in list order, lays the message line over them and hands the visible range to the paint
 * hook. Indexes in the plane point into m_fields, so both must come from the same rebuild.
 * PutFieldText and SetTextAt change the view and flag the field, leaving its data alone. Fields
 * count from 1 and cells from 0, hence the many subtractions of one.
 */
#include "emulator/ScreenGrid.h"

#include <algorithm>
#include <exception>
#include <string>

#include "emulator/ScreenText.h"
#include "engine/fields/OrvHotSpotField.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/session/ScreenText.h"

namespace orv {

// SetRows calls the SizeChanged and Repaint hooks from in here, so a widget's hooks must be ready
// for calls before its grid is fully constructed.
ScreenGrid::ScreenGrid(TScreenProps& props, ScreenGridHooks* hooks)
    : m_props(props), m_hooks(hooks ? hooks : &m_noHooks), m_ownFields(THostFields::Create()) {
    m_indexes.fill(kNoField);
    SetRows(24);
    SetCols(80);
}

// ------------------------------------------------------------------ cells

void ScreenGrid::LogRefused(int col, int row) {
    // Asked first so that the message is not put together when level 1 is off; a bad field list
    // can refuse many cells.
    if (!ProcessLogOn(1)) return;
    LogText(1, "Screen grid: cell (" + std::to_string(col) + ", " + std::to_string(row) +
                   ") lies outside the grid and is not written");
}

bool ScreenGrid::SetCell(int col, int row, std::uint8_t ch, std::int16_t index) {
    if (!InGrid(col, row)) {
        LogRefused(col, row);
        return false;
    }
    m_chars[CellIndex(col, row)] = ch;
    m_indexes[CellIndex(col, row)] = index;
    return true;
}

// Leaves the index plane alone, so the cell still belongs to the same field afterwards.
bool ScreenGrid::SetCharAt(int col, int row, std::uint8_t ch) {
    if (!InGrid(col, row)) {
        LogRefused(col, row);
        return false;
    }
    m_chars[CellIndex(col, row)] = ch;
    return true;
}

// ------------------------------------------------------------------ fields

TOrvField* ScreenGrid::HeaderField() const {
    const auto fields = GetFields();
    return fields ? &fields->HeaderField() : nullptr;
}

// Answers a 1-based row. A header without a row, or with one below the screen, falls to the last
// row: row 0 on a 25-row screen gives 25.
int ScreenGrid::MessageLineRow(const TOrvField& header) const {
    return header.Row() == 0 || header.Row() > m_rows ? m_rows : header.Row();
}

TOrvField* ScreenGrid::GetFieldAt(int col, int row) const {
    if (col < 0 || row < 0) return nullptr;
    const int index = GetFieldIndexAt(col, row);
    // kNoField passes this test too and GetField answers null for it. Just kMessageLine, being
    // lower, goes on to the header field.
    if (index >= kNoField) return GetField(index);
    TOrvField* header = HeaderField();
    if (header && (header->Row() == 0 || header->Row() > m_rows)) header->SetRow(static_cast<std::int16_t>(m_rows));
    return header;
}

// ------------------------------------------------------------------ building

void ScreenGrid::TakeFields() {
    m_fields.clear();
    m_hotspots.clear();
    const auto fields = GetFields();
    if (!fields) return;
    fields->WithFields([this](std::span<const FieldPtr> list) { m_fields.assign(list.begin(), list.end()); });
    m_hotspots.clear();
    // One entry for each field, null when it is no hotspot, so both lists share their indexes. The
    // raw pointers rely on m_fields holding the fields.
    for (const FieldPtr& field : m_fields) m_hotspots.push_back(dynamic_cast<const TOrvHotSpotField*>(field.get()));
}

void ScreenGrid::ClearCells() {
    m_chars.fill(kEmptyCell);
    m_indexes.fill(kNoField);
}

// Empties the planes but not m_fields, so GetField still answers the fields of the last rebuild.
void ScreenGrid::ClearScreen() {
    ClearSelection();
    ClearCells();
    MarkAll();
    m_hooks->Repaint();
}

void ScreenGrid::MarkAll() {
    m_dirty = {0, m_rows - 1, 0, m_cols - 1};
}

// The attribute normally takes the cell before the field's first character; with the graphic rule
// it takes that first cell itself. A field at column 1, row 1 has no cell before it, so on an 80
// by 25 screen its attribute wraps to cell (79, 24).
void ScreenGrid::PlaceAttribute(int index, const TOrvField& field, bool graphicRule) {
    const bool graphic = graphicRule && field.Attr().Contains(TORVAttrTypes::attGraphic);
    int col = graphic ? field.Col() - 1 : field.Col() - 2;
    int row = field.Row() - 1;
    if (col < 0) {
        col = GetCols() - 1;
        --row;
    }
    if (row < 0) row = m_rows - 1;
    if (!InGrid(col, row)) {
        LogRefused(col, row);
        return;
    }
    if (m_indexes[CellIndex(col, row)] != kNoField) return;  // the first field in list order keeps it
    m_chars[CellIndex(col, row)] = graphic ? kGraphicAttributeCell : kAttributeCell;
    m_indexes[CellIndex(col, row)] = static_cast<std::int16_t>(index);
}

// Fields may overlap: data written here takes over cells of earlier fields, while an attribute
// gives way to whatever field already holds its cell.
void ScreenGrid::PlaceField(int index, const TOrvField& field) {
    PlaceAttribute(index, field, true);
    const std::string data = field.GetData();
    const bool graphic = field.Attr().Contains(TORVAttrTypes::attGraphic);
    const int cols = GetCols();
    if (cols <= 0) return;
    // The cell moves on by one: a division per cell cost as much as the rest of the placing.
    // Positions before the row's start (a column below 1) take the division's answer.
    int col = 0;
    int row = 0;
    // p is the 0-based offset from the start of the field's row. With 80 columns, a field at
    // column 79 with length 4 fills cells 78 and 79, then 0 and 1 of the next row.
    for (int j = 0, p = field.Col() - 1; j < field.Len(); ++j, ++p) {
        if (j == 0 || p <= 0) {
            col = p % cols;
            row = field.Row() - 1 + p / cols;
        } else if (++col == cols) {
            col = 0;
            ++row;
        }
        if (row >= kGridRows) {
            // Rows only grow from here: the rest of the field is refused as a whole.
            if (ProcessLogOn(1))
                LogText(1, "Screen grid: field " + std::to_string(index) + " runs past the grid at cell (" +
                               std::to_string(col) + ", " + std::to_string(row) + "); " +
                               std::to_string(field.Len() - j) + " cells are not written");
            return;
        }
        // A column below 1 gives a negative cell here. The loop goes on, since later characters of
        // the field can still fall inside the grid.
        if (!InGrid(col, row)) {
            LogRefused(col, row);
            continue;
        }
        const std::size_t cell = CellIndex(col, row);
        m_indexes[cell] = static_cast<std::int16_t>(index);
        // The graphic attribute marker stays in place of the character that would fall on it; the
        // cell's index has already been updated.
        if (m_chars[cell] == kGraphicAttributeCell) continue;
        // Data shorter than the field is filled up with empty cells, except in a graphic field,
        // where the cells keep what was there before.
        if (static_cast<std::size_t>(j) < data.size())
            m_chars[cell] = static_cast<std::uint8_t>(data[static_cast<std::size_t>(j)]);
        else if (!graphic)
            m_chars[cell] = kEmptyCell;
    }
}

// Errors from the focus hook are caught here; others pass to the caller, possibly with the planes
// half built. Without a field list the grid is left empty and neither painted nor counted as an
// update.
void ScreenGrid::UpdateScreen() {
    m_hooks->UpdateBlinkTimer();
    m_hooks->FieldSelected(nullptr);
    if (!m_is5250) m_props.SetUseInvalidCharsAsMask(false);
    if (m_focusOnPaint) {
        try {
            m_hooks->FocusScreen();
        } catch (const std::exception& e) {
            LogText(1, std::string("Screen grid: focus failed: ") + e.what());
        }
    }
    ClearSelection();
    ClearCells();
    TakeFields();
    const auto fields = GetFields();
    if (!fields) return;

    for (const FieldPtr& field : m_fields) {
        // A field holding nothing but blanks does not count as modified. This changes the field
        // itself, not just the view.
        if (field->GetModified() && TrimScreenText(field->GetData()).empty()) field->SetModified(false);
    }
    // The host's cursor position counts from 1, the offset from 0.
    m_hostCursorOffset = fields->CursorPos() - 1;
    // Indexes are 16-bit in the plane; a longer list cannot be shown past that.
    const int count = static_cast<int>(std::min<std::size_t>(m_fields.size(), INT16_MAX));
    for (int i = 0; i < count; ++i) PlaceField(i, *m_fields[static_cast<std::size_t>(i)]);

    m_maxInputTabOrder = 0;
    if (m_inputFields) {
        for (const FieldPtr& field : m_inputFields->Snapshot()) {
            if (field->GetEditable()) m_maxInputTabOrder = std::max(m_maxInputTabOrder, field->TabOrder());
        }
    }
    THostBasicField& header = fields->HeaderField();
    if (m_errorLine != 0) header.SetRow(static_cast<std::int16_t>(m_errorLine));
    header.SetEab(0);
    // Comes after the fields so that the message overwrites them on its row.
    DrawMessageLine();

    ++m_updateCount;
    // Set after DrawMessageLine, which has narrowed or reset the range for its own painting. The
    // viewport's 1-based bottom and right become inclusive 0-based bounds.
    m_dirty = {0, m_viewport.BottomRow() - 1, 0, m_viewport.RightCol() - 1};
    PaintCells(false);
}

// While a list from SetFields is shown, the rebuild still uses that list; the copy then supplies
// just the row count. The argument must not be the own list, which is emptied before the copy.
void ScreenGrid::LoadFields(const THostFields* fields) {
    m_ownFields->Clear();
    if (fields) {
        m_ownFields->CopyFrom(fields);
        SetRows(m_ownFields->Rows());
    }
    try {
        UpdateScreen();
    } catch (const std::exception& e) {
        LogText(1, std::string("Screen grid: the screen was not built: ") + e.what());
    }
}

void ScreenGrid::DrawMessageLine() {
    TOrvField* header = HeaderField();
    if (!header) return;
    const int row = MessageLineRow(*header) - 1;
    const int col = header->Col();
    const std::string data = header->GetData();
    if (!data.empty()) {
        // The whole row loses its fields while a message stands on it; ClearMessageLine puts back
        // those that start there. With no message the row keeps what the fields placed and is
        // merely repainted.
        for (int c = 0; c < m_cols; ++c) SetCell(c, row, ' ', kNoField);
        // Cuts the message at the row's end: from column 2 of 80 at most 78 characters fit, cells
        // 1 to 78.
        const int n = std::min(static_cast<int>(data.size()), m_cols - col);
        SetCell(col - 1, row, kAttributeCell, kMessageLine);
        for (int k = 1; k <= n; ++k)
            SetCell(col - 2 + k, row, static_cast<std::uint8_t>(data[static_cast<std::size_t>(k - 1)]), kMessageLine);
    }
    for (int c = std::max(col - 1, 0); c < m_cols; ++c) InvalidateCell(c, row);
    PaintCells(false);
}

// Restores a field after the message line is cleared. Unlike PlaceField it stops at the last
// column, because the rows below were not touched and need no restoring.
void ScreenGrid::PlaceFieldOnRow(int index, const TOrvField& field) {
    int col = field.Col() - 2;
    int row = field.Row() - 1;
    if (col < 0) {
        col = GetCols() - 1;
        row = row == 0 ? m_rows - 1 : row - 1;
    }
    if (InGrid(col, row) && m_indexes[CellIndex(col, row)] == kNoField)
        SetCell(col, row, kAttributeCell, static_cast<std::int16_t>(index));
    const std::string data = field.GetData();
    const int cols = GetCols();
    for (int j = 0; j < field.Len() && field.Col() - 1 + j < cols; ++j) {
        const int c = field.Col() - 1 + j;
        const std::uint8_t ch = static_cast<std::size_t>(j) < data.size()
                                    ? static_cast<std::uint8_t>(data[static_cast<std::size_t>(j)])
                                    : kEmptyCell;
        if (!SetCell(c, field.Row() - 1, ch, static_cast<std::int16_t>(index))) break;
    }
}

void ScreenGrid::ClearMessageLine() {
    TOrvField* header = HeaderField();
    if (!header || header->Len() == 0 || header->Row() == 0) return;
    // Emptied in the header too, otherwise the next rebuild would draw the same message again.
    if (!header->GetData().empty()) header->PutData("");
    const int row = MessageLineRow(*header);
    for (int c = header->Col() - 1; c <= header->Col() - 1 + header->Len(); ++c) {
        if (SetCharAt(c, row - 1, kEmptyCell)) InvalidateCell(c, row - 1);
    }
    const int count = static_cast<int>(std::min<std::size_t>(m_fields.size(), INT16_MAX));
    for (int i = 0; i < count; ++i) {
        const TOrvField& field = *m_fields[static_cast<std::size_t>(i)];
        // Both rows are 1-based. The loop index is the field's index in m_fields, which the index
        // plane must store.
        if (field.Row() == row) PlaceFieldOnRow(i, field);
    }
    PaintCells(false);
}

// ------------------------------------------------------------------ size

int ScreenGrid::GetCols() const { return m_hooks->SessionCols().value_or(m_cols); }

// The flag makes ViewportChanged return at once, so no half-set viewport is judged or announced.
// Callers therefore send SizeChanged and set m_viewportReduced themselves.
void ScreenGrid::SetViewportBounds(int bottom, int right) {
    m_settingViewport = true;
    m_viewport.SetBottomRow(bottom);
    m_viewport.SetRightCol(right);
    m_settingViewport = false;
}

void ScreenGrid::SetRows(int n) {
    if (n <= 0) return;
    // A 5250 screen gets one more row for the message line. Asking for 24 with a viewport bottom
    // of 25 gives 25 rows; asking again finds 24 equal to 25 - 1 and resizes nothing.
    const int extra = Is5250() && n <= m_viewport.BottomRow() ? 1 : 0;
    if (n + extra > kGridRows) {
        LogText(1, "Screen grid: " + std::to_string(n) + " rows do not fit the grid; the rows stay");
        return;
    }
    // Stored without the extra row and after the capacity check, so SetTerminalType can apply it
    // again under another type.
    m_rowsAsked = n;
    if (n == m_rows && m_viewport.BottomRow() != m_rows + extra) m_viewport.SetBottomRow(m_rows + extra);
    if (n != m_rows - extra) {
        // The viewport follows the new size if it reached the last row before; its top row stays.
        if (m_rows == m_viewport.BottomRow())
            SetViewportBounds(n + extra + m_viewport.TopRow() - 1, m_viewport.RightCol());
        m_rows = n + extra;
        m_hooks->SizeChanged();
        m_hooks->Repaint();
    }
    m_viewportReduced = false;
}

void ScreenGrid::SetCols(int n) {
    if (n <= 0 || n == m_cols) return;
    if (n > kGridCols) {
        LogText(1, "Screen grid: " + std::to_string(n) + " columns do not fit the grid; the columns stay");
        return;
    }
    ViewportChanged();
    m_cols = n;
    m_hooks->SizeChanged();
    m_hooks->Repaint();
    SetViewportBounds(m_viewport.BottomRow(), n + m_viewport.LeftCol() - 1);
    m_viewportReduced = false;
}

void ScreenGrid::SetTerminalType(std::string type) {
    m_terminalType = std::move(type);
    m_is5250 = m_terminalType == "TN5250";
    m_is3270 = m_terminalType == "TN3270";
    // The message row depends on the type: going from "TN5250" with 25 rows to "TN3270", 24 asked
    // rows become 24 real ones.
    SetRows(m_rowsAsked);
}

void ScreenGrid::ViewportChanged() {
    if (m_settingViewport) return;
    m_viewportReduced = m_viewport.TopRow() > 1 || m_viewport.LeftCol() > 1 || m_viewport.BottomRow() < 24 ||
                        m_viewport.RightCol() < 80;
    m_hooks->SizeChanged();
}

// A cell left of the view moves to the right edge of the row above. With 80 columns, a view from
// column 11 to 80 and top row 1, offset 85 is column 5 of row 1 and becomes (79, 0).
CellPoint ScreenGrid::OffsetToCell(int offset) const {
    const int cols = GetCols();
    if (cols == 0) return {1, 1};
    int col = offset % cols;
    int row = offset / cols;
    const int left = m_viewport.LeftCol() - 1;
    const int right = m_viewport.RightCol() - 1;
    const int top = m_viewport.TopRow() - 1;
    const int bottom = m_viewport.BottomRow() - 1;
    if (col < left) {
        if (row - 1 < top) {
            row = bottom;
            col += cols;
        } else {
            --row;
            col = right;
        }
    } else if (col > right) {
        if (row + 1 < bottom) {
            ++row;
            col = left;
        } else {
            row = top;
        }
    }
    if (row > bottom) row = top;
    if (row < top) row = bottom;
    return {col, row};
}

// ------------------------------------------------------------------ writing into the view

void ScreenGrid::PutFieldText(const TOrvField* field, std::string_view text) {
    if (!field) return;
    const int cols = GetCols();
    int lastCol = field->Col() - 1;
    int lastRow = field->Row() - 1;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const int pos = field->GetPos() + static_cast<int>(k);
        int col = 0;
        int row = 0;
        PosToRowCol(pos, cols, col, row);
        if (pos > (cols == 0 ? 80 : cols) * m_rows) break;
        lastCol = col - 1;
        lastRow = row - 1;
        TOrvField* owner = GetFieldAt(col - 1, row - 1);
        // The index is tested as well because a message-line cell answers the header field, which
        // is not a place for typed text.
        if (!owner || GetFieldIndexAt(col - 1, row - 1) < 0 || !owner->GetEditable()) break;
        if (!SetCharAt(col - 1, row - 1, static_cast<std::uint8_t>(text[k]))) break;
        MarkChangedInView(*owner);
    }
    // The range ends at the last cell tried, including one that stopped the loop. An empty text
    // marks the field's first cell.
    m_dirty = {field->Row() - 1, lastRow, field->Col() - 1, lastCol};
    PaintCells(false);
}

void ScreenGrid::SetTextAt(int row, int col, std::string_view text) {
    const auto fields = GetFields();
    if (!fields) return;
    const FieldPtr field = fields->FieldByRowCol(row, col);
    if (!field) return;
    const int textLen = static_cast<int>(text.size());
    // Covers the longer of field and text, cut at the row's end. At column 5 with length 10, a
    // 3-character text writes cells 4 to 13: 3 characters, then 7 empty cells.
    const int last = std::min(std::max(col + field->Len() - 2, col + textLen - 1), GetCols() - 1);
    for (int c = col - 1; c <= last; ++c) {
        const int k = c - (col - 1);
        const auto ch = k < textLen ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(k)]) : kEmptyCell;
        if (!SetCharAt(c, row - 1, ch)) break;
        TOrvField* owner = GetFieldAt(c, row - 1);
        if (owner && owner->GetEditable()) MarkChangedInView(*owner);
    }
    RepaintRange(row, col, field->Len());
}

void ScreenGrid::SetTextAtPos(int pos, std::string_view text) {
    int col = 0;
    int row = 0;
    PosToRowCol(pos, GetCols(), col, row);
    SetTextAt(row, col, text);
}

// Marks the cells without painting them; the caller has to call PaintCells.
void ScreenGrid::SwapCharacters(std::uint8_t a, std::uint8_t b) {
    // CellIndex does no bounds check, so a session's column count is held to the grid's width
    // here.
    const int cols = std::min(GetCols(), kGridCols);
    const int rows = std::min(m_rows, kGridRows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            std::uint8_t& ch = m_chars[CellIndex(c, r)];
            if (ch != a && ch != b) continue;
            // Exchanged cell by cell in one pass; replacing a by b and then b by a would turn both
            // into a.
            ch = ch == a ? b : a;
            InvalidateCell(c, r);
        }
    }
}

// Template 1 takes precedence over Flag2. The comparison is exact, so a field flagged by
// MarkChangedInView (0x81) no longer counts as template 1.
std::vector<MarkedField> ScreenGrid::MarkFields() const {
    constexpr ColorValue kOrange = 0x0080FF;
    constexpr ColorValue kYellow = 0x00FFFF;
    std::vector<MarkedField> marked;
    for (const FieldPtr& field : m_ownFields->Snapshot()) {
        const auto* basic = dynamic_cast<const THostBasicField*>(field.get());
        if (!basic || (basic->Flag2() == 0 && basic->Template() != 1)) continue;
        const ColorValue color = basic->Template() == 1 ? kOrange : basic->Flag2() == 1 ? kColorRed : kYellow;
        marked.push_back({basic, color});
    }
    return marked;
}

// ------------------------------------------------------------------ dirty range

void ScreenGrid::InvalidateCell(int col, int row) {
    if (m_dirty.Top == -1 || row < m_dirty.Top) m_dirty.Top = row;
    m_dirty.Bottom = row;
    if (m_dirty.Left == -1 || col < m_dirty.Left) m_dirty.Left = col;
    if (col > m_dirty.Right) m_dirty.Right = col;
}

void ScreenGrid::RepaintRange(int row, int col, int lastCol) {
    MarkAll();
    const DirtyRange kept = m_dirty;
    m_dirty = {row - 1, row, col - 1, lastCol};
    PaintCells(false);
    // The painter resets the range once it has painted, so the full-screen range is put back for
    // the next paint.
    m_dirty = kept;
}

void ScreenGrid::PaintCells(bool noFrame) { m_hooks->PaintCells(noFrame); }

}  // namespace orv
