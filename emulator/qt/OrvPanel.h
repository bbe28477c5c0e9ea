#pragma once
// A panel that hosts one screen control: fits the font to its own client area, sizes the
// screen to whole cells and centres it. GUI thread only.
#include <QPointer>
#include <QWidget>

#include "emulator/qt/OrvFontScaler.h"

namespace orv {

class TOrvScreen;

class TOrvPanel final : public QWidget, public FontScalerOwner {
public:
    explicit TOrvPanel(QWidget* parent = nullptr);

    // Hosts screen (reparenting it here) and measures its font.
    void AttachScreen(TOrvScreen* screen);
    TOrvScreen* Screen() const { return m_screen.data(); }
    // 0 means the client width or height.
    bool LayoutScreen(int width, int height);
    void SyncColor() override;
    void Loaded();
    TOrvFontScaler& Fitter() { return m_fitter; }
    bool BoldAllowed() const { return m_boldAllowed; }
    void SetBoldAllowed(bool allowed) override { m_boldAllowed = allowed; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    TOrvFontScaler m_fitter;
    QPointer<TOrvScreen> m_screen;
    bool m_boldAllowed = false;
    bool m_laying = false;
};

}  // namespace orv
