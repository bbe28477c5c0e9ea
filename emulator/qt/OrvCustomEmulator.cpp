#include "emulator/qt/OrvCustomEmulator.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

#include "emulator/qt/DisplayCodePages.h"
#include "engine/base/AttentionKeys.h"
#include "platform/qt/QtColors.h"
#include "engine/session/OrvComApi.h"

namespace orv {
namespace {

// The display byte that shows the character; -1 when the page has none. Bytes below 32 are
// controls, never typed; a blank stands for undefined bytes too, so only 0x20 is one.
int DisplayByteOf(const DisplayCodePage& page, char16_t wanted) {
    for (int byte = 32; byte < 256; ++byte) {
        if (page.ToUnicode[static_cast<std::size_t>(byte)] != wanted) continue;
        if (wanted == u' ' && byte != 0x20) continue;
        return byte;
    }
    return -1;
}

}  // namespace

TOrvCustomEmulator::TOrvCustomEmulator(QWidget* parent) : TOrvScreen(parent), m_core(Grid(), ScreenProps(), this) {
    m_core.OnInputInhibitChange = [this](EmulatorCore&) {
        if (OnBarInputInhibitChange) OnBarInputInhibitChange(*this);
        if (OnInputInhibitChange) OnInputInhibitChange(*this);
    };
    m_core.OnInsertModeChange = [this](EmulatorCore&) {
        if (OnBarInsertModeChange) OnBarInsertModeChange(*this);
        if (OnInsertModeChange) OnInsertModeChange(*this);
    };
    m_core.OnCursorMove = [this](EmulatorCore&) {
        if (OnCursorMove) OnCursorMove(*this);
    };
    m_core.OnCursorPos = [this](EmulatorCore&) {
        if (OnCursorPos) OnCursorPos(*this);
    };
    m_core.OnKeyPressed = [this](EmulatorCore&, std::uint8_t ch) {
        if (OnKeyPressed) OnKeyPressed(*this, ch);
    };
    m_core.OnAidKeyPressed = [this](EmulatorCore&, const std::string& aid, bool& proceed) {
        if (OnAidKeyPressed) OnAidKeyPressed(*this, aid, proceed);
    };
    SetDblClkAction(TxDblClkAction::caSendAid);
    SetDblClkAidKey(AidName(akEnter));
    setFocusPolicy(Qt::StrongFocus);
    // The widget that had the focus before this one, to hand it back when FocusOnTab is off.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* /*old*/, QWidget* now) {
        if (now != nullptr && now != this) m_lastOtherFocus = now;
    });
}

TOrvCustomEmulator::~TOrvCustomEmulator() { m_core.SetOrvCom(nullptr); }

void TOrvCustomEmulator::SetOrvCom(TOrvComApi* session) { m_core.SetOrvCom(session); }

void TOrvCustomEmulator::Loaded() {
    TOrvScreen::Loaded();
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ToQColor(ScreenProps().BackColor()));
    setPalette(colours);
    Grid().ViewportChanged();
}

// ------------------------------------------------------------------ screen

void TOrvCustomEmulator::UpdateScreen() { m_core.UpdateScreen(); }

void TOrvCustomEmulator::BaseUpdateScreen(ScreenGrid& /*grid*/) { TOrvScreen::UpdateScreen(); }

void TOrvCustomEmulator::StopBlinkTimer() {
    const bool blinking = ScreenProps().EnableBlinking();
    ScreenProps().SetEnableBlinking(false);
    TOrvScreen::UpdateBlinkTimer();
    ScreenProps().SetEnableBlinking(blinking);
}

std::string TOrvCustomEmulator::GetScreenText() const {
    constexpr const char* kRowEnd = "\r\n";
    if (const auto selected = Grid().SelectionText()) {
        std::string text = *selected;
        if (!text.ends_with(kRowEnd)) text += kRowEnd;
        return text;
    }
    std::string text;
    TOrvComApi* session = OrvCom();
    if (!session) return text;
    for (int row = 1; row <= session->GetRows(); ++row) text += session->GetScreenRow(row) + kRowEnd;
    return text;
}

bool TOrvCustomEmulator::CanMoveCursorWithClick() const { return ScreenProps().MoveCursorWithClick() && OrvCom(); }

bool TOrvCustomEmulator::ClickCell(int col, int row) {
    TOrvScreen::ClickCell(col, row);
    m_core.SetCursorPos(row * Grid().GetCols() + col);
    return true;
}

