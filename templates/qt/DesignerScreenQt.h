#pragma once
// The template designer's view of a screen control: selection, cells, cursor and session of a
// TOrvScreen (and of an emulator, when it is one), and the designer's drawings painted on the
// screen's canvas after its cells.
//
// The hooks set here take the screen's own after-paint canvas hook, its field-selected handler
// and, for an emulator, its OnCursorPos; going, the adapter clears them. The screen may go
// first: the adapter notices and tells whoever set OnGone.
#include <QPoint>
#include <QPointer>

#include <functional>
#include <vector>

#include "templates/IDesignerScreen.h"

class QMenu;
class QPainter;

namespace orv {

class TOrvCustomEmulator;
class TOrvScreen;
class TOrvXmlTemplateDesigner;

class TDesignerScreenQt final : public IDesignerScreen {
public:
    explicit TDesignerScreenQt(TOrvScreen& screen);
    ~TDesignerScreenQt() override;
    TDesignerScreenQt(const TDesignerScreenQt&) = delete;
    TDesignerScreenQt& operator=(const TDesignerScreenQt&) = delete;

    // Null once the control went.
    TOrvScreen* Screen() const { return m_screen.data(); }

    bool HasSelection() const override;
    CellSelection Selection() const override;
    ScreenCell PixelToCell(int x, int y) const override;
    PixelRect CellRect(int col, int row) const override;
    int Cols() const override;
    bool IsEmulator() const override { return Emulator() != nullptr; }
    int CursorOffset() const override;
    TOrvComApi* Session() const override;
    void UpdateScreen() override;

    void SetOnAfterPaint(std::function<void(std::vector<OverlayStep>& steps)> hook) override;
    void SetOnFieldSelected(std::function<void(const TOrvField* field)> hook) override;
    void SetOnCursorMoved(std::function<void()> hook) override;
    void SetOnGone(std::function<void()> hook) override { m_onGone = std::move(hook); }

    // Draws steps with the screen's palette for the info background.
    void PaintSteps(QPainter& painter, const std::vector<OverlayStep>& steps) const;

private:
    TOrvCustomEmulator* Emulator() const;
    void Gone();

    QPointer<TOrvScreen> m_screen;
    std::function<void(std::vector<OverlayStep>&)> m_onAfterPaint;
    std::function<void()> m_onGone;
    std::vector<OverlayStep> m_steps;
    QMetaObject::Connection m_destroyed;
};

// The designer's context menu into menu (cleared first), for a popup at a client point of the
// adapter's screen. An action that fails is logged; the menu has closed by then.
void FillDesignerMenu(TOrvXmlTemplateDesigner& designer, TDesignerScreenQt& screen, QMenu& menu, QPoint clientPoint);

}  // namespace orv
