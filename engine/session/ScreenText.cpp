#include "engine/session/ScreenText.h"

namespace orv {

namespace {

std::string SafeSubstr(const std::string& text, std::size_t pos, std::size_t count) {
    return pos >= text.size() ? std::string() : text.substr(pos, count);
}

}  // namespace

std::string ScreenTextBetween(int from, int to, int rows, int cols, bool eab, const RowTextReader& readRow) {
    const int cells = rows * cols;
    if (cols <= 0 || cells <= 0) return {};
    if (from <= 0) from = 1;
    if (to <= 0 || to > cells) to = cells;
    if (to < from) return {};
    const int firstRow = (from - 1) / cols + 1;
    const int lastRow = (to - 1) / cols + 1;
    std::string text;
    for (int row = firstRow; row <= lastRow; ++row) text += readRow(row);
    const auto offset = static_cast<std::size_t>(from - (firstRow - 1) * cols - 1);
    const auto count = static_cast<std::size_t>(to - from + 1);
    return eab ? SafeSubstr(text, 2 * offset, 2 * count) : SafeSubstr(text, offset, count);
}

void PosToRowCol(int pos, int cols, int& col, int& row) {
    if (cols == 0) cols = 80;
    col = (pos - 1) % cols + 1;
    row = (pos - 1) / cols + 1;
}

int RowColToPos(int row, int col, int cols) {
    if (cols == 0) cols = 80;
    return col + cols * (row - 1);
}

}  // namespace orv
