// The mouse half of the screen control: selecting by dragging and by double click, the XOR
// frame, the hotspot under the mouse and the clipboard.
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "emulator/qt/DisplayCodePages.h"
#include "emulator/qt/OrvScreen.h"
#include "engine/fields/OrvHotSpotField.h"
#include "engine/session/OrvComApi.h"

namespace orv {

namespace {

// Display bytes as Unicode; the row ends stay line ends, not the page's blanks.
QString ToClipboard(const std::string& text, int page) {
    // One table serves the whole text, so the page is looked up once and not for each character.
    const DisplayCodePage& table = FindDisplayCodePage(page);
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC1 would be a negative index into ToUnicode; the
        // cast keeps the index in 0 to 255.
        const auto byte = static_cast<std::uint8_t>(c);
        out.append(byte == '\r' || byte == '\n' ? QChar(byte) : QChar(table.ToUnicode[byte]));
    }
    return out;
}

}  // namespace

bool TOrvScreen::IsConnected() const {
    // Having no session counts as not connected, so callers need no null test of their own.
    const TOrvComApi* session = OrvCom();
    return session != nullptr && session->IsConnected();
}

// ---------------------------------------------------------------- frame

QRect TOrvScreen::FrameOf(const orv::CellRect& cells) const {
    // Cell numbers count from 0 and the viewport's first column and row from 1, hence the +1 at
    // the near edge and +2 at the far one. With columns 8 wide, an origin of 4 and LeftCol 1,
    // cells 0 to 2 give left 4 and right 8 * 3 + 4 = 28, three full columns. A frame from cell 1
    // starts at 11, one pixel before its column; the max keeps cell 0 from starting before the
    // origin.
    const TScreenViewport& view = m_grid.Viewport();
    const int cw = ColWidth(), rh = RowHeight(), ox = OriginX(), oy = OriginY();
    const int left = std::max(cw * (cells.Left - view.LeftCol() + 1) + ox - 1, ox);
    const int right = cw * (cells.Right - view.LeftCol() + 2) + ox;
    const int top = rh * (cells.Top - view.TopRow() + 1) + oy;
    const int bottom = rh * (cells.Bottom - view.TopRow() + 2) + oy;
    return QRect(left, top, right - left, bottom - top);
}

// Each pixel of the outline once, so that a second call restores the canvas exactly.
void TOrvScreen::XorFrame() {
    const QRect r = m_selectionFrame;
    // The flag turns over even when the rectangle is empty, so calls stay paired whatever the size
    // of the frame.
    m_frameOnCanvas = !m_frameOnCanvas;
    if (r.width() <= 0 || r.height() <= 0) return;
    DrawXor([&r](QPainter& painter) {
        painter.fillRect(r.left(), r.top(), r.width(), 1, Qt::white);
        if (r.height() > 1) painter.fillRect(r.left(), r.bottom(), r.width(), 1, Qt::white);
        if (r.height() <= 2) return;
        // The sides leave out the corners, which the top and bottom lines have drawn already; a
        // corner inverted twice would vanish. A frame of 10 by 4 takes 10 + 10 + 2 + 2 = 24
        // pixels. The tests on height and width keep a one-pixel frame from drawing the same line
        // twice.
        painter.fillRect(r.left(), r.top() + 1, 1, r.height() - 2, Qt::white);
        if (r.width() > 1) painter.fillRect(r.right(), r.top() + 1, 1, r.height() - 2, Qt::white);
    });
}

void TOrvScreen::SelectionDrawn() {
    FlushRepaint();
    // Both ends at the default cell stand for no selection; the null rectangle that follows takes
    // the old frame away and draws no new one.
    const bool none = m_grid.SelStart() == CellPoint{} && m_grid.SelEnd() == CellPoint{};
    const QRect frame = none ? QRect() : FrameOf(m_grid.SelRect());
    // Before loading is done only the rectangle is kept, and the canvas is left alone.
    if (!m_loaded) {
        m_selectionFrame = frame;
        return;
    }
    // The old frame has to be inverted back while m_selectionFrame still holds its rectangle. With
    // the new rectangle stored first, the wrong pixels would change and the old outline would stay
    // on the screen.
    if (m_frameOnCanvas) XorFrame();
    m_selectionFrame = frame;
    if (!m_selectionFrame.isNull()) XorFrame();
}

void TOrvScreen::FieldSelected(const TOrvField* field) {
    if (m_onFieldSelected) m_onFieldSelected(field);
}

void TOrvScreen::AreaSelected() {
    if (m_onAreaSelected) m_onAreaSelected(*this);
}

// ---------------------------------------------------------------- mouse

void TOrvScreen::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    const QPoint point = event->position().toPoint();
    if (m_onMouseDown) m_onMouseDown(*this, event->button(), point);
    if (event->button() != Qt::LeftButton) return;
    m_buttonHeld = true;
    // The release reads this flag to tell a click that may move the cursor; it is set even when
    // selection is off.
    m_clickPending = true;
    if (!m_grid.EnableSelection()) return;
    m_pressPoint = point;
    m_grid.StartSelection(PixelToCell(point.x(), point.y()));
}

// A press beside the cells (in the margins round them) never starts a drag.
bool TOrvScreen::PressInsideCells() const {
    const TScreenViewport& view = m_grid.Viewport();
    // The distance from the origin is compared with the size of the visible cells: 80 columns of 8
    // pixels accept a press up to 640 pixels to the right of it.
    return m_pressPoint.x() - OriginX() <= ColWidth() * (view.RightCol() - view.LeftCol() + 1) &&
           m_pressPoint.y() - OriginY() <= RowHeight() * (view.BottomRow() - view.TopRow() + 1);
}

