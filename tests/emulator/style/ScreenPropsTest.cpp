// Unity builds compile this file alone: other tests of its program name their colours and styles alike.
#include "emulator/style/ScreenProps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/ScreenText.h"
#include "emulator/ScreenViewport.h"
#include "platform/ModuleInfo.h"
#include "tests/emulator/style/FakeFontCatalog.h"

namespace orv {
namespace {

// Red is in the low byte and blue in the third, so maroon is 0x000080 and navy 0x800000. The
// button face is a system colour, marked by its top byte FF.
constexpr ColorValue kBlack = 0x000000, kMaroon = 0x000080, kGreen = 0x008000, kNavy = 0x800000, kPurple = 0x800080,
                     kRed = 0x0000FF, kLime = 0x00FF00, kYellow = 0x00FFFF, kBlue = 0xFF0000, kFuchsia = 0xFF00FF,
                     kAqua = 0xFFFF00, kWhite = 0xFFFFFF, kBtnFace = 0xFF00000F, kNone = kColorNone;
const FontStyles kBold{FontStyle::Bold};
const FontStyles kItalic{FontStyle::Italic};

// The values expected after ApplyBuiltInStyle(index). The arrays are read by the number of the
// enum value, so their entries must stay in the order of BasicKind and HostColor.
struct BuiltInRow {
    int index;
    ColorValue back, editBack;
    TEBStyle border;
    int cursor;
    const char* font;
    // Expected for both the character and the row spacing.
    int spacing;
    bool cursorBlinking;
    std::array<ColorValue, 4> basic;  // PN, PH, UN, UH
    bool boldHigh;                    // styles 1, 2; others clear every style
    std::array<ColorValue, 7> mapTo;  // Lime .. White
    std::array<ColorValue, 7> mapToBack;
};

// clang-format off
const BuiltInRow kBuiltInRows[] = {
    {0, kBlack, kBlack, TEBStyle::ebsNone, 0, "Orvane", 1, true, {kAqua, kWhite, kLime, kRed}, false,
     {kLime, kBlue, kAqua, kRed, kYellow, kFuchsia, kWhite}, {kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
    {1, kBtnFace, kWhite, TEBStyle::ebs3D, 1, "Orvane", 1, true, {kNavy, kBlack, kMaroon, kNavy}, true,
     {kGreen, kNavy, kBlue, kRed, kYellow, kPurple, kBlack}, {kWhite, kWhite, kWhite, kWhite, kBlack, kWhite, kWhite}},
    {2, kWhite, kWhite, TEBStyle::ebs3D, 1, "Orvane", 1, true, {kNavy, kBlack, kMaroon, kNavy}, true,
     {kGreen, kNavy, kBlue, kRed, kYellow, kPurple, kBlack}, {kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
    {3, kBlack, kBlack, TEBStyle::ebsNone, 2, "Vistrel", 0, false, {kAqua, kWhite, kLime, kRed}, false,
     {kLime, kBlue, kAqua, kRed, kYellow, kFuchsia, kWhite}, {kNone, kNone, kNone, kNone, kNone, kNone, kNone}},
};
// clang-format on

// Every value a built-in style sets or must leave, set to something no style uses.
void Scramble(TScreenProps& props) {
    // Flags that every style sets get the opposite value here. Those that no style may touch get a
    // value that differs from the default, so a reset would show as well.
    props.SetEnableBlinking(false);
    props.SetRulerType(TOrvRulerType::rtVertical);
    props.SetMono(false);
    props.SetFontAutoSize(false);
    props.SetUse5250Attributes(true);
    props.SetMoveCursorWithClick(false);
    props.SetCursorBlinking(false);
    props.SetReverseStyle(TEBStyle::ebsPlain);
    props.SetUseInvalidCharsAsMask(false);
    props.Font().Size = 17;
    props.Font().Charset = 2;
    props.SetStyleName("mine");
    props.SetId("ID");
    for (std::size_t k = 0; k < kBasicKindCount; ++k) props.BasicColors().SetStyle(static_cast<BasicKind>(k), kItalic);
    // Bold for one normal kind and italic for the other, so that the test can tell a style that
    // was left alone from one that was set.
    props.BasicColors().SetStyle(BasicKind::ProtectedNormal, kBold);
    for (const HostColor c : kHostColors) props.ExtendedColors().SetMapToStyle(c, kItalic);
}

TEST(ScreenPropsTest, BuiltInStylesSetEveryValueOfTheirRow) {
    for (const BuiltInRow& row : kBuiltInRows) {
        SCOPED_TRACE(row.index);
        TScreenProps props;
        Scramble(props);
        props.ApplyBuiltInStyle(static_cast<std::uint8_t>(row.index));
        EXPECT_EQ(props.BackColor(), row.back);
        EXPECT_EQ(props.EditBackColor(), row.editBack);
        EXPECT_EQ(props.EditBorderStyle(), row.border);
        EXPECT_EQ(props.CursorKind(), row.cursor);
        EXPECT_EQ(props.Font().Name, row.font);
        EXPECT_EQ(props.CharSpacing(), row.spacing);
        EXPECT_EQ(props.RowSpacing(), row.spacing);
        EXPECT_EQ(props.CursorBlinking(), row.cursorBlinking);
        for (std::size_t k = 0; k < kBasicKindCount; ++k) {
            EXPECT_EQ(props.BasicColors().Color(static_cast<BasicKind>(k)), row.basic[k]) << "basic " << k;
        }
        const auto& basic = props.BasicColors();
        // Styles 1 and 2 set only the two high kinds to bold. The normal kinds keep what Scramble
        // gave them, bold for protected and italic for unprotected. Styles 0 and 3 clear all four.
        EXPECT_EQ(basic.ProtectedNormalStyle(), row.boldHigh ? kBold : FontStyles{});
        EXPECT_EQ(basic.UnprotectedNormalStyle(), row.boldHigh ? kItalic : FontStyles{});
        EXPECT_EQ(basic.ProtectedHighStyle(), row.boldHigh ? kBold : FontStyles{});
        EXPECT_EQ(basic.UnprotectedHighStyle(), row.boldHigh ? kBold : FontStyles{});
        for (const HostColor c : kHostColors) {
            const auto i = static_cast<std::size_t>(c);
            EXPECT_EQ(props.ExtendedColors().MapTo(c), row.mapTo[i]) << HostColorName(c);
            EXPECT_EQ(props.ExtendedColors().MapToBack(c), row.mapToBack[i]) << HostColorName(c);
            // The same split holds here: styles 1 and 2 leave the scrambled italic, the other two
            // clear it.
            EXPECT_EQ(props.ExtendedColors().MapToStyle(c), row.boldHigh ? kItalic : FontStyles{});
        }
        // What every style sets alike.
        EXPECT_TRUE(props.EnableBlinking());
        EXPECT_EQ(props.RulerType(), TOrvRulerType::rtNone);
        EXPECT_TRUE(props.Mono());
        EXPECT_TRUE(props.FontAutoSize());
        EXPECT_FALSE(props.Use5250Attributes());
        EXPECT_TRUE(props.MoveCursorWithClick());
        // What no style touches.
        EXPECT_EQ(props.ReverseStyle(), TEBStyle::ebsPlain);
        EXPECT_FALSE(props.UseInvalidCharsAsMask());
        EXPECT_EQ(props.Font().Size, 17);
        EXPECT_EQ(props.Font().Charset, 2);
        EXPECT_EQ(props.StyleName(), "mine");
        EXPECT_EQ(props.Id(), "ID");
        // Applying a built-in style never saves a snapshot. Callers that want to come back to it
        // call SaveSnapshot themselves.
        EXPECT_EQ(props.Snapshot().Size(), 0u);
        // Attribute 0x20 follows the Lime mapping: lime after style 0, green after style 1. The
        // colours must therefore be derived after the row's mapping is in place.
        EXPECT_EQ(props.GetAttrColor(0x20), row.mapTo[0]) << "attribute colours derived";
    }
}

TEST(ScreenPropsTest, AnIndexAboveThreeSetsOnlyWhatAllStylesShare) {
    TScreenProps props;
    // Gives the props a known row first. Index 4 has no row of its own, so this background has to
    // remain.
    props.ApplyBuiltInStyle(1);
    Scramble(props);
    props.ExtendedColors().SetMapTo(HostColor::Lime, 0x123456);
    props.ApplyBuiltInStyle(4);
    EXPECT_EQ(props.BackColor(), kBtnFace);
    EXPECT_EQ(props.Font().Name, "Orvane");
    // Scramble turned blinking off, so the shared part turns it on. Style 3, which ends without
    // blinking, has to turn it off again after that part.
    EXPECT_TRUE(props.CursorBlinking());
    EXPECT_EQ(props.CharSpacing(), 1);
    EXPECT_EQ(props.RulerType(), TOrvRulerType::rtNone);
    // The mapping itself is untouched, but the attribute colours are derived again from it, so the
    // new Lime value arrives in 0x20.
    EXPECT_EQ(props.GetAttrColor(0x20), 0x123456u);
}

TEST(ScreenPropsTest, AttributeColoursDeriveFromTheExtendedMapping) {
    TScreenProps props;
    // Gives each host colour its own value, so the colour read from an attribute tells which
    // mapping it came from.
    for (const HostColor c : kHostColors) props.ExtendedColors().SetMapTo(c, 0x100 + static_cast<ColorValue>(c));
    // Marks the three hidden attributes that have a slot. The fourth, 0x3F, lies outside the range
    // and cannot be marked.
    for (const std::uint8_t hidden : {0x27, 0x2F, 0x37}) props.SetAttrColor(hidden, 0xABCDEF);
    props.ResetAttrColors();
    const auto L = HostColor::Lime, W = HostColor::White, R = HostColor::Red, A = HostColor::Aqua,
               Y = HostColor::Yellow, F = HostColor::Fuchsia, B = HostColor::Blue;
    // One row for each group of eight attributes from 0x20, and one column for each of its first
    // seven. Attribute 0x32 is group 2, column 2, and so takes the Yellow mapping; 0x3A is group
    // 3, column 2, and takes Blue.
    const HostColor kExpected[4][7] = {
        {L, L, W, W, L, L, W}, {R, R, R, R, R, R, R}, {A, A, Y, Y, A, A, Y}, {F, F, B, B, F, F, B}};
    for (int group = 0; group < 4; ++group) {
        for (int i = 0; i < 7; ++i) {
            const auto attr = static_cast<std::uint8_t>(0x20 + group * 8 + i);
            EXPECT_EQ(props.GetAttrColor(attr), 0x100 + static_cast<ColorValue>(kExpected[group][i])) << int(attr);
        }
        // Groups 0 to 2 give 0x27, 0x2F and 0x37, which must keep the marker. Group 3 gives 0x3F,
        // which has no slot and reads as kColorNone.
        EXPECT_EQ(props.GetAttrColor(static_cast<std::uint8_t>(0x27 + group * 8)), group < 3 ? 0xABCDEFu : kColorNone)
            << "non-display slots are not derived";
    }
}

// There are 31 slots, from 0x20 to 0x3E. A write outside them is ignored without an error and a
// read gives kColorNone, so callers may pass any byte.
TEST(ScreenPropsTest, AttributeColoursExistFrom20To3EOnly) {
    TScreenProps props;
    props.SetAttrColor(0x20, 0x111111);
    props.SetAttrColor(0x3E, 0x222222);
    props.SetAttrColor(0x3F, 0x333333);
    props.SetAttrColor(0x1F, 0x444444);
    EXPECT_EQ(props.GetAttrColor(0x20), 0x111111u);
    EXPECT_EQ(props.GetAttrColor(0x3E), 0x222222u);
    EXPECT_EQ(props.GetAttrColor(0x3F), kColorNone);
    EXPECT_EQ(props.GetAttrColor(0x1F), kColorNone);
    EXPECT_EQ(props.GetAttrColor(0x00), kColorNone);
    EXPECT_EQ(props.GetAttrColor(0xFF), kColorNone);
}

TEST(ScreenPropsTest, AssignCopiesItsSubsetAndLeavesTheRest) {
    TScreenProps source;
    // Source and target start from different styles, and the setters below move the source further
    // away, so each value found in the target shows whether it was copied.
    source.ApplyBuiltInStyle(1);
    source.SetReverseStyle(TEBStyle::ebs3D);
    source.Font() = {"Face", 13, 5, kBold, FontPitch::fpFixed};
    source.SetCharSpacing(7);
    source.SetRowSpacing(8);
    source.SetFontAutoSize(false);
    source.SetMono(false);
    source.SetCursorBlinking(false);
    source.SetEnableBlinking(false);
    source.SetUseInvalidCharsAsMask(false);
    source.SetRulerType(TOrvRulerType::rtHorizontal);
    source.SetUse5250Attributes(true);
    source.SetAttrColor(0x20, 0x010203);
    source.SetMoveCursorWithClick(false);
    source.SetStyleName("source");
    TScreenProps target;
    target.ApplyBuiltInStyle(0);
    target.SetStyleName("target");
    const std::string sourceId = source.Id();

    target.Assign(source);
    EXPECT_EQ(target.BackColor(), kBtnFace);
    EXPECT_EQ(target.EditBackColor(), kWhite);
    EXPECT_EQ(target.EditBorderStyle(), TEBStyle::ebs3D);
    EXPECT_EQ(target.ReverseStyle(), TEBStyle::ebs3D);
    EXPECT_EQ(target.Font(), source.Font());
    EXPECT_EQ(target.CursorKind(), 1);
    EXPECT_EQ(target.BasicColors(), source.BasicColors());
    EXPECT_EQ(target.ExtendedColors(), source.ExtendedColors());
    EXPECT_EQ(target.CharSpacing(), 7);
    EXPECT_EQ(target.RowSpacing(), 8);
    EXPECT_FALSE(target.FontAutoSize());
    EXPECT_FALSE(target.Mono());
    EXPECT_FALSE(target.CursorBlinking());
    EXPECT_FALSE(target.EnableBlinking());
    EXPECT_FALSE(target.UseInvalidCharsAsMask());
    // The id is copied too, so after Assign both objects carry the same one.
    EXPECT_EQ(target.Id(), sourceId);
    // Left as the loaded style set them.
    EXPECT_EQ(target.RulerType(), TOrvRulerType::rtNone);
    EXPECT_FALSE(target.Use5250Attributes());
    // The target now holds style 1's mapping, where Lime is green, yet 0x20 still has the lime of
    // style 0. Assign neither copies the attribute colours nor derives them again.
    EXPECT_EQ(target.GetAttrColor(0x20), kLime);
    EXPECT_TRUE(target.MoveCursorWithClick());
    EXPECT_EQ(target.StyleName(), "target");
}

TEST(ScreenPropsTest, AssignFromAnotherClassRaisesBeforeCopying) {
    TScreenProps props;
    props.ApplyBuiltInStyle(0);
    THostBasicColors basic;
    THostExtendedColors extended;
    // A value that a default object would not have, so a reset during the failed Assign below
    // would show.
    extended.SetMapTo(HostColor::Red, 0x42);
    EXPECT_THROW(props.Assign(basic), EInvalidCast);
    EXPECT_EQ(props.BackColor(), kBlack);
    EXPECT_EQ(props.BasicColors().ProtectedNormal(), kAqua);
    EXPECT_THROW(basic.Assign(extended), EInvalidCast);
    EXPECT_EQ(basic, THostBasicColors{});
    EXPECT_THROW(extended.Assign(basic), EInvalidCast);
    EXPECT_EQ(extended.MapTo(HostColor::Red), 0x42u);
    // Even the object that owns these colours is refused: only the same class can be assigned.
    EXPECT_THROW(props.ExtendedColors().Assign(props), EInvalidCast);

    THostExtendedColors copy;
    copy.Assign(props.ExtendedColors());
    EXPECT_EQ(copy, props.ExtendedColors());
}

TEST(ScreenPropsTest, SelectStyleZeroAndTwoBothRestoreTheSnapshot) {
    // Only 1 and 3 select a built-in style. Any other index tried here, 2 and the out-of-range
    // ones included, goes back to the snapshot.
    for (const int index : {0, 2, 5, -1}) {
        SCOPED_TRACE(index);
        TScreenProps props;
        // Style 3 goes into the snapshot and style 1 is laid over it. The Vistrel font can then
        // come only from the snapshot, and index 2 would show a white background if it applied
        // built-in style 2.
        props.ApplyBuiltInStyle(3);
        props.SaveSnapshot();
        props.ApplyBuiltInStyle(1);
        props.SelectStyle(index);
        EXPECT_EQ(props.StyleName(), "[Standard]");
        EXPECT_EQ(props.Font().Name, "Vistrel");
        EXPECT_EQ(props.BackColor(), kBlack);
        EXPECT_EQ(props.CursorKind(), 2);
    }
}

TEST(ScreenPropsTest, SelectStyleOneAndThreeApplyTheBuiltInUnderItsName) {
    TScreenProps props;
    props.SelectStyle(1);
    EXPECT_EQ(props.StyleName(), "[GUI]");
    EXPECT_EQ(props.BackColor(), kBtnFace);
    props.SelectStyle(3);
    EXPECT_EQ(props.StyleName(), "[Vistrel]");
    EXPECT_EQ(props.Font().Name, "Vistrel");
    // Going back to "[Standard]" later is therefore possible only if a snapshot was saved at some
    // other point.
    EXPECT_EQ(props.Snapshot().Size(), 0u) << "built-in styles take no snapshot";
}

TEST(ScreenPropsTest, SelectStyleZeroOnAFreshObjectChangesOnlyNameAndAttributeColours) {
    TScreenProps props;
    props.ApplyBuiltInStyle(1);
    props.SetAttrColor(0x20, 0x999999);
    props.SetRulerType(TOrvRulerType::rtCrossHair);
    MemoryStream before;
    props.SaveToStream(before);
    // With an empty snapshot this saves the current state first and then reads it back, so the
    // restored values are the ones already there.
    props.SelectStyle(0);
    EXPECT_GT(props.Snapshot().Size(), 0u);
    MemoryStream after;
    props.SaveToStream(after);
    // The name and attribute 0x20 have both changed by now, yet the bytes are equal: neither of
    // them is part of the stream.
    EXPECT_EQ(after.Bytes(), before.Bytes());
    EXPECT_EQ(props.StyleName(), "[Standard]");
    // Derived again from style 1's Lime mapping, which is green, so the 0x999999 set by hand is
    // lost.
    EXPECT_EQ(props.GetAttrColor(0x20), kGreen);
}

TEST(ScreenPropsTest, StandardRestoresTheFirstSnapshotRecord) {
    TScreenProps props;
    props.ApplyBuiltInStyle(0);
    props.SaveSnapshot();
    props.SetBackColor(0x0000AA);
    // A second save appends behind the first record and does not replace it. 0x0000BB below is
    // never saved at all.
    props.SaveSnapshot();
    props.SetBackColor(0x0000BB);
    props.SelectStyle(0);
    EXPECT_EQ(props.BackColor(), kBlack);
    // Reading starts at 0 and stops after one record. With two records of equal length that is
    // half the size.
    EXPECT_EQ(props.Snapshot().Position(), props.Snapshot().Size() / 2);
}

TEST(ScreenPropsTest, AssignWritesTheSnapshotFromTheStartWithoutCuttingIt) {
    TScreenProps longer;
    longer.ApplyBuiltInStyle(0);
    longer.SaveSnapshot();
    longer.SaveSnapshot();
    const std::size_t twoRecords = longer.Snapshot().Size();

    TScreenProps white;
    white.ApplyBuiltInStyle(2);
    white.SaveSnapshot();
    // White's single record is written over the first of the two, and the second stays behind it.
    // Selecting the standard style reads only the first, so the result is white.
    longer.Assign(white);
    EXPECT_EQ(longer.Snapshot().Size(), twoRecords) << "bytes beyond the copied record stay";
    longer.SelectStyle(0);
    EXPECT_EQ(longer.BackColor(), kWhite);

    // After an Assign from an empty snapshot the next SaveSnapshot overwrites the first record.
    TScreenProps empty;
    empty.ApplyBuiltInStyle(1);
    longer.Assign(empty);
    // SaveSnapshot writes at the current position. That is normally the end, which appends, but
    // here it is the start, so the first record is replaced.
    EXPECT_EQ(longer.Snapshot().Position(), 0u);
    longer.SaveSnapshot();
    longer.SelectStyle(0);
    // The Assign also brought over style 1's colours, so the record just saved holds the button
    // face.
    EXPECT_EQ(longer.BackColor(), kBtnFace);
}

TEST(ScreenPropsTest, ConstructionGivesAFreshIdAndTheDefaults) {
    TScreenProps a;
    TScreenProps b;
    // A GUID without its braces: 32 hex digits and 4 hyphens make 36 characters. The check below
    // also demands capital letters.
    EXPECT_EQ(a.Id().size(), 36u);
    EXPECT_NE(a.Id(), b.Id());
    EXPECT_EQ(a.Id().find_first_of("{}abcdef"), std::string::npos);
    EXPECT_EQ(a.Font().Size, 10);
    EXPECT_EQ(a.Font().Charset, 0);
    EXPECT_TRUE(a.FontAutoSize());
    EXPECT_TRUE(a.Mono());
    EXPECT_TRUE(a.UseInvalidCharsAsMask());
    EXPECT_TRUE(a.EnableBlinking());
    // Off until a style is applied, although the built-in styles 0 to 2 turn it on.
    EXPECT_FALSE(a.CursorBlinking());
    EXPECT_TRUE(a.MoveCursorWithClick());
    EXPECT_EQ(a.BackColor(), kBlack);
    EXPECT_EQ(a.StyleName(), "");
}

struct FontChoiceCase {
    const char* name;
    std::vector<std::string> faces;
    std::vector<std::string> fontFiles;
    const char* font;
    int spacing;
    const char* addedFile;  // empty when no file is added
};

// The constructor takes Vistrel if its face is installed or its file can be added, then Orvane in
// the same way, then Courier New. Face names match in any case, but the font gets the spelling of
// the code, so an installed "VISTREL" gives "Vistrel".
TEST(ScreenPropsTest, FontChoiceFollowsTheCatalog) {
    const FontChoiceCase kCases[] = {
        {"installed face in other case", {"Arial", "VISTREL"}, {}, "Vistrel", 0, ""},
        {"file beside the module", {"Arial"}, {"vistrel.ttf", "orvane.fon"}, "Vistrel", 0, "vistrel.ttf"},
        {"second choice installed", {"orvane"}, {}, "Orvane", 1, ""},
        {"second choice from its file", {}, {"orvane.fon"}, "Orvane", 1, "orvane.fon"},
        {"neither", {"Arial"}, {"other.ttf"}, "Courier New", 0, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Has to exist before the props, whose constructor chooses the font, and to outlive them,
        // because their destructor removes the added file through the catalog.
        FakeFontCatalog catalog(c.faces, c.fontFiles);
        // The file name is appended directly, so ModuleFolder() has to end with its separator.
        const std::string added = std::string(c.addedFile).empty() ? "" : ModuleInfo::ModuleFolder() + c.addedFile;
        {
            // In a scope of its own, so that the destructor has run before the removed files are
            // checked.
            TScreenProps props;
            EXPECT_EQ(props.Font().Name, c.font);
            EXPECT_EQ(props.CharSpacing(), c.spacing);
            EXPECT_EQ(props.RowSpacing(), c.spacing);
            EXPECT_EQ(props.Font().Charset, 0);
            EXPECT_EQ(props.FontResourcePath(), added);
            EXPECT_TRUE(catalog.Removed().empty());
        }
        // Only a file that the props added themselves is removed, and just once. With an installed
        // face or the fallback nothing may be removed.
        EXPECT_EQ(catalog.Removed(), added.empty() ? std::vector<std::string>{} : std::vector<std::string>{added});
    }
}

TEST(ScreenPropsTest, WithoutACatalogTheFontIsTheFallback) {
    // The result depends on a global. The fake catalog puts the previous one back when it goes, so
    // other tests must not leave one installed.
    ASSERT_EQ(InstalledFontCatalog(), nullptr);
    TScreenProps props;
    EXPECT_EQ(props.Font().Name, "Courier New");
    EXPECT_EQ(props.CharSpacing(), 0);
    EXPECT_EQ(props.RowSpacing(), 0);
    EXPECT_EQ(props.FontResourcePath(), "");
}

// Counts the notifications, so a test can see that one was sent as well as that none was.
class CountingOwner final : public IViewportOwner {
public:
    void ViewportChanged() override { ++changes; }
    int changes = 0;
};

TEST(ScreenViewportTest, BoundsTellTheOwnerOnlyWhenTheyChange) {
    CountingOwner owner;
    TScreenViewport viewport(&owner);
    EXPECT_EQ(viewport.TopRow(), 1);
    EXPECT_EQ(viewport.BottomRow(), 24);
    EXPECT_EQ(viewport.LeftCol(), 1);
    EXPECT_EQ(viewport.RightCol(), 80);
    // Sets the values the viewport already has. Neither these calls nor the construction may
    // notify the owner.
    viewport.SetBottomRow(24);
    viewport.SetRightCol(80);
    EXPECT_EQ(owner.changes, 0);
    viewport.SetBottomRow(27);
    viewport.SetLeftCol(3);
    EXPECT_EQ(owner.changes, 2);
    EXPECT_EQ(viewport.BottomRow(), 27);
    EXPECT_EQ(viewport.LeftCol(), 3);
}

TEST(ScreenViewportTest, ClampCellKeepsCellsInside) {
    struct Case {
        int top, bottom, left, right;
        // Cells count from 0 while the bounds count from 1 and are inclusive. Left 20 and top 5
        // thus move cell 0,0 to 19,4, and right 80 stops column 100 at 79.
        CellPoint in, out;
    };
    const Case kCases[] = {
        {1, 24, 1, 80, {100, 5}, {79, 5}},
        {1, 24, 1, 80, {5, -1}, {5, 0}},
        {1, 24, 1, 80, {-3, 30}, {0, 23}},
        {1, 24, 1, 80, {79, 23}, {79, 23}},
        {5, 10, 20, 40, {0, 0}, {19, 4}},
        {10, 5, 40, 20, {30, 7}, {39, 9}},  // bounds the wrong way round: the lower one wins
    };
    for (const auto& c : kCases) {
        // Has no owner, so changing the bounds must also work with nobody to notify.
        TScreenViewport viewport;
        viewport.SetTopRow(c.top);
        viewport.SetBottomRow(c.bottom);
        viewport.SetLeftCol(c.left);
        viewport.SetRightCol(c.right);
        // With top 10 and bottom 5, row 7 becomes 9, which is top minus 1. The setters accept such
        // bounds one by one, and the clamp settles the conflict.
        const CellPoint out = viewport.ClampCell(c.in);
        EXPECT_EQ(out, c.out) << c.in.X << "," << c.in.Y << " gave " << out.X << "," << out.Y;
    }
}

TEST(ScreenTextTest, ColorToTextNamesKnownColoursAndWritesOthersInHex) {
    // Names belong to the whole 32-bit value, top byte included. A system colour without a name,
    // such as 0xFF000019, is written as a dollar sign and eight hex digits, just like an unnamed
    // RGB value.
    const std::pair<ColorValue, const char*> kCases[] = {
        {0x00000000, "Black"},      {0x0000FF00, "Lime"},       {0xFF00000F, "BtnFace"},   {0x1FFFFFFF, "None"},
        {0x20000000, "Default"},    {0xFF000015, "3DDkShadow"}, {0x00123456, "$00123456"}, {0xFF000019, "$FF000019"},
        {0x00C0DCC0, "MoneyGreen"}, {0x00ABCDEF, "$00ABCDEF"},
    };
    for (const auto& [color, text] : kCases) EXPECT_EQ(ColorToText(color), text);
}

TEST(ScreenTextTest, TrimScreenTextStopsAtNulDupAndFieldMark) {
    // Texts with a NUL inside need their length spelled out, since a plain literal would end
    // there. Cutting starts at the end: "ab", NUL and two blanks lose the blanks and stop at the
    // NUL, which leaves three characters. Leading blanks stay.
    const std::pair<std::string, std::string> kCases[] = {
        {"abc   ", "abc"},
        {std::string("ab\x01\x1B\x1D\x1F \t", 8), "ab"},
        {std::string("ab\0  ", 5), std::string("ab\0", 3)},
        {"ab\x1C  ", "ab\x1C"},
        {"ab\x1E\x1F", "ab\x1E"},
        {" \x1C x ", " \x1C x"},
        {"     ", ""},
        {"", ""},
        {"x\xA0", "x\xA0"},
    };
    // The byte 0xA0 must survive as well, so characters above 0x7F may not be taken for negative
    // values below the blank.
    for (const auto& [in, out] : kCases) EXPECT_EQ(TrimScreenText(in), out);
}

TEST(ScreenTextTest, WideToByteTextKeepsTheLowByte) {
    // Only the low byte of each character is kept, with no code page involved: 0x20AC becomes
    // 0xAC, while 0x00E9 fits and stays E9.
    EXPECT_EQ(WideToByteText(u"A\u00E9\u20AC"), std::string("A\xE9\xAC"));
    EXPECT_EQ(WideToByteText(u""), "");
}

}  // namespace
}  // namespace orv
