#include "templates/qt/DesignerScreenQt.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <exception>

#include "emulator/qt/OrvCustomEmulator.h"
#include "emulator/qt/OrvScreen.h"
#include "engine/log/OrvIntfLogg.h"
#include "templates/OrvXmlTemplateDesigner.h"

namespace orv {

TDesignerScreenQt::TDesignerScreenQt(TOrvScreen& screen) : m_screen(&screen) {
    m_destroyed = QObject::connect(&screen, &QObject::destroyed, [this] { Gone(); });
}

TDesignerScreenQt::~TDesignerScreenQt() {
    QObject::disconnect(m_destroyed);
    if (m_screen) {
        m_screen->SetOnAfterPaintCanvas({});
        m_screen->SetOnFieldSelected({});
        if (TOrvCustomEmulator* emulator = Emulator()) emulator->OnCursorPos = nullptr;
    }
    Gone();
}

void TDesignerScreenQt::Gone() {
    m_screen = nullptr;
    if (auto gone = std::move(m_onGone)) gone();
}

TOrvCustomEmulator* TDesignerScreenQt::Emulator() const { return dynamic_cast<TOrvCustomEmulator*>(m_screen.data()); }

bool TDesignerScreenQt::HasSelection() const { return m_screen && m_screen->HasSelection(); }

CellSelection TDesignerScreenQt::Selection() const {
    if (!m_screen) return {};
    const orv::CellRect rect = m_screen->SelRect();
    return {rect.Left, rect.Top, rect.Right, rect.Bottom};
}

ScreenCell TDesignerScreenQt::PixelToCell(int x, int y) const {
    if (!m_screen) return {-1, -1};
    const CellPoint cell = m_screen->PixelToCell(x, y);
    return {cell.X, cell.Y};
}

// The screen counts its cell rectangles from the viewport's first cell; PixelToCell answers
// cells of the whole screen, and so does this.
PixelRect TDesignerScreenQt::CellRect(int col, int row) const {
    if (!m_screen) return {};
    const TScreenViewport& view = m_screen->Grid().Viewport();
    const QRect cell = m_screen->CellRect(col - view.LeftCol() + 1, row - view.TopRow() + 1);
    return {cell.left(), cell.top(), cell.left() + cell.width(), cell.top() + cell.height()};
}

int TDesignerScreenQt::Cols() const { return m_screen ? m_screen->Grid().Cols() : 0; }

int TDesignerScreenQt::CursorOffset() const {
    const TOrvCustomEmulator* emulator = Emulator();
    return emulator ? emulator->GetCursorPos() : 0;
}

TOrvComApi* TDesignerScreenQt::Session() const {
    const TOrvCustomEmulator* emulator = Emulator();
    return emulator ? emulator->OrvCom() : nullptr;
}

void TDesignerScreenQt::UpdateScreen() {
    if (m_screen) m_screen->UpdateScreen();
}

void TDesignerScreenQt::SetOnAfterPaint(std::function<void(std::vector<OverlayStep>&)> hook) {
    m_onAfterPaint = std::move(hook);
    if (!m_screen) return;
    if (!m_onAfterPaint) {
        m_screen->SetOnAfterPaintCanvas({});
        return;
    }
    m_screen->SetOnAfterPaintCanvas([this](TOrvScreen&, QPainter& painter) {
        m_steps.clear();
        m_onAfterPaint(m_steps);
        PaintSteps(painter, m_steps);
    });
}

void TDesignerScreenQt::SetOnFieldSelected(std::function<void(const TOrvField*)> hook) {
    if (m_screen) m_screen->SetOnFieldSelected(std::move(hook));
}

void TDesignerScreenQt::SetOnCursorMoved(std::function<void()> hook) {
    TOrvCustomEmulator* emulator = Emulator();
    if (!emulator) return;
    if (hook) {
        emulator->OnCursorPos = [hook = std::move(hook)](TOrvCustomEmulator&) { hook(); };
    } else {
        emulator->OnCursorPos = nullptr;
    }
}

namespace {

QColor ColorOf(OverlayColor color, const QPalette& palette) {
    switch (color) {
        case OverlayColor::Lime: return QColor(0, 255, 0);
        case OverlayColor::White: return QColor(255, 255, 255);
        case OverlayColor::Red: return QColor(255, 0, 0);
        case OverlayColor::Aqua: return QColor(0, 255, 255);
        case OverlayColor::InfoBackground: return palette.color(QPalette::ToolTipBase);
    }
    return {};
}

QPoint ToQPoint(const PixelPoint& point) { return {point.x, point.y}; }

}  // namespace

void TDesignerScreenQt::PaintSteps(QPainter& painter, const std::vector<OverlayStep>& steps) const {
    if (steps.empty()) return;
    const QPalette palette = m_screen ? m_screen->palette() : QPalette();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBrush(Qt::NoBrush);
    QPen pen;
    pen.setWidth(1);
    for (const OverlayStep& step : steps) {
        pen.setColor(ColorOf(step.color, palette));
        pen.setStyle(step.Dotted() ? Qt::DotLine : Qt::SolidLine);
        painter.setPen(pen);
        const auto& p = step.points;
        switch (step.shape) {
            case OverlayShape::Polyline: {
                QPoint points[8];
                const int count = static_cast<int>(std::min<std::size_t>(p.size(), 8));
                for (int i = 0; i < count; ++i) points[i] = ToQPoint(p[static_cast<std::size_t>(i)]);
                painter.drawPolyline(points, count);
                break;
            }
            case OverlayShape::Frame:
                if (p.size() >= 2) painter.drawRect(p[0].x, p[0].y, p[1].x - p[0].x, p[1].y - p[0].y);
                break;
            case OverlayShape::Line:
                if (p.size() >= 2) painter.drawLine(ToQPoint(p[0]), ToQPoint(p[1]));
                break;
        }
    }
}

void FillDesignerMenu(TOrvXmlTemplateDesigner& designer, TDesignerScreenQt& screen, QMenu& menu, QPoint clientPoint) {
    menu.clear();
    for (DesignerMenuItem& item : designer.BuildContextMenu(screen, {clientPoint.x(), clientPoint.y()})) {
        if (!item.Action) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(item.Caption));
        QObject::connect(action, &QAction::triggered, action, [caption = item.Caption, run = std::move(item.Action)] {
            try {
                run();
            } catch (const std::exception& e) {
                LogText(1, "template designer: \"" + caption + "\" failed: " + e.what());
            }
        });
    }
}

}  // namespace orv
