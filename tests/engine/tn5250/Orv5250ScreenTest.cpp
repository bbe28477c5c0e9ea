// The field list rebuilt from a 5250 screen, row text and NVT text.
#include "engine/tn5250/Orv5250Screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/tn5250/Orv5250Field.h"
#include "engine/base/OrvExceptions.h"
#include "tests/support/FieldState.h"
#include "tests/engine/tn5250/Stream5250Fixture.h"

namespace orv {
namespace {

using A = TORVAttrTypes;
using Set = TORVFieldAttribute;
using test::FromHex;

// What a field carries when no attribute cell gives it one. The tests compare it whole, so an
// extra attribute on such a field fails them too.
const Set kRowStart{A::attProtected, A::attAlphanumeric, A::attNormal, A::attDisplay, A::attNonModified};

// Host feeds a 5250 record to the fixture's stream, and Rebuild then turns that stream into a
// field list; a test has to call them in that order, since fields is null until the first Rebuild.
// The member screen is the object under test, while Screen() comes from the fixture and supplies
// the cells that row text is read from.
class Screen5250Test : public test::Stream5250Fixture {
protected:
    // The fields' answer whether the screen shows text, checked against the one a session
    // takes before it makes any field.
    bool Rebuild() {
        // A new list for each call, so a test that kept the previous pointer still holds the
        // earlier list. The assignment drops this fixture's own hold on that list before the
        // rebuild starts.
        fields = THostFields::Create<TORVFields>();
        const bool empty = screen.Rebuild(stream, *fields);
        // A second Orv5250Screen makes the comparison, so the check leaves nothing behind in the
        // member that later calls use.
        Orv5250Screen taken;
        EXPECT_EQ(empty, taken.Take(stream, *THostFields::Create<TORVFields>())) << "the answer before the fields";
        return empty;
    }
    // Null when the item is not a TOrv5250Field. Most tests dereference the result directly, so a
    // wrong index or type ends in a crash and not in a failed expectation.
    std::shared_ptr<TOrv5250Field> F(int i) const { return std::dynamic_pointer_cast<TOrv5250Field>(fields->Items(i)); }
    // "row,col,len" of every field.
    std::string Layout() const {
        // Rows and columns count from 1, and Len leaves out the attribute cell. A gap of one
        // column between neighbours is therefore an attribute: "2,1,9 2,11,5" has one in column
        // 10.
        std::string text;
        for (int i = 0; i < fields->Count(); ++i) {
            const auto f = fields->Items(i);
            text += (text.empty() ? "" : " ") + std::to_string(f->Row()) + "," + std::to_string(f->Col()) + "," +
                    std::to_string(f->Len());
        }
        return text;
    }

