#pragma once
// TOrvOhioPosition: a 1-based row and column of a host screen, with the screen's width (0
// stands for 80 columns) and row count as they were when the position was taken.
#include <cstdint>

namespace orv {

class THostFields;

class TOrvOhioPosition final {
public:
    TOrvOhioPosition() = default;
    TOrvOhioPosition(std::int32_t row, std::int32_t col) : m_row(row), m_col(col) {}
    // Row and column of a 1-based linear position on a screen width columns wide.
    static TOrvOhioPosition FromPos(std::int32_t pos, std::int32_t width);

    std::int32_t Row() const { return m_row; }
    void SetRow(std::int32_t value) { m_row = value; }
    std::int32_t Col() const { return m_col; }
    void SetCol(std::int32_t value) { m_col = value; }
    std::int32_t Rows() const { return m_rows; }
    void SetRows(std::int32_t value) { m_rows = value; }
    std::int32_t Width() const { return m_width; }
    void SetWidth(std::int32_t value) { m_width = value; }

    std::int32_t Pos() const;
    // Row and column from pos with the width the position has.
    void SetPos(std::int32_t pos);

    // The list's cursor (or pos, when given) split with the list's column count; Width and
    // Rows become the list's column and row counts.
    void TakeFrom(const THostFields& list);
    void TakeFrom(const THostFields& list, std::int32_t pos);

private:
    std::int32_t m_row = 0;
    std::int32_t m_col = 0;
    std::int32_t m_rows = 0;
    std::int32_t m_width = 0;
};

}  // namespace orv