void TOrvScreen::mouseMoveEvent(QMouseEvent* event) {
    // Each move starts from the arrow; Hover puts the hand back while the mouse is over a hotspot.
    setCursor(Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
    const QPoint point = event->position().toPoint();
    const CellPoint cell = PixelToCell(point.x(), point.y());
    if (!m_buttonHeld) {
        Hover(m_grid.Viewport().ClampCell(cell));
        return;
    }
    if (!m_grid.EnableSelection()) return;
    if (!m_grid.Selecting()) {
        // Half a cell of travel in either direction turns a press into a drag. With columns 8
        // wide, 4 pixels are still a click and 5 begin a selection, so a slightly unsteady click
        // does not select.
        const bool moved = std::abs(point.x() - m_pressPoint.x()) > ColWidth() / 2 ||
                           std::abs(point.y() - m_pressPoint.y()) > RowHeight() / 2;
        if (moved && PressInsideCells()) m_grid.BeginDragSelection();
    }
    if (m_grid.Selecting() && cell != m_grid.SelEnd()) {
        // The mouse may be outside the cells during a drag, so the end is clamped to the viewport
        // before it is stored.
        m_grid.SetSelEnd(m_grid.Viewport().ClampCell(cell));
        m_grid.DrawSelection();
    }
}

void TOrvScreen::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    const QPoint point = event->position().toPoint();
    if (m_onMouseUp) m_onMouseUp(*this, event->button(), point);
    // A release outside the widget still reaches the mouse-up handler but is no click.
    if (event->button() == Qt::LeftButton && rect().contains(point) && m_onClick) m_onClick(*this);
    // A double click arrives as press, release, double click, release. This last release must not
    // go on to ClearSelection, which would drop the field the double click has just selected.
    if (m_dblClickGuard) {
        m_dblClickGuard = false;
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    if (m_focusOnClick) FocusScreen();
    m_buttonHeld = false;
    // A finished drag keeps its selection; only a plain click goes on to move the cursor and clear
    // it.
    if (!m_grid.EnableSelection() || m_grid.Selecting()) return;
    if (m_clickPending) {
        if (CanMoveCursorWithClick()) {
            const CellPoint cell = PixelToCell(point.x(), point.y());
            ClickCell(cell.X, cell.Y);
        }
        m_clickPending = false;
    }
    ClearSelection();
}

// The standard handling is a press, as the system's double click is.
void TOrvScreen::mouseDoubleClickEvent(QMouseEvent* event) {
    QWidget::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    if (m_onDblClick) m_onDblClick(*this);
    m_dblClickGuard = true;
    if (m_dblClkAction == TxDblClkAction::caSelectField) {
        const QPoint point = event->position().toPoint();
        SelectFieldAt(point.x(), point.y());
    }
    // The standard handling above has set this through mousePressEvent, and the guarded release
    // returns before resetting it. Left true, the next move would count as a drag.
    m_buttonHeld = false;
}

void TOrvScreen::SelectFieldAt(int x, int y) {
    const CellPoint cell = PixelToCell(x, y);
    m_grid.SelectFieldAt(cell.X, cell.Y);
}

// ---------------------------------------------------------------- hover

void TOrvScreen::Hover(CellPoint cell) {
    // A rebuild replaced the fields; the old hover field went with them, already repainted.
    if (m_hoverUpdateCount != m_grid.UpdateCount()) m_hoverField = nullptr;
    // The cast gives null for other kinds of field and for no field at all, so both end the hover.
    const auto* hotspot = dynamic_cast<const TOrvHotSpotField*>(m_grid.GetFieldAt(cell.X, cell.Y));
    if (hotspot == nullptr) {
        RepaintHoverField();
        m_hoverField = nullptr;
        return;
    }
    setCursor(Qt::PointingHandCursor);
    if (hotspot == m_hoverField) return;
    // The previous field's hover state was switched off after its last painting, so painting it
    // again shows its normal colours. This must come before m_hoverField changes, since
    // RepaintHoverField works on that field.
    RepaintHoverField();
    m_hoverField = hotspot;
    m_hoverUpdateCount = m_grid.UpdateCount();
    m_grid.SetHover(hotspot, true);
    RepaintHoverField();
}

// Along the field's row, to the cell after its last; its hover colours show only while it
// is painted here.
void TOrvScreen::RepaintHoverField() {
    if (m_hoverField == nullptr) return;
    const int row = m_hoverField->Row() - 1;
    m_grid.InvalidateCell(m_hoverField->Col() - 1, row);
    // Fields count columns from 1. A field at column 5 with length 3 fills cells 4 to 6, and 5 + 3
    // - 1 gives cell 7, the one after it; at the right edge the last column is the limit.
    m_grid.InvalidateCell(std::min(m_hoverField->Col() + m_hoverField->Len() - 1, m_grid.Cols() - 1), row);
    PaintCells(false);
    m_grid.SetHover(m_hoverField, false);
}

// ---------------------------------------------------------------- clipboard

void TOrvScreen::SetClipboardText(const std::string& text) {
    QApplication::clipboard()->setText(ToClipboard(text, m_displayPage));
}

// The clipboard's text stays as it is, whatever the display code page could hold of it.
void TOrvScreen::CopyAppend() {
    const auto text = m_grid.SelectionText();
    // Without a selection the clipboard is not written at all.
    if (!text) return;
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(clipboard->text() + ToClipboard(*text, m_displayPage));
}

}  // namespace orv