    Orv5250Screen screen;
    std::shared_ptr<TORVFields> fields;
};

TEST_F(Screen5250Test, ScreenWithoutAttributesGivesOneProtectedFieldPerRow) {
    // True means that the screen shows no text; the fields are made all the same.
    EXPECT_TRUE(Rebuild());
    ASSERT_EQ(24, fields->Count());
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        const auto f = F(i);
        ASSERT_NE(nullptr, f);
        EXPECT_EQ(i + 1, f->Row());
        EXPECT_EQ(1, f->Col());
        EXPECT_EQ(80, f->Len());
        EXPECT_EQ(kRowStart, f->Attr());
        EXPECT_EQ(0x20, f->Eab());
        // One highlight byte for each of the 80 cells and one more for the position after the
        // field.
        EXPECT_EQ(81u, f->Eabs().size());
    }
}

TEST_F(Screen5250Test, InputFieldTakesItsFormatWordsAndAttributeByte) {
    // The order 11 02 0A goes to row 2, column 10. The attribute 24 takes that cell, so the five
    // input cells are columns 11 to 15, the closing attribute is in 16, and a protected field of
    // 80 - 16 = 64 cells fills the row.
    Host("04 11 00 00 11 02 0A 1D 40 00 24 00 05 C1 C2");
    EXPECT_FALSE(Rebuild());
    EXPECT_EQ("1,1,80 2,1,9 2,11,5 2,17,64 3,1,80", Layout().substr(0, 34));
    const auto f = F(2);
    const Set attr = f->Attr();
    EXPECT_TRUE(attr.Contains(A::attUnProtected));
    EXPECT_TRUE(attr.Contains(A::attAlphanumericShift));
    EXPECT_TRUE(attr.Contains(A::attNormal));
    EXPECT_TRUE(attr.Contains(A::attDisplay));
    EXPECT_TRUE(attr.Contains(A::attNonModified));
    EXPECT_FALSE(attr.Contains(A::attProtected) || attr.Contains(A::attAlphanumeric));
    // The field's own assignment keeps no "no adjust": only the three fills survive it.
    EXPECT_FALSE(attr.Contains(A::attNoAdjust));
    EXPECT_EQ(0x24, f->Eab());
    EXPECT_EQ("AB", f->GetData());
    EXPECT_FALSE(f->GetModified());
    EXPECT_EQ(std::string("\x24\x24\x24\x24\x24\x20", 6), f->Eabs());
}

TEST_F(Screen5250Test, BypassFieldIsProtectedAndProgressionIsTheTabOrder) {
    // The format word 63 00 has the bypass bit, which makes the field protected although it is a
    // format field. The control word 88 04 names field 4 as the next one, and TabOrder gives it
    // counted from 0, hence 3.
    Host("04 11 00 00 11 02 0A 1D 63 00 88 04 24 00 05");
    Rebuild();
    const auto f = F(2);
    EXPECT_TRUE(f->Attr().Contains(A::attProtected));
    EXPECT_TRUE(f->Attr().Contains(A::attByPass));
    EXPECT_FALSE(f->Attr().Contains(A::attUnProtected));
    EXPECT_EQ(3, f->TabOrder());
}

TEST_F(Screen5250Test, FieldOverTwoRowsBecomesTwoFields) {
    // The attribute is at column 74 and the field is 10 long, so 6 cells fit in columns 75 to 80
    // and 4 go on in row 2. The closing attribute takes column 5 there, and the next field starts
    // at 6.
    Host("04 11 00 00 11 01 4A 1D 40 00 2C 00 0A C1 C2 C3 C4 C5 C6 C7 C8 C9 D1");
    Rebuild();
    EXPECT_EQ("1,1,73 1,75,6 2,1,4 2,6,75", Layout().substr(0, 26));
    const auto first = F(1);
    const auto second = F(2);
    EXPECT_EQ("ABCDEF", first->GetData());
    EXPECT_EQ("GHIJ", second->GetData());
    EXPECT_EQ(first->Attr(), second->Attr());
    // The second part has no attribute cell of its own in front of it, so its starting highlight
    // has to be carried over from the last cell of the first part.
    EXPECT_EQ(static_cast<std::uint8_t>(first->Eabs()[first->Len() - 1]), second->Eab());
    EXPECT_EQ(0x14, second->Eab());
}

TEST_F(Screen5250Test, AttributesInsideAFormatFieldDoNotSplitIt) {
    Host("04 11 00 00 11 01 02 1D 40 00 24 00 06 C1 22 C2 C3");
    Rebuild();
    EXPECT_EQ("1,1,1 1,3,6 1,10,71", Layout().substr(0, 19));
    // The attribute cell reads as the character 1. The literal is in two pieces because B and C
    // are hex digits and would otherwise be taken into the \x01 escape.
    EXPECT_EQ(std::string("A\x01" "BC", 4), F(1)->GetData());
    EXPECT_EQ(0x20, static_cast<std::uint8_t>(F(1)->Eabs()[1]));  // the attribute cell inside
}

TEST_F(Screen5250Test, HighlightChangesInsideAFormatField) {
    Host("04 11 00 00 11 01 02 1D 40 00 24 00 06 C1 22 C2 C3");
    Rebuild();
    // A, the attribute cell, B, C and two nulls in the new highlight, the closing attribute cell.
    EXPECT_EQ(std::string("\x24\x20\x38\x38\x38\x38\x20", 7), F(1)->Eabs());
}

// Attribute cells the host gave the byte 0 are known by the character plane alone; their
// highlight byte is still 0x20, at a field's end and inside a format field.
TEST_F(Screen5250Test, AttributeCellsWithAZeroByteShowTheAttributeHighlight) {
    // The second attribute, in column 10, has the byte 0. It still ends the field that starts at
    // column 6, which leaves that field columns 6 to 9.
    Host("04 11 00 00 11 01 05 22 C1 C2 11 01 0A 1D 00 00 05");
    Rebuild();
    EXPECT_EQ("1,1,4 1,6,4 1,11,5", Layout().substr(0, 18));
    const std::string eabs = F(1)->Eabs();
    ASSERT_EQ(5u, eabs.size());
    // Shows that the field's own highlight differs from 0x20, so the 0x20 expected at its end
    // cannot merely be the text's highlight running on.
    EXPECT_NE(0x20, static_cast<std::uint8_t>(eabs[0]));
    EXPECT_EQ(0x20, static_cast<std::uint8_t>(eabs[4]));  // the cell of the field that follows
}

TEST_F(Screen5250Test, AttributeMarkTypedIntoAFormatFieldShowsTheAttributeHighlight) {
    Host("04 11 00 00 11 01 02 1D 40 00 24 00 06");
    // Position 2 counts from 0 and is column 3, the field's first cell. Unlike an attribute from
    // the host, the typed mark does not change the highlight: B after it is 0x24 again.
    Screen().PutFieldText(2, 6, std::string("A\x01" "B", 3));
    Rebuild();
    EXPECT_EQ("1,1,1 1,3,6 1,10,71", Layout().substr(0, 19));
    EXPECT_EQ(std::string("\x24\x20\x24", 3), F(1)->Eabs().substr(0, 3));
}

TEST_F(Screen5250Test, AdjacentAttributesLeaveNoEmptyField) {
    Host("04 11 00 00 11 01 05 22 24 C1 C2");
    Rebuild();
    // The attributes are in columns 5 and 6 with no cell between them, so the list goes from the
    // field ending at 4 straight to the one starting at 7.
    EXPECT_EQ("1,1,4 1,7,74 2,1,80", Layout().substr(0, 19));
    EXPECT_EQ("AB", F(1)->GetData());
}

TEST_F(Screen5250Test, TextNullsBecomeBlanksAndInputFieldsLoseTrailingBlanks) {
    Host("04 11 00 00 11 01 05 C1 00 00 C2 40 40 11 02 02 1D 40 00 24 00 06 C3 40 40");
    Rebuild();
    EXPECT_EQ("    A  B  ", F(0)->GetData());  // protected: its blanks stay, the nulls after them go
    EXPECT_EQ("    A  B  ", screen.GetRowText(1, false, false, *fields, *fields, Screen()).substr(0, 10));
    EXPECT_EQ("C", F(2)->GetData());
}

TEST_F(Screen5250Test, LastFieldWrapsIntoTheFirstRow) {
    // With no later attribute, this one stays in force past the end of the screen, so the field in
    // row 1 takes both its attributes and its highlight.
    Host("04 11 00 00 11 18 46 2C");  // an attribute at row 24 column 70, none after it
    Rebuild();
    const auto first = F(0);
    const auto last = F(fields->Count() - 1);
    EXPECT_EQ(24, last->Row());
    EXPECT_EQ(71, last->Col());
    EXPECT_EQ(10, last->Len());
    EXPECT_EQ(last->Attr(), first->Attr());
    EXPECT_EQ(0x14, first->Eab());
}

TEST_F(Screen5250Test, FirstFieldAfterAnAttributeInTheLastCell) {
    // No cell is left after this attribute for a field in row 24. Row 1 takes its highlight but
    // keeps the plain row start attributes, unlike the case where a last field wraps.
    Host("04 11 00 00 11 18 50 22");  // an attribute alone in the last cell
    Rebuild();
    const auto first = F(0);
    EXPECT_EQ(1, first->Col());
    EXPECT_EQ(0x38, first->Eab());  // the highlight of 0x22, not the byte itself
    EXPECT_EQ(kRowStart, first->Attr());
    const auto last = F(fields->Count() - 1);
    EXPECT_EQ(79, last->Len());
}

TEST_F(Screen5250Test, HeaderFieldIsTheMessageLine) {
    stream.SetMessageText("I902 - Session successfully started.");
    Host("04 11 00 08 13 03 05");
    Rebuild();
    const auto& h = fields->HeaderField();
    EXPECT_EQ(25, h.Row());
    EXPECT_EQ(2, h.Col());
    EXPECT_EQ(78, h.Len());
    EXPECT_EQ(stream.MessageText(), h.GetData());
    // The cursor order 13 03 05 gives row 3, column 5. CursorPos counts from 1: two full rows,
    // four cells and one make 165.
    EXPECT_EQ(2 * 80 + 4 + 1, fields->CursorPos());
    EXPECT_EQ(80, fields->Cols());
    EXPECT_EQ(24, fields->Rows());
    stream.SetMessageLineBelow(false);
    // The last byte of the header order, 0x16, is row 22. It decides the header's row once the
    // message line is no longer below the screen.
    Host("04 11 00 00 01 04 00 00 00 16");
    Rebuild();
    EXPECT_EQ(22, fields->HeaderField().Row());
}

TEST_F(Screen5250Test, OneColumnScreenStillStartsAFieldPerRow) {
    // Rebuild reads the fixture's stream, so this test fills a stream of 3 rows and 1 column
    // itself. Each cell is both the start and the end of its row here.
    TOrv5250stream narrow(&log, 3, 1, 0);
    narrow.AddData(test::HostRecord(0x03, "04 20 00 04 11 00 00 C1 C2 C3"));
    narrow.ProcessData();
    fields = THostFields::Create<TORVFields>();
    screen.Rebuild(narrow, *fields);
    EXPECT_EQ("1,1,1 2,1,1 3,1,1", Layout());
    EXPECT_EQ("C", F(2)->GetData());
}

TEST_F(Screen5250Test, RowText) {
    // Row 2 has its attribute in column 2, the input field in 3 to 5 and the closing attribute in
    // 6. Row 3 has D in column 2 between two attributes.
    Host("04 11 00 00 11 01 01 C1 00 C2 11 02 02 1D 40 00 24 00 03 C3 11 03 01 22 C4 20");
    Rebuild();
    const auto edit = THostFields::Create<TORVFields>();
    edit->Add(fields->Items(2));  // the input field on row 2
    EXPECT_EQ("A B", screen.GetRowText(1, false, false, *fields, *edit, Screen()).substr(0, 3));
    EXPECT_EQ(80u, screen.GetRowText(1, false, false, *fields, *edit, Screen()).size());
    EXPECT_EQ("  C ", screen.GetRowText(2, false, false, *fields, *edit, Screen()).substr(0, 4));
    // With attributes, each attribute cell shows the packed byte of the field it closes.
    const std::string row2 = screen.GetRowText(2, true, false, *fields, *edit, Screen());
    EXPECT_EQ(80u, row2.size());
    EXPECT_EQ(' ', row2[0]);
    EXPECT_EQ(0x60, static_cast<std::uint8_t>(row2[1]));  // closes row 2's protected start
    EXPECT_EQ('C', row2[2]);
    EXPECT_EQ(0xC0, static_cast<std::uint8_t>(row2[5]));  // closes the input field (editable)
    const std::string row3 = screen.GetRowText(3, false, true, *fields, *edit, Screen());
    // With cell attributes each column takes two bytes, the character and then its attribute.
    // Column c is at 2 * (c - 1), so D in column 2 is at index 2 and its attribute at 3.
    ASSERT_EQ(160u, row3.size());
    EXPECT_EQ('D', row3[2]);
    EXPECT_EQ(0x00, static_cast<std::uint8_t>(row3[3]));  // white: no reverse, blink, underscore
    try {
        screen.GetRowText(25, false, false, *fields, *edit, Screen());
        FAIL() << "row 25 was read";
    } catch (const EParameterError& e) {
        EXPECT_STREQ("Invalid row", e.what());
    }
    EXPECT_THROW(screen.GetRowText(0, false, false, *fields, *edit, Screen()), EParameterError);
}

TEST_F(Screen5250Test, RowTextCellAttributesFollowTheHighlight) {
    Host("04 11 00 00 11 01 01 24 C1 20 C2");  // underscore from column 1 to 2
    Rebuild();
    // An empty edit list: no field counts as editable, and the cell attributes are still given.
    const auto edit = THostFields::Create<TORVFields>();
    const std::string row = screen.GetRowText(1, false, true, *fields, *edit, Screen());
    EXPECT_EQ(0x40, static_cast<std::uint8_t>(row[1]));  // the attribute cell itself
    EXPECT_EQ(0x40, static_cast<std::uint8_t>(row[3]));  // A: underscored
    EXPECT_EQ(0x00, static_cast<std::uint8_t>(row[5]));  // the closing attribute
    EXPECT_EQ(0x00, static_cast<std::uint8_t>(row[7]));  // B
}

TEST_F(Screen5250Test, NvtTextBecomesOneFieldPerLine) {
    fields = THostFields::Create<TORVFields>();
    const std::string text = "xxxxxHello\r\nWorld\r\nlast??";
    // With the extended flag the first five bytes and the last two are not text, so the x's and
    // the question marks reach no field.
    Orv5250Screen::WriteNvt(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), true, 80,
                             24, *fields);
    EXPECT_EQ("1,1,5 2,1,5 3,1,4", Layout());
    EXPECT_EQ("World", fields->Items(1)->GetData());
    EXPECT_EQ("last", fields->Items(2)->GetData());
    EXPECT_TRUE(fields->Items(0)->Attr().Contains(A::attUnProtected));
    EXPECT_TRUE(fields->Items(0)->Attr().Contains(A::attDisplay));
    EXPECT_FALSE(fields->Items(0)->GetModified());
    EXPECT_EQ(4 * 80, fields->CursorPos());
}

