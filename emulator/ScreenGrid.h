#pragma once
// The model behind the terminal screen: a host field list turned into a grid of cells, the
// colours of each cell, the screen's text, text written into the view, the dirty range and
// the selection. No drawing: the widget paints what the dirty range names and fills the hooks.
//
// Cells are 0-based (column, row); fields and positions are 1-based. Cell bytes are the
// session's display-set bytes, never converted here.
//
// Capacity: 134 columns by 68 rows. Every write outside that is refused and logged at
// level 1, whatever the field list or a caller asks; reads outside it answer an empty cell.
//
// Ownership: the screen properties are the widget's and outlive the grid. A field list given
// with SetFields is shared, and the caller keeps it unchanged while it is shown (the session
// does not change a list once it announced the screen); the rebuild takes no session lock,
// only the list's own for the moment it copies the list of fields. Field pointers the grid
// answers stay valid until the next rebuild or LoadFields.
//
// Threads: one thread, the screen's (the main thread). Not locked.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/style/CellColors.h"
#include "emulator/style/ScreenProps.h"
#include "emulator/ScreenViewport.h"
#include "engine/fields/HostFields.h"

namespace orv {

class TOrvHotSpotField;

// What the widget adds to the model: drawing, focus, the blink timer, the clipboard and the
// selection events. Every hook does nothing by default, so a headless grid works as it is.
class ScreenGridHooks {
public:
    virtual ~ScreenGridHooks() = default;
    virtual void UpdateBlinkTimer() {}
    // May raise; the rebuild logs and goes on.
    virtual void FocusScreen() {}
    // Paints the grid's dirty range, then calls ScreenGrid::ResetDirty.
    virtual void PaintCells(bool /*noFrame*/) {}
    // The whole control is to be painted again (after a clear or a size change).
    virtual void Repaint() {}
    // The row or column count or the visible part changed: the font fitter and the layout.
    virtual void SizeChanged() {}
    // The bound session's column count, when a session is bound.
    virtual std::optional<int> SessionCols() const { return std::nullopt; }
    // A plain screen is never connected and so never shows a selection.
    virtual bool IsConnected() const { return false; }
    // The selection changed: the frame is to be drawn again.
    virtual void SelectionDrawn() {}
    // The field the selection covers exactly, or null; also at every rebuild.
    virtual void FieldSelected(const TOrvField* /*field*/) {}
    // Last of a drawn selection, after the frame and the field.
    virtual void AreaSelected() {}
    virtual std::string ClipboardText() const { return {}; }
    virtual void SetClipboardText(const std::string& /*text*/) {}
};

// A rectangle of cells, inclusive.
struct CellRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const CellRect&) const = default;
};

// The cells still to paint, in reading order: from (Top, Left) to (Bottom, Right), each row
// but the last to its end and each row but the first from column 0. All -1 when none.
struct DirtyRange {
    int Top = -1;
    int Bottom = -1;
    int Left = -1;
    int Right = -1;
    bool operator==(const DirtyRange&) const = default;
};

// A field the trace viewers outline, and the pen colour of its outline.
struct MarkedField {
    const TOrvField* Field = nullptr;
    ColorValue Color = 0;
};

class ScreenGrid final : private IViewportOwner {
public:
    static constexpr int kGridCols = 134;  // the widest host screen is 132
    static constexpr int kGridRows = 68;   // the tallest host screen is 43
    // CharPlane codes below the characters.
    static constexpr std::uint8_t kEmptyCell = 0;
    static constexpr std::uint8_t kAttributeCell = 1;
    static constexpr std::uint8_t kGraphicAttributeCell = 2;
    // FieldIndexPlane codes below the field indexes.
    static constexpr std::int16_t kNoField = -1;
    static constexpr std::int16_t kMessageLine = -2;
    // Template bit 0x80: the view holds text the field data does not have yet.
    static void MarkChangedInView(TOrvField& field) {
        field.SetTemplate(static_cast<std::uint8_t>(field.Template() | 0x80));
    }

    // props and hooks (when given) outlive the grid. 24 rows (25 for the 5250 message line,
    // the terminal type being "TN5250") by 80 columns, empty.
    explicit ScreenGrid(TScreenProps& props, ScreenGridHooks* hooks = nullptr);
    ~ScreenGrid() = default;
    ScreenGrid(const ScreenGrid&) = delete;
    ScreenGrid& operator=(const ScreenGrid&) = delete;

    // ---- Cells ----
    std::uint8_t GetCharAt(int col, int row) const { return InGrid(col, row) ? m_chars[CellIndex(col, row)] : kEmptyCell; }
    std::int16_t GetFieldIndexAt(int col, int row) const {
        return InGrid(col, row) ? m_indexes[CellIndex(col, row)] : kNoField;
    }
    // Refused and logged outside the grid; answers whether the cell was written.
    bool SetCell(int col, int row, std::uint8_t ch, std::int16_t index);
    bool SetCharAt(int col, int row, std::uint8_t ch);

