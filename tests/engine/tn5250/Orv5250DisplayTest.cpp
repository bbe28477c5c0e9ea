/*
 * Exercises the 5250 screen buffer: adding, removing and filling fields, and what that leaves in
 * the cell planes. AddField stores an entry in a slot numbered from 1 and marks its cells with
 * that number; FieldIndexAt reads the mark back, 0 meaning no field. Cells count from 0, row by
 * row, while entries use 1-based rows and columns, so on 80 columns the attribute cell is (row -
 * 1) * 80 + col - 2. The last test watches the counter by which a reader notices that the buffer
 * may have changed.
 */
#include "engine/tn5250/Orv5250Display.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/OrvExceptions.h"

namespace orv {
namespace {

// A field whose attribute cell is (row, col - 1), 1-based.
TOrv5250FormatEntry Entry(int row, int col, int length, std::uint8_t attribute = 0x24) {
    TOrv5250FormatEntry entry;
    entry.FFW = {0x40, 0x00};
    entry.Attribute = attribute;
    entry.Row = static_cast<std::uint8_t>(row);
    entry.Col = static_cast<std::uint8_t>(col);
    entry.Length = static_cast<std::uint16_t>(length);
    return entry;
}

class DisplayTest : public ::testing::Test {
protected:
    std::unique_ptr<TOrv5250display> m_display = TOrvdisplay::Create<TOrv5250display>(24, 80);
    // Bound to the display made with the fixture, so it must be declared after m_display; a test
    // that replaces m_display has to go on through m_display, not d.
    TOrv5250display& d = *m_display;
};

TEST_F(DisplayTest, AddFieldMarksAttributeDataAndClosingCells) {
    const int k = d.AddField(Entry(2, 11, 5));
    EXPECT_EQ(1, k);
    // Row 2, column 11 puts the first data cell at 80 + 10 = 90 and the attribute one cell before
    // it, at 89.
    const int a = 80 + 9;
    EXPECT_EQ(TOrv5250display::kAttrChar, d.Chars()[a]);
    EXPECT_EQ(0x24, d.Flags()[a]);
    EXPECT_EQ(0x24, d.AttrCells()[a]);
    EXPECT_EQ(1, d.FieldIndexAt(a));
    for (int c = a + 1; c <= a + 5; ++c) {
        EXPECT_EQ(1, d.FieldIndexAt(c));
        EXPECT_EQ(TOrvdisplay::kChangedFlag, d.Flags()[c]);
    }
    // Data fills cells 90 to 94; cell 95 closes the field and belongs to none.
    EXPECT_EQ(TOrv5250display::kAttrChar, d.Chars()[a + 6]);
    EXPECT_EQ(0x20, d.AttrCells()[a + 6]);
    EXPECT_EQ(0, d.FieldIndexAt(a + 6));
    EXPECT_TRUE(d.Formatted());
    // Data holds two bytes more than the length 5.
    EXPECT_EQ(7u, d.Field(1)->Data.size());
    EXPECT_EQ(std::string(7, '\0'), d.Field(1)->Data);
}

TEST_F(DisplayTest, ClosingCellThatIsAlreadyAnAttributeKeepsIt) {
    d.AddField(Entry(1, 12, 3, 0x2C));
    // Data cells 1 to 9 put the closing cell on 10; the usual 0x20 there would overwrite the first
    // field's 0x2C.
    d.AddField(Entry(1, 2, 9, 0x24));  // closes on the attribute cell of the first field
    EXPECT_EQ(0x2C, d.AttrCells()[10]);
    EXPECT_EQ(2, d.FieldCount());
}

TEST_F(DisplayTest, FieldOverAnotherFieldsAttributeCellReplacesIt) {
    d.AddField(Entry(1, 2, 20));
    const int k = d.AddField(Entry(1, 10, 3));  // attribute cell 8 is a data cell of field 1
    // The old field 1 is removed and its slot taken again, so the count stays 1 and cell 3 loses
    // its mark.
    EXPECT_EQ(1, k);
    EXPECT_EQ(1, d.FieldCount());
    EXPECT_EQ(0, d.FieldIndexAt(3));
    EXPECT_EQ(1, d.FieldIndexAt(9));
}

TEST_F(DisplayTest, FieldIndexHoldsAll256AndThe257thIsDropped) {
    int added = 0;
    // Each field takes 4 cells (attribute, two data, closing), so 20 fill a row and none touches
    // another's data.
    for (int i = 0; i < 256; ++i) added += d.AddField(Entry(i / 20 + 1, (i % 20) * 4 + 2, 2)) != 0 ? 1 : 0;
    EXPECT_EQ(256, added);
    EXPECT_EQ(256, d.FieldCount());
    const int last = d.AttributeCell(*d.Field(256));
    // 256 does not fit in one byte, so the cell marks must be wider.
    EXPECT_EQ(256, d.FieldIndexAt(last));
    EXPECT_EQ(256, d.FieldIndexAt(last + 1));
    // Row 20 is still free, so only the full table refuses this field; that gives 0, not an
    // exception as a bad address does.
    EXPECT_EQ(0, d.AddField(Entry(20, 2, 2)));
    EXPECT_EQ(256, d.FieldCount());
    EXPECT_EQ(0, d.FieldIndexAt(19 * 80));
}

TEST_F(DisplayTest, FieldsOutsideTheScreenAreRefused) {
    struct Case {
        const char* name;
        TOrv5250FormatEntry entry;
    };
    // The last cell is 1919. The attribute cells come out as -1, -77, 1917 and 1920; the third is
    // on the screen, but its data would run from 1918 to 1920.
    const Case cases[] = {
        {"attribute before cell 0", Entry(1, 1, 3)},
        {"row 0", Entry(0, 5, 3)},
        {"data past the last cell", Entry(24, 79, 3)},
        {"attribute past the screen", Entry(25, 2, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(d.FieldFits(c.entry));
        EXPECT_THROW(d.AddField(c.entry), EParameterError);
        EXPECT_EQ(0, d.FieldCount());
    }
    try {
        d.AddField(Entry(1, 1, 3));
    } catch (const EParameterError& e) {
        EXPECT_STREQ("Invalid field address", e.what());
    }
}

TEST_F(DisplayTest, FieldEndingOnTheLastCellHasNoClosingCell) {
    // Data ends on cell 1919, so a closing cell would lie past the buffer; it is left out and the
    // field is still accepted.
    EXPECT_EQ(1, d.AddField(Entry(24, 78, 3)));
    EXPECT_EQ(1, d.FieldIndexAt(1919));
    EXPECT_EQ(3, d.DataCellsOnScreen(*d.Field(1)));
}

TEST_F(DisplayTest, RemoveFieldUnmarksOnlyItsOwnCells) {
    d.AddField(Entry(1, 12, 5));      // index 1, attribute cell 10
    d.AddField(Entry(1, 6, 10), 2);   // index 2 covers cells 5..14, over field 1's attribute cell
    // Field 2 has marked cells 10 to 14 by now. Clearing field 1's whole range would cut into it,
    // so only cells still marked 1 may be cleared.
    d.RemoveField(1);
    EXPECT_EQ(nullptr, d.Field(1));
    EXPECT_EQ(2, d.FieldIndexAt(10));
    EXPECT_EQ(2, d.FieldIndexAt(14));
    EXPECT_EQ(0, d.FieldIndexAt(15));
    EXPECT_EQ(TOrv5250display::kAttrChar, d.Chars()[10]);  // characters stay
}

TEST_F(DisplayTest, RemoveFieldsByWindowTakesFieldsWhoseAttributeLiesInside) {
    d.AddField(Entry(2, 2, 3));   // attribute cell 80
    d.AddField(Entry(5, 11, 3));  // attribute cell 329
    d.AddField(Entry(9, 2, 3));   // attribute cell 640
    // Columns and rows count from 0 here: 3 * 80 + 1 = 241 and 6 * 80 + 79 = 559.
    d.RemoveFields(1, 3, 79, 6);  // cells 241 .. 559
    EXPECT_NE(nullptr, d.Field(1));
    EXPECT_EQ(nullptr, d.Field(2));
    EXPECT_NE(nullptr, d.Field(3));
    d.RemoveFields(0, 3, 79, 6);  // a bound 0 means every field
    EXPECT_EQ(0, d.FieldCount());
}

TEST_F(DisplayTest, ClearKeepsFormattedAndRemovesFields) {
    d.AddField(Entry(2, 2, 3));
    d.Chars()[5] = 'X';
    d.SetCursor(100);
    d.Clear();
    EXPECT_EQ(0, d.FieldCount());
    EXPECT_EQ(0, d.FieldIndexAt(81));
    EXPECT_EQ(0, d.Chars()[5]);
    EXPECT_EQ(0, d.AttrCells()[80]);
    // The blanked cell keeps no attribute bits but is flagged as changed, so a later commit finds
    // it.
    EXPECT_EQ(TOrvdisplay::kChangedFlag, d.Flags()[80]);
    EXPECT_EQ(0, d.CursorPos());
    // Still true with no field left, so this flag does not tell whether fields exist.
    EXPECT_TRUE(d.Formatted());
}

TEST_F(DisplayTest, ResizeDropsTheFormatTable) {
    d.AddField(Entry(2, 2, 3));
    // Cell numbers depend on the width: cell 81 is in row 2 on 80 columns but in row 1 on 132, so
    // old marks would be wrong.
    EXPECT_TRUE(d.SetSize(27, 132));
    EXPECT_EQ(0, d.FieldCount());
    EXPECT_EQ(0, d.FieldIndexAt(81));
}

TEST_F(DisplayTest, GrownBufferMarksFieldsOnTheCellsItGained) {
    ASSERT_TRUE(d.SetSize(27, 132));
    const int k = d.AddField(Entry(27, 100, 30));
    ASSERT_NE(0, k);
    // Cell 3530 lies beyond the 1920 cells the display began with, so the marks must have grown
    // with the planes.
    const int attrCell = 26 * 132 + 98;
    EXPECT_EQ(k, d.FieldIndexAt(attrCell));
    EXPECT_EQ(k, d.FieldIndexAt(attrCell + 30));
    EXPECT_EQ(0, d.FieldIndexAt(attrCell + 31));
    d.Clear();
    EXPECT_EQ(0, d.FieldIndexAt(attrCell + 1));
}

TEST_F(DisplayTest, EntriesStayInPlaceWhenHigherSlotsAreTaken) {
    ASSERT_EQ(1, d.AddField(Entry(1, 2, 4)));
    const TOrv5250FormatEntry* first = d.Field(1);
    // An explicit index picks the slot and leaves 2 to 255 empty. The pointer taken before must
    // stay valid, so entries may not move when higher slots are used.
    ASSERT_EQ(256, d.AddField(Entry(20, 2, 2), 256));
    EXPECT_EQ(first, d.Field(1));
    EXPECT_EQ(4, first->Length);
    EXPECT_EQ(2, d.FieldCount());
    EXPECT_EQ(nullptr, d.Field(2));
}

TEST_F(DisplayTest, SizesBeyond27By132AreRefused) {
    EXPECT_THROW(TOrv5250display(28, 80), std::invalid_argument);
    EXPECT_THROW(TOrv5250display(24, 133), std::invalid_argument);
    EXPECT_TRUE(TOrv5250display::Valid5250Size(27, 132));
    EXPECT_FALSE(TOrv5250display::Valid5250Size(0, 80));
}

TEST_F(DisplayTest, FieldAttrAtPrefersTheEntryAttribute) {
    d.AddField(Entry(1, 3, 4, 0x2C));
    // Cell 3 is a data cell, so the entry's 0x2C wins over this plane value. Cell 40 has no field
    // and gives the plane's own value; cells off the screen give 0.
    d.Flags()[3] = 0x24;
    EXPECT_EQ(0x2C, d.FieldAttrAt(3));
    d.Flags()[40] = 0x22;
    EXPECT_EQ(0x22, d.FieldAttrAt(40));
    EXPECT_EQ(0, d.FieldAttrAt(-1));
    EXPECT_EQ(0, d.FieldAttrAt(1920));
}

TEST_F(DisplayTest, PutFieldTextWritesFromTheCellAndCutsToTheField) {
    d.AddField(Entry(1, 3, 6));  // data cells 2..7
    // The explicit length 8 keeps the two trailing nulls, which a plain literal would lose.
    d.Field(1)->Data = std::string("ABCDEF\0\0", 8);
    // Cell 4 is offset 2, which leaves 4 of the 6 data cells, so 7 characters are cut to xyz1.
    // Cell 2 then shows A, which only Data held: the whole field is redrawn.
    d.PutFieldText(4, 10, "xyz1234");
    const auto* e = d.Field(1);
    EXPECT_EQ(std::string("ABxyz1\0\0", 8), e->Data);
    EXPECT_EQ(1, e->Modified);
    EXPECT_EQ('A', d.Chars()[2]);
    EXPECT_EQ('1', d.Chars()[7]);
    EXPECT_TRUE(d.Flags()[7] & TOrvdisplay::kChangedFlag);

    // Only Q is written, at offset 1; what followed it is nulled in Data and on the screen.
    d.PutFieldText(3, 1, "QRS");  // maximum length 1
    EXPECT_EQ(std::string("AQ\0\0\0\0\0\0", 8), d.Field(1)->Data);
    EXPECT_EQ(0, d.Chars()[4]);
}

TEST_F(DisplayTest, PutFieldTextOutsideAFieldDoesNothing) {
    d.AddField(Entry(1, 3, 6));
    d.PutFieldText(50, 5, "abc");
    // This cell carries the field's index too, so the index alone cannot tell whether text may go
    // here.
    d.PutFieldText(1, 5, "abc");  // the attribute cell takes no text
    EXPECT_EQ(0, d.Field(1)->Modified);
    EXPECT_EQ(0, d.Chars()[50]);
}

TEST_F(DisplayTest, HiddenCellsAreTheDataCellsOfNonDisplayFields) {
    d.AddField(Entry(1, 3, 4, 0x27));
    EXPECT_FALSE(d.IsHiddenCell(1));
    EXPECT_TRUE(d.IsHiddenCell(2));
    EXPECT_TRUE(d.IsHiddenCell(5));
    EXPECT_FALSE(d.IsHiddenCell(6));
}

// A reader that kept Writes knows the buffer unchanged while it stays: every path that can
// change the planes, the format table or its cell marks, the cursor, size or formatted flag
// must count, whatever it stores. Reads, a commit that clears nothing and a removal of
// nothing do not.
TEST_F(DisplayTest, EveryWritingPathOfTheBufferCountsAsAWrite) {
    struct Case {
        const char* name;
        std::function<void(TOrv5250display&)> call;
        bool writes;
    };
    // Asking for a writable plane or entry counts at once, since the buffer cannot see what is
    // later stored through it.
    const std::vector<Case> cases = {
        {"a writable character plane", [](TOrv5250display& b) { (void)b.Chars(); }, true},
        {"a writable attribute plane", [](TOrv5250display& b) { (void)b.AttrCells(); }, true},
        {"a writable entry", [](TOrv5250display& b) { (void)b.Field(1); }, true},
        {"a walk over writable entries", [](TOrv5250display& b) { b.ForEachField([](TOrv5250FormatEntry&) {}); }, true},
        {"a field added", [](TOrv5250display& b) { b.AddField(Entry(5, 11, 4)); }, true},
        {"a field removed", [](TOrv5250display& b) { b.RemoveField(1); }, true},
        {"a field removed by a cell", [](TOrv5250display& b) { b.RemoveFieldAt(80 + 12); }, true},
        {"fields removed by a window", [](TOrv5250display& b) { b.RemoveFields(1, 1, 20, 3); }, true},
        {"every field removed", [](TOrv5250display& b) { b.RemoveFields(); }, true},
        {"typed text", [](TOrv5250display& b) { b.PutFieldText(80 + 10, 5, "AB"); }, true},
        {"the cursor, where it was", [](TOrv5250display& b) { b.SetCursor(b.CursorPos()); }, true},
        {"the size, as it was", [](TOrv5250display& b) { b.SetSize(b.Rows(), b.Cols()); }, true},
        {"a clear", [](TOrv5250display& b) { b.Clear(); }, true},
        {"a commit of a changed cell", [](TOrv5250display& b) { b.CommitChanges(); }, true},
        {"reads",
         [](TOrv5250display& b) {
             // The const reference picks the const overloads; Chars, AttrCells and Field called
             // through b would count as writes.
             const TOrv5250display& shown = b;
             (void)shown.Chars();
             (void)shown.AttrCells();
             (void)shown.Field(1);
             shown.ForEachFieldAt([](int, const TOrv5250FormatEntry&) {});
             (void)shown.FieldAttrAt(80 + 12);
             (void)shown.IsHiddenCell(80 + 12);
             (void)shown.FieldIndexes();
         },
         false},
        {"a removal of no field", [](TOrv5250display& b) { b.RemoveField(7); }, false},
        {"text outside a field", [](TOrv5250display& b) { b.PutFieldText(0, 5, "AB"); }, false},
        {"the status text and the changed flag",
         [](TOrv5250display& b) {
             b.SetStatusText("X SYSTEM");
             b.SetChanged(true);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new display for each case, with field 1 on cells 89 to 94, which the cell numbers and
        // windows above rely on.
        m_display = TOrvdisplay::Create<TOrv5250display>(24, 80);
        ASSERT_EQ(1, m_display->AddField(Entry(2, 11, 5)));
        const std::uint64_t before = m_display->Writes();
        c.call(*m_display);
        // Tests only whether the counter moved, so a path may count more than once.
        EXPECT_EQ(c.writes, m_display->Writes() != before);
    }
    // The first commit after a write clears the changed bits; the second finds none to clear.
    m_display->CommitChanges();
    // Taken after the first commit, which had work to do because the last case left its added
    // field uncommitted.
    const std::uint64_t committed = m_display->Writes();
    m_display->CommitChanges();
    EXPECT_EQ(committed, m_display->Writes());
}

}  // namespace
}  // namespace orv
