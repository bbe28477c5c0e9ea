#pragma once
// What the template designer needs of the screen control it draws on, without the widget: the
// selection, the cell geometry, the cursor, the session and the control's hooks. The widget
// side implements it in templates/qt/.
#include <functional>
#include <vector>

#include "templates/OrvXmlArea.h"

namespace orv {

class TOrvComApi;
class TOrvField;

// A 0-based cell.
struct ScreenCell {
    int col = 0;
    int row = 0;
};

// Pixels; right and bottom are the next cell's left and top.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct PixelPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PixelPoint&) const = default;
};

enum class OverlayShape {
    Polyline,  // the points joined in order
    Frame,     // points[0] top left, points[1] bottom right, both on the frame
    Line,      // points[0] to points[1]
};

// Lime, white, red and aqua are solid; the info background (the tool tips' colour) is dotted.
enum class OverlayColor { Lime, White, Red, Aqua, InfoBackground };

// One drawing on the screen's canvas after its cells are painted.
struct OverlayStep {
    OverlayShape shape = OverlayShape::Line;
    OverlayColor color = OverlayColor::Lime;
    std::vector<PixelPoint> points;
    bool Dotted() const { return color == OverlayColor::InfoBackground; }
};

class IDesignerScreen {
public:
    virtual ~IDesignerScreen() = default;

    virtual bool HasSelection() const = 0;
    // 0-based, inclusive; meaningful only while HasSelection.
    virtual CellSelection Selection() const = 0;
    // A client point's cell.
    virtual ScreenCell PixelToCell(int x, int y) const = 0;
    virtual PixelRect CellRect(int col, int row) const = 0;
    virtual int Cols() const = 0;
    // An emulator has a cursor (and may have a session); a plain screen has neither.
    virtual bool IsEmulator() const = 0;
    // 0-based offset into the screen.
    virtual int CursorOffset() const = 0;
    // Null unless the control is an emulator bound to a session.
    virtual TOrvComApi* Session() const = 0;
    // Rebuilds and repaints the cells, then the after-paint hook runs.
    virtual void UpdateScreen() = 0;

    // Each hook is replaced by the next one set; an empty function clears it.
    // After the cells are painted: the steps appended are drawn on the canvas.
    virtual void SetOnAfterPaint(std::function<void(std::vector<OverlayStep>& steps)> hook) = 0;
    // The host field a new selection covers exactly, or null.
    virtual void SetOnFieldSelected(std::function<void(const TOrvField* field)> hook) = 0;
    virtual void SetOnCursorMoved(std::function<void()> hook) = 0;
    // The control or this seam is going: whoever holds it lets go.
    virtual void SetOnGone(std::function<void()> hook) = 0;
};

}  // namespace orv