    // ---- Fields ----
    // The list shown: the one given with SetFields, else the own list. Null only when
    // neither exists (never for a plain grid).
    std::shared_ptr<THostFields> GetFields() const { return m_shownFields ? m_shownFields : m_ownFields; }
    // The list to rebuild from; null goes back to the own list. Not rebuilt here.
    void SetFields(std::shared_ptr<THostFields> fields) { m_shownFields = std::move(fields); }
    std::shared_ptr<THostFields> GetInputFields() const { return m_inputFields; }
    void SetInputFields(std::shared_ptr<THostFields> fields) { m_inputFields = std::move(fields); }
    const std::shared_ptr<THostFields>& OwnFields() const { return m_ownFields; }
    // Of the fields as the last rebuild saw them; null outside 0..Count-1.
    TOrvField* GetField(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= m_fields.size()) return nullptr;
        return m_fields[static_cast<std::size_t>(index)].get();
    }
    // Null for a negative cell; the message line answers the header field, whose row is
    // first set to Rows when it is 0 or above Rows.
    TOrvField* GetFieldAt(int col, int row) const;

    // ---- Building ----
    void UpdateScreen();
    // The own list becomes a copy of fields (emptied when null), rows follow it, then the
    // grid is rebuilt; an error of the rebuild is logged at level 1.
    void LoadFields(const THostFields* fields);
    void ClearScreen();
    void ClearCells();
    void DrawMessageLine();
    void ClearMessageLine();

    // ---- Size ----
    int Rows() const { return m_rows; }
    int Cols() const { return m_cols; }
    // The bound session's columns when one is bound, else Cols.
    int GetCols() const;
    // N above the grid's capacity is refused and logged.
    void SetRows(int n);
    void SetCols(int n);
    const std::string& TerminalType() const { return m_terminalType; }
    // Stores the type and applies the last asked row count again under it.
    void SetTerminalType(std::string type);
    TScreenViewport& Viewport() { return m_viewport; }
    const TScreenViewport& Viewport() const { return m_viewport; }
    bool ViewportReduced() const { return m_viewportReduced; }
    void ViewportChanged() override;
    // The cursor's cell of a 0-based offset, kept inside the viewport.
    CellPoint OffsetToCell(int offset) const;

    // ---- State of the last rebuild ----
    int UpdateCount() const { return m_updateCount; }
    int HostCursorOffset() const { return m_hostCursorOffset; }
    int MaxInputTabOrder() const { return m_maxInputTabOrder; }
    int ErrorLine() const { return m_errorLine; }
    void SetErrorLine(int row) { m_errorLine = row; }
    bool FocusOnPaint() const { return m_focusOnPaint; }
    void SetFocusOnPaint(bool on) { m_focusOnPaint = on; }

    // ---- Writing into the view ----
    // Each gives the fields it writes Template bit 0x80 (changed in the view).
    void PutFieldText(const TOrvField* field, std::string_view text);
    void SetTextAt(int row, int col, std::string_view text);
    void SetTextAtPos(int pos, std::string_view text);
    // Exchanges the two codes on every cell of the screen and marks the cells changed.
    void SwapCharacters(std::uint8_t a, std::uint8_t b);
    // Fields of the own list that the trace viewers outline.
    std::vector<MarkedField> MarkFields() const;

    // ---- Dirty range ----
    const DirtyRange& Dirty() const { return m_dirty; }
    void InvalidateCell(int col, int row);
    // Paints rows row - 1 and row (0-based) from column col - 1 to lastCol, leaving the whole
    // screen dirty afterwards.
    void RepaintRange(int row, int col, int lastCol);
    // For the painter, once it painted the range.
    void ResetDirty() { m_dirty = {}; }
    // Hands the dirty range to the painter.
    void PaintCells(bool noFrame);

    // ---- Colours ----
    CellColors MapAttributeColors(TORVFieldAttribute attr, std::uint8_t eab) const;
    CellColors GetFieldColors(const TOrvField* field) const;
    CellColors GetCellColors(int col, int row) const;
    // The hotspot field under the mouse; its hover colours apply only while active is set
    // (while it is repainted).
    void SetHover(const TOrvField* field, bool active) {
        m_hoverField = field;
        m_hoverActive = active;
    }

    // ---- Text ----
    // One 1-based row, GetCols cells (two characters a cell with eab).
    std::string GetRowText(int row, bool attr, bool showHidden, bool eab) const;
    // A 1-based row as the user reads it: no attribute or highlight characters, hidden as
    // the terminal type shows it.
    std::string GetPlainRowText(int row) const { return GetRowText(row, false, false, false); }
    // 1-based positions, inclusive.
    std::string GetText(int from, int to, bool showHidden, bool eab, bool attr) const;
    // The count + 1 cells from (row, col).
    std::string GetTextAt(int row, int col, bool showHidden, bool eab, bool attr, int count) const;
    std::string GetFieldViewText(const TOrvField& field) const;

    // ---- Selection ----
    bool EnableSelection() const { return m_enableSelection; }
    void SetEnableSelection(bool on) { m_enableSelection = on; }
    CellPoint SelStart() const { return m_selStart; }
    CellPoint SelEnd() const { return m_selEnd; }
    // The widget's drag moves the end.
    void SetSelEnd(CellPoint cell) { m_selEnd = cell; }
    // A button press: the old selection goes and a new one may start at the cell, not yet
    // drawn. Nothing when selection is off.
    void StartSelection(CellPoint cell);
    // The press became a drag: the selection is in place and drawn.
    void BeginDragSelection();
    CellRect SelRect() const { return m_selRect; }
    bool HasSelection() const { return m_hasSelection; }
    bool Selecting() const { return m_selecting; }
    CellPoint SelAnchor() const { return m_selAnchor; }
    void SelectRect(const CellRect& rect);
    // The field at the cell, along its row.
    void SelectFieldAt(int col, int row);
    void SelectField(const TOrvField* field);
    void ClearSelection();
    void DrawSelection();
    void Copy();
    void CopyAppend();
    void Cut();
    void DeleteSelection();
    // What Copy puts on the clipboard; none without a selection.
    std::optional<std::string> SelectionText() const;

