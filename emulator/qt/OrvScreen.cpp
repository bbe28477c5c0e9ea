#include "emulator/qt/OrvScreen.h"

#include <QCoreApplication>
#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cassert>

#include "emulator/qt/DisplayCodePages.h"
#include "emulator/qt/OrvPanel.h"
#include "emulator/qt/OrvScreenParts.h"
#include "platform/qt/QtColors.h"

namespace orv {
namespace {

constexpr int kLoopGuard = 60;  // cell steps at one column before the painter moves on
constexpr ColorValue kOutlineOrange = 0x0080FF;

}  // namespace

void AssertGuiThread() { assert(QCoreApplication::instance() == nullptr || QThread::currentThread() == QCoreApplication::instance()->thread()); }

namespace {

// Outlines a field for the trace viewers; mouse events go through it.
class FieldOutline final : public QWidget {
public:
    FieldOutline(QWidget* parent, const QColor& color) : QWidget(parent), m_color(color) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setEnabled(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(m_color);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    QColor m_color;
};

}  // namespace

TOrvScreen::TOrvScreen(QWidget* parent)
    : QWidget(parent), m_grid(m_props, this), m_styles(m_props, "OrvScreen") {
    AssertGuiThread();
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);  // hotspots under a mouse with no button down
    m_props.SetFontAutoSize(true);
    SetScreenStyle(TScreenStyle::spStandard);
    m_fitter = std::make_unique<TOrvFontScaler>(this, this);
    m_symbolFitter = std::make_unique<TOrvFontScaler>(this, this);
    m_symbolFitter->SetSymbolMode(true);
    m_fitter->SetSuspended(true);
    m_symbolFitter->SetSuspended(true);
    m_grid.SetRows(24);
    m_grid.SetCols(80);
    m_grid.ClearCells();
    m_fitter->SetSuspended(false);
    m_symbolFitter->SetSuspended(false);
    CreateSymbolFont();
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(kRepaintIdleMs);
    m_maxTimer.setSingleShot(true);
    m_maxTimer.setInterval(kRepaintMaxMs);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { FlushRepaint(); });
    connect(&m_maxTimer, &QTimer::timeout, this, [this] { FlushRepaint(); });
}

TOrvScreen::~TOrvScreen() { m_destroying = true; }

void TOrvScreen::Loaded() {
    AssertGuiThread();
    m_loaded = true;
    // The counts the grid took while the fitters did not exist yet (a 5250 message line).
    SizeChanged();
    SetStyleName(m_styles.StoredStyleName());
    Layout(LayoutWidth(), LayoutHeight());
    SaveStyleSnapshot();
    SetOrvProfiles(OrvProfiles());
    if (TOrvPanel* panel = HostPanel()) panel->AttachScreen(this);
    Paint();
}

// ---------------------------------------------------------------- grid

void TOrvScreen::UpdateScreen() {
    m_deferPaint = true;
    try {
        m_grid.UpdateScreen();
    } catch (...) {
        m_deferPaint = false;
        throw;
    }
    m_deferPaint = false;
}

void TOrvScreen::LoadFields(const THostFields* fields) {
    m_deferPaint = true;
    m_grid.LoadFields(fields);
    m_deferPaint = false;
}

void TOrvScreen::SetDisplayCodePage(int page) {
    if (page == m_displayPage) return;
    m_displayPage = page;
    Paint();
}

// ---------------------------------------------------------------- style

void TOrvScreen::SetScreenStyle(TScreenStyle style) {
    m_screenStyle = style;
    m_props.ApplyBuiltInStyle(static_cast<std::uint8_t>(style));
    if (m_loaded) Paint();
}

std::string TOrvScreen::StyleName() const { return m_props.StyleName(); }

void TOrvScreen::SetStyleName(const std::string& name) {
    const std::string chosen = name.empty() ? std::string(TScreenProps::StandardName) : name;
    LoadStyle(chosen);
    m_props.SetStyleName(chosen);
    ApplyFont();
}

