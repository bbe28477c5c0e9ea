/*
 * Covers block and field selection on the grid and the clipboard commands working on it. Each test
 * starts from the same small screen and a clipboard that already holds "pre|", then selects and
 * checks three things: the text, the cells left behind and the hooks that were told. Selecting
 * needs a connected session and selection switched on, and a rebuild of the screen drops what was
 * selected.
 */
#include <gtest/gtest.h>

#include <string>

#include "emulator/ScreenGrid.h"
#include "tests/emulator/ScreenGridSupport.h"

namespace orv {
namespace {

using namespace orv::test;

// Two rows of three cells: an attribute cell and two protected characters, then an input
// character, the attribute cell of a hidden input field and its character.
class ScreenGridSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clipboard starts with text of its own, so a test can tell an append from a
        // replacement and see when nothing was written.
        m_f.Show(24, 80, {m_protected, m_input, m_hidden, m_wide});
        m_f.hooks.clipboard = "pre|";
    }
    // The rectangle is left, top, right, bottom in cells from 0, both ends included: columns 0 to
    // 2 of rows 0 and 1.
    void SelectBlock() { m_f.grid.SelectRect({0, 0, 2, 1}); }
    // Returns the raw cell codes, not the copied text: an attribute cell shows as \x01 and a
    // hidden character as itself.
    std::string Cells(int row) const {
        std::string cells;
        for (int c = 0; c <= 2; ++c) cells += static_cast<char>(m_f.grid.GetCharAt(c, row));
        return cells;
    }

    GridFixture m_f;
    FieldPtr m_protected = GridField(1, 2, 2, "AB", kOutput);
    // Its attribute cell is the one before row 2, column 1, that is cell (79, 0), and so lies
    // outside the block.
    FieldPtr m_input = GridField(2, 1, 1, "U", kInput);
    FieldPtr m_hidden = GridField(2, 3, 1, "S", kHiddenInput);
    FieldPtr m_wide = GridField(5, 10, 10, "0123456789", kInput);
};

TEST_F(ScreenGridSelectionTest, CopyBlanksAttributeAndHiddenCellsAndJoinsRows) {
    SelectBlock();
    ASSERT_TRUE(m_f.grid.HasSelection());
    EXPECT_EQ(m_f.grid.SelectionText(), " AB\r\nU  ");
    m_f.grid.Copy();
    EXPECT_EQ(m_f.hooks.clipboard, " AB\r\nU  ");
    EXPECT_EQ(Cells(1), std::string("U\x01S")) << "copying changes no cell";
}

// Nothing is put between the pieces: the three blanks in the middle are the two that end the first
// copy and the one that starts the second.
TEST_F(ScreenGridSelectionTest, CopyAppendAddsToTheClipboard) {
    SelectBlock();
    m_f.grid.CopyAppend();
    m_f.grid.CopyAppend();
    EXPECT_EQ(m_f.hooks.clipboard, "pre| AB\r\nU   AB\r\nU  ");
}

// Unlike Copy, Cut puts a line break after the last row too. It blanks the hidden input cell as
// well, though the clipboard gets only a space for it, and marks both input fields with template
// 0x80.
TEST_F(ScreenGridSelectionTest, CutEndsEveryRowAndBlanksOnlyInputCells) {
    SelectBlock();
    m_f.grid.Cut();
    EXPECT_EQ(m_f.hooks.clipboard, " AB\r\nU  \r\n");
    // The literal is split because A and B are hex digits and would otherwise be read as part of
    // the \x01 escape.
    EXPECT_EQ(Cells(0), std::string("\x01" "AB"));
    EXPECT_EQ(Cells(1), std::string(" \x01 "));
    EXPECT_EQ(m_input->Template(), 0x80);
    EXPECT_EQ(m_hidden->Template(), 0x80);
    EXPECT_EQ(m_protected->Template(), 0);
    EXPECT_EQ(m_f.grid.SelStart(), CellPoint{});
    EXPECT_FALSE(m_f.grid.HasSelection());
    EXPECT_EQ(m_f.grid.Dirty().Bottom, 1);
}

