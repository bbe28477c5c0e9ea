// The selected rectangle of cells and what copying, cutting and deleting make of it. The
// frame and the mouse are the widget's.
#include <algorithm>

#include "emulator/ScreenGrid.h"

namespace orv {

namespace {

bool IsHidden(const TOrvField& field) {
    return field.Attr().Contains(TORVAttrTypes::attInvisible) || field.Attr().Contains(TORVAttrTypes::attNonDisplay);
}

// Both corners at cell 0,0 are the mark for nothing selected, the state ClearSelection leaves
// behind.
bool NoSelection(CellPoint start, CellPoint end) { return start == CellPoint{} && end == CellPoint{}; }

}  // namespace

void ScreenGrid::SelectRect(const CellRect& rect) {
    if (!m_enableSelection) return;
    // Clearing reports an empty selection to the hooks before the new corners are set, so
    // listeners hear of the old selection's end first.
    ClearSelection();
    m_selAnchor = {rect.Left, rect.Top};
    m_selStart = {rect.Left, rect.Top};
    m_selEnd = {rect.Right, rect.Bottom};
    m_selecting = true;
    DrawSelection();
}

// Sets only the starting corner of a possible drag. Nothing counts as being selected until
// BeginDragSelection sets m_selecting.
void ScreenGrid::StartSelection(CellPoint cell) {
    if (!m_enableSelection) return;
    ClearSelection();
    m_selStart = m_selEnd = cell;
    m_selecting = false;
}

void ScreenGrid::BeginDragSelection() {
    m_selecting = true;
    DrawSelection();
}

void ScreenGrid::SelectField(const TOrvField* field) {
    if (!m_enableSelection || !field) return;
    ClearSelection();
    m_selAnchor = m_selStart = {field->Col() - 1, field->Row() - 1};
    // Field positions are 1-based, cells 0-based, and the end cell is included: column 5 with
    // length 3 covers X 4 to 6, as 5 + 3 - 2 = 6.
    m_selEnd = {field->Col() + field->Len() - 2, field->Row() - 1};
    m_selecting = true;
    DrawSelection();
}

void ScreenGrid::SelectFieldAt(int col, int row) {
    // While a selection is under way this does nothing, so the drag keeps its corners.
    if (!m_enableSelection || m_selecting) return;
    SelectField(GetFieldAt(col, row));
}

void ScreenGrid::ClearSelection() {
    m_selStart = m_selEnd = {};
    // Drawing with the corners already reset makes DrawSelection tell the hooks that no field and
    // no area is selected.
    DrawSelection();
    m_selecting = false;
    m_selRect = {};
}

void ScreenGrid::DrawSelection() {
    // Without a connection the corners are dropped and no hook is told.
    if (!m_hooks->IsConnected()) {
        m_selStart = m_selEnd = {};
        m_selecting = false;
        return;
    }
    const bool none = NoSelection(m_selStart, m_selEnd);
    m_selRect = SelectionBounds();
    // A rectangle of one cell does not count as a selection here, though SelectionText still
    // returns its character.
    m_hasSelection = !none && (m_selRect.Left != m_selRect.Right || m_selRect.Top != m_selRect.Bottom);
    const TOrvField* selected = nullptr;
    if (m_hasSelection) {
        const TOrvField* field = GetFieldAt(m_selStart.X, m_selStart.Y);
        // The reverse of SelectField's arithmetic: column 5 with length 3 matches X 4 to 6, since
        // 5 + 3 = 6 + 2. The start corner has to be the field's first cell, so the same cells
        // dragged from right to left report no field.
        if (field && field->Col() == m_selStart.X + 1 && field->Row() == m_selStart.Y + 1 &&
            m_selStart.Y == m_selEnd.Y && field->Col() + field->Len() == m_selEnd.X + 2)
            selected = field;
    }
    // The rectangle and m_hasSelection are up to date before the first hook runs. FieldSelected
    // gets null unless the selection is exactly one field.
    m_hooks->SelectionDrawn();
    m_hooks->FieldSelected(selected);
    m_hooks->AreaSelected();
}

// The corners may lie in either order after a drag; the result has its smaller values at left and
// top, and all four edges are included.
CellRect ScreenGrid::SelectionBounds() const {
    return {std::min(m_selStart.X, m_selEnd.X), std::min(m_selStart.Y, m_selEnd.Y),
            std::max(m_selStart.X, m_selEnd.X), std::max(m_selStart.Y, m_selEnd.Y)};
}

std::string ScreenGrid::SelectedText(bool rowEndAfterLast) const {
    const CellRect bounds = SelectionBounds();
    std::string text;
    for (int row = bounds.Top; row <= bounds.Bottom; ++row) {
        for (int col = bounds.Left; col <= bounds.Right; ++col) {
            std::uint8_t ch = GetCharAt(col, row);
            const TOrvField* field = GetFieldIndexAt(col, row) >= 0 ? GetFieldAt(col, row) : nullptr;
            // Hidden characters turn into blanks, as do codes up to 31, so each row keeps its full
            // width and the columns stay aligned.
            if (field && IsHidden(*field)) ch = 0;
            text += ch > 31 ? static_cast<char>(ch) : ' ';
        }
        // Cut asks for a line end after the last row too; copying leaves it out, so one row is
        // copied without a break.
        if (rowEndAfterLast || row < bounds.Bottom) text += "\r\n";
    }
    return text;
}

void ScreenGrid::BlankSelection(bool keepHidden, bool markChanged) {
    const CellRect bounds = SelectionBounds();
    for (int row = bounds.Top; row <= bounds.Bottom; ++row) {
        for (int col = bounds.Left; col <= bounds.Right; ++col) {
            if (GetFieldIndexAt(col, row) < 0) continue;  // message line and cells outside fields stay
            TOrvField* field = GetFieldAt(col, row);
            // Codes up to 31 hold no text to remove, so such cells alone do not mark a field as
            // changed. Deleting spares hidden fields, while cutting blanks them too.
            if (!field || (keepHidden && IsHidden(*field)) || GetCharAt(col, row) <= 31 || !field->GetEditable())
                continue;
            SetCharAt(col, row, ' ');
            if (markChanged) MarkChangedInView(*field);
            InvalidateCell(col, row);
        }
    }
}

std::optional<std::string> ScreenGrid::SelectionText() const {
    // No value, as opposed to an empty string, tells Copy and CopyAppend to leave the clipboard
    // alone.
    if (NoSelection(m_selStart, m_selEnd)) return std::nullopt;
    return SelectedText(false);
}

void ScreenGrid::Copy() {
    if (const auto text = SelectionText()) m_hooks->SetClipboardText(*text);
}

void ScreenGrid::CopyAppend() {
    if (const auto text = SelectionText()) m_hooks->SetClipboardText(m_hooks->ClipboardText() + *text);
}

void ScreenGrid::Cut() {
    if (NoSelection(m_selStart, m_selEnd)) return;
    // The text has to be read before BlankSelection overwrites the cells it comes from.
    const std::string text = SelectedText(true);
    BlankSelection(false, true);
    m_hooks->SetClipboardText(text);
    ClearSelection();
    PaintCells(false);
}

void ScreenGrid::DeleteSelection() {
    BlankSelection(true, false);
    // Has to follow the blanking, which takes its rectangle from the corners reset here.
    ClearSelection();
    PaintCells(false);
}

}  // namespace orv