void TOrvScreen::LoadStyle(const std::string& name) {
    m_styles.LoadStyle(name);
    m_fitter->SetFont(TOrvFontScaler::DescribeScreenFont(m_props.Font()));
    m_fitter->SetCharset(m_props.Font().Charset);
    m_fitter->ReadSizes();
    Layout(0, 0);
    if (m_loaded) Paint();
    SetRulerType(m_props.RulerType());
}

void TOrvScreen::ApplyFont() {
    m_fitter->SetFont(TOrvFontScaler::DescribeScreenFont(m_props.Font()));
    m_fitter->SetCharset(m_props.Font().Charset);
    m_fitter->ReadSizes();
    SetRulerType(m_props.RulerType());
    Layout(0, 0);
    if (m_loaded) Paint();
}

void TOrvScreen::SetOrvProfiles(TOrvProfiles* profiles) {
    m_styles.SetOrvProfiles(profiles);
    if (!m_loaded || profiles == nullptr) return;
    const std::string before = m_styles.StoredStyleName();
    m_styles.LoadCurrentStyle();
    if (m_styles.StoredStyleName() != before) ApplyFont();
}

// ---------------------------------------------------------------- layout

TOrvPanel* TOrvScreen::HostPanel() const { return dynamic_cast<TOrvPanel*>(parentWidget()); }

TOrvFontScaler& TOrvScreen::DrawingFitter() const {
    if (TOrvPanel* panel = HostPanel()) return panel->Fitter();
    return *m_fitter;
}

void TOrvScreen::SetLeftMargin(int pixels) {
    m_leftMargin = pixels;
    if (m_loaded) Layout(LayoutWidth(), LayoutHeight()), Paint();
}

void TOrvScreen::SetTopMargin(int pixels) {
    m_topMargin = pixels;
    if (m_loaded) Layout(LayoutWidth(), LayoutHeight()), Paint();
}

void TOrvScreen::SetCenterDisplay(bool on) {
    m_centerDisplay = on;
    if (m_loaded) Layout(LayoutWidth(), LayoutHeight()), Paint();
}

void TOrvScreen::SetFixedDisplaySize(bool on) {
    m_fixedDisplaySize = on;
    if (m_loaded) Layout(LayoutWidth(), LayoutHeight()), Paint();
}

int TOrvScreen::LayoutWidth() const {
    // A width of 799 is what the classic 800-pixel form leaves; it is fitted as 800.
    if (width() == 799) return 800;
    return width() - m_leftMargin * (m_centerDisplay ? 2 : 1);
}

int TOrvScreen::LayoutHeight() const { return height() - m_topMargin * (m_centerDisplay ? 2 : 1); }

bool TOrvScreen::Layout(int width, int height) {
    if (!m_loaded || !m_fitter || !m_symbolFitter) return false;
    // The frame's pixels belong to the old cell size.
    if (!m_selectionFrame.isNull()) ClearSelection();
    if (width == 0) width = LayoutWidth();
    if (height == 0) height = LayoutHeight();
    m_fitter->SetCharSpacing(m_props.CharSpacing());
    m_fitter->SetRowSpacing(m_props.RowSpacing());
    m_fitter->SetFixedDisplaySize(m_fixedDisplaySize);
    const bool result = m_fitter->SetClientSize(height, width);
    CreateSymbolFont();
    m_symbolFitter->SetCharSpacing(0);
    m_symbolFitter->SetRowSpacing(0);
    m_symbolFitter->SetFixedDisplaySize(m_fixedDisplaySize);
    m_symbolFitter->SetClientSize(height, width);
    m_glyphs[0].reset();
    m_glyphs[1].reset();
    UpdateCaret();
    return result;
}

int TOrvScreen::ColWidth() const {
    m_colWidth = DrawingFitter().ColWidth();
    return m_colWidth;
}

int TOrvScreen::RowHeight() const {
    m_rowHeight = DrawingFitter().RowHeight();
    return m_rowHeight;
}

