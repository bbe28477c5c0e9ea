#include "emulator/qt/OrvPanel.h"

#include <QChildEvent>
#include <QPalette>

#include <algorithm>

#include "emulator/qt/FontBackend.h"
#include "emulator/qt/OrvScreen.h"
#include "platform/qt/QtColors.h"

namespace orv {

TOrvPanel::TOrvPanel(QWidget* parent) : QWidget(parent), m_fitter(nullptr, this) { setAutoFillBackground(true); }

void TOrvPanel::AttachScreen(TOrvScreen* screen) {
    m_screen = screen;
    if (screen == nullptr) return;
    if (screen->parentWidget() != this) screen->setParent(this);
    const TScreenViewport& view = screen->Grid().Viewport();
    m_fitter.SetRows(view.BottomRow() - view.TopRow() + 1);
    m_fitter.SetCols(screen->Grid().Cols());
    m_fitter.Attach(screen);
}

int TOrvPanel::FittedWidth(int width, int height) const {
    const int rows = m_fitter.Rows();
    const int cols = m_fitter.Cols();
    if (m_screen == nullptr || rows <= 0 || cols <= 0 || !m_screen->ScreenProps().FontAutoSize()) return width;
    const auto& sizes = m_fitter.SizeList();
    if (std::ranges::none_of(sizes, [](const FontDescription& font) { return font.Width == 0; })) return width;
    FontDescription natural = m_fitter.Font();
    natural.Height = height / rows;
    natural.Width = 0;
    if (natural.Height <= 0) return width;
    const int advance = CurrentFontBackend().Measure(natural).WidthX;
    if (advance <= 0) return width;
    return std::min(width, cols * (advance + advance / kWideningDivisor));
}

bool TOrvPanel::LayoutScreen(int width, int height) {
    if (width == 0) width = this->width();
    if (height == 0) height = this->height();
    const bool result = m_fitter.SetClientSize(height, FittedWidth(width, height));
    if (m_screen == nullptr) return result;
    const int screenHeight = m_fitter.RowHeight() * m_fitter.Rows();
    const int screenWidth = m_fitter.ColWidth() * m_fitter.Cols();
    // Moving the screen raises a child event here; it must not lay out again.
    m_laying = true;
    m_screen->setGeometry(std::max(0, (this->width() - screenWidth) / 2), std::max(0, (this->height() - screenHeight) / 2),
                          screenWidth, screenHeight);
    m_laying = false;
    return result;
}

void TOrvPanel::SyncColor() {
    for (QObject* child : children()) {
        auto* screen = dynamic_cast<TOrvScreen*>(child);
        if (screen == nullptr) continue;
        QPalette colors = palette();
        colors.setColor(QPalette::Window, ToQColor(screen->ScreenProps().BackColor()));
        setPalette(colors);
        return;
    }
}

void TOrvPanel::Loaded() {
    LayoutScreen(width(), height());
    SyncColor();
}

void TOrvPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutScreen(width(), height());
}

void TOrvPanel::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    if (m_laying || (event->type() != QEvent::ChildAdded && event->type() != QEvent::ChildRemoved)) return;
    if (event->type() == QEvent::ChildRemoved && event->child() == m_screen.data()) m_screen = nullptr;
    SyncColor();
    if (m_screen != nullptr && m_screen->IsLoaded()) LayoutScreen(width(), height());
}

void TOrvPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::FontChange) return;
    if (m_screen != nullptr) m_screen->setFont(font());
    m_fitter.ReadSizes();
}

}  // namespace orv