TEST_F(Screen5250Test, ShortNvtInputLeavesTheList) {
    struct Case {
        const char* name;
        const char* text;
        bool extended;
    };
    const Case cases[] = {
        {"one byte", "a", false},
        {"two bytes", "ab", false},
        {"extended, shorter than its prefix", "abc", true},
        {"extended, prefix and ending only", "abcdefg", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fields = THostFields::Create<TORVFields>();
        // One field put in beforehand lets the count show both faults: 0 if the list was cleared,
        // 2 if a field was added.
        fields->Add(CreateField<TOrv5250Field>(80, 24));
        const std::string text = c.text;
        Orv5250Screen::WriteNvt(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                 c.extended, 80, 24, *fields);
        EXPECT_EQ(1, fields->Count());
    }
}

// Rebuilds reuse the field objects of lists nobody holds any more: a list still held keeps
// its fields as they were, and a screen rebuilt from reused fields reads as one made anew.
TEST_F(Screen5250Test, ReusedFieldsLeaveHeldListsAloneAndReadAsNew) {
    Host("04 11 00 00 11 02 0A 1D 40 00 24 00 05 C1 C2");
    Rebuild();
    // This second reference has to be taken before the next Rebuild. Without it the list would be
    // released there and its fields would be free for reuse.
    auto held = fields;
    const auto heldStates = test::FieldStates(*held);
    Host("04 11 00 00 11 05 03 1D 20 00 08 C3 C4 C5 11 02 0C C6");
    Rebuild();
    // Makes sure the two screens really differ; otherwise the next check would pass even if the
    // held fields had been overwritten.
    ASSERT_NE(test::FieldStates(*fields), heldStates);
    EXPECT_EQ(test::FieldStates(*held), heldStates);

    // Lets go of the first list, so the rebuild that follows can take up its fields again. The
    // result is compared with that of a new Orv5250Screen, which has no earlier fields to reuse.
    held.reset();
    Rebuild();
    Orv5250Screen fresh;
    const auto freshFields = THostFields::Create<TORVFields>();
    fresh.Rebuild(stream, *freshFields);
    EXPECT_EQ(test::FieldStates(*fields), test::FieldStates(*freshFields));
}

}  // namespace
}  // namespace orv
