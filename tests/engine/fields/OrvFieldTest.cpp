/*
 * Checks how a screen field keeps its attributes, position, text, name and colour, and how it is
 * copied and stored as a record. StoreAttr puts an attribute set in as it stands, while SetAttr,
 * SetModified, CopyField and ReadData take it through the group rules, so the tests use StoreAttr
 * to reach start states those rules would not leave behind. Text is cut to the field's length or,
 * once parts are added, spread over the parts. Records pass through FilerReader and FilerWriter,
 * and a field writes back in the stream version it has read.
 */
#include "engine/fields/HostBasicField.h"
#include "engine/base/HostTestFlags.h"
#include "engine/fields/OrvField.h"
#include "engine/fields/OrvHotSpotField.h"
#include "tests/support/HexBytes.h"
#include "tests/support/MarkingField.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace orv {
namespace {

using A = TORVAttrTypes;
using Set = TORVFieldAttribute;
using test::FromHex;
using test::Hex;
using test::MarkingField;

// Every group settled, so that a row of the table moves only the group it is about.
const Set kBase{A::attUnProtected, A::attNormal, A::attAlphanumeric, A::attDisplay, A::attNonModified};
// The two hidden members travel together: asking SetAttr for either one, or only dropping
// attDisplay, gives both.
const Set kHidden{A::attNonDisplay, A::attInvisible};

// CreateField also runs the field's Init step. A virtual call from a base constructor would stop
// at the base class, so a field has to be made this way for an override in its own class to run.
std::shared_ptr<TOrvField> NewField(int cols = 80, int rows = 24) { return CreateField<TOrvField>(cols, rows); }

// Each member is one bit of the integer, so attProtected with attSelectable is bit 0 plus bit 30,
// 0x40000001. Bit 31 is dropped on the way in: 0xC0000001 gives the same two members, and -1, with
// all 32 bits set, comes back as 0x7FFFFFFF. The integer form therefore never turns negative.
TEST(TORVFieldAttribute, IntegerFormIsBitNAndDropsBit31) {
    EXPECT_EQ(0x00009006, FieldAttrToInt({A::attUnProtected, A::attAlphanumeric, A::attDisplay, A::attNonModified}));
    EXPECT_EQ(0x40000001, FieldAttrToInt({A::attProtected, A::attSelectable}));
    const Set back = IntToFieldAttr(static_cast<std::int32_t>(0xC0000001u));
    EXPECT_EQ(Set({A::attProtected, A::attSelectable}), back);
    EXPECT_EQ(0x7FFFFFFF, FieldAttrToInt(IntToFieldAttr(-1)));
}

// Bits above the low five are ignored on reading: 0xF1 & 0x1F is 0x11, the same two flags.
TEST(THostTestFlags, IntegerFormKeepsFiveBits) {
    const THostTestFlags flags{HostTestFlag::tfRow, HostTestFlag::tfType};
    EXPECT_EQ(0x11, TestFlagsToInt(flags));
    EXPECT_EQ(flags, IntToTestFlags(0xF1));
}

// The default set holds neither attNormal nor attHigh, so the intensity group is still open in a
// new field, and the first set that passes the rules without either one settles it as attHigh. The
// links start at -1 because 0 is a value a record can really hold, as group 0 does in the version
// 3 record below.
TEST(TOrvField, NewFieldDefaults) {
    const auto f = NewField();
    EXPECT_EQ(Set({A::attUnProtected, A::attAlphanumeric, A::attDisplay, A::attNonModified}), f->Attr());
    EXPECT_EQ(0, f->Row());
    EXPECT_EQ(0, f->Col());
    EXPECT_EQ(3, f->StreamVersion());
    EXPECT_EQ(0, f->TabOrder());
    EXPECT_EQ(-1, f->PreviousPart());
    EXPECT_EQ(-1, f->NextPart());
    EXPECT_EQ(-1, f->Group());
    EXPECT_EQ("", f->GetData());
}

// Nothing is called on the field after it is made, so the modified mark can only come from the
// override that ran during creation.
TEST(TOrvField, InitReachesTheOverrideOfTheClassMade) {
    const auto f = CreateField<MarkingField>(80, 24);
    EXPECT_TRUE(f->GetModified());
}

// One call of SetAttr: start is stored untouched, value is what the caller asks for, and expected
// is the whole resulting set, so a change in an unrelated group fails the row too.
struct AttrCase {
    const char* name;
    Set start;
    Set value;
    Set expected;
};

// SetAttr compares the value asked for with the current set, and a member that is in the value but
// not yet in the field counts as new and wins its group. With kBase current and kBase +
// attProtected asked, attProtected is new, so attUnProtected goes although the value still holds
// it. If nothing is new, dropping the current member of a two-way group selects the other one.
// Some groups differ: a data type stays until a new one is asked for, and attMandatory can be
// added but not taken away.
TEST(TOrvField, SetAttrKeepsEachGroupConsistent) {
    const Set prot = kBase - A::attUnProtected + A::attProtected;
    const Set high = kBase - A::attNormal + A::attHigh;
    const Set hidden = kBase - A::attDisplay + kHidden;
    const Set modified = kBase - A::attNonModified + A::attModified;
    const AttrCase cases[] = {
        // 1 protection
        {"new protected wins over unprotected", kBase, kBase + A::attProtected, prot},
        {"new unprotected wins", prot, prot + A::attUnProtected, kBase},
        {"dropping the current member takes the other", kBase, kBase - A::attUnProtected, prot},
        {"a set with neither becomes protected", kBase - A::attUnProtected, kBase - A::attUnProtected, prot},
        {"both current, neither asked: unprotected", kBase + A::attProtected, kBase - A::attUnProtected, kBase},
        {"same set changes nothing", kBase, kBase, kBase},
        // 2 intensity
        {"new high wins", kBase, kBase + A::attHigh, high},
        {"dropping normal takes high", kBase, kBase - A::attNormal, high},
        {"new normal wins", high, kBase, kBase},
        // 3 data type
        {"first new data type wins, magnetic stripe goes", kBase + A::attMagneticStripe,
         kBase + A::attDigits + A::attNumeric, kBase - A::attAlphanumeric + A::attNumeric},
        {"order decides between two new types", kBase, kBase + A::attNumericShift + A::attSignedNumeric,
         kBase - A::attAlphanumeric + A::attSignedNumeric},
        {"no new type leaves the group", kBase, kBase - A::attAlphanumeric, kBase},
        {"magnetic stripe is never set", kBase, kBase + A::attMagneticStripe, kBase},
        {"magnetic stripe stays without a new type", kBase + A::attMagneticStripe, kBase, kBase + A::attMagneticStripe},
        // 4 display
        {"new display wins", hidden, kBase, kBase},
        {"new non-display hides", kBase, kBase + A::attNonDisplay, hidden},
        {"new invisible hides", kBase, kBase + A::attInvisible, hidden},
        {"dropping display hides", kBase, kBase - A::attDisplay, hidden},
        {"asking nothing shows a hidden field", hidden, hidden - kHidden, kBase},
        {"hidden stays hidden", hidden, hidden, hidden},
        // 5 modification
        {"new modified wins", kBase, kBase + A::attModified, modified},
        {"dropping modified takes non-modified", modified, modified - A::attModified, kBase},
        // 6 mandatory
        {"mandatory is set", kBase, kBase + A::attMandatory, kBase + A::attMandatory},
        {"mandatory is never removed", kBase + A::attMandatory, kBase, kBase + A::attMandatory},
        // 7 adjust
        {"mandatory fill first", kBase + A::attRightZero, kBase + A::attRightBlank + A::attMandatoryFill,
         kBase + A::attMandatoryFill},
        {"right zero before right blank", kBase, kBase + A::attRightBlank + A::attRightZero, kBase + A::attRightZero},
        {"no adjust is never kept", kBase + A::attRightZero, kBase + A::attNoAdjust, kBase},
        // 8 plain flags
        {"plain flags follow the value", kBase + A::attDupEnable + A::attGraphic,
         kBase + A::attByPass + A::attSelectable + A::attMonoCase + A::attAutoEnter,
         kBase + A::attByPass + A::attSelectable + A::attMonoCase + A::attAutoEnter},
        {"plain flags are cleared", kBase + A::attFieldExitRequired + A::attKataShift, kBase, kBase},
    };
    // A new field for each row keeps one result from becoming the next start. StoreAttr is needed
    // for the start because several rows begin with sets SetAttr would not produce, such as both
    // protection members or attMagneticStripe.
    for (const auto& c : cases) {
        const auto f = NewField();
        f->StoreAttr(c.start);
        f->SetAttr(c.value);
        EXPECT_EQ(c.expected.Bits(), f->Attr().Bits()) << c.name;
    }
}

// Both members of the pair have to move together: code that tests attNonModified must see the
// opposite of GetModified after either call.
TEST(TOrvField, SetModifiedGoesThroughTheGroupRule) {
    const auto f = NewField();
    f->StoreAttr(kBase);
    f->SetModified(true);
    EXPECT_TRUE(f->GetModified());
    EXPECT_FALSE(f->Attr().Contains(A::attNonModified));
    f->SetModified(false);
    EXPECT_FALSE(f->GetModified());
    EXPECT_TRUE(f->Attr().Contains(A::attNonModified));
}

struct PosCase {
    int cols;
    int row;
    int col;
    int pos;
};

// The position counts from 1 along the rows, (row - 1) * cols + col, so row 2, column 1 on 80
// columns is 81. Row 0 with column 5 still goes through the formula and gives -75. Row 500 gives
// 499 * 80 + 1 = 39921, which does not fit in 16 signed bits and wraps to 39921 - 65536 = -25615.
TEST(TOrvField, GetPos) {
    const PosCase cases[] = {
        {80, 2, 1, 81},  {80, 1, 80, 80},  {80, 0, 0, 0}, {80, -1, 0, 0},
        {80, 0, 5, -75},                  // only both at or below 0 give 0
        {80, 500, 1, -25615},             // a 16-bit value
    };
    for (const auto& c : cases) {
        const auto f = NewField(c.cols);
        f->SetRow(static_cast<std::int16_t>(c.row));
        f->SetCol(static_cast<std::int16_t>(c.col));
        EXPECT_EQ(c.pos, f->GetPos()) << c.row << "," << c.col;
    }
}

// The inverse of GetPos for positions above 0. Position 160 on 80 columns divides evenly, and a
// plain remainder would give row 3, column 0, so it must be taken as row 2, column 80. On a screen
// one column wide every position divides evenly, hence row 7, column 1 for 7. Zero and negative
// positions give row 0, column 0.
TEST(TOrvField, SetPosTakesTheLastColumnForAZeroRemainder) {
    const PosCase cases[] = {
        {80, 2, 80, 160}, {80, 2, 1, 81}, {80, 1, 80, 80}, {80, 1, 1, 1},
        {80, 0, 0, 0},    {80, 0, 0, -5}, {132, 2, 132, 264}, {1, 7, 1, 7},
    };
    for (const auto& c : cases) {
        const auto f = NewField(c.cols);
        // Start values that no row expects, so that a result of 0 shows it was written and not
        // merely left alone.
        f->SetRow(9);
        f->SetCol(9);
        f->SetPos(static_cast<std::int16_t>(c.pos));
        EXPECT_EQ(c.row, f->Row()) << c.pos << " on " << c.cols;
        EXPECT_EQ(c.col, f->Col()) << c.pos << " on " << c.cols;
    }
}

// The column count is the divisor in SetPos, so a field made with 0 columns must raise an
// exception before the division.
TEST(TOrvField, SetPosWithoutColumnsIsRefused) {
    const auto f = NewField(0);
    EXPECT_THROW(f->SetPos(5), std::invalid_argument);
}

// The cut happens when the text is set, not when it is read, so the lost "KL" does not return once
// the field grows. Set the length before the text.
TEST(TOrvField, SetDataCutsToLenForGood) {
    const auto f = NewField();
    f->SetLen(10);
    f->SetData("ABCDEFGHIJKL");
    EXPECT_EQ("ABCDEFGHIJ", f->GetData());
    f->SetLen(20);
    EXPECT_EQ("ABCDEFGHIJ", f->GetData());
}

// The lengths of the parts, the text given to the whole field, what each part then holds, and what
// the whole field answers.
struct PartsCase {
    const char* name;
    std::vector<int> lens;
    std::string text;
    std::vector<std::string> partTexts;
    std::string joined;
};

// Each part takes as many characters as its own length and passes the rest on. With lengths 2 and
// 3, "ABCDEFG" gives "AB" and "CDE", and "FG" has no place left. Reading back pads the earlier
// parts, so "AB" over lengths 4 and 4 returns as "AB" with two blanks: the text read need not
// equal the text set.
TEST(TOrvField, DataThroughParts) {
    const PartsCase cases[] = {
        {"two parts", {5, 10}, "ABCDEFGH", {"ABCDE", "FGH"}, "ABCDEFGH"},
        {"text past the last part is cut", {2, 3}, "ABCDEFG", {"AB", "CDE"}, "ABCDE"},
        {"short text leaves later parts empty", {4, 4}, "AB", {"AB", ""}, "AB  "},
        {"empty text empties every part", {3, 3}, "", {"", ""}, "   "},
        {"part of length 0 takes nothing", {0, 3}, "ABC", {"", "ABC"}, "ABC"},
    };
    for (const auto& c : cases) {
        const auto whole = NewField();
        std::vector<FieldPtr> parts;
        // The length goes in before the text is set, since it decides the share each part takes.
        for (int len : c.lens) {
            parts.push_back(NewField());
            parts.back()->SetLen(static_cast<std::int16_t>(len));
            whole->AddPart(parts.back());
        }
        whole->SetData(c.text);
        for (std::size_t i = 0; i < parts.size(); ++i) EXPECT_EQ(c.partTexts[i], parts[i]->GetData()) << c.name;
        EXPECT_EQ(c.joined, whole->GetData()) << c.name;
    }
}

// The padding keeps the later text at its offset: "AB" fills its 5 places, so "FGH" starts at
// offset 5. The last part is not padded, so the joined text is 8 characters long although the
// parts have room for 15.
TEST(TOrvField, JoinedTextPadsEveryPartButTheLast) {
    const auto whole = NewField();
    const auto first = NewField();
    const auto second = NewField();
    first->SetLen(5);
    second->SetLen(10);
    whole->AddPart(first);
    whole->AddPart(second);
    first->SetData("AB");
    second->SetData("FGH");
    EXPECT_EQ("AB   FGH", whole->GetData());
}

// Once a field has parts its text comes from them alone. The one part here is empty and, being the
// last, adds no blanks, so any leftover of "XYZ" would show.
TEST(TOrvField, AddPartClearsTheOwnText) {
    const auto whole = NewField();
    whole->SetLen(5);
    whole->SetData("XYZ");
    const auto part = NewField();
    part->SetLen(5);
    whole->AddPart(part);
    EXPECT_EQ("", whole->GetData());
}

// SetData reaches the class's override, on the whole field and on its parts, and here that marks
// them as modified. PutData stores the same text in the same parts without the mark, so swapping
// one for the other changes what counts as modified.
TEST(TOrvField, PutDataNeverReachesAnOverride) {
    for (const bool put : {false, true}) {
        const auto whole = CreateField<MarkingField>(80, 24);
        const auto part = CreateField<MarkingField>(80, 24);
        // Making a MarkingField already marks it as modified, so both fields are put back to
        // attNonModified before the call under test.
        whole->StoreAttr(kBase);
        part->StoreAttr(kBase);
        part->SetLen(4);
        whole->AddPart(part);
        if (put) whole->PutData("ABCD");
        else whole->SetData("ABCD");
        EXPECT_EQ("ABCD", part->GetData());
        EXPECT_EQ(!put, whole->GetModified()) << "put " << put;
        EXPECT_EQ(!put, part->GetModified()) << "put " << put;
    }
}

// GetName makes a name from the row and column when there is none and keeps it. Asking before the
// field is placed therefore fixes "R0C0", and later moves do not change it. Setting an empty name
// clears it, so the next call builds one from the present position.
TEST(TOrvField, GeneratedNameSticks) {
    const auto f = NewField();
    EXPECT_EQ("R0C0", f->GetName());
    f->SetRow(3);
    f->SetCol(12);
    EXPECT_EQ("R0C0", f->GetName());
    f->SetName("");
    EXPECT_EQ("R3C12", f->GetName());
    f->SetName("AMOUNT");
    EXPECT_EQ("AMOUNT", f->GetName());
}

// A copy answers the name its source had when copied, and so does the source, wherever
// either is moved later (a field split over rows moves its parts).
TEST(TOrvField, CopiedGeneratedNameStaysWithBothFields) {
    // Both ways of copying must settle the source's name first. If the empty name were copied,
    // each field would later make its own from wherever it had been moved, R7C10 and R9C1 here,
    // and the two would no longer agree.
    for (const bool plain : {true, false}) {
        SCOPED_TRACE(plain ? "AssignAllButText" : "Assign");
        const auto source = NewField();
        source->SetRow(2);
        source->SetCol(10);
        const auto target = NewField();
        if (plain) target->AssignAllButText(*source);
        else target->Assign(*source);
        source->SetRow(7);
        target->SetRow(9);
        target->SetCol(1);
        EXPECT_EQ("R2C10", source->GetName());
        EXPECT_EQ("R2C10", target->GetName());
        const auto second = NewField();
        second->Assign(*target);
        second->SetCol(40);
        EXPECT_EQ("R2C10", second->GetName());
        // Clearing the name of one field affects that field alone: the copy made from it keeps
        // R2C10.
        target->SetName("");
        EXPECT_EQ("R9C1", target->GetName());
        EXPECT_EQ("R2C10", second->GetName());
    }
}

// The highlight byte, the attributes and the colour value expected from the two.
struct ColorCase {
    std::uint8_t eab;
    Set attr;
    std::uint32_t color;
};

// The bits under 0x38 of Eab choose the colour whatever the attributes say: 0x38 gives 0xFFFFFF on
// a protected field. With Eab 0 the protection and intensity decide. In the last row Eab is 0x80,
// with no colour bits but not 0, and the result is 0x000000 rather than the 0xFFFFFF the same
// attributes give with Eab 0.
TEST(TOrvField, Color) {
    const Set input{A::attUnProtected};
    const Set prot{A::attProtected};
    const ColorCase cases[] = {
        {0, input, 0x008000},      {0, input + A::attHigh, 0x0000FF}, {0, prot, 0xFF0000},
        {0, prot + A::attHigh, 0xFFFFFF}, {0x08, input, 0xFF0000},    {0x10, input, 0x0000FF},
        {0x18, prot, 0xFF00FF},    {0x20, prot, 0x008000},            {0x28, prot, 0xFFFF00},
        {0x30, prot, 0x00FFFF},    {0x38, prot, 0xFFFFFF},            {0x80, prot + A::attHigh, 0x000000},
    };
    for (const auto& c : cases) {
        const auto f = NewField();
        f->StoreAttr(c.attr);
        f->SetEab(c.eab);
        EXPECT_EQ(c.color, f->GetColor()) << int{c.eab};
    }
}

TEST(TOrvField, Views) {
    const auto f = NewField();
    f->SetEab(0x80 | 0x40 | 0x04 | 0x02);
    EXPECT_TRUE(f->GetReverse() && f->GetBlinking() && f->GetUnderline() && f->GetColumnSeparator());
    // 0x38 sets just the colour bits, which must not show up in any of the four highlight views.
    f->SetEab(0x38);
    EXPECT_FALSE(f->GetReverse() || f->GetBlinking() || f->GetUnderline() || f->GetColumnSeparator());

    struct {
        Set attr;
        bool numeric, mandatory, skip;
    } const cases[] = {
        {{A::attUnProtected, A::attNumeric}, true, false, false},
        {{A::attProtected, A::attSignedNumeric}, true, false, true},
        {{A::attProtected, A::attAlphanumeric}, false, false, false},
        {{A::attUnProtected, A::attByPass}, false, false, true},
        {{A::attUnProtected, A::attRightBlank}, false, true, false},
        {{A::attUnProtected, A::attNoAdjust}, false, true, false},
    };
    // StoreAttr is needed here, as SetAttr would drop attNoAdjust and fill in the open groups. The
    // rows show that GetMandatory answers to the adjust members, and that a protected field is
    // skipped with a numeric type but not with attAlphanumeric.
    for (const auto& c : cases) {
        f->StoreAttr(c.attr);
        EXPECT_EQ(c.numeric, f->GetNumeric()) << c.attr.Bits();
        EXPECT_EQ(c.mandatory, f->GetMandatory()) << c.attr.Bits();
        EXPECT_EQ(c.skip, f->GetSkip()) << c.attr.Bits();
    }
}

// A field with a value other than the default in each property that the copy and record tests look
// at. The length is set before the text, which would otherwise be cut to the length the field had.
std::shared_ptr<TOrvField> SampleField() {
    const auto f = NewField();
    f->StoreAttr(kBase);
    f->SetRow(2);
    f->SetCol(10);
    f->SetLen(5);
    f->SetEab(0x20);
    f->SetData("HELLO");
    f->SetEabs("\x01\x02");
    f->SetTemplate(0x81);
    f->SetNextPart(4);
    f->SetTabOrder(7);
    return f;
}

// The target keeps what belongs to its own place on the screen: the column count stays 132 and the
// tab order stays 0 although the source has 7. Everything else checked here comes from the source.
TEST(TOrvField, AssignCopiesWhatItShould) {
    const auto source = SampleField();
    source->StoreAttr({A::attProtected, A::attUnProtected});  // as is, not through the rules
    const auto target = NewField(132, 27);
    target->Assign(*source);
    EXPECT_EQ("R2C10", target->GetName());
    EXPECT_EQ("R2C10", source->GetName());  // generated on the way and kept
    EXPECT_EQ(source->Attr(), target->Attr());
    EXPECT_EQ("HELLO", target->GetData());
    EXPECT_EQ("\x01\x02", target->Eabs());
    EXPECT_EQ(0x81, target->Template());
    EXPECT_EQ(4, target->NextPart());
    EXPECT_EQ(0x20, target->Eab());
    EXPECT_EQ(132, target->Cols());
    EXPECT_EQ(0, target->TabOrder());
}

// Assign takes the attributes as they are, while CopyField sends them through SetAttr's rules. The
// source holds both protection members and the copy starts as unprotected, so attProtected is the
// new one and wins. A null source leaves the field unchanged.
TEST(THostBasicField, AssignCopyFieldAndMatches) {
    const auto source = CreateField<THostBasicField>(80, 24);
    source->SetRow(5);
    source->SetCol(2);
    source->SetLen(4);
    source->SetData("TEXT");
    source->SetFlag1(3);
    source->SetFlag2(1);
    source->StoreAttr({A::attProtected, A::attUnProtected});

    const auto assigned = CreateField<THostBasicField>(80, 24);
    assigned->Assign(*source);
    EXPECT_EQ(3, assigned->Flag1());
    EXPECT_EQ(1, assigned->Flag2());

    const auto copied = CreateField<THostBasicField>(80, 24);
    copied->StoreAttr(kBase);
    copied->CopyField(source.get());
    EXPECT_EQ("TEXT", copied->GetData());
    EXPECT_EQ("R5C2", copied->GetName());
    EXPECT_EQ(1, copied->Flag2());
    EXPECT_TRUE(copied->Attr().Contains(A::attProtected));  // through the group rules
    EXPECT_FALSE(copied->Attr().Contains(A::attUnProtected));
    copied->CopyField(nullptr);
    EXPECT_EQ("TEXT", copied->GetData());

    // Matches compares row, column and protection. This field is of the base class, has no text
    // and holds one attribute only, yet it matches; changing the protection or the column ends
    // that.
    const auto plain = NewField();
    plain->SetRow(5);
    plain->SetCol(2);
    plain->StoreAttr({A::attProtected});
    EXPECT_TRUE(copied->Matches(*plain));
    plain->StoreAttr({A::attUnProtected});
    EXPECT_FALSE(copied->Matches(*plain));
    plain->SetCol(3);
    plain->StoreAttr({A::attProtected});
    EXPECT_FALSE(copied->Matches(*plain));
}

// The toolbar is not copied, so the target's stays empty. A source of another class raises
// std::bad_cast, and the text set before is still there afterwards.
TEST(TOrvHotSpotField, AssignNeedsAHotspotSource) {
    const auto source = CreateField<TOrvHotSpotField>(80, 24);
    source->SetLen(4);
    source->SetData("PF3");
    source->SetViewAs(2);
    source->SetActionText("{PF3}");
    source->SetForeground(0x0000FF);
    source->SetBackground(0xFFFFFF);
    source->SetToolbar("bar");

    const auto target = CreateField<TOrvHotSpotField>(80, 24);
    target->SetLen(4);
    target->Assign(*source);
    EXPECT_EQ("PF3", target->GetData());
    EXPECT_EQ(2, target->ViewAs());
    EXPECT_EQ("{PF3}", target->ActionText());
    EXPECT_EQ(0x0000FFu, target->Foreground());
    EXPECT_EQ(0xFFFFFFu, target->Background());
    EXPECT_EQ("", target->Toolbar());

    const auto other = SampleField();
    EXPECT_THROW(target->Assign(*other), std::bad_cast);
    EXPECT_EQ("PF3", target->GetData());
}

// Row 2, column 10, length 5, the attributes of kBase, Eab 0x20.
constexpr const char* kRecordHead = "02 02 02 0A 02 05";
// The integer follows its 04 marker with the low byte first: 06 94 00 00 is 0x00009406, the bits
// of kBase. The Eab is stored as a string of length 1 holding 0x20.
constexpr const char* kRecordAttrEab = "04 06 94 00 00 06 01 20";

// The version stands between the position values and the attributes, so a reader knows it before
// it comes to the text and links, whose layout depends on it.
std::string Record(const char* version, const char* rest) {
    return std::string(kRecordHead) + " " + version + " " + kRecordAttrEab + (*rest ? " " : "") + rest;
}

// A stored record and the field it must give. Links a version does not store are expected as -1,
// and a template it leaves out as 0.
struct RecordCase {
    const char* name;
    std::string hex;
    int version;
    const char* data;
    int templateByte;
    int previous, next, group;
    bool writesBack;  // writing the field read gives the same bytes
};

// After the Eab, version 3 stores text, template, previous part, next part and group. Version 2
// with text has the same order, but without text a 00 stands in its place and the template is left
// out; version 1 has no links. A text of 300 characters needs the long form: 0C, then the count
// 0x012C as 2C 01 00 00. The UTF-8 form turns C3 A9 into the single byte E9.
TEST(TOrvField, RecordsOfEveryVersion) {
    const std::string longText(300, 'x');
    std::string longHex = "0C 2C 01 00 00";
    for (int i = 0; i < 300; ++i) longHex += " 78";
    const RecordCase cases[] = {
        {"version 3", Record("02 03", "06 05 48 45 4C 4C 4F 02 07 02 FF 02 01 02 00"), 3, "HELLO", 7, -1, 1, 0, true},
        {"version 2 with text", Record("02 02", "06 02 48 49 02 07 02 01 02 02 02 03"), 2, "HI", 7, 1, 2, 3, true},
        {"version 2 without text", Record("02 02", "00 02 01 02 02 02 03"), 2, "", 0, 1, 2, 3, false},
        {"version 1 with text", Record("02 01", "06 02 48 49 02 07"), 1, "HI", 7, -1, -1, -1, true},
        {"version 1 without text", Record("02 01", "08"), 1, "", 0, -1, -1, -1, false},
        {"version 2 with a long text", Record("02 02", (longHex + " 02 00 02 01 02 02 02 03").c_str()), 2,
         longText.c_str(), 0, 1, 2, 3, true},
        {"version 3 keeps 8-bit text as bytes", Record("02 03", "06 02 E9 80 02 00 02 FF 02 FF 02 FF"), 3,
         "\xE9\x80", 0, -1, -1, -1, true},
        {"version 3 reads a UTF-8 text", Record("02 03", "14 02 00 00 00 C3 A9 02 00 02 FF 02 FF 02 FF"), 3, "\xE9",
         0, -1, -1, -1, false},
    };
    for (const auto& c : cases) {
        const auto bytes = FromHex(c.hex);
        FilerReader reader(bytes);
        const auto f = NewField();
        f->ReadData(reader);
        // A layout read wrongly could still give plausible values, so the record must also be used
        // up to its last byte.
        EXPECT_TRUE(reader.AtEnd()) << c.name;
        EXPECT_EQ(2, f->Row()) << c.name;
        EXPECT_EQ(10, f->Col()) << c.name;
        EXPECT_EQ(5, f->Len()) << c.name;
        EXPECT_EQ(0x20, f->Eab()) << c.name;
        EXPECT_EQ(kBase, f->Attr()) << c.name;
        EXPECT_EQ(c.version, f->StreamVersion()) << c.name;
        EXPECT_EQ(c.data, f->GetData()) << c.name;
        EXPECT_EQ(c.templateByte, f->Template()) << c.name;
        EXPECT_EQ(c.previous, f->PreviousPart()) << c.name;
        EXPECT_EQ(c.next, f->NextPart()) << c.name;
        EXPECT_EQ(c.group, f->Group()) << c.name;
        // Rows whose text is absent or held as UTF-8 are only read; the byte comparison is for the
        // others.
        if (!c.writesBack) continue;
        FilerWriter writer(FilerStringMode::Bytes);
        f->WriteData(writer, false);
        EXPECT_EQ(Hex(bytes), Hex(writer.Bytes())) << c.name;
    }
}

// So a record read into a new field gains attHigh when it holds neither intensity.
TEST(TOrvField, ReadAttributesPassTheGroupRules) {
    // The fourth value is version 3 and the fifth is the attribute integer 3, in the one-byte
    // form, which means both protection members. A new field is unprotected, so attProtected is
    // new and wins.
    const auto bytes = FromHex("02 01 02 01 02 01 02 03 02 03 06 01 00 06 00 02 00 02 FF 02 FF 02 FF");
    FilerReader reader(bytes);
    const auto f = NewField();
    f->ReadData(reader);
    EXPECT_TRUE(f->Attr().Contains(A::attProtected));
    EXPECT_FALSE(f->Attr().Contains(A::attUnProtected));
    EXPECT_TRUE(f->Attr().Contains(A::attHigh));
}

// The template and links are set to the values of the version 3 row above, so reading and writing
// are checked against the same bytes.
TEST(TOrvField, NewFieldWritesVersion3) {
    const auto f = SampleField();
    f->SetTemplate(7);
    f->SetPreviousPart(-1);
    f->SetNextPart(1);
    f->SetGroup(0);
    FilerWriter writer(FilerStringMode::Bytes);
    f->WriteData(writer, false);
    EXPECT_EQ(Hex(FromHex(Record("02 03", "06 05 48 45 4C 4C 4F 02 07 02 FF 02 01 02 00"))), Hex(writer.Bytes()));
}

// The text announces 5 characters and only 2 follow. The reader must raise an error and not move
// past the end of its bytes.
TEST(TOrvField, CutRecordRaises) {
    const auto bytes = FromHex(Record("02 03", "06 05 48 45"));
    FilerReader reader(bytes);
    const auto f = NewField();
    EXPECT_THROW(f->ReadData(reader), EReadError);
    EXPECT_LE(reader.Position(), bytes.size());
}

// Masking writes one asterisk for each character of the text, 6 here and not the field length of
// 8, so the length of the text still shows. Only the written copy changes: the field keeps
// "secret" in every case.
TEST(TOrvField, MaskHidesOnlyUnprotectedNonDisplayText) {
    struct {
        const char* name;
        Set attr;
        bool mask;
        const char* written;
    } const cases[] = {
        {"unprotected non-display, masked", {A::attUnProtected, A::attNonDisplay}, true, "******"},
        {"unprotected non-display, plain", {A::attUnProtected, A::attNonDisplay}, false, "secret"},
        {"protected non-display", {A::attProtected, A::attNonDisplay}, true, "secret"},
        {"unprotected display", {A::attUnProtected, A::attDisplay}, true, "secret"},
    };
    for (const auto& c : cases) {
        const auto f = NewField();
        f->SetLen(8);
        f->SetData("secret");
        f->StoreAttr(c.attr);
        FilerWriter writer(FilerStringMode::Bytes);
        f->WriteData(writer, c.mask);
        // Reading the record back, instead of comparing bytes, keeps this test independent of the
        // record layout.
        FilerReader reader(writer.Bytes());
        const auto back = NewField();
        back->ReadData(reader);
        EXPECT_EQ(c.written, back->GetData()) << c.name;
        EXPECT_EQ("secret", f->GetData()) << c.name;
    }
}

}  // namespace
}  // namespace orv
