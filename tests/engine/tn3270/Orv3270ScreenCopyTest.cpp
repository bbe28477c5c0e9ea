/*
 * Checks how a 3270 display buffer is copied, turned into a field list or row text, and later
 * compared with the buffer. Screens are set up directly in the planes, without a data stream; Take
 * must follow that setup, because the fills and row texts read the copy and not the display. Cells
 * count from 0 in the display, while field positions, rows and the list's cursor count from 1. The
 * last tests cover the mark a Take leaves on the buffer, which lets Matches skip the comparison
 * until something is written.
 */
#include "engine/tn3270/Orv3270ScreenCopy.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/tn3270/Orv3270Field.h"
#include "engine/base/OrvExceptions.h"
#include "tests/support/FieldState.h"

namespace orv {
namespace {

using A = TORVAttrTypes;
using D = TOrv3270display;

// One copy serves all rebuilds of a test, so fields from earlier fills can be reused. The display
// may be replaced between them, since each Take is given the buffer anew.
class ScreenCopyTest : public ::testing::Test {
protected:
    // Takes the copy and rebuilds the field list from it; answers the screen-empty flag,
    // checked against the one a session takes before it makes any field.
    bool Rebuild() {
        copy.Take(*display);
        // The assignment lets go of the previous list before the fill starts, so its fields are
        // free for reuse unless the test holds the list too.
        fields = THostFields::Create<TORVFields>();
        const bool empty = copy.FillFields(*fields);
        // The header goes into a list of its own that is dropped at once, which keeps the check
        // from touching the fields just made.
        EXPECT_EQ(empty, copy.FillHeader(*THostFields::Create<TORVFields>())) << "the answer before the fields";
        return empty;
    }
    void Put(int cell, std::string_view text) {
        // Characters go into the plane as they are, with no EBCDIC translation, no modified tag
        // and no wrap, so the text must end within the screen. An empty text does not touch the
        // buffer at all.
        for (char c : text) display->Chars()[static_cast<std::size_t>(cell++)] = static_cast<std::uint8_t>(c);
    }
    // "pos/len/P|U" per field, joined by blanks.
    std::string Layout() const {
        std::string text;
        for (int i = 0; i < fields->Count(); ++i) {
            const auto f = fields->Items(i);
            text += (i ? " " : "") + std::to_string(f->GetPos()) + "/" + std::to_string(f->Len()) + "/" +
                    (f->Attr().Contains(A::attProtected) ? "P" : "U");
        }
        return text;
    }

    void ExpectLayoutStarts(const std::string& expected) const {
        // Only the start is compared, so a test need not list the rows that follow down to the
        // bottom of the screen.
        EXPECT_EQ(Layout().substr(0, expected.size()), expected);
    }

