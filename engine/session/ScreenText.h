#pragma once
// Screen positions and the text between two of them, for the session base. Positions are
// 1-based and run row by row; a column count of 0 means 80 in the conversions. The row
// reader is called for whole rows only, so a session keeps its own row rendering (attribute
// and extended-attribute characters) and this part knows nothing of it.
#include <functional>
#include <string>

namespace orv {

// The text of one 1-based row; with eab two characters a cell.
using RowTextReader = std::function<std::string(int row)>;

// The text of positions from..to of a rows x cols screen: from <= 0 means 1, to <= 0 or past
// the screen its end; empty when to < from or the screen has no cells. Rows the reader
// renders short give a shorter text, never a read past them.
std::string ScreenTextBetween(int from, int to, int rows, int cols, bool eab, const RowTextReader& readRow);

void PosToRowCol(int pos, int cols, int& col, int& row);
int RowColToPos(int row, int col, int cols);

}  // namespace orv