void TOrvCustomEmulator::SelectAll() { SelectRect({0, 0, Grid().GetCols() - 1, Grid().Rows() - 1}); }

bool TOrvCustomEmulator::AidKeyPressed(const std::string& aid) { return m_core.AidKeyPressed(aid); }

std::uint8_t TOrvCustomEmulator::KeyboardShift() const {
    const Qt::KeyboardModifiers held = QApplication::queryKeyboardModifiers();
    std::uint8_t shift = LocalShift::None;
    if (held & Qt::ShiftModifier) shift |= LocalShift::Shift;
    if (held & Qt::AltModifier) shift |= LocalShift::Alt;
    if (held & Qt::ControlModifier) shift |= LocalShift::Ctrl;
    return shift;
}

// Characters the display code page lacks become blanks in the cells.
std::string TOrvCustomEmulator::ClipboardText() const {
    const orv::DisplayCodePage& page = FindDisplayCodePage(TOrvScreen::DisplayCodePage());
    const QString text = QApplication::clipboard()->text();
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar ch : text) {
        const char16_t wanted = ch.unicode();
        if (wanted == u'\r' || wanted == u'\n' || wanted == u'\t') {
            bytes += static_cast<char>(wanted == u'\t' ? ' ' : wanted);
            continue;
        }
        const int byte = DisplayByteOf(page, wanted);
        bytes += byte < 0 ? ' ' : static_cast<char>(byte);
    }
    return bytes;
}

void TOrvCustomEmulator::PostRefresh() { QApplication::postEvent(this, new QEvent(kRefreshEvent)); }

void TOrvCustomEmulator::ToggleRuler() {
    if (RulerType() != TOrvRulerType::rtNone) return SetRulerType(TOrvRulerType::rtNone);
    const TOrvRulerType styled = ScreenProps().RulerType();
    SetRulerType(styled == TOrvRulerType::rtNone ? TOrvRulerType::rtCrossHair : styled);
}

void TOrvCustomEmulator::KeyPressed(std::uint8_t /*byte*/) {}

bool TOrvCustomEmulator::KeyChar(QChar ch) {
    const orv::DisplayCodePage& page = FindDisplayCodePage(TOrvScreen::DisplayCodePage());
    const int byte = DisplayByteOf(page, ch.unicode());
    return byte >= 0 && m_core.KeyChar(static_cast<std::uint8_t>(byte));
}

// ------------------------------------------------------------------ the drawn cursor

bool TOrvCustomEmulator::CursorMayShow() const {
    return isVisible() && IsLoaded() && (hasFocus() || m_keepCursor);
}