    std::unique_ptr<D> display = TOrvdisplay::Create<D>(24, 80);
    Orv3270ScreenCopy copy;
    std::shared_ptr<TORVFields> fields;
};

TEST_F(ScreenCopyTest, UnformattedScreenGivesOneInputFieldPerRow) {
    EXPECT_TRUE(Rebuild());
    ASSERT_EQ(fields->Count(), 24);
    // With no attribute on the screen there is nothing to divide it but the row ends: 24 fields of
    // 80 cells, all unprotected.
    for (int i = 0; i < 24; ++i) {
        const auto f = fields->Items(i);
        EXPECT_EQ(f->Row(), i + 1);
        EXPECT_EQ(f->Col(), 1);
        EXPECT_EQ(f->Len(), 80);
        EXPECT_EQ(f->Attr(), TORVFieldAttribute({A::attUnProtected, A::attAlphanumeric, A::attNormal, A::attDisplay,
                                                 A::attNonModified}));
    }
    EXPECT_EQ(copy.FirstCellIsAttribute(), 0);
}

TEST_F(ScreenCopyTest, FieldsSplitAtRowsAndTheFirstTakesTheWrappedField) {
    display->SetFieldAttribute(70, 0x00);
    display->SetFieldAttribute(200, 0x20);
    display->Plane(D::kColorPlane)[70] = 0xF2;
    Rebuild();
    ASSERT_GE(fields->Count(), 6);
    // The attribute in cell 70 is position 71, so its field starts at 72 and has 9 cells left in
    // row 1, 80 in row 2 and 40 in row 3 before cell 200. The field of cell 200 runs past the end
    // of the screen and so covers the first 70 cells, which makes them protected.
    ExpectLayoutStarts("1/70/P 72/9/U 81/80/U 161/40/U 202/39/P 241/80/P");
    EXPECT_EQ(fields->Items(1)->Eab(), 2 << 3);  // the attribute cell's colour
    EXPECT_EQ(fields->Items(2)->Eab(), 0);       // continuations carry no Eab
    EXPECT_EQ(fields->Items(2)->Attr(), fields->Items(1)->Attr());
    EXPECT_EQ(fields->Items(0)->Attr(), fields->Items(fields->Count() - 1)->Attr());
    // Eabs has one entry more than the field has cells, 10 for a length of 9.
    EXPECT_EQ(fields->Items(1)->Eabs(), std::string(10, static_cast<char>(2 << 3)));
}

TEST_F(ScreenCopyTest, AttributeInTheLastCellEndsTheFieldBeforeIt) {
    display->SetFieldAttribute(1919, 0x2C);  // protected, nondisplay
    display->Plane(D::kHighlightPlane)[1919] = 0xF2;
    Rebuild();
    const auto last = fields->Items(fields->Count() - 1);
    // The last row starts at position 1841 and its cell 1919 is the attribute, which leaves 79
    // cells. The attribute has no cell behind it, so its protection and highlight show only in the
    // first field, where it wraps to.
    EXPECT_EQ(last->GetPos(), 1841);
    EXPECT_EQ(last->Len(), 79);
    const auto first = fields->Items(0);
    EXPECT_TRUE(first->Attr().Contains(A::attProtected));
    EXPECT_TRUE(first->Attr().Contains(A::attNonDisplay));
    EXPECT_EQ(first->Eab(), 0x80);
}

TEST_F(ScreenCopyTest, InnerNullsBecomeBlanksAndTrailingNullsStay) {
    display->SetFieldAttribute(0, 0x00);
    Put(1, "AB");
    Put(5, "C");
    EXPECT_FALSE(Rebuild());
    const auto f = fields->Items(0);
    EXPECT_EQ(f->Len(), 79);
    // Cells 3 and 4 lie between text and turn into blanks, while the 74 cells behind the C stay
    // null: 5 + 74 = 79. The difference tells typed length from unused space.
    EXPECT_EQ(f->GetData(), "AB  C" + std::string(74, '\0'));
    EXPECT_FALSE(f->GetModified());
    EXPECT_EQ(copy.FirstCellIsAttribute(), 1);
}

TEST_F(ScreenCopyTest, BlanksAndControlCharactersLeaveTheScreenEmpty) {
    Put(10, "   \x1c ");
    EXPECT_TRUE(Rebuild());
    // The x replaces the first blank only. One visible character is enough to make the screen
    // count as filled.
    Put(10, "x");
    EXPECT_FALSE(Rebuild());
}

TEST_F(ScreenCopyTest, AdjacentAttributesGiveAFieldOfLengthZero) {
    display->SetFieldAttribute(10, 0x20);
    display->SetFieldAttribute(11, 0x00);
    Rebuild();
    // The field of cell 10 has no room before the next attribute but is still listed, at position
    // 12 with length 0. The following one starts at 13 and takes the 68 cells left in the row.
    ExpectLayoutStarts("1/10/U 12/0/P 13/68/U 81/80/U");
}

TEST_F(ScreenCopyTest, ModifiedFieldsReadBackModifiedOthersNot) {
    // Bit 01 of the attribute is the modified tag, and the two attributes differ in nothing else.
    display->SetFieldAttribute(0, 0x01);
    display->SetFieldAttribute(40, 0x00);
    Rebuild();
    EXPECT_TRUE(fields->Items(0)->GetModified());
    EXPECT_FALSE(fields->Items(1)->GetModified());
}

TEST_F(ScreenCopyTest, ListTakesCursorAndSize) {
    display->SetCursor(85);
    Rebuild();
    // The cursor is cell 85 in the display and position 86 in the list.
    EXPECT_EQ(fields->CursorPos(), 86);
    EXPECT_EQ(fields->Cols(), 80);
    EXPECT_EQ(fields->Rows(), 24);
}

// A session not connected takes only the answer and the header: both must be the fill's.
TEST_F(ScreenCopyTest, HeaderOnlyAnswersAsTheFill) {
    struct Case {
        const char* name;
        int attrCell;  // -1: none
        int textCell;
        std::string_view text;
    };
    // The text cells include both ends of the screen, and text before the first attribute belongs
    // to the field that wraps around. An answer worked out without fields could miss either.
    const Case cases[] = {
        {"blank", -1, 0, ""},
        {"blanks and controls", 5, 10, "  \x1c "},
        {"text", -1, 1919, "x"},
        {"text before the first attribute", 40, 0, "a"},
        {"attributes only", 0, 0, ""},
        {"text in the last field", 1000, 1500, "zz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display = TOrvdisplay::Create<D>(24, 80);
        if (c.attrCell >= 0) display->SetFieldAttribute(c.attrCell, 0x20);
        Put(c.textCell, c.text);
        // Moving the cursor with the text gives the header comparison different positions, up to
        // 1920 for cell 1919.
        display->SetCursor(c.textCell);
        const bool filled = Rebuild();
        const auto header = THostFields::Create<TORVFields>();
        EXPECT_EQ(copy.FillHeader(*header), filled);
        // The header call must leave the list without fields, or a session that is not connected
        // would show some.
        EXPECT_EQ(header->Count(), 0);
        EXPECT_EQ(header->CursorPos(), fields->CursorPos());
        EXPECT_EQ(header->Cols(), fields->Cols());
        EXPECT_EQ(header->Rows(), fields->Rows());
    }
}

TEST_F(ScreenCopyTest, EabsFallBackToTheFieldEab) {
    display->SetFieldAttribute(0, 0x00);
    display->Plane(D::kColorPlane)[0] = 0xF1;
    display->Plane(D::kHighlightPlane)[2] = 0xF4;
    Rebuild();
    const std::string eabs = fields->Items(0)->Eabs();
    ASSERT_EQ(eabs.size(), 80u);
    // The first entry belongs to cell 1, behind the attribute. It has no colour of its own and
    // takes 1 << 3 from the field; cell 2 adds its own highlight 04 to that colour, which gives
    // 0C.
    EXPECT_EQ(eabs[0], 1 << 3);
    EXPECT_EQ(eabs[1], (1 << 3) | 0x04);
}

TEST_F(ScreenCopyTest, RowText) {
    display->SetFieldAttribute(80, 0x20);
    display->Plane(D::kHighlightPlane)[82] = 0xF2;
    Put(81, "AB");
    display->CommitChanges();
    Rebuild();
    const std::string row2 = copy.GetRowText(2, false, false);
    // The attribute cell reads as a blank unless attributes are asked for, so columns stay aligned
    // either way.
    EXPECT_EQ(row2, " AB" + std::string(77, ' '));
    const std::string withAttr = copy.GetRowText(2, true, false);
    EXPECT_EQ(static_cast<unsigned char>(withAttr[0]), 0xC0 | 0x10);
    const std::string withEab = copy.GetRowText(2, false, true);
    // With the Eab flag each cell gives two characters, the text and then its Eab, so 80 columns
    // become 160. The explicit length of 6 below is needed because the expected string contains
    // nulls.
    ASSERT_EQ(withEab.size(), 160u);
    EXPECT_EQ(withEab.substr(0, 6), std::string(" \0A\0B\x80", 6));
    EXPECT_THROW(copy.GetRowText(0, false, false), EParameterError);
    try {
        copy.GetRowText(25, false, false);
        FAIL();
    } catch (const EParameterError& e) {
        EXPECT_STREQ(e.what(), "Invalid row");
    }
}

// Fills reuse the field objects of lists nobody holds any more: a list still held keeps its
// fields as they were, and a list filled with reused fields reads as one made anew.
TEST_F(ScreenCopyTest, ReusedFieldsLeaveHeldListsAloneAndReadAsNew) {
    display->SetFieldAttribute(70, 0x00);
    Put(71, "FIRST SCREEN TEXT");
    Rebuild();
    // A second owner keeps the first list alive when Rebuild replaces the member, so the next fill
    // must not take its fields.
    auto held = fields;
    const auto heldStates = test::FieldStates(*held);
    display->SetFieldAttribute(300, 0x20);
    Put(71, "SECOND");
    Rebuild();
    ASSERT_NE(test::FieldStates(*fields), heldStates);
    EXPECT_EQ(test::FieldStates(*held), heldStates);

    // Now neither earlier list has an owner by the time the fill runs, so their fields may be
    // reused. The fresh copy below has none to reuse and gives the list to compare with.
    held.reset();
    Rebuild();
    Orv3270ScreenCopy fresh;
    fresh.Take(*display);
    const auto freshFields = THostFields::Create<TORVFields>();
    fresh.FillFields(*freshFields);
    EXPECT_EQ(test::FieldStates(*fields), test::FieldStates(*freshFields));
}

// A write to any plane the copy holds tells the screen apart, one written back as it was
// does not, and another buffer holding other cells never matches.
TEST_F(ScreenCopyTest, MatchesSeesEveryPlaneWrittenSinceTheTake) {
    display->SetFieldAttribute(70, 0x00);
    Put(71, "TEXT");
    copy.Take(*display);
    ASSERT_TRUE(copy.Matches(*display));
    for (const int plane : {D::kCharPlane, D::kFlagPlane, D::kHighlightPlane, D::kColorPlane, D::kValidationPlane,
                            D::kGePlane}) {
        SCOPED_TRACE(plane);
        copy.Take(*display);
        // Asking for the writable plane already marks the buffer as written, so Matches has to
        // compare the cells. Flipping one bit is the smallest change it must notice.
        auto& cell = display->Plane(plane)[75];
        const std::uint8_t was = cell;
        cell = static_cast<std::uint8_t>(was ^ 0x01);
        EXPECT_FALSE(copy.Matches(*display));
        display->Plane(plane)[75] = was;
        EXPECT_TRUE(copy.Matches(*display));
    }

    const auto other = TOrvdisplay::Create<D>(24, 80);
    other->SetFieldAttribute(70, 0x00);
    // The other buffer has the same size and attribute and differs only in the text, XXXX against
    // TEXT, so size or layout alone cannot tell them apart.
    for (int cell = 71; cell < 75; ++cell) other->Chars()[static_cast<std::size_t>(cell)] = 'X';
    copy.Take(*display);
    EXPECT_FALSE(copy.Matches(*other));
    copy.Take(*other);
    EXPECT_TRUE(copy.Matches(*other));
    EXPECT_FALSE(copy.Matches(*display));
}

// The copy looks at the buffer only when it was written since the Take: every path that can
// change it must say so, whatever it stores (a writable plane may be written later, a cell
// written as it was is a write too). Reads and commits that clear nothing leave it unwritten.
TEST_F(ScreenCopyTest, EveryWritingPathOfTheBufferMarksItWritten) {
    struct Case {
        const char* name;
        std::function<void(D&)> before;  // before the Take
        std::function<void(D&)> call;
        bool writes;
    };
    const auto nothing = [](D&) {};
    // Both preparations write to the buffer themselves, so they must run before the Take. They
    // give a commit something to clear, which is what makes it count as a write.
    const auto changedCell = [](D& d) { d.Flags()[75] |= D::kChangedFlag; };
    const auto modifiedField = [](D& d) { d.SetFieldMDT(70, true); };
    const std::vector<Case> cases = {
        {"a writable character plane", nothing, [](D& d) { (void)d.Chars(); }, true},
        {"a writable flag plane", nothing, [](D& d) { (void)d.Flags(); }, true},
        {"a writable plane by number", nothing, [](D& d) { (void)d.Plane(D::kGePlane); }, true},
        {"the cursor, where it was", nothing, [](D& d) { d.SetCursor(d.CursorPos()); }, true},
        {"the size, as it was", nothing, [](D& d) { d.SetSize(d.Rows(), d.Cols()); }, true},
        {"the columns", nothing, [](D& d) { d.SetCols(40); }, true},
        {"the formatted flag", nothing, [](D& d) { d.SetFormatted(d.Formatted()); }, true},
        {"a clear", nothing, [](D& d) { d.Clear(); }, true},
        {"a field attribute", nothing, [](D& d) { d.SetFieldAttribute(70, 0x00); }, true},
        {"a removed attribute", nothing, [](D& d) { d.RemoveFieldAttribute(70); }, true},
        {"a modified tag", nothing, [](D& d) { d.SetFieldMDT(70, false); }, true},
        {"all modified tags reset", nothing, [](D& d) { d.ResetAllMDT(); }, true},
        {"a field marked modified", nothing, [](D& d) { d.MarkFieldModified(72); }, true},
        {"field text written back", nothing, [](D& d) { d.WriteFieldText(71, 4, "TEXT"); }, true},
        {"a commit of a changed cell", changedCell, [](D& d) { d.CommitChanges(); }, true},
        {"a reset commit of a changed cell", changedCell, [](D& d) { d.ResetAllMDTAndCommit(); }, true},
        {"a reset commit of a modified field", modifiedField, [](D& d) { d.ResetAllMDTAndCommit(); }, true},
        {"a commit that clears nothing", nothing, [](D& d) { d.CommitChanges(); }, false},
        {"a reset commit that clears nothing", nothing, [](D& d) { d.ResetAllMDTAndCommit(); }, false},
        {"reads", nothing,
         [](D& d) {
             // The array must hold one byte for each cell of the screen. The planes below are read
             // through as_const, because the plain calls give writable planes and would count as
             // writes.
             std::vector<std::uint8_t> attrs(static_cast<std::size_t>(d.GetSize()));
             d.GetCellAttrs(attrs);
             (void)d.GetCellAttr(72);
             (void)d.FindPrevAttribute(72);
             (void)d.FindNextAttribute(0);
             (void)d.NextUnprotectedField(0);
             (void)d.GetFieldAttrByte(70);
             (void)d.GetReadAttrByte(70);
             (void)d.IsModified(72);
             (void)std::as_const(d).Chars();
             (void)std::as_const(d).Plane(D::kColorPlane);
         },
         false},
        {"the status text and the changed flag", nothing,
         [](D& d) {
             d.SetStatusText("SYSTEM");
             d.SetChanged(true);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display = TOrvdisplay::Create<D>(24, 80);
        display->SetFieldAttribute(70, 0x00);
        Put(71, "TEXT");
        // Clears the changed flags left by the setup. Otherwise the commits that should clear
        // nothing would find something to clear.
        display->CommitChanges();
        c.before(*display);
        copy.Take(*display);
        // The Take must have set the mark for this copy, or the check after the call would prove
        // nothing.
        ASSERT_TRUE(display->UnwrittenSince(&copy));
        c.call(*display);
        EXPECT_EQ(!c.writes, display->UnwrittenSince(&copy));
    }
}

// The mark speaks for the reader that set it only: another copy's Take does not make the
// buffer unwritten for this one, and a buffer found equal again needs no second look.
TEST_F(ScreenCopyTest, TheUnwrittenMarkBelongsToOneCopyAndOneBuffer) {
    Put(71, "TEXT");
    copy.Take(*display);
    Put(71, "LAST");
    Orv3270ScreenCopy other;
    // The buffer keeps its mark for one reader, so this Take moves it away from the first copy,
    // which must compare again and finds LAST instead of TEXT.
    other.Take(*display);
    EXPECT_FALSE(display->UnwrittenSince(&copy));
    EXPECT_FALSE(copy.Matches(*display));
    EXPECT_TRUE(other.Matches(*display));

    Put(71, "TEXT");
    // The write removed the mark, so this call compares the cells, finds them equal and sets the
    // mark for this copy again. The other copy still holds LAST and no longer matches.
    EXPECT_TRUE(copy.Matches(*display));
    EXPECT_TRUE(display->UnwrittenSince(&copy)) << "written back as it was";
    EXPECT_FALSE(other.Matches(*display));
}

}  // namespace
}  // namespace orv
