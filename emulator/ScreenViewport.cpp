/*
 * Limits cells to the visible part of the screen and reports changed bounds to the owner.
 */
#include "emulator/ScreenViewport.h"

#include <algorithm>

namespace orv {

CellPoint TScreenViewport::ClampCell(CellPoint cell) const {
    // Bounds are 1-based, cells 0-based: right column 80 allows X up to 79.
    return {std::max(std::min(cell.X, m_rightCol - 1), m_leftCol - 1),
            std::max(std::min(cell.Y, m_bottomRow - 1), m_topRow - 1)};
}

void TScreenViewport::Change(int& bound, int value) {
    if (bound == value) return;
    // Stored before the call, so the owner reads the new bound.
    bound = value;
    if (m_owner != nullptr) m_owner->ViewportChanged();
}

}  // namespace orv
