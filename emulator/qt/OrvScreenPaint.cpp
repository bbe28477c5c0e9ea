// The painting half of the screen control: cells by runs, decorations, ruler and blinking.
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

#include "emulator/qt/DisplayCodePages.h"
#include "emulator/qt/OrvPanel.h"
#include "emulator/qt/OrvScreen.h"
#include "emulator/qt/OrvScreenParts.h"
#include "platform/qt/QtColors.h"

namespace orv {
namespace {

constexpr ColorValue kPlainFrameGray = 0x808080;

struct Edges {
    bool Left = true;
    bool Right = true;
};

// A two-line soft edge round r, raised or sunken; top and bottom always, the sides as given.
void DrawEdge(QPainter& painter, QRect r, bool raised, Edges edges) {
    const QColor outerLight = ToQColor(raised ? kColorBtnHighlight : kColorBtnShadow);
    const QColor outerDark = ToQColor(raised ? kColor3DDkShadow : kColorBtnHighlight);
    const QColor innerLight = ToQColor(raised ? kColor3DLight : kColor3DDkShadow);
    const QColor innerDark = ToQColor(raised ? kColorBtnShadow : kColor3DLight);
    const std::pair<QColor, QColor> lines[] = {{outerLight, outerDark}, {innerLight, innerDark}};
    for (const auto& [light, dark] : lines) {
        if (r.width() <= 0 || r.height() <= 0) return;
        painter.fillRect(r.left(), r.top(), r.width(), 1, light);
        if (edges.Left) painter.fillRect(r.left(), r.top(), 1, r.height(), light);
        painter.fillRect(r.left(), r.bottom(), r.width(), 1, dark);
        if (edges.Right) painter.fillRect(r.right(), r.top(), 1, r.height(), dark);
        r.adjust(edges.Left ? 1 : 0, 1, edges.Right ? -1 : 0, -1);
    }
}

// A Windows rectangle (right and bottom exclusive) as a QRect.
QRect FromEdges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

bool IsInput(const TOrvField& field) {
    return field.Attr().Contains(TORVAttrTypes::attUnProtected) && !field.Attr().Contains(TORVAttrTypes::attByPass);
}

}  // namespace

std::uint8_t TOrvScreen::DisplayChar(std::uint8_t byte) {
    if (byte == 0x1C) return 0xA4;  // duplicate
    if (byte == 0x1E) return ';';   // field mark
    return byte;
}

bool TOrvScreen::BoldAllowed() const {
    if (TOrvPanel* panel = HostPanel()) return panel->BoldAllowed();
    return m_boldAllowed;
}

void TOrvScreen::EnsureCanvas() {
    if (m_canvas.size() == size()) return;
    m_canvas = QImage(size(), QImage::Format_RGB32);
    m_canvas.fill(ToQColor(m_props.BackColor()));
    m_frameOnCanvas = false;
}

const QImage& TOrvScreen::Canvas() {
    FlushRepaint();
    EnsureCanvas();
    return m_canvas;
}

void TOrvScreen::paintEvent(QPaintEvent* event) {
    FlushRepaint();
    EnsureCanvas();
    QPainter painter(this);
    painter.drawImage(event->rect(), m_canvas, event->rect());
}

TOrvScreen::GlyphCache& TOrvScreen::Glyphs(bool bold) {
    std::unique_ptr<GlyphCache>& cache = m_glyphs[bold ? 1 : 0];
    FontDescription description = DrawingFitter().Font();
    if (bold) description.Weight = 700;
    const QFont font = CurrentFontBackend().MakeFont(description);
    if (cache && cache->Font == font && cache->Page == m_displayPage) return *cache;
    cache = std::make_unique<GlyphCache>();
    cache->Font = font;
    cache->Page = m_displayPage;
    cache->Raw = QRawFont::fromFont(font);
    cache->Ascent = cache->Raw.ascent();
    const orv::DisplayCodePage& page = FindDisplayCodePage(m_displayPage);
    for (int b = 0; b < 256; ++b) {
        const QList<quint32> glyphs = cache->Raw.glyphIndexesForString(QString(QChar(page.ToUnicode[static_cast<std::size_t>(b)])));
        const quint32 glyph = glyphs.isEmpty() ? 0 : glyphs.front();
        cache->Glyph[static_cast<std::size_t>(b)] = glyph;
        const QList<QPointF> advances = cache->Raw.advancesForGlyphIndexes(QList<quint32>{glyph});
        cache->Advance[static_cast<std::size_t>(b)] = advances.isEmpty() ? 0 : qRound(advances.front().x());
        cache->InkBelow = std::max(cache->InkBelow, cache->Raw.boundingRect(glyph).bottom());
    }
    return *cache;
}

// ---------------------------------------------------------------- repaint scheduling

void TOrvScreen::StartDeferredRepaint() {
    m_repaintPending = true;
    m_idleTimer.start();
    if (!m_maxTimer.isActive()) m_maxTimer.start();
}

void TOrvScreen::CancelDeferredRepaint() {
    m_repaintPending = false;
    m_idleTimer.stop();
    m_maxTimer.stop();
}

void TOrvScreen::MarkViewportDirty() {
    const TScreenViewport& view = m_grid.Viewport();
    m_grid.ResetDirty();
    m_grid.InvalidateCell(0, 0);
    m_grid.InvalidateCell(view.RightCol() - 1, view.BottomRow() - 1);
}

void TOrvScreen::FlushRepaint() {
    if (!m_repaintPending) return;
    CancelDeferredRepaint();
    MarkViewportDirty();
    ++m_canvasRepaints;
    PaintDirty();
}

void TOrvScreen::Repaint() { Paint(); }

void TOrvScreen::Paint() {
    AssertGuiThread();
    if (!m_loaded) return;
    CancelDeferredRepaint();
    MarkViewportDirty();
    HideRuler();
    m_inPaint = true;
    try {
        EnsureCanvas();
        m_canvas.fill(ToQColor(m_props.BackColor()));
        m_frameOnCanvas = false;
        PaintDirty();
    } catch (...) {
        // A failed repaint leaves what was drawn; the next one starts over.
    }
    ShowRuler(false);
    m_inPaint = false;
    ++m_canvasRepaints;
    update();
}

void TOrvScreen::PaintCells(bool /*noFrame*/) {
    AssertGuiThread();
    if (m_deferPaint && m_loaded) {
        StartDeferredRepaint();
        return;
    }
    FlushRepaint();
    PaintDirty();
}

void TOrvScreen::RepaintRange(int row, int col, int lastCol) {
    FlushRepaint();
    m_grid.RepaintRange(row, col, lastCol);
}

void TOrvScreen::SetPaintSuspended(bool on) {
    if (on == m_paintSuspended) return;
    Paint();
    m_paintSuspended = on;
}

// ---------------------------------------------------------------- cells

// The selection frame comes off before the cells are painted and goes back after, so it
// stays whole whatever part of it the painted range covers; PaintCells' noFrame changes
// nothing then.
void TOrvScreen::PaintDirty() {
    const DirtyRange dirty = m_grid.Dirty();
    if (dirty.Top == -1 || dirty.Left == -1 || m_destroying || !m_loaded) return;
    EnsureCanvas();
    BeginCellPaint();
    if (m_frameOnCanvas && !m_paintSuspended) XorFrame();
    struct FrameBack {
        TOrvScreen& screen;
        ~FrameBack() {
            if (!screen.m_selectionFrame.isNull() && !screen.m_frameOnCanvas) screen.XorFrame();
            screen.EndCellPaint();
        }
    } frameBack{*this};
    if (m_paintSuspended) return;
    QPainter painter(&m_canvas);
    const TScreenViewport& view = m_grid.Viewport();
    const int bottom = std::min(dirty.Bottom, view.BottomRow() - 1);
    const int top = std::max(dirty.Top, view.TopRow() - 1);
    int left = dirty.Left;
    for (int row = top; row <= bottom; ++row) {
        const int right = std::min(row < dirty.Bottom ? m_grid.Cols() - 1 : dirty.Right, view.RightCol() - 1);
        PaintRow(painter, row, std::max(left, view.LeftCol() - 1), right);
        left = 0;
    }
    m_grid.ResetDirty();
    if (m_onAfterPaintCanvas) {
        painter.save();
        m_onAfterPaintCanvas(*this, painter);
        painter.restore();
    }
    painter.end();
    if (m_onAfterPaint) m_onAfterPaint(*this);
    update();
}

TOrvScreen::CellLook TOrvScreen::LookOf(int col, int row) const {
    CellLook look;
    look.Colors = m_grid.GetCellColors(col, row);
    const TOrvField* field = look.Colors.Field;
    if (field != nullptr && !field->Eabs().empty()) {
        const int k = col - field->Col() + 2;
        if (k >= 1 && k <= static_cast<int>(field->Eabs().size())) {
            look.Colors = m_grid.MapAttributeColors(field->Attr(), static_cast<std::uint8_t>(field->Eabs()[static_cast<std::size_t>(k - 1)]));
            look.Colors.Field = field;
        }
    }
    // The screen font stays regular; a cell's bold needs a face that has a bold size.
    look.Bold = look.Colors.FontStyle.Has(FontStyle::Bold) && BoldAllowed();
    return look;
}

void TOrvScreen::PaintRow(QPainter& painter, int row, int left, int right) {
    if (left > right) return;
    std::uint8_t bytes[ScreenGrid::kGridCols];
    CellLook looks[ScreenGrid::kGridCols];
    const int count = std::min(right - left + 1, ScreenGrid::kGridCols);
    for (int i = 0; i < count; ++i) {
        const int col = left + i;
        looks[i] = LookOf(col, row);
        const std::uint8_t plane = m_grid.GetCharAt(col, row);
        const bool blank = m_grid.GetFieldAt(col, row) == nullptr || plane == ScreenGrid::kAttributeCell || plane == 0;
        bytes[i] = DisplayChar(blank ? ' ' : plane);
    }
    int first = 0;
    for (int i = 1; i <= count; ++i) {
        if (i < count && looks[i] == looks[first]) continue;
        DrawRun(painter, row, left + first, i - first, looks[first], bytes + first);
        first = i;
    }
}

void TOrvScreen::DrawRun(QPainter& painter, int row, int first, int count, const CellLook& look, const std::uint8_t* bytes) {
    const TScreenViewport& view = m_grid.Viewport();
    const TOrvFontScaler& fitter = DrawingFitter();
    const int cw = ColWidth(), rh = RowHeight(), ox = OriginX(), oy = OriginY();
    const int left = ox + cw * (first - view.LeftCol() + 1);
    const int top = oy + rh * (row - view.TopRow() + 1) + 1;
    const int bottom = std::min(oy + rh * (row - view.TopRow() + 2), oy + rh * (view.BottomRow() - view.TopRow() + 1));
    const int right = std::min(left + cw * count - 1, ox - 1 + cw * (view.RightCol() - view.LeftCol() + 1));
    const QRect area(left, top, cw * count, rh);
    const QColor fore = ToQColor(look.Colors.Fore);
    painter.fillRect(area, ToQColor(look.Colors.Back));

    GlyphCache& glyphs = Glyphs(look.Bold);
    QList<quint32> indexes;
    QList<QPointF> positions;
    // A font fitted to the whole row has no room for the text's drop of two pixels: its tails
    // would be cut by the next row's background, so the text rises just enough to keep them.
    const qreal baseline = std::max(top - 1 + glyphs.Ascent, std::min<qreal>(fitter.TextTop(top) + glyphs.Ascent, bottom - glyphs.InkBelow));
    for (int i = 0; i < count; ++i) {
        if (bytes[i] == ' ') continue;
        const int width = std::min(glyphs.Advance[bytes[i]], cw);
        indexes.append(glyphs.Glyph[bytes[i]]);
        positions.append(QPointF(left + i * cw + std::max(0, (cw - width + 1) / 2), baseline));
    }
    if (!indexes.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(glyphs.Raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        painter.save();
        painter.setClipRect(area);
        painter.setRenderHint(QPainter::TextAntialiasing, fitter.Font().Antialiased);
        painter.setPen(fore);
        painter.drawGlyphRun(QPointF(0, 0), run);
        painter.restore();
    }
    DrawDecorations(painter, QRect(QPoint(left, top), QPoint(right, bottom - 1)), bottom, look);
}

QRect TOrvScreen::FieldFrame(const TOrvField& field) const {
    const TScreenViewport& view = m_grid.Viewport();
    const int cw = ColWidth(), rh = RowHeight();
    int top = rh * (field.Row() - 1);
    int bottom = rh * field.Row();
    int left = std::max(cw * (field.Col() - 1) - 2, cw * (view.LeftCol() - 1));
    int right = cw * (field.Col() - 1) - 2 + cw * field.Len() + 2;
    const int dx = -(view.LeftCol() - 1) * cw, dy = -(view.TopRow() - 1) * rh;
    left += dx, right += dx, top += dy, bottom += dy;
    right = std::min(right, cw * (view.RightCol() - view.LeftCol() + 1));
    bottom = std::min(bottom, rh * (view.BottomRow() - view.TopRow() + 1));
    return FromEdges(left + OriginX(), top + OriginY(), right + OriginX(), bottom + OriginY());
}

void TOrvScreen::DrawDecorations(QPainter& painter, const QRect& cells, int bottom, const CellLook& look) {
    const TOrvField* field = look.Colors.Field;
    const TOrvCellFlags flags = look.Colors.Flags;
    const QColor fore = ToQColor(look.Colors.Fore);
    Edges edges;
    edges.Left = field == nullptr || field->PreviousPart() < 0 || field->Col() == 1;
    edges.Right = field == nullptr || field->NextPart() < 0 || field->Col() + field->Len() > m_grid.GetCols();
    const bool input = field != nullptr && IsInput(*field);
    const bool editFrame = m_props.EditBorderStyle() != TEBStyle::ebsNone && input;
    const bool framed = (flags.Contains(TOrvCellFlag::cfReverse) && m_props.ReverseStyle() != TEBStyle::ebsNone) || editFrame;

    if (flags.Contains(TOrvCellFlag::cfUnderline) && !(m_autoHideUnderline && framed)) {
        painter.fillRect(cells.left(), bottom, cells.width(), 1, fore);
    }
    if (field == nullptr) return;
    const int cw = ColWidth();
    if (flags.Contains(TOrvCellFlag::cfColumnSeparator)) {
        for (int t = 0; t <= field->Len(); ++t) painter.fillRect(OriginX() + cw * (field->Col() - 1 + t) - 2, bottom - 1, 1, 1, fore);
    }
    const QRect frame = FieldFrame(*field);
    if (flags.Contains(TOrvCellFlag::cfReverse) && m_props.ReverseStyle() == TEBStyle::ebs3D) DrawEdge(painter, frame, true, edges);
    if (editFrame) {
        int l = frame.left(), t = frame.top(), r = frame.left() + frame.width(), b = frame.top() + frame.height() - 1;
        if (l < OriginX()) {
            r += OriginX() - l - 1;
            l = OriginX();
        }
        if (m_props.EditBorderStyle() == TEBStyle::ebs3D) {
            DrawEdge(painter, FromEdges(l, t, r, b + 1), false, edges);
        } else {
            const QColor gray = ToQColor(kPlainFrameGray);
            r -= 1;
            // Lines end before their last point, as the system draws them.
            painter.fillRect(l, t, r - l, 1, gray);
            painter.fillRect(l, b - 1, r - l, 1, gray);
            if (edges.Left) painter.fillRect(l, t, 1, b - t, gray);
            if (edges.Right) painter.fillRect(r - 1, t, 1, b - t, gray);
        }
    }
    if (flags.Contains(TOrvCellFlag::cfButton)) {
        const QRect button = FromEdges(frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height() + 1);
        DrawEdge(painter, button, m_pressedButton != field, edges);
    }
}

// ---------------------------------------------------------------- ruler

void TOrvScreen::DrawXor(const std::function<void(QPainter&)>& draw) {
    EnsureCanvas();
    QPainter painter(&m_canvas);
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    draw(painter);
    painter.end();
    update();
}

void TOrvScreen::DrawRulerLines() {
    const TScreenViewport& view = m_grid.Viewport();
    const QRect cell = CellRect(m_drawnRuler.X - view.LeftCol() + 1, m_drawnRuler.Y - view.TopRow() + 1);
    const int ox = OriginX(), oy = OriginY();
    DrawXor([&](QPainter& painter) {
        if (m_rulerType == TOrvRulerType::rtCrossHair || m_rulerType == TOrvRulerType::rtVertical) {
            painter.fillRect(std::max(cell.left() - 1, ox), oy, 1, height() - 2 * oy, Qt::white);
        }
        if (m_rulerType == TOrvRulerType::rtCrossHair || m_rulerType == TOrvRulerType::rtHorizontal) {
            painter.fillRect(ox, cell.top() + cell.height() - 1, width() - 2 * ox, 1, Qt::white);
        }
    });
}

void TOrvScreen::HideRuler() {
    if (!isVisible() || !isEnabled() || parentWidget() == nullptr) return;
    FlushRepaint();
    if (m_drawnRuler.X >= 0 && m_drawnRuler.Y >= 0) DrawRulerLines();
    if (m_rulerType == TOrvRulerType::rtNone) m_drawnRuler = {-1, -1};
}

void TOrvScreen::ShowRuler(bool eraseFirst) {
    if (!isVisible() || !isEnabled() || parentWidget() == nullptr) return;
    if (eraseFirst) HideRuler();
    if (m_rulerType == TOrvRulerType::rtNone) return;
    FlushRepaint();
    m_drawnRuler = m_rulerPos;
    DrawRulerLines();
}

void TOrvScreen::SetRulerType(TOrvRulerType type) {
    HideRuler();
    m_drawnRuler = {-1, -1};
    PaintCells(false);
    m_rulerType = type;
    ShowRuler(true);
}

// ---------------------------------------------------------------- blinking

void TOrvScreen::SetEnableBlinking(bool on) {
    if (on == m_props.EnableBlinking()) return;
    m_props.SetEnableBlinking(on);
    UpdateBlinkTimer();
}

void TOrvScreen::UpdateBlinkTimer() {
    if ((m_blinkTimer != nullptr) == m_props.EnableBlinking()) return;
    m_blinkTimer.reset();
    if (!IsConnectedScreen() || !m_props.EnableBlinking()) return;
    m_blinkTimer = std::make_unique<QTimer>();
    m_blinkTimer->setInterval(kBlinkMs);
    connect(m_blinkTimer.get(), &QTimer::timeout, this, [this] { Blink(); });
    m_blinkTimer->start();
}

void TOrvScreen::Blink() {
    if (m_props.CursorBlinking()) {
        ShowCursor();
        m_grid.DrawSelection();
    }
    if (!m_grid.GetFields() || !m_props.EnableBlinking()) return;
    FlushRepaint();
    HideRuler();
    const int cols = m_grid.GetCols();
    // The fields as the last rebuild took them: the grid's own copy, indexed as its planes.
    for (int i = 0; const TOrvField* field = m_grid.GetField(i); ++i) {
        const std::string data = field->GetData();
        if (!field->GetBlinking() || !field->GetVisible() || data.empty()) continue;
        const int row = field->Row() - 1;
        for (int j = 0; j < field->Len() && field->Col() - 1 + j < cols; ++j) {
            const int col = field->Col() - 1 + j;
            const std::uint8_t shown = j < static_cast<int>(data.size()) ? (m_blinkPhase ? static_cast<std::uint8_t>(data[static_cast<std::size_t>(j)]) : ' ') : m_grid.GetCharAt(col, row);
            m_grid.SetCell(col, row, shown, static_cast<std::int16_t>(i));
            m_grid.InvalidateCell(col, row);
        }
        PaintCells(true);
    }
    ShowRuler(false);
    m_blinkPhase = !m_blinkPhase;
}

}  // namespace orv
