// The model's numbers: positions, attention-key codes, colour codes, and the plane bytes a
// field gives.
#include "automation/ohio/OrvOhio.h"
#include "automation/ohio/OrvOhioConsts.h"
#include "automation/ohio/OrvOhioField.h"
#include "engine/fields/OrvField.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace orv {
namespace {

using A = TORVAttrTypes;

// Checks the conversions between the session's values and the numbers an OHIO client sees, all
// without a host. Positions, key codes and colours are tested through free functions and the
// position class. The field tests build a session field with MakeField, wrap it in a TOrvOhioField
// and read the plane bytes and members from the wrapper. The colour codes of the ColorTo functions
// turn up again in planes 2 and 8, so a change to one table can affect both groups of tests.
TEST(OhioPositionTest, RowsAndColumnsBecomePositionsAndBack) {
    const TOrvOhioPosition noWidth = TOrvOhio::createOhioPosition(2, 5);
    EXPECT_EQ(0, noWidth.Width());
    EXPECT_EQ(85, noWidth.Pos());  // no width: 80 columns

    const TOrvOhioPosition wide = TOrvOhioPosition::FromPos(133, 132);
    EXPECT_EQ(2, wide.Row());
    EXPECT_EQ(1, wide.Col());
    EXPECT_EQ(133, wide.Pos());

    TOrvOhioPosition moved = TOrvOhioPosition::FromPos(1, 80);
    // The position keeps its width of 80 when it is moved. 160 is the last cell of row 2, not
    // column 0 of row 3, because rows and columns count from 1.
    moved.SetPos(160);
    EXPECT_EQ(2, moved.Row());
    EXPECT_EQ(80, moved.Col());

    struct Case {
        std::int16_t pos;
        std::int32_t columns;
        std::int32_t row;
        std::int32_t col;
    };
    // Position is (row - 1) * columns + column: 26 * 132 + 132 = 3564. A column count of 0 stands
    // for 80, which puts 81 at row 2, column 1.
    for (const Case& c : {Case{1, 80, 1, 1}, Case{80, 80, 1, 80}, Case{81, 0, 2, 1}, Case{1920, 80, 24, 80},
                          Case{3564, 132, 27, 132}}) {
        const auto split = ohio::PosToRowCol(c.pos, c.columns);
        EXPECT_EQ(c.row, split.Row) << c.pos;
        EXPECT_EQ(c.col, split.Col) << c.pos;
        EXPECT_EQ(c.pos, ohio::RowColToPos(c.row, c.col, c.columns)) << c.pos;
    }
}

TEST(OhioConstsTest, AttentionKeyCodesNameTheSessionsAids) {
    struct Case {
        std::int32_t code;
        const char* name;
    };
    const Case cases[] = {
        {386, "ATTN"}, {390, "CLEAR"}, {397, "ENTER"}, {406, "PA1"}, {407, "PA2"}, {408, "PA3"}, {412, "SYSREQ"},
        {416, "PF1"}, {427, "PF12"}, {439, "PF24"}, {448, "PRINT"}, {449, "PGUP"}, {450, "PGDOWN"}, {494, "HELP"},
        // Editing and cursor keys, and codes next to the table, name nothing.
        {388, ""}, {398, ""}, {410, ""}, {413, ""}, {501, ""}, {415, ""}, {440, ""}, {0, ""},
    };
    // PF keys run without a gap from 416 to 439, so 427 is PF12, and 415 and 440 test both ends. A
    // code without a name gives an empty text, and SendAid then sends nothing.
    for (const Case& c : cases) EXPECT_EQ(c.name, ohio::OhioAidToAidName(c.code)) << c.code;
}

TEST(OhioConstsTest, ColoursBecomeTheModelsColourCodes) {
    struct Case {
        std::uint32_t color;
        std::int32_t foreground;
        std::int32_t extended;
    };
    const Case cases[] = {
        {0xFF0000, 1, 8},  {0x008000, 2, 32}, {0xFFFF00, 3, 40}, {0x0000FF, 4, 16}, {0xFF00FF, 5, 24},
        {0x00FFFF, 6, 48}, {0xFFFFFF, 7, 56}, {0x000000, 0, 0},  {0x00FF00, 0, 0},  {0xFF000005, 0, 0},
    };
    // Red is the low byte of the colour, so 0x0000FF is red. The two codes number the colours
    // differently: red is 4 as foreground but 2 << 3 = 16 as extended colour. Only exact values
    // match, so the brighter green 0x00FF00 gives 0, the same as black.
    for (const Case& c : cases) {
        EXPECT_EQ(c.foreground, ohio::ColorToOhioForeground(c.color)) << std::hex << c.color;
        EXPECT_EQ(c.extended, ohio::ColorToOhioExtendedColor(c.color)) << std::hex << c.color;
    }
}

// The field starts at row 3, column 10 and is five cells long. The tests pass shorter texts, so
// the length of the text and that of the field can be told apart.
FieldPtr MakeField(std::initializer_list<A> attrs, std::uint8_t eab, const char* text) {
    auto field = CreateField<TOrvField>(80, 24);
    field->SetRow(3);
    field->SetCol(10);
    field->SetLen(5);
    TORVFieldAttribute set;
    for (A a : attrs) set.Include(a);
    field->StoreAttr(set);
    field->SetEab(eab);
    field->PutData(text);
    return field;
}

TEST(OhioFieldTest, PlaneBytesFollowTheAttributes) {
    struct Case {
        const char* name;
        std::initializer_list<A> attrs;
        std::uint8_t eab;
        std::int32_t plane;
        std::vector<std::uint8_t> bytes;
    };
    // Plane 4 starts from 0xC0 and adds 0x20 for protected, 0x10 for numeric, 0x04 for high, 0x0C
    // for non-display and 0x01 for modified; protected, numeric and non-display give 0xFC. In
    // plane 8 the top two bits hold the highlight: 0xD2 is 0xC0 for underlined with blinking, 0x10
    // for red and 0x02 for the separator. Without a colour of its own the field takes one from its
    // attributes, green as 32 in plane 8 and as 2 in plane 2.
    const Case cases[] = {
        {"unprotected display modified", {A::attUnProtected, A::attDisplay, A::attModified}, 0, 4, {0xC1}},
        {"protected non-display numeric", {A::attProtected, A::attNonDisplay, A::attNumeric}, 0, 4, {0xFC}},
        {"protected high display", {A::attProtected, A::attHigh, A::attDisplay}, 0, 4, {0xE4}},
        {"high non-display stays 0x0C", {A::attUnProtected, A::attHigh, A::attNonDisplay}, 0, 4, {0xCC}},
        // Blinking (0x40), underlined (0x04), red (2 << 3), column separator (0x02).
        {"underlined blinking red separated", {A::attUnProtected, A::attDisplay}, 0x56, 8, {0xD2}},
        {"reverse white", {A::attUnProtected, A::attDisplay}, 0x80 | (7 << 3), 8, {0xB8}},
        {"no highlight, default colour", {A::attUnProtected, A::attDisplay}, 0, 8, {32}},  // green unprotected
        {"colour of an unprotected normal field", {A::attUnProtected, A::attDisplay}, 0, 2, {2}},
        {"colour of a protected high field", {A::attProtected, A::attHigh, A::attDisplay}, 0, 2, {7}},
        {"text", {A::attUnProtected, A::attDisplay}, 0, 1, {'A', 'B'}},
        {"no such plane", {A::attUnProtected, A::attDisplay}, 0, 3, {}},
    };
    for (const Case& c : cases) {
        const TOrvOhioField field(MakeField(c.attrs, c.eab, "AB"), 80, nullptr);
        // The text plane gives two bytes for the five-cell field, and an unknown plane gives an
        // empty result instead of an error.
        EXPECT_EQ(c.bytes, field.GetData(c.plane)) << c.name;
    }
}

TEST(OhioFieldTest, MembersComeFromTheSessionsField) {
    auto source = MakeField({A::attProtected, A::attNumeric, A::attHigh, A::attNonDisplay}, 0, "12");
    const TOrvOhioField field(source, 80, nullptr);
    // The wrapper hands out the very field it was given, not a copy.
    EXPECT_EQ(source, field.VendorObject());
    // (3 - 1) * 80 + 10 = 170, and five cells on is 175. The length is therefore End minus Start,
    // with nothing to add.
    EXPECT_EQ(170, field.Start());  // row 3, column 10
    EXPECT_EQ(175, field.End());    // the cell after the last
    EXPECT_EQ(3, field.EndObj().Row());
    EXPECT_EQ(15, field.EndObj().Col());
    EXPECT_EQ(5, field.Length());
    EXPECT_TRUE(field.Protected());
    EXPECT_TRUE(field.Numeric());
    EXPECT_TRUE(field.HighIntensity());
    EXPECT_TRUE(field.Hidden());
    EXPECT_FALSE(field.Modified());
    EXPECT_FALSE(field.PenSelectable());
    EXPECT_EQ(FieldAttrToInt(source->Attr()), field.Attribute());
    // Four attributes give four bits, 1 + 8 + 512 + 8192 = 8713. Clients see this number, so
    // moving an attribute to another bit would change what they read.
    EXPECT_EQ((1 << 0) | (1 << 3) | (1 << 9) | (1 << 13), field.Attribute());
    EXPECT_EQ("12", field.String());
}

TEST(OhioObjectTest, EveryObjectAnswersTheVendorTexts) {
    const TOrvOhioField field(MakeField({A::attUnProtected}, 0, ""), 80, nullptr);
    // The three texts are compared whole, so a new version number or product name has to be
    // changed here as well.
    EXPECT_EQ("OHIO 1.00", field.OhioVersion());
    EXPECT_EQ("Arkwell Software Inc.", field.VendorName());
    EXPECT_EQ("Orvane Zendal", field.VendorProductVersion());
}

}  // namespace
}  // namespace orv