QRect TOrvCustomEmulator::CursorRectFor(const QRect& cell) const {
    const int l = cell.left() + (ScreenProps().CursorBlinking() ? 1 : 0);
    const int t = cell.top();
    const int cw = ColWidth();
    const int rh = RowHeight();
    int left = l, top = t + 1, right = l + cw - 1, bottom = t + rh;
    if (ScreenProps().CursorKind() == 1) {
        right = l + 2;
        bottom = t + rh - 1;
    } else if (ScreenProps().CursorKind() == 2) {
        const int h = rh / 5;
        top = t + 1 + 4 * h;
        bottom = t + 4 * h + h;
    }
    // Right and bottom are the edges of the system's rectangle, one past the last pixel.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Callers flush a pending repaint first: its cell painting takes the cursor off and on.
void TOrvCustomEmulator::XorCursor(const QRect& rect) {
    if (rect.isEmpty()) return;
    DrawXor([&rect](QPainter& painter) { painter.fillRect(rect, Qt::white); });
}

void TOrvCustomEmulator::ShowCursor() {
    if (!CursorMayShow()) return;
    // A pending repaint draws the cursor itself at its end.
    FlushRepaint();
    if (m_cursorDrawn) return;
    const TScreenViewport& view = Grid().Viewport();
    const CellPoint cell = Grid().OffsetToCell(m_core.GetCursorPos());
    m_cursorRect = CursorRectFor(CellRect(cell.X - view.LeftCol() + 1, cell.Y - view.TopRow() + 1));
    XorCursor(m_cursorRect);
    m_cursorDrawn = true;
}

void TOrvCustomEmulator::HideCursor() {
    if (!CursorMayShow() || !m_cursorDrawn) return;
    TOrvScreen::HideRuler();
    m_hiding = true;
    const CellPoint cell = PixelToCell(m_cursorRect.left() + ColWidth() / 2, m_cursorRect.top() + 1);
    Grid().InvalidateCell(cell.X, cell.Y);
    PaintCells(false);
    // The cell was painted over whether or not the painter reached it.
    if (m_cursorDrawn) {
        XorCursor(m_cursorRect);
        m_cursorDrawn = false;
    }
    m_hiding = false;
    TOrvScreen::ShowRuler(false);
}

void TOrvCustomEmulator::BeginCellPaint() {
    m_cursorOffForPaint = m_cursorDrawn;
    if (!m_cursorDrawn) return;
    XorCursor(m_cursorRect);
    m_cursorDrawn = false;
}

void TOrvCustomEmulator::EndCellPaint() {
    if (m_hiding) return;
    if (m_cursorOffForPaint || m_cursorShown) ShowCursor();
    m_cursorOffForPaint = false;
}

void TOrvCustomEmulator::RedrawCursor() {
    if (!m_cursorShown || !IsLoaded()) return;
    HideCursor();
    ShowCursor();
    TOrvScreen::ShowRuler(true);
}

void TOrvCustomEmulator::UpdateCaret() { RedrawCursor(); }

void TOrvCustomEmulator::SetCursorShown(bool show) {
    if (show != m_cursorShown && isEnabled()) {
        if (show && CursorMayShow()) {
            m_cursorShown = true;
            UpdateCaret();
        } else {
            HideCursor();
        }
    }
    m_cursorShown = show && CursorMayShow();
}

// ------------------------------------------------------------------ focus and events

void TOrvCustomEmulator::FocusScreen() {
    if (!isVisible() || !isEnabled()) return;
    m_focusing = true;
    if (OnActivateFrame) OnActivateFrame();
    setFocus(Qt::OtherFocusReason);
    m_focusing = false;
}

void TOrvCustomEmulator::focusInEvent(QFocusEvent* event) {
    TOrvScreen::focusInEvent(event);
    if (!m_focusOnTab && !m_focusing) {
        QPointer<QWidget> back = m_lastOtherFocus;
        if (back && back != this)
            QMetaObject::invokeMethod(back, [back] { if (back) back->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    } else if (isEnabled() && isVisible()) {
        QApplication::postEvent(this, new CursorEvent(kShowCursorEvent, 1));
    }
    m_focusing = false;
}

void TOrvCustomEmulator::focusOutEvent(QFocusEvent* event) {
    TOrvScreen::focusOutEvent(event);
    if (Grid().Selecting()) ClearSelection();
    m_keepCursor = true;
}

void TOrvCustomEmulator::changeEvent(QEvent* event) {
    TOrvScreen::changeEvent(event);
    const bool activated = event->type() == QEvent::ActivationChange && isActiveWindow();
    const bool enabled = event->type() == QEvent::EnabledChange && isEnabled();
    if ((activated || enabled) && Grid().FocusOnPaint()) FocusScreen();
}

bool TOrvCustomEmulator::event(QEvent* event) {
    if (event->type() == kShowCursorEvent) {
        SetCursorShown(static_cast<CursorEvent*>(event)->LParam > 0);
        return true;
    }
    if (event->type() == kRefreshEvent) {
        if (OrvCom()) RefreshFromSession();
        return true;
    }
    if (event->type() == kRepaintCursorEvent) {
        Grid().InvalidateCell(GetCursorCol() - 1, GetCursorRow() - 1);
        PaintCells(false);
        return true;
    }
    return TOrvScreen::event(event);
}

// A press on a hotspot is the hotspot's; the screen's own selection does not start.
void TOrvCustomEmulator::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        const CellPoint cell = PixelToCell(point.x(), point.y());
        if (m_core.MousePress(cell.X, cell.Y)) return;
    }
    TOrvScreen::mousePressEvent(event);
}

void TOrvCustomEmulator::mouseReleaseEvent(QMouseEvent* event) {
    const bool hotspot = event->button() == Qt::LeftButton && m_core.PressedHotspot();
    if (hotspot) {
        const QPoint point = event->position().toPoint();
        const CellPoint cell = PixelToCell(point.x(), point.y());
        m_core.MouseRelease(cell.X, cell.Y);
        return;
    }
    TOrvScreen::mouseReleaseEvent(event);
}

void TOrvCustomEmulator::mouseDoubleClickEvent(QMouseEvent* event) {
    TOrvScreen::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    if (DblClkAction() == TxDblClkAction::caSendAid && m_core.IsConnected()) AidKeyPressed(DblClkAidKey());
}

}  // namespace orv
