/*
 * Checks how the grid turns a field list into cells, each with a character code and the index of
 * the field that owns it. Most tests show a small list through the fixture and read the cells back
 * with RowCells, others drive sizes, the message line, direct text writes or the dirty range.
 * Fields and SetTextAt count rows and columns from 1, while cells count from 0, column first. The
 * last test also starts the process log, to see what is reported for cells that do not fit.
 */
#include "emulator/ScreenGrid.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "engine/log/OrvIntfLogg.h"
#include "tests/emulator/ScreenGridSupport.h"
#include "tests/support/LogTestSupport.h"

namespace orv {
namespace {

using namespace orv::test;

// Every cell of a row as "c" for a character, "." for empty, "@" for an attribute cell.
std::string RowCells(const ScreenGrid& grid, int row, int from, int to) {
    std::string cells;
    for (int c = from; c <= to; ++c) {
        const std::uint8_t ch = grid.GetCharAt(c, row);
        // Code 2, the marker of a graphic field, shows as "#". An empty cell and a real full stop
        // both give ".", so a test with full stops in its data must allow for that.
        cells += ch == 0 ? '.' : ch == 1 ? '@' : ch == 2 ? '#' : static_cast<char>(ch);
    }
    return cells;
}

// The attribute cell is the one before the field, and before offset 0 that wraps to 24 * 80 - 1 =
// 1919, which is column 79 of row 23.
TEST(ScreenGridTest, AFieldAtTheFirstCellHasItsAttributeOnTheLastCell) {
    GridFixture f;
    f.Show(24, 80, {GridField(1, 1, 5, "HELLO", kOutput)});
    EXPECT_EQ(f.grid.GetCharAt(79, 23), ScreenGrid::kAttributeCell);
    EXPECT_EQ(f.grid.GetFieldIndexAt(79, 23), 0);
    EXPECT_EQ(RowCells(f.grid, 0, 0, 5), "HELLO.");
    EXPECT_EQ(f.grid.GetFieldIndexAt(5, 0), ScreenGrid::kNoField);
}

// The two kinds of cell follow opposite rules: for the attribute cell the first field wins, for
// data the last one written.
TEST(ScreenGridTest, TheFirstFieldInListOrderKeepsAContestedAttributeCell) {
    GridFixture f;
    f.Show(24, 80, {GridField(2, 10, 3, "AAA", kOutput), GridField(2, 10, 3, "BBB", kInput)});
    EXPECT_EQ(f.grid.GetFieldIndexAt(8, 1), 0);
    EXPECT_EQ(f.grid.GetCharAt(8, 1), ScreenGrid::kAttributeCell);
    EXPECT_EQ(f.grid.GetFieldIndexAt(9, 1), 1) << "data cells go to the later field";
    EXPECT_EQ(RowCells(f.grid, 1, 8, 12), "@BBB.");
}

TEST(ScreenGridTest, ALongFieldWrapsOntoTheNextRows) {
    GridFixture f;
    // Starts at cell 69, so its 100 cells are 11 on row 0, 80 on row 1 and 9 on row 2. The 95
    // characters fill the first two rows and leave 4 for the third.
    f.Show(24, 80, {GridField(1, 70, 100, std::string(95, 'x'), kInput)});
    int covered = 0;
    for (int row = 0; row < 24; ++row)
        for (int col = 0; col < 80; ++col) covered += f.grid.GetFieldIndexAt(col, row) == 0 ? 1 : 0;
    EXPECT_EQ(covered, 101) << "100 cells and the attribute cell";
    EXPECT_EQ(f.grid.GetCharAt(68, 0), ScreenGrid::kAttributeCell);
    EXPECT_EQ(f.grid.GetCharAt(79, 0), 'x');
    EXPECT_EQ(f.grid.GetCharAt(0, 1), 'x');
    EXPECT_EQ(RowCells(f.grid, 2, 0, 9), "xxxx......");
    // Cell 8 is the field's last one. It has no character but still carries the field's index,
    // unlike cell 9.
    EXPECT_EQ(f.grid.GetFieldIndexAt(8, 2), 0);
    EXPECT_EQ(f.grid.GetFieldIndexAt(9, 2), ScreenGrid::kNoField);
}

// The marker takes the place of the first character, so A is not shown, and the cell in front is
// left to no field.
TEST(ScreenGridTest, AGraphicFieldKeepsItsMarkerInItsFirstCell) {
    GridFixture f;
    auto attr = kOutput;
    attr.Include(A::attGraphic);
    f.Show(24, 80, {GridField(3, 5, 4, "ABCD", attr)});
    EXPECT_EQ(RowCells(f.grid, 2, 3, 8), ".#BCD.");
    EXPECT_EQ(f.grid.GetFieldIndexAt(4, 2), 0);
    EXPECT_EQ(f.grid.GetFieldIndexAt(3, 2), ScreenGrid::kNoField);
}

TEST(ScreenGridTest, AModifiedFieldStaysModifiedOnlyWithText) {
    struct Case {
        const char* name;
        std::string data;
        bool modified;
    };
    // A NUL or a field mark after blanks counts as text. The NUL case passes a length of 3,
    // because the string would otherwise end before it.
    const Case kCases[] = {
        {"blanks", "   ", false},
        {"empty", "", false},
        {"text", " a ", true},
        {"trailing NUL", std::string("  \0", 3), true},
        {"trailing field mark", "  \x1E", true},
    };
    for (const Case& c : kCases) {
        GridFixture f;
        auto attr = kInput;
        attr.Include(A::attModified);
        auto field = GridField(5, 5, 3, c.data, attr);
        // Showing the list is what clears the flag, and it does so on the caller's own field
        // object, not on a copy.
        f.Show(24, 80, {field});
        EXPECT_EQ(field->GetModified(), c.modified) << c.name;
    }
}

TEST(ScreenGridTest, RowCountsFollowTheTerminalType) {
    TScreenProps props;
    // No terminal type is set here, and the grid starts out with the 5250 rule: 24 rows are shown
    // as 25. Switching to TN3270 takes the extra row away without another SetRows.
    ScreenGrid grid(props);
    EXPECT_EQ(grid.Rows(), 25) << "the 5250 message line gets a row of its own";
    EXPECT_EQ(grid.Viewport().BottomRow(), 25);
    grid.SetRows(24);
    EXPECT_EQ(grid.Rows(), 25);
    grid.SetTerminalType("TN3270");
    EXPECT_EQ(grid.Rows(), 24);
    EXPECT_EQ(grid.Viewport().BottomRow(), 24);

    ScreenGrid wide(props);
    // 27 rows get no extra row, although the type is the same as that of the first grid at its
    // start.
    wide.SetRows(27);
    EXPECT_EQ(wide.Rows(), 27);
    EXPECT_EQ(wide.Viewport().BottomRow(), 27);
    wide.SetCols(132);
    EXPECT_EQ(wide.Cols(), 132);
    EXPECT_EQ(wide.Viewport().RightCol(), 132);
    EXPECT_FALSE(wide.ViewportReduced());
}

TEST(ScreenGridTest, SizesBeyondTheGridAreRefused) {
    TScreenProps props;
    ScreenGrid grid(props);
    grid.SetTerminalType("TN3270");
    // 69 rows or 135 columns would need cell row 68 or cell column 134, which the log test at the
    // end shows to be outside the grid. A refused size leaves the former one in force.
    grid.SetRows(69);
    grid.SetCols(135);
    grid.SetRows(0);
    grid.SetCols(-3);
    EXPECT_EQ(grid.Rows(), 24);
    EXPECT_EQ(grid.Cols(), 80);
}

TEST(ScreenGridTest, OffsetsBecomeCellsInsideTheViewport) {
    struct Case {
        int offset;
        CellPoint cell;
    };
    // Offsets count from 0, row by row: 81 is 80 + 1, so column 1 of row 1. One step past either
    // end wraps round, -1 to the last cell and 1920 to the first.
    const Case kCases[] = {{-1, {79, 23}}, {1920, {0, 0}}, {0, {0, 0}}, {81, {1, 1}}, {1919, {79, 23}}};
    GridFixture f;
    for (const Case& c : kCases) EXPECT_EQ(f.grid.OffsetToCell(c.offset), c.cell) << c.offset;
}

TEST(ScreenGridTest, TheMessageLineIsDrawnAndCleared) {
    GridFixture f("TN5250");
    // This field shares the last row with the message line and covers cells 9 to 13, which shows
    // who wins while a message is up and what comes back afterwards.
    auto list = GridList(24, 80, {GridField(25, 10, 5, "ABCDE", kOutput)});
    THostBasicField& header = list->HeaderField();
    header.SetCol(1);
    header.SetLen(79);
    header.PutData("CPF0001 Error");
    f.grid.SetFields(list);
    f.grid.UpdateScreen();
    ASSERT_EQ(f.grid.Rows(), 25);
    // The 13 characters of the message take cells 0 to 12 and blanks follow, so the field's E in
    // cell 13 is covered as well. That cell belongs to no field, not to the message line.
    EXPECT_EQ(RowCells(f.grid, 24, 0, 14), "CPF0001 Error  ");
    EXPECT_EQ(f.grid.GetFieldIndexAt(0, 24), ScreenGrid::kMessageLine);
    EXPECT_EQ(f.grid.GetFieldIndexAt(13, 24), ScreenGrid::kNoField);
    EXPECT_EQ(f.grid.GetFieldAt(0, 24), &list->HeaderField());
    EXPECT_EQ(header.Row(), 25) << "a message line without a row goes to the last one";

    f.grid.ClearMessageLine();
    EXPECT_EQ(header.GetData(), "");
    // The message line's cells keep their index, so the field's attribute cell stays theirs.
    EXPECT_EQ(RowCells(f.grid, 24, 0, 15), ".........ABCDE..");
    EXPECT_EQ(f.grid.GetFieldIndexAt(9, 24), 0);
}

TEST(ScreenGridTest, AnErrorLineMovesTheMessageLine) {
    GridFixture f("TN5250");
    auto list = GridList(24, 80, {});
    list->HeaderField().SetCol(1);
    list->HeaderField().SetLen(79);
    list->HeaderField().PutData("MSG");
    // The error line counts from 1, so 3 means cell row 2; the extra last row then holds no
    // message.
    f.grid.SetErrorLine(3);
    f.grid.SetFields(list);
    f.grid.UpdateScreen();
    EXPECT_EQ(RowCells(f.grid, 2, 0, 3), "MSG ");
    EXPECT_EQ(f.grid.GetFieldIndexAt(0, 24), ScreenGrid::kNoField);
}

TEST(ScreenGridTest, RebuildTakesCursorTabOrderAndCount) {
    GridFixture f;
    auto first = GridField(2, 2, 4, "AB", kInput);
    first->SetTabOrder(3);
    auto skipped = GridField(3, 2, 4, "", kOutput);
    skipped->SetTabOrder(9);
    // The tab order is taken from the input list, which is set apart from the displayed one. The
    // protected field has the higher order, 9, and must not raise the maximum.
    f.grid.SetInputFields(GridList(24, 80, {first, skipped}));
    f.list = GridList(24, 80, {first, skipped});
    // The list's cursor position counts from 1 and the grid's offset from 0, so 82 becomes 81.
    f.list->SetCursorPos(82);
    f.grid.SetFields(f.list);
    // Taken just before the rebuild, so that paints caused by the calls above do not count. Show
    // is avoided in this test because it would rebuild as well, and the count below expects
    // exactly one.
    const int paints = f.hooks.paints;
    f.grid.UpdateScreen();
    EXPECT_EQ(f.grid.UpdateCount(), 1);
    EXPECT_EQ(f.grid.HostCursorOffset(), 81);
    EXPECT_EQ(f.grid.MaxInputTabOrder(), 3) << "only editable fields count";
    EXPECT_GT(f.hooks.paints, paints);
    // DirtyRange lists top, bottom, left, right, an order different from CellRect's left, top,
    // right, bottom.
    EXPECT_EQ(f.grid.Dirty(), (DirtyRange{0, 23, 0, 79}));
    EXPECT_EQ(f.grid.GetField(1), skipped.get());
    EXPECT_EQ(f.grid.GetField(2), nullptr);
    EXPECT_EQ(f.grid.GetField(-1), nullptr);
    EXPECT_EQ(f.grid.GetFieldAt(-1, 0), nullptr);
    EXPECT_EQ(f.grid.GetFieldAt(2, 1), first.get());
}

TEST(ScreenGridTest, LoadFieldsShowsACopyInTheOwnList) {
    GridFixture f("TN5250");
    // The field is created for 132 by 27, the size of its list. It starts at cell (99, 26), with
    // its attribute cell at 98.
    auto source = GridList(27, 132, {GridField(27, 100, 3, "END", kOutput, 0, 132, 27)});
    f.grid.SetCols(132);
    // Only the columns were set beforehand; the 27 rows come from the loaded list.
    f.grid.LoadFields(source.get());
    EXPECT_EQ(f.grid.Rows(), 27);
    EXPECT_EQ(f.grid.GetFields(), f.grid.OwnFields());
    EXPECT_EQ(RowCells(f.grid, 26, 98, 102), "@END.");
    EXPECT_NE(f.grid.GetField(0), source->Items(0).get()) << "a copy, not the caller's field";
    // Null is a valid argument: it empties the own list and the cells.
    f.grid.LoadFields(nullptr);
    EXPECT_EQ(f.grid.OwnFields()->Count(), 0);
    EXPECT_EQ(f.grid.GetCharAt(99, 26), ScreenGrid::kEmptyCell);
}

TEST(ScreenGridTest, ClearScreenEmptiesEveryCellAndMarksThemDirty) {
    GridFixture f;
    f.Show(24, 80, {GridField(2, 2, 4, "ABCD", kInput)});
    // Showing the list has already marked cells, so without this reset the last check would not
    // prove that ClearScreen marks them.
    f.grid.ResetDirty();
    f.grid.ClearScreen();
    EXPECT_EQ(f.grid.GetCharAt(1, 1), ScreenGrid::kEmptyCell);
    EXPECT_EQ(f.grid.GetFieldIndexAt(1, 1), ScreenGrid::kNoField);
    EXPECT_EQ(f.grid.Dirty(), (DirtyRange{0, 23, 0, 79}));
}

TEST(ScreenGridTest, InvalidatedCellsSpanToTheLastRowMarked) {
    TScreenProps props;
    ScreenGrid grid(props);
    grid.InvalidateCell(5, 3);
    grid.InvalidateCell(2, 1);
    EXPECT_EQ(grid.Dirty(), (DirtyRange{1, 1, 2, 5}));
    grid.RepaintRange(3, 4, 9);
    EXPECT_EQ(grid.Dirty(), (DirtyRange{0, grid.Rows() - 1, 0, 79})) << "the whole screen stays to paint";
}

TEST(ScreenGridTest, PutFieldTextStopsWhereTheFieldEnds) {
    GridFixture f;
    auto input = GridField(2, 10, 5, "", kInput);
    auto output = GridField(2, 16, 5, "OUT", kOutput);
    f.Show(24, 80, {input, output});
    f.grid.ResetDirty();
    // The field owns cells 9 to 13, so F, G and H are dropped before they reach the neighbour's
    // attribute cell at 14. Only cells and template change, and the dirty range runs one cell past
    // the last character.
    f.grid.PutFieldText(input.get(), "ABCDEFGH");
    EXPECT_EQ(RowCells(f.grid, 1, 8, 18), "@ABCDE@OUT.");
    EXPECT_EQ(input->Template(), 0x80);
    EXPECT_EQ(output->Template(), 0);
    EXPECT_EQ(input->GetData(), "") << "the field data is the emulator's to write";
    EXPECT_EQ(f.grid.Dirty(), (DirtyRange{1, 1, 9, 14}));

    // Text for a protected field is ignored without an error, and so is a null field.
    f.grid.PutFieldText(output.get(), "NO");
    EXPECT_EQ(RowCells(f.grid, 1, 15, 18), "OUT.");
    f.grid.PutFieldText(nullptr, "X");
}

TEST(ScreenGridTest, SetTextAtWritesTheFieldStartingThere) {
    GridFixture f;
    auto input = GridField(2, 10, 5, "OLDTX", kInput);
    f.Show(24, 80, {input});
    // The rest of the old text is cleared, so no "DTX" stays behind "XY". Unlike PutFieldText,
    // this call marks the whole screen dirty.
    f.grid.SetTextAt(2, 10, "XY");
    EXPECT_EQ(RowCells(f.grid, 1, 8, 15), "@XY.....");
    EXPECT_EQ(input->Template(), 0x80);
    EXPECT_EQ(f.grid.Dirty(), (DirtyRange{0, 23, 0, 79}));

    // Position 90 is one full row of 80 plus 10. This way of writing is not held to the field's
    // five cells, so F and G land behind it.
    f.grid.SetTextAtPos(90, "ABCDEFG");  // row 2, column 10: longer than the field
    EXPECT_EQ(RowCells(f.grid, 1, 8, 17), "@ABCDEFG..");
    f.grid.SetTextAt(2, 11, "Z");  // no field starts there
    EXPECT_EQ(RowCells(f.grid, 1, 9, 10), "AB");
    f.grid.SetTextAt(2, 75, std::string(20, 'e'));
    EXPECT_EQ(f.grid.GetCharAt(79, 1), ScreenGrid::kEmptyCell) << "no field at (2, 75): nothing written";
}

TEST(ScreenGridTest, SwapCharactersExchangesTwoCodesEverywhere) {
    GridFixture f;
    f.Show(24, 80, {GridField(1, 2, 4, "a.b.", kOutput), GridField(3, 2, 2, "..", kOutput)});
    f.grid.ResetDirty();
    // The second field consists of full stops only, and the expected commas prove that they were
    // characters and not empty cells. The dirty rows reach from the first field's row to the
    // second's.
    f.grid.SwapCharacters('.', ',');
    EXPECT_EQ(RowCells(f.grid, 0, 1, 4), "a,b,");
    EXPECT_EQ(RowCells(f.grid, 2, 1, 2), ",,");
    EXPECT_EQ(f.grid.Dirty().Top, 0);
    EXPECT_EQ(f.grid.Dirty().Bottom, 2);
}

TEST(ScreenGridTest, MarkFieldsPicksTemplateAndFlagFields) {
    struct Case {
        std::uint8_t templ;
        std::uint8_t flag2;
        std::optional<ColorValue> color;
    };
    // Template 1 takes precedence over the flag and gives the same colour with or without it. The
    // flag decides only when the template is 0, and template 2 marks nothing.
    const Case kCases[] = {{0, 0, std::nullopt}, {1, 0, 0x0080FF}, {1, 1, 0x0080FF},
                           {0, 1, 0x0000FF},     {0, 2, 0x00FFFF}, {2, 0, std::nullopt}};
    for (const Case& c : kCases) {
        TScreenProps props;
        ScreenGrid grid(props);
        auto field = GridField(2, 2, 3, "abc", kOutput);
        field->SetTemplate(c.templ);
        field->SetFlag2(c.flag2);
        // MarkFields reads the grid's own list, so the field is added there and no rebuild is
        // needed.
        grid.OwnFields()->Add(field);
        const auto marked = grid.MarkFields();
        // Has to be an ASSERT, as marked[0] below would be read from an empty result if nothing
        // was marked.
        ASSERT_EQ(marked.size(), c.color ? 1u : 0u) << int(c.templ) << "/" << int(c.flag2);
        if (c.color) {
            EXPECT_EQ(marked[0].Color, *c.color);
        }
    }
}

class ScreenGridLogTest : public testing::LogFixture {
protected:
    // The log level applies to the whole process, so it is set back to 0 before the base class
    // clears up, and later tests do not log.
    void TearDown() override {
        SetLogLevel(0);
        LogFixture::TearDown();
    }
};

TEST_F(ScreenGridLogTest, CellsBeyondTheGridAreRefusedAndLogged) {
    // The settings file must exist before StartProcessLog reads it. It sends the log into the
    // fixture's own folder.
    std::ofstream(Path("Telnet.ini"), std::ios::binary) << "[grid]\r\nLogLevel=1\r\nLogDir=" << m_dir.string()
                                                        << "\r\n";
    StartProcessLog(Path("Telnet.ini"), "grid");
    GridFixture f;
    // Positions now count by 140 columns, so the cell in front of row 69, column 1 is (139, 67).
    // Both fields' overflows are refused, yet the third field is still drawn.
    f.hooks.sessionCols = 140;
    f.Show(24, 80, {GridField(69, 1, 300, std::string(300, 'r'), kOutput),
                    GridField(2, 130, 10, "ABCDEFGHIJ", kOutput),
                    GridField(5, 5, 2, "ok", kOutput)});
    // The field begins at cell 129, and only A to E fit in cells 129 to 133; F would be at 134.
    // Cells beyond the 80 shown columns are stored all the same.
    EXPECT_EQ(RowCells(f.grid, 1, 128, 133), "@ABCDE");
    EXPECT_EQ(RowCells(f.grid, 4, 3, 6), "@ok.");
    EXPECT_EQ(f.grid.GetCharAt(0, 68), ScreenGrid::kEmptyCell);
    EXPECT_EQ(f.grid.GetCharAt(134, 1), ScreenGrid::kEmptyCell);
    // Needed before the file is read, so that the messages logged by Show are in it.
    FlushProcessLog();
    const std::string log = testing::ReadFile(m_dir / "grid_261214.LOG");
    EXPECT_NE(log.find("cell (134, 1) lies outside the grid"), std::string::npos) << log;
    EXPECT_NE(log.find("cell (139, 67) lies outside the grid"), std::string::npos) << log;
    EXPECT_NE(log.find("field 0 runs past the grid at cell (0, 68); 300 cells are not written"), std::string::npos)
        << log;
}

}  // namespace
}  // namespace orv
