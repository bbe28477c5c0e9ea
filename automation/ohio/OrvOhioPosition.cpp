/*
 * Converts between a row and column and a 1-based linear position. SetPos splits with the width
 * already stored in the object, so FromPos and TakeFrom store the width before they call it.
 */
#include "automation/ohio/OrvOhioPosition.h"

#include "automation/ohio/OrvOhioConsts.h"
#include "engine/fields/HostFields.h"

namespace orv {

TOrvOhioPosition TOrvOhioPosition::FromPos(std::int32_t pos, std::int32_t width) {
    TOrvOhioPosition position;
    position.m_width = width;
    position.SetPos(pos);
    return position;
}

std::int32_t TOrvOhioPosition::Pos() const { return ohio::RowColToPos(m_row, m_col, m_width); }

void TOrvOhioPosition::SetPos(std::int32_t pos) {
    // With a width of 80, position 81 becomes row 2, column 1.
    const auto split = ohio::PosToRowCol(static_cast<std::int16_t>(pos), m_width);
    m_row = split.Row;
    m_col = split.Col;
}

void TOrvOhioPosition::TakeFrom(const THostFields& list) { TakeFrom(list, list.CursorPos()); }

void TOrvOhioPosition::TakeFrom(const THostFields& list, std::int32_t pos) {
    m_width = list.Cols();
    m_rows = list.Rows();
    SetPos(pos);
}

}  // namespace orv
