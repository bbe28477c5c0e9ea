/*
 * Checks which flags, font style, background and foreground a screen cell gets from its field
 * attribute, its Eab byte, the terminal type and, for hotspots, the field's own settings. Paint
 * first loads the fixture's properties with marker colours, so a wrong result shows which table it
 * was read from. The first test hands attributes straight to MapAttributeColors and needs no
 * screen. The other two show a field list and ask GetCellColors for single cells, so they also
 * depend on the grid having been rebuilt after Paint.
 */
#include <gtest/gtest.h>

#include <string>

#include "emulator/ScreenGrid.h"
#include "engine/fields/OrvHotSpotField.h"
#include "tests/emulator/ScreenGridSupport.h"

namespace orv {
namespace {

using namespace orv::test;

constexpr ColorValue kBack = 0x111111;
constexpr ColorValue kEditBack = 0x222222;
// The four basic colours stay below 0x100, clear of the ranges that start at 0x100, 0x200 and
// 0x300 for the mapped and 5250 colours.
constexpr ColorValue kPN = 0x0A, kPH = 0x0B, kUN = 0x0C, kUH = 0x0D;
// Bold is given to one basic kind only and italic to every extended colour, so the style in a
// result tells which of the two tables supplied it.
const FontStyles kBold{FontStyle::Bold};
const FontStyles kItalic{FontStyle::Italic};

// Foreground mappings start at 0x100 and background mappings at 0x200, so a swapped pair in a
// reverse case cannot pass unnoticed.
ColorValue MapTo(HostColor c) { return 0x100 + static_cast<ColorValue>(c); }
ColorValue MapToBack(HostColor c) { return 0x200 + static_cast<ColorValue>(c); }

// Every colour different, so that each answer names where it came from.
void Paint(TScreenProps& props) {
    props.SetBackColor(kBack);
    props.SetEditBackColor(kEditBack);
    auto& basic = props.BasicColors();
    basic.SetColor(BasicKind::ProtectedNormal, kPN);
    basic.SetColor(BasicKind::ProtectedHigh, kPH);
    basic.SetColor(BasicKind::UnprotectedNormal, kUN);
    basic.SetColor(BasicKind::UnprotectedHigh, kUH);
    basic.SetStyle(BasicKind::ProtectedHigh, kBold);
    for (const HostColor c : kHostColors) {
        props.ExtendedColors().SetMapTo(c, MapTo(c));
        props.ExtendedColors().SetMapToBack(c, MapToBack(c));
        props.ExtendedColors().SetMapToStyle(c, kItalic);
    }
    // These two must follow the loop, which would otherwise overwrite them. Yellow then has no
    // foreground and Lime no background, which gives the table below its cases for a missing
    // colour on either side.
    props.ExtendedColors().SetMapTo(HostColor::Yellow, kColorNone);
    props.ExtendedColors().SetMapToBack(HostColor::Lime, kColorNone);
    for (int attr = kFirstAttr; attr <= kLastAttr; ++attr)
        props.SetAttrColor(static_cast<std::uint8_t>(attr), 0x300 + static_cast<ColorValue>(attr));
}

// The attribute is taken by value because Include changes the set it is called on; the shared
// constants must stay as they are for the other cases.
TORVFieldAttribute With(TORVFieldAttribute attr, A extra) { return attr.Include(extra); }

const TORVFieldAttribute kHighOutput{A::attProtected, A::attHigh, A::attDisplay};
const TORVFieldAttribute kHighInput{A::attUnProtected, A::attHigh, A::attDisplay};
// Protected and non-display together: the cases expect the text in the background colour and,
// unlike visible output, no underline flag.
const TORVFieldAttribute kHiddenOutput{A::attProtected, A::attNormal, A::attNonDisplay};

using F = TOrvCellFlag;

// Goes through the rules in one table: basic colours by protection and intensity, extended colours
// from the Eab byte, reverse, hiding, and the separate 5250 colour codes. The 5250 rules need both
// the switch and a type other than TN3270; "VT" follows them too, while TN3270 with the switch on
// keeps the basic colours.
TEST(ScreenGridColorsTest, AttributesAndHighlightingGiveTheCellColours) {
    struct Case {
        const char* name;
        const char* type;
        bool use5250;
        TORVFieldAttribute attr;
        // In these cases bit 0x80 reverses, 0x40 blinks, 0x04 underlines, 0x02 sets the column
        // separator, 0x01 hides, and the bits under 0x38 choose the colour. So 0xB8 is reverse
        // (0x80) plus white (0x38), and 0x42 is blink plus separator.
        std::uint8_t eab;
        TOrvCellFlags flags;
        FontStyles style;
        ColorValue back;
        ColorValue fore;
    };
    // For 0xB8 on output the cell's back is White's foreground mapping and its text is White's
    // background mapping. For 0xA0 Lime has no background mapping, so the text falls back to the
    // field's own background, kEditBack for input and kBack for output. With the 5250 rules on,
    // 0xA0 takes its back from code 0x21 instead, giving 0x321, and the extended style no longer
    // applies.
    const Case kCases[] = {
        {"protected normal", "TN3270", false, kOutput, 0, {}, {}, kBack, kPN},
        {"protected high", "TN3270", false, kHighOutput, 0, {}, kBold, kBack, kPH},
        {"input normal", "TN3270", false, kInput, 0, {}, {}, kEditBack, kUN},
        {"input high", "TN3270", false, kHighInput, 0, {}, {}, kEditBack, kUH},
        {"bypass input has the screen background", "TN3270", false, With(kInput, A::attByPass), 0, {}, {}, kBack, kUN},
        {"neither high nor normal", "TN3270", false, {A::attProtected, A::attDisplay}, 0, {}, {}, kBack, 0},
        {"red", "TN3270", false, kOutput, 0x10, {}, kItalic, kBack, MapTo(HostColor::Red)},
        {"bold keeps its style", "TN3270", false, kHighOutput, 0x08, {}, kBold, kBack, MapTo(HostColor::Blue)},
        {"yellow mapped to none", "TN3270", false, kInput, 0x30, {}, kItalic, kEditBack, kEditBack},
        {"underline", "TN3270", false, kOutput, 0x04, {F::cfUnderline}, {}, kBack, kPN},
        {"no underline when hidden and protected", "TN3270", false, kHiddenOutput, 0x04, {}, {}, kBack, kBack},
        {"blink and separator", "TN3270", false, kOutput, 0x42, {F::cfBlink, F::cfColumnSeparator}, {}, kBack, kPN},
        {"bit 0x01 hides", "TN3270", false, kOutput, 0x01, {}, {}, kBack, kBack},
        {"hidden", "TN3270", false, kHiddenOutput, 0, {}, {}, kBack, kBack},
        {"reverse white", "TN3270", false, kOutput, 0xB8, {F::cfReverse}, kItalic, MapTo(HostColor::White),
         MapToBack(HostColor::White)},
        {"reverse lime input", "TN3270", false, kInput, 0xA0, {F::cfReverse}, kItalic, MapTo(HostColor::Lime),
         kEditBack},
        {"reverse lime output", "TN3270", false, kOutput, 0xA0, {F::cfReverse}, kItalic, MapTo(HostColor::Lime),
         kBack},
        {"reverse without colour", "TN3270", false, kOutput, 0x80, {F::cfReverse}, {}, kPN, kBack},
        {"reverse hidden", "TN3270", false, kHiddenOutput, 0x80, {F::cfReverse}, {}, kBack, kBack},
        {"5250 rules off: basic", "TN5250", false, kOutput, 0x20, {}, kItalic, kBack, MapTo(HostColor::Lime)},
        {"5250 blink without colour is black", "TN5250", true, kOutput, 0x40, {F::cfBlink}, {}, kBack, 0},
        {"5250 green", "TN5250", true, kOutput, 0x20, {}, {}, kBack, 0x320},
        {"5250 reverse takes the colour code's back", "TN5250", true, kOutput, 0xB8, {F::cfReverse}, {}, 0x323,
         MapToBack(HostColor::White)},
        {"5250 reverse, code's back none", "TN5250", true, kOutput, 0xA0, {F::cfReverse}, {}, 0x321, kBack},
        {"5250 red blink", "TN5250", true, kOutput, 0x50, {F::cfBlink}, {}, kBack, 0x32A},
        {"5250 no Eab: basic", "TN5250", true, kHighOutput, 0, {}, kBold, kBack, kPH},
        {"5250 hidden", "TN5250", true, kHiddenOutput, 0x20, {}, {}, kBack, kBack},
        {"5250 attributes stay off for TN3270", "TN3270", true, kOutput, 0x40, {F::cfBlink}, {}, kBack, kPN},
        {"other types use the 5250 rules", "VT", true, kOutput, 0x24, {F::cfUnderline}, {}, kBack, 0x324},
    };
    for (const Case& c : kCases) {
        // A new fixture for each case keeps the terminal type and the 5250 switch of one row from
        // reaching the next. No Show is needed, as the mapping works on the attribute and Eab byte
        // passed in.
        GridFixture f(c.type);
        Paint(f.props);
        f.props.SetUse5250Attributes(c.use5250);
        const CellColors colors = f.grid.MapAttributeColors(c.attr, c.eab);
        // The case name is streamed into each check, as the loop would otherwise not tell which
        // row failed.
        EXPECT_EQ(colors.Flags, c.flags) << c.name;
        EXPECT_EQ(colors.FontStyle, c.style) << c.name;
        EXPECT_EQ(colors.Back, c.back) << c.name;
        EXPECT_EQ(colors.Fore, c.fore) << c.name;
    }
}

// A hotspot's two colours count only when they differ. Equal ones call for a substitute that
// depends on the view: a link turns blue, or red when it is blue already, a button takes the
// system button colours, and a plain hotspot keeps the field's text colour.
TEST(ScreenGridColorsTest, HotspotsShowTheirOwnColours) {
    constexpr ColorValue kGreen = 0x00FF00;
    struct Case {
        const char* name;
        TOrvHotspotViewAs viewAs;
        ColorValue fore;
        ColorValue back;
        // Matters to hsHover alone in this table: the same green on red gives the field's colours
        // when false and the hotspot's, underlined, when true.
        bool hovered;
        TOrvCellFlags flags;
        ColorValue wantBack;
        ColorValue wantFore;
    };
    // kColorNone as background leaves the screen's kBack in place, as "plain" and "button" show.
    // In the last row the pointer is over the field, yet with no foreground and a background equal
    // to the screen's nothing changes, not even the underline flag.
    const Case kCases[] = {
        {"none keeps the field's", TOrvHotspotViewAs::hsNone, kGreen, kGreen, false, {}, kBack, kPN},
        {"plain", TOrvHotspotViewAs::hsPlain, kGreen, kColorNone, false, {}, kBack, kGreen},
        {"plain, equal", TOrvHotspotViewAs::hsPlain, kGreen, kGreen, false, {}, kGreen, kPN},
        {"link", TOrvHotspotViewAs::hsLink, kGreen, kColorRed, false, {F::cfUnderline}, kColorRed, kGreen},
        {"link, equal green", TOrvHotspotViewAs::hsLink, kGreen, kGreen, false, {F::cfUnderline}, kBack, kColorBlue},
        {"link, equal blue", TOrvHotspotViewAs::hsLink, kColorBlue, kColorBlue, false, {F::cfUnderline}, kBack,
         kColorRed},
        {"button", TOrvHotspotViewAs::hsButton, kGreen, kColorNone, false, {F::cfButton}, kBack, kGreen},
        {"button, equal", TOrvHotspotViewAs::hsButton, kGreen, kGreen, false, {F::cfButton}, kColorBtnFace,
         kColorBtnText},
        {"hover, not hovered", TOrvHotspotViewAs::hsHover, kGreen, kColorRed, false, {}, kBack, kPN},
        {"hover", TOrvHotspotViewAs::hsHover, kGreen, kColorRed, true, {F::cfUnderline}, kColorRed, kGreen},
        {"hover without colours", TOrvHotspotViewAs::hsHover, kColorNone, kBack, true, {}, kBack, kPN},
    };
    for (const Case& c : kCases) {
        GridFixture f;
        Paint(f.props);
        // Row 3, column 5 counts from 1, so the four characters lie in cells 4 to 7 of cell row 2.
        // The cell asked for below, (5, 2), is the second of them.
        auto field = GridField<TOrvHotSpotField>(3, 5, 4, "LINK", kOutput);
        field->SetViewAs(static_cast<std::uint8_t>(c.viewAs));
        field->SetForeground(c.fore);
        field->SetBackground(c.back);
        f.Show(24, 80, {field});
        // The hover state belongs to the grid and is set after Show, once the field is part of the
        // displayed list.
        f.grid.SetHover(field.get(), c.hovered);
        const CellColors colors = f.grid.GetCellColors(5, 2);
        EXPECT_EQ(colors.Field, field.get()) << c.name;
        EXPECT_EQ(colors.Flags, c.flags) << c.name;
        EXPECT_TRUE(colors.FontStyle.IsEmpty()) << c.name;
        EXPECT_EQ(colors.Back, c.wantBack) << c.name;
        EXPECT_EQ(colors.Fore, c.wantFore) << c.name;
    }
}

// Cells without visible text have their foreground equal to the background, so whatever they hold
// stays unseen. Both kinds report no field, even though the attribute cell sits directly in front
// of one.
TEST(ScreenGridColorsTest, AttributeCellsAndEmptyCellsShowTheScreenBackground) {
    GridFixture f;
    Paint(f.props);
    // Starts at cell (4, 1), which puts the attribute cell at (3, 1). Eab 0x10 gives the text red,
    // while the background stays that of an input field.
    f.Show(24, 80, {GridField(2, 5, 3, "abc", kInput, 0x10)});
    const CellColors attribute = f.grid.GetCellColors(3, 1);
    EXPECT_EQ(attribute.Field, nullptr);
    EXPECT_EQ(attribute.Back, kBack);
    EXPECT_EQ(attribute.Fore, kBack);
    const CellColors outside = f.grid.GetCellColors(40, 10);
    EXPECT_EQ(outside.Field, nullptr);
    EXPECT_EQ(outside.Fore, kBack);
    const CellColors cell = f.grid.GetCellColors(4, 1);
    EXPECT_NE(cell.Field, nullptr);
    EXPECT_EQ(cell.Back, kEditBack);
    EXPECT_EQ(cell.Fore, MapTo(HostColor::Red));
}

}  // namespace
}  // namespace orv
