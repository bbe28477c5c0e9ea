#pragma once
// The visible part of the host screen, in 1-based inclusive cell coordinates.
namespace orv {

// A cell of the screen control, 0-based: X the column, Y the row.
struct CellPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const CellPoint&) const = default;
};

// What the viewport tells when its bounds change: the screen control that shows it.
class IViewportOwner {
public:
    virtual void ViewportChanged() = 0;

protected:
    ~IViewportOwner() = default;
};

class TScreenViewport final {
public:
    // owner, when given, outlives the viewport (the screen control owns it).
    explicit TScreenViewport(IViewportOwner* owner = nullptr) : m_owner(owner) {}

    int TopRow() const { return m_topRow; }
    int BottomRow() const { return m_bottomRow; }
    int LeftCol() const { return m_leftCol; }
    int RightCol() const { return m_rightCol; }
    // A new value is stored and told to the owner; the same value does nothing.
    void SetTopRow(int row) { Change(m_topRow, row); }
    void SetBottomRow(int row) { Change(m_bottomRow, row); }
    void SetLeftCol(int col) { Change(m_leftCol, col); }
    void SetRightCol(int col) { Change(m_rightCol, col); }

    // The cell limited to the viewport: the upper bound first, then the lower one, so with
    // bounds the wrong way round the lower bound wins.
    CellPoint ClampCell(CellPoint cell) const;

private:
    void Change(int& bound, int value);

    IViewportOwner* m_owner;
    int m_topRow = 1;
    int m_bottomRow = 24;
    int m_leftCol = 1;
    int m_rightCol = 80;
};

}  // namespace orv
