#pragma once
// A panel that hosts one screen control: fits the font to its own client area, sizes the
// screen to whole cells and centres it. A scalable face is widened at most by a quarter of its
// own width at the row's height: drawn wider it looks flat and letter-spaced, so a client area
// wider than that keeps the rest as margin beside the screen. GUI thread only.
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
    static constexpr int kWideningDivisor = 4;  // a cell is at most a quarter wider than the face
    // The client width the cells are fitted into, height the client height.
    int FittedWidth(int width, int height) const;

    TOrvFontScaler m_fitter;
    QPointer<TOrvScreen> m_screen;
    bool m_boldAllowed = false;
    bool m_laying = false;
};

}  // namespace orv
