#include <gtest/gtest.h>

#include <string>

#include "emulator/ScreenGrid.h"
#include "tests/emulator/ScreenGridSupport.h"

namespace orv {
namespace {

using namespace orv::test;

std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

TEST(ScreenGridTextTest, TextAtTakesCountPlusOneCells) {
    GridFixture f;
    f.Show(24, 80, {GridField(1, 2, 78, "first row", kOutput), GridField(2, 1, 5, "NEXT!", kOutput)});
    const std::string row1 = Padded(" first row", 80);
    EXPECT_EQ(f.grid.GetTextAt(1, 1, false, false, false, 79), row1);
    EXPECT_EQ(f.grid.GetTextAt(1, 1, false, false, false, 80), row1 + "N");
    EXPECT_EQ(f.grid.GetTextAt(2, 1, false, false, false, 4), "NEXT!");
    EXPECT_EQ(f.grid.GetPlainRowText(1), row1);
    EXPECT_EQ(f.grid.GetText(0, 0, false, false, false).size(), 1920u);
    EXPECT_EQ(f.grid.GetText(1915, 5000, false, false, false), "      ");
    EXPECT_EQ(f.grid.GetText(90, 80, false, false, false), "");
}

TEST(ScreenGridTextTest, HighlightingPairsFollowTheTerminalType) {
    struct Case {
        const char* type;
        std::string fieldCells;    // the two cells of the field
        std::string attrAndEmpty;  // its attribute cell and the cell before it
    };
    const Case kCases[] = {
        {"TN5250", std::string("\xC0" "a" "\xC0" "b"), std::string("\0 \xC0 ", 4)},
        {"TN3270", std::string("a\xC0" "b\xC0"), std::string("\0  \xC0", 4)},
    };
    for (const Case& c : kCases) {
        GridFixture f(c.type);
        f.Show(24, 80, {GridField(2, 5, 2, "ab", kOutput, 0x84)});
        EXPECT_EQ(f.grid.GetText(85, 86, false, true, false), c.fieldCells) << c.type;
        EXPECT_EQ(f.grid.GetText(83, 84, false, true, false), c.attrAndEmpty) << c.type;
        EXPECT_EQ(f.grid.GetRowText(2, false, false, true).size(), 160u) << c.type;
    }
}

TEST(ScreenGridTextTest, HiddenCellsReadAsTheTerminalTypeShowsThem) {
    struct Case {
        const char* type;
        bool showHidden;
        std::string text;
    };
    const Case kCases[] = {
        {"TN5250", false, std::string(3, '\0')},
        {"TN3270", false, "   "},
        {"TN5250", true, "pwd"},
        {"TN3270", true, "pwd"},
    };
    for (const Case& c : kCases) {
        GridFixture f(c.type);
        f.Show(24, 80, {GridField(3, 5, 4, "pwd", kHiddenInput)});
        EXPECT_EQ(f.grid.GetTextAt(3, 5, c.showHidden, false, false, 3), c.text + " ") << c.type << c.showHidden;
    }
}

TEST(ScreenGridTextTest, AttributeCellsGiveTheAttributeCharacterOfTheirType) {
    struct Case {
        const char* type;
        TORVFieldAttribute attr;
        std::uint8_t ch;
    };
    const Case kCases[] = {
        {"TN5250", {A::attProtected, A::attNormal, A::attDisplay}, 0xE0},
        {"TN5250", {A::attUnProtected, A::attHigh, A::attDisplay, A::attModified, A::attNumericOnly}, 0xD7},
        {"TN5250", {A::attUnProtected, A::attSignedNumeric, A::attNonDisplay}, 0x8E},
        {"TN3270", {A::attProtected, A::attNormal, A::attDisplay}, 0xE4},
        {"TN3270", {A::attUnProtected, A::attNumeric, A::attHigh, A::attDisplay, A::attModified}, 0xD9},
        {"TN3270", {A::attUnProtected, A::attInvisible, A::attNonDisplay}, 0xCC},
    };
    for (const Case& c : kCases) {
        GridFixture f(c.type);
        f.Show(24, 80, {GridField(4, 10, 3, "abc", c.attr)});
        EXPECT_EQ(f.grid.GetTextAt(4, 9, false, false, true, 0), std::string(1, static_cast<char>(c.ch)))
            << c.type << " " << int(c.ch);
        EXPECT_EQ(f.grid.GetTextAt(4, 9, false, false, false, 0), " ") << "without attributes a blank";
    }
}

TEST(ScreenGridTextTest, FieldViewTextOfBothKinds) {
    struct Case {
        const char* type;
        std::string text;
    };
    const Case kCases[] = {{"TN5250", "a b"}, {"TN3270", "ab"}};
    for (const Case& c : kCases) {
        GridFixture f(c.type);
        auto field = GridField(4, 10, 6, std::string("a\0b", 3), kInput);
        f.Show(24, 80, {field});
        EXPECT_EQ(f.grid.GetFieldViewText(*field), c.text) << c.type;
    }
}

}  // namespace
}  // namespace orv