// Differs from Cut in two ways: the hidden S stays in its cell, and the field's template is not
// touched.
TEST_F(ScreenGridSelectionTest, DeleteSelectionBlanksVisibleInputCellsOnly) {
    SelectBlock();
    m_f.grid.DeleteSelection();
    EXPECT_EQ(Cells(0), std::string("\x01" "AB"));
    EXPECT_EQ(Cells(1), std::string(" \x01S"));
    EXPECT_EQ(m_input->Template(), 0) << "the field's template stays";
    EXPECT_EQ(m_f.grid.SelRect(), CellRect{});
}

TEST_F(ScreenGridSelectionTest, AFieldSelectionReportsItsField) {
    // Any cell of the field will do: column 12 lies inside cells 9 to 18, and the selection widens
    // to the whole field.
    m_f.grid.SelectFieldAt(12, 4);
    EXPECT_EQ(m_f.grid.SelStart(), (CellPoint{9, 4}));
    EXPECT_EQ(m_f.grid.SelEnd(), (CellPoint{18, 4}));
    EXPECT_EQ(m_f.grid.SelAnchor(), (CellPoint{9, 4}));
    EXPECT_EQ(m_f.grid.SelRect(), (CellRect{9, 4, 18, 4}));
    EXPECT_TRUE(m_f.grid.Selecting());
    EXPECT_EQ(m_f.hooks.selected, m_wide.get());
    EXPECT_EQ(m_f.grid.SelectionText(), "0123456789");

    m_f.grid.SelectFieldAt(0, 1);  // a selection is in place: no new one
    EXPECT_EQ(m_f.grid.SelStart(), (CellPoint{9, 4}));
    // SelectField replaces a selection in place, where SelectFieldAt leaves it. The field has one
    // cell, so the hook is told of no field.
    m_f.grid.SelectField(m_input.get());
    EXPECT_EQ(m_f.grid.SelRect(), (CellRect{0, 1, 0, 1}));
    EXPECT_FALSE(m_f.grid.HasSelection()) << "one cell is no selection";
    EXPECT_EQ(m_f.hooks.selected, nullptr);
}

TEST_F(ScreenGridSelectionTest, ARectangleIsTheSameFromEitherCorner) {
    m_f.grid.SelectRect({5, 6, 2, 3});
    const CellRect backwards = m_f.grid.SelRect();
    const auto backwardsText = m_f.grid.SelectionText();
    m_f.grid.SelectRect({2, 3, 5, 6});
    EXPECT_EQ(m_f.grid.SelRect(), backwards);
    EXPECT_EQ(m_f.grid.SelRect(), (CellRect{2, 3, 5, 6}));
    EXPECT_EQ(m_f.grid.SelectionText(), backwardsText);
    EXPECT_EQ(m_f.hooks.selected, nullptr) << "the rectangle is no field";
}

// With nothing selected, the text is nullopt and not an empty string, and Copy and Cut leave the
// clipboard as it was.
TEST_F(ScreenGridSelectionTest, WithoutAConnectedSessionNothingIsSelected) {
    m_f.hooks.connected = false;
    SelectBlock();
    EXPECT_EQ(m_f.grid.SelStart(), CellPoint{});
    EXPECT_FALSE(m_f.grid.Selecting());
    EXPECT_EQ(m_f.grid.SelectionText(), std::nullopt);
    m_f.grid.Copy();
    m_f.grid.Cut();
    EXPECT_EQ(m_f.hooks.clipboard, "pre|");
}

TEST_F(ScreenGridSelectionTest, SelectionOffOrARebuildDropsTheSelection) {
    SelectBlock();
    // Rebuilding from the same unchanged list is enough to drop the selection.
    m_f.grid.UpdateScreen();
    EXPECT_EQ(m_f.grid.SelectionText(), std::nullopt);
    m_f.grid.SetEnableSelection(false);
    SelectBlock();
    EXPECT_EQ(m_f.grid.SelectionText(), std::nullopt);
}

}  // namespace
}  // namespace orv