void TOrvScreen::RefitFonts() {
    m_fitter->SetCharset(m_props.Font().Charset);
    m_fitter->ReadSizes();
    m_symbolFitter->ReadSizes();
}

void TOrvScreen::CreateSymbolFont() {
    FontDescription symbol;
    const bool present = !CurrentFontBackend().Enumerate(TOrvFontScaler::kSymbolFace, 0).empty();
    symbol.Face = present ? TOrvFontScaler::kSymbolFace : m_props.Font().Name;
    symbol.Height = m_fitter->CellHeight();
    symbol.Width = m_fitter->CellWidth();
    symbol.Weight = 700;
    m_symbolFitter->SetFont(symbol);
}

int TOrvScreen::OriginX() const {
    return m_centerDisplay ? (width() - ColWidth() * m_grid.Cols()) / 2 : m_leftMargin;
}

int TOrvScreen::OriginY() const {
    return m_centerDisplay ? (height() - RowHeight() * m_grid.Rows()) / 2 : m_topMargin;
}

QRect TOrvScreen::CellRect(int col, int row) const {
    const int cw = ColWidth(), rh = RowHeight();
    return QRect(QPoint(col * cw + OriginX(), row * rh + OriginY()), QSize(cw, rh));
}

CellPoint TOrvScreen::PixelToCell(int x, int y) const {
    const TScreenViewport& view = m_grid.Viewport();
    const int cw = ColWidth(), rh = RowHeight();
    return {cw == 0 ? -1 : (x - OriginX()) / cw + view.LeftCol() - 1, rh == 0 ? -1 : (y - OriginY()) / rh + view.TopRow() - 1};
}

void TOrvScreen::SizeChanged() {
    // The grid sizes itself while the control is still being made, before the fitters exist.
    if (!m_fitter || !m_symbolFitter) return;
    const TScreenViewport& view = m_grid.Viewport();
    TOrvFontScaler& fitter = DrawingFitter();
    fitter.SetRows(view.BottomRow() - view.TopRow() + 1);
    fitter.SetCols(m_grid.Cols());
    if (&fitter != m_fitter.get()) {
        m_fitter->SetRows(view.BottomRow() - view.TopRow() + 1);
        m_fitter->SetCols(m_grid.Cols());
    }
    if (TOrvPanel* panel = HostPanel(); panel != nullptr && m_loaded) panel->LayoutScreen(0, 0);
    Layout(0, 0);
}

void TOrvScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_loaded) return;
    Layout(LayoutWidth(), LayoutHeight());
    Paint();
}

// ---------------------------------------------------------------- window behaviour

bool TOrvScreen::event(QEvent* event) {
    // Help requests stop here: the parent never sees them.
    if (event->type() == QEvent::WhatsThis || event->type() == QEvent::QueryWhatsThis ||
        event->type() == QEvent::WhatsThisClicked) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::ParentChange && m_loaded) {
        if (TOrvPanel* panel = HostPanel()) panel->AttachScreen(this);
    }
    return QWidget::event(event);
}

// Tab is a key of the host screen, never a focus move.
bool TOrvScreen::focusNextPrevChild(bool) { return false; }

void TOrvScreen::MarkFields() {
    for (const QPointer<QWidget>& outline : m_outlines) delete outline.data();
    m_outlines.clear();
    const TScreenViewport& view = m_grid.Viewport();
    for (const MarkedField& marked : m_grid.MarkFields()) {
        const TOrvField& field = *marked.Field;
        const QRect first = CellRect(field.Col() - 1 - view.LeftCol() + 1, field.Row() - 1 - view.TopRow() + 1);
        const QRect last = CellRect(field.Col() + field.Len() - 2 - view.LeftCol() + 1, field.Row() - 1 - view.TopRow() + 1);
        auto* outline = new FieldOutline(this, ToQColor(marked.Color == kOutlineOrange ? kOutlineOrange : marked.Color));
        outline->setGeometry(QRect(first.topLeft(), QPoint(last.right(), first.bottom())));
        outline->show();
        m_outlines.emplace_back(outline);
    }
}

}  // namespace orv