private:
    static constexpr int kPlaneCols = kGridCols + 1;  // plane column 0 stays unused
    static constexpr std::size_t kPlaneCells = static_cast<std::size_t>(kPlaneCols) * kGridRows;

    static bool InGrid(int col, int row) { return col >= 0 && col < kGridCols && row >= 0 && row < kGridRows; }
    static std::size_t CellIndex(int col, int row) {
        return static_cast<std::size_t>(row) * kPlaneCols + static_cast<std::size_t>(col + 1);
    }
    static void LogRefused(int col, int row);

    bool Is5250() const { return m_is5250; }
    TOrvField* HeaderField() const;
    int MessageLineRow(const TOrvField& header) const;
    void TakeFields();
    void PlaceAttribute(int index, const TOrvField& field, bool graphicRule);
    void PlaceField(int index, const TOrvField& field);
    void PlaceFieldOnRow(int index, const TOrvField& field);
    void SetViewportBounds(int bottom, int right);
    void MarkAll();

    void MapColors(TORVFieldAttribute attr, std::uint8_t eab, CellColors& colors) const;
    void ApplyBasicColors(TORVFieldAttribute attr, CellColors& colors) const;
    void ApplyEabFlags(TORVFieldAttribute attr, std::uint8_t eab, CellColors& colors, bool& reverse) const;
    void ApplyHotspotColors(const TOrvHotSpotField& hotspot, CellColors& colors) const;
    CellColors FieldColors(const TOrvField* field, const TOrvHotSpotField* hotspot) const;
    std::uint8_t AttributeChar(TORVFieldAttribute attr) const;
    std::uint8_t HighlightChar(std::uint8_t eab) const;

    CellRect SelectionBounds() const;
    std::string SelectedText(bool rowEndAfterLast) const;
    // The selected cells of editable fields that hold a character become blanks.
    void BlankSelection(bool keepHidden, bool markChanged);

    TScreenProps& m_props;
    ScreenGridHooks* m_hooks;
    ScreenGridHooks m_noHooks;
    TScreenViewport m_viewport{this};

    std::array<std::uint8_t, kPlaneCells> m_chars{};
    std::array<std::int16_t, kPlaneCells> m_indexes{};

    std::shared_ptr<THostFields> m_ownFields;
    std::shared_ptr<THostFields> m_shownFields;
    std::shared_ptr<THostFields> m_inputFields;
    std::vector<FieldPtr> m_fields;  // of the last rebuild
    // Beside m_fields: the field as a hotspot field, or null. The painter asks for every cell.
    std::vector<const TOrvHotSpotField*> m_hotspots;

    int m_rows = 24;
    int m_cols = 80;
    int m_rowsAsked = 24;
    std::string m_terminalType = "TN5250";
    // Asked for every cell, so kept beside the type rather than compared each time.
    bool m_is5250 = true;
    bool m_is3270 = false;
    bool m_viewportReduced = false;
    bool m_settingViewport = false;
    int m_updateCount = 0;
    int m_hostCursorOffset = 0;
    int m_maxInputTabOrder = 0;
    int m_errorLine = 0;
    bool m_focusOnPaint = true;
    DirtyRange m_dirty;

    const TOrvField* m_hoverField = nullptr;
    bool m_hoverActive = false;

    bool m_enableSelection = true;
    CellPoint m_selStart;
    CellPoint m_selEnd;
    CellRect m_selRect;
    bool m_hasSelection = false;
    bool m_selecting = false;
    CellPoint m_selAnchor;
};

}  // namespace orv
