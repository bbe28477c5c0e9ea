// The text between two screen positions, cut from whole rows a fake reader renders.
#include "engine/session/ScreenText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

// A 3 x 4 screen: row 1 "abcd", row 2 "efgh", row 3 "ijkl"; with eab each cell is the
// character followed by its row digit.
std::string Row(int row, bool eab) {
    std::string text;
    for (int col = 0; col < 4; ++col) {
        // Rows count from 1 and hold four letters each, so row 2, col 1 gives 'a' + 4 + 1 = 'f',
        // which is position 6 of the screen.
        text += static_cast<char>('a' + (row - 1) * 4 + col);
        if (eab) text += static_cast<char>('0' + row);
    }
    return text;
}

struct Case {
    const char* name;
    int from;
    int to;
    bool eab;
    const char* text;
};

// Positions start at 1, run on across rows and include both ends: with four columns, 4 to 5 takes
// the last cell of row 1 and the first of row 2.
const Case kCases[] = {
    {"whole screen", 1, 12, false, "abcdefghijkl"},
    {"from 0 and to 0 mean the whole screen", 0, 0, false, "abcdefghijkl"},
    {"to past the screen stops at its end", 11, 99, false, "kl"},
    {"one cell", 6, 6, false, "f"},
    {"across a row end", 4, 5, false, "de"},
    {"to before from is empty", 7, 6, false, ""},
    {"eab cells are two characters", 4, 5, true, "d1e2"},
    {"negative from means 1", -5, 2, true, "a1b1"},
};

TEST(ScreenText, CutsPositionsOutOfWholeRows) {
    for (const Case& c : kCases) {
        std::vector<int> rowsRead;
        const auto text = ScreenTextBetween(c.from, c.to, 3, 4, c.eab, [&](int row) {
            rowsRead.push_back(row);
            return Row(row, c.eab);
        });
        EXPECT_EQ(c.text, text) << c.name;
        // Out-of-range positions must be cut before the reader is asked: to = 99 may not request a
        // fourth row, nor from = -5 a row below 1.
        for (int row : rowsRead) EXPECT_TRUE(row >= 1 && row <= 3) << c.name << ": row " << row;
    }
}

TEST(ScreenText, ShortRowsAndEmptyScreensGiveNoReadPastThem) {
    const auto shortRow = [](int) { return std::string("ab"); };
    // Positions 2 to 4 ask for three cells, but the row ends after its second, so what exists is
    // returned without padding.
    EXPECT_EQ("b", ScreenTextBetween(2, 4, 1, 4, false, shortRow));
    EXPECT_EQ("", ScreenTextBetween(3, 4, 1, 4, false, shortRow));
    // With two characters to a cell, position 3 starts at offset 4, past the end of the
    // two-character row rather than exactly at it as in the line above.
    EXPECT_EQ("", ScreenTextBetween(3, 4, 1, 4, true, shortRow));
    const auto never = [](int row) -> std::string {
        ADD_FAILURE() << "row " << row << " read on an empty screen";
        return {};
    };
    EXPECT_EQ("", ScreenTextBetween(1, 5, 0, 80, false, never));
    EXPECT_EQ("", ScreenTextBetween(1, 5, 24, 0, false, never));
}

}  // namespace
}  // namespace orv
