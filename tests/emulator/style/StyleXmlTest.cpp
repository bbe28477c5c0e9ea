// Unity builds compile this file alone: other tests of its program name their colours and styles alike.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "emulator/style/ScreenProps.h"
#include "emulator/style/ScreenStyleXml.h"
#include "tests/engine/profiles/XmlLint.h"
#include "tests/support/Raised.h"
#include "tests/support/TestFolder.h"

namespace orv {

using style_xml::NewScreenStyle;
using style_xml::ParseScreenStyle;
using style_xml::ScreenStyleDocumentText;
using style_xml::ScreenStyleElementText;
using style_xml::TXMLAttr5250ColorsType;
using style_xml::TXMLFieldMappingType;
using style_xml::TXMLScreenLayoutType;

namespace {

// Keeps the golden comparison repeatable: SaveToXml fills in a new Id when there is none, and a
// new one would not match the stored file.
constexpr const char* kFixedId = "5D1F2C3A-8B4E-4F60-9A7B-1C2D3E4F5A6B";
// Red sits in the lowest byte and blue in the highest of the three, the reverse of web notation.
// So 0x0000FF is red, and aqua, green plus blue, is 0xFFFF00.
constexpr ColorValue kRed = 0x0000FF, kLime = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0,
                     kAqua = 0xFFFF00;
const FontStyles kBold{FontStyle::Bold};

// Read as raw bytes, so a change of line ends or spacing in the writer fails the comparison as
// surely as a changed value.
std::string GoldenStandardDocument() {
    return ReadFileBytes(std::string(ORV_TEST_DATA_DIR) + "/emulator/standard-style.xml");
}

// Props whose "[Standard]" is the standard built-in style, as a screen control has them.
void MakeStandard(TScreenProps& props) {
    // The order matters: SaveSnapshot records the style in force when it is called, and
    // LoadFromXml later falls back on that record for field colours the document does not give.
    props.ApplyBuiltInStyle(0);
    props.SaveSnapshot();
}

TEST(StyleXmlTest, StandardStyleWritesTheGoldenDocument) {
    TScreenProps props;
    MakeStandard(props);
    props.SelectStyle(0);
    props.SetId(kFixedId);
    const TXMLScreenLayoutType style = props.SaveToXml();
    const std::string text = ScreenStyleDocumentText(style);
    EXPECT_EQ(text, GoldenStandardDocument());
    EXPECT_TRUE(testing::XmlLintAccepts(text));
    const std::string element = ScreenStyleElementText(style);
    EXPECT_TRUE(element.starts_with("<ScreenStyle Id=\"5D1F2C3A-"));
    // The document text and the element text come from the same style object, but the element form
    // must hold no line break.
    EXPECT_EQ(element.find('\n'), std::string::npos) << "stores keep the element on one line";
}

TEST(StyleXmlTest, AStyleWithoutIdGetsANewOneAndKeepsIt) {
    TScreenProps props;
    MakeStandard(props);
    props.SetId("");
    // SaveToXml also changes the props: the Id it makes is stored back, so a later save writes the
    // same one. The 36 characters are 32 hexadecimal digits and 4 hyphens, the form of kFixedId.
    const TXMLScreenLayoutType style = props.SaveToXml();
    EXPECT_EQ(props.Id().size(), 36u);
    EXPECT_EQ(style.Id(), props.Id());
}

// One document body and the checks to run on the props after reading it. The struct holds plain
// pointers, so a body built as a std::string must outlive the table; the strings in the test below
// are therefore named locals declared ahead of it.
struct ReadCase {
    const char* name;
    const char* body;  // the content of the ScreenStyle element
    std::function<void(const TScreenProps&)> check;
};

// Builds one mapping item from raw attribute text. Nothing is escaped, so the caller supplies the
// quotes. An empty output still leaves an Output element, one without attributes, which is how the
// cases ask for a default colour.
std::string Map(const char* input, const char* output) {
    return std::string("<FieldMap><Input ") + input + "/><Output " + output + "/></FieldMap>";
}

TEST(StyleXmlTest, ReadingFollowsTheRulesForEachCase) {
    const std::string kExtRedBare = "<FieldMapping>" + Map("ExtColor=\"Red\"", "") + "</FieldMapping>";
    // Background decides the kind even when its text is no boolean and ExtColor is there too.
    // Fuchsia therefore goes to the screen background, and the extended blue keeps its colour.
    const std::string kBothKinds =
        "<FieldMapping>" + Map("Background=\"x\" ExtColor=\"Blue\"", "Color=\"Fuchsia\"") + "</FieldMapping>";
    // The digits after # are read in ColorValue order, not web order: #0000FF gives 0x0000FF,
    // which is red. The first item has no Unprotected and sets the screen background; the second
    // sets the edit background.
    const std::string kHash = "<FieldMapping>" + Map("Background=\"True\"", "Color=\"#0000FF\"") +
                              Map("Background=\"True\" Unprotected=\"True\"", "Color=\"$0000FF\"") + "</FieldMapping>";
    // Words are matched in any case and an unknown one such as "wavy" is skipped. The third text
    // has two spaces after "Bold" and a further word at its end, and its check expects Bold and
    // Italic without Underline, so tidying the spaces may change what is tested.
    const std::string kStyleWords =
        "<FieldMapping>" + Map("High=\"True\" Unprotected=\"True\"", "Color=\"Red\" FontStyle=\"Bold underline\"") +
        Map("High=\"False\" Unprotected=\"True\"", "FontStyle=\"BOLD wavy\"") +
        Map("High=\"True\" Unprotected=\"False\"", "FontStyle=\"Bold  italic underline\"") + "</FieldMapping>";
    // High and Unprotected together choose one of four colours, and each has its own default when
    // Color is absent. "1" and "-1" both count as true, and a missing Unprotected means protected.
    // That last item must give blue, which differs from the aqua the props start with, so a
    // skipped item would be noticed.
    const std::string kBasicDefaults =
        "<FieldMapping>" + Map("High=\"True\" Unprotected=\"True\"", "") + Map("High=\"False\" Unprotected=\"1\"", "") +
        Map("High=\"-1\" Unprotected=\"False\"", "") + Map("High=\"False\"", "") + "</FieldMapping>";
    // "white" without a Color takes white itself, while its FontStyle is still applied. "Purple"
    // is no host colour name, so its red must land nowhere; the check on Fuchsia would show it
    // being taken for that colour.
    const std::string kWhiteLower = "<FieldMapping>" + Map("ExtColor=\"white\"", "FontStyle=\"bold\"") +
                                    Map("ExtColor=\"Purple\"", "Color=\"Red\"") + "</FieldMapping>";
    // An empty Background still makes a background item. "no" does not count as false here, so
    // navy, 0x800000, goes to the edit background; FALSE in capitals does, and sends the second
    // item to the screen background.
    const std::string kBackgrounds = "<FieldMapping>" + Map("Background=\"\" Unprotected=\"no\"", "Color=\"Navy\"") +
                                     Map("Background=\"True\" Unprotected=\"FALSE\"", "") + "</FieldMapping>";
    // "Lime" and "LIME" name the same slot. The second item replaces the first as a whole: its
    // missing BackColor sets the background to none and does not keep the earlier white.
    const std::string kLaterWins = "<FieldMapping>" + Map("ExtColor=\"Lime\"", "Color=\"Red\" BackColor=\"White\"") +
                                   Map("ExtColor=\"LIME\"", "Color=\"Blue\"") +
                                   "<FieldMap><Input Other=\"1\"/><Output Color=\"Red\"/></FieldMap>" +
                                   "<FieldMap/></FieldMapping>";
    const ReadCase kCases[] = {
        {"empty field mapping keeps the starting colours", "<FieldMapping/>",
         [](const TScreenProps& p) {
             // These are the colours of the snapshot, although another built-in style is in force
             // just before the read. Reading starts from the snapshot and not from what the props
             // happen to hold.
             EXPECT_EQ(p.BasicColors().ProtectedNormal(), kAqua);
             EXPECT_EQ(p.ExtendedColors().MapTo(HostColor::Red), kRed);
             EXPECT_EQ(p.BackColor(), kBlack);
         }},
        {"extended colour without Color takes its own colour and no background", kExtRedBare.c_str(),
         [](const TScreenProps& p) {
             EXPECT_EQ(p.ExtendedColors().MapTo(HostColor::Red), kRed);
             EXPECT_EQ(p.ExtendedColors().MapToBack(HostColor::Red), kColorNone);
         }},
        {"Background and ExtColor make a background item", kBothKinds.c_str(),
         [](const TScreenProps& p) {
             EXPECT_EQ(p.BackColor(), 0xFF00FFu);
             EXPECT_EQ(p.ExtendedColors().MapTo(HostColor::Blue), kBlue);
         }},
        {"# reads as $", kHash.c_str(),
         [](const TScreenProps& p) {
             EXPECT_EQ(p.BackColor(), kRed);
             EXPECT_EQ(p.EditBackColor(), kRed);
         }},
        {"font-style words", kStyleWords.c_str(),
         [](const TScreenProps& p) {
             EXPECT_EQ(p.BasicColors().UnprotectedHighStyle(), (FontStyles{FontStyle::Bold, FontStyle::Underline}));
             EXPECT_EQ(p.BasicColors().UnprotectedNormalStyle(), kBold);
             EXPECT_EQ(p.BasicColors().ProtectedHighStyle(), (FontStyles{FontStyle::Bold, FontStyle::Italic}));
         }},
        {"basic items without Color take their kind's default", kBasicDefaults.c_str(),
         [](const TScreenProps& p) {
             EXPECT_EQ(p.BasicColors().UnprotectedHigh(), kRed);
             EXPECT_EQ(p.BasicColors().UnprotectedNormal(), kLime);
             EXPECT_EQ(p.BasicColors().ProtectedHigh(), kWhite);
             EXPECT_EQ(p.BasicColors().ProtectedNormal(), kBlue);
         }},
        {"ExtColor in any case; an unknown one is ignored", kWhiteLower.c_str(),
         [](const TScreenProps& p) {
             EXPECT_EQ(p.ExtendedColors().MapTo(HostColor::White), kWhite);
             EXPECT_EQ(p.ExtendedColors().MapToStyle(HostColor::White), kBold);
             EXPECT_EQ(p.ExtendedColors().MapTo(HostColor::Fuchsia), 0xFF00FFu);
         }},
        {"background targets by Unprotected", kBackgrounds.c_str(),
         [](const TScreenProps& p) {
             EXPECT_EQ(p.EditBackColor(), 0x800000u);
             EXPECT_EQ(p.BackColor(), kBlack);
         }},
        {"a later item wins; items of no kind are passed over", kLaterWins.c_str(),
         [](const TScreenProps& p) {
             EXPECT_EQ(p.ExtendedColors().MapTo(HostColor::Lime), kBlue);
             EXPECT_EQ(p.ExtendedColors().MapToBack(HostColor::Lime), kColorNone);
             EXPECT_EQ(p.BasicColors().UnprotectedHigh(), kRed);
         }},
        {"font values and their defaults",
         "<General><Font Mono=\"abc\" Auto=\"-1\" ChSpacing=\"x\" Encoding=\"300\" RowSpacing=\"9\" SizeFactor=\"3\"/>"
         "</General>",
         [](const TScreenProps& p) {
             EXPECT_FALSE(p.Mono());
             EXPECT_TRUE(p.FontAutoSize());
             EXPECT_EQ(p.CharSpacing(), 0);
             EXPECT_EQ(p.Font().Size, 10);
             // An Encoding of 300 is refused and not cut down to a byte, which would have given
             // 44.
             EXPECT_EQ(p.Font().Charset, 0);
             EXPECT_EQ(p.Font().Name, "Orvane");
             EXPECT_EQ(p.RowSpacing(), 1) << "row spacing comes from the standard style";
         }},
        {"font given",
         "<General><Font Mono=\"True\" Auto=\"0\" Size=\"14\" ChSpacing=\"3\" Name=\"Face\" Encoding=\"2\"/>"
         "</General>",
         [](const TScreenProps& p) {
             EXPECT_TRUE(p.Mono());
             EXPECT_FALSE(p.FontAutoSize());
             EXPECT_EQ(p.Font().Size, 14);
             EXPECT_EQ(p.CharSpacing(), 3);
             EXPECT_EQ(p.Font().Name, "Face");
             EXPECT_EQ(p.Font().Charset, 2);
         }},
        {"no appearance gives the reader's defaults", "",
         [](const TScreenProps& p) {
             EXPECT_FALSE(p.CursorBlinking());
             EXPECT_TRUE(p.EnableBlinking());
             EXPECT_TRUE(p.MoveCursorWithClick());
             // Kind 0 stands for an absent Cursor. The cases below show 1 for I-Beam and 2 for
             // underline, and an unknown text gives 2, not this 0.
             EXPECT_EQ(p.CursorKind(), 0);
             EXPECT_EQ(p.RulerType(), TOrvRulerType::rtNone);
         }},
        {"appearance texts in any case",
         "<General><Appearance UnprotectedField=\"plain\" ReverseVideo=\"Normal\" Cursor=\"underline\" "
         "RulerType=\"cross\" EnableBlinking=\"0\" CursorBlinking=\"yes\" MoveCursorWithClick=\"FALSE\" "
         "Border=\"thick\" CursorChangesInInsert=\"True\"/></General>",
         [](const TScreenProps& p) {
             EXPECT_EQ(p.EditBorderStyle(), TEBStyle::ebsPlain);
             EXPECT_EQ(p.ReverseStyle(), TEBStyle::ebsNone);
             EXPECT_EQ(p.CursorKind(), 2);
             EXPECT_EQ(p.RulerType(), TOrvRulerType::rtCrossHair);
             EXPECT_FALSE(p.EnableBlinking());
             // "yes" is not a true text for this attribute, so it reads as off.
             EXPECT_FALSE(p.CursorBlinking());
             EXPECT_FALSE(p.MoveCursorWithClick());
         }},
        {"any other cursor text is underline",
         "<General><Appearance Cursor=\"Bar\" RulerType=\"Diagonal\" "
         "UnprotectedField=\"3d\"/></General>",
         [](const TScreenProps& p) {
             EXPECT_EQ(p.CursorKind(), 2);
             EXPECT_EQ(p.RulerType(), TOrvRulerType::rtNone);
             EXPECT_EQ(p.EditBorderStyle(), TEBStyle::ebs3D);
         }},
        {"I-Beam in any case", "<General><Appearance Cursor=\"i-beam\"/></General>",
         [](const TScreenProps& p) { EXPECT_EQ(p.CursorKind(), 1); }},
        {"attribute colours given",
         "<Attr5250Colors Enabled=\"True\" Attr20=\"Red\" Attr3E=\"$00123456\" Attr27=\"Red\"/>",
         [](const TScreenProps& p) {
             EXPECT_TRUE(p.Use5250Attributes());
             EXPECT_EQ(p.GetAttrColor(0x20), kRed);
             // The two characters after Attr are the attribute byte in hexadecimal, so Attr3E sets
             // the slot of 0x3E. The colour text is hexadecimal as well, marked by $.
             EXPECT_EQ(p.GetAttrColor(0x3E), 0x123456u);
             EXPECT_EQ(p.GetAttrColor(0x21), kLime) << "an absent one keeps its value";
             EXPECT_EQ(p.GetAttrColor(0x27), 0u) << "the non-display slot is not carried";
         }},
        {"attribute colours with a bad Enabled keep the flag", "<Attr5250Colors Enabled=\"maybe\" Attr22=\"nothing\"/>",
         [](const TScreenProps& p) {
             EXPECT_FALSE(p.Use5250Attributes());
             // An unreadable colour is not treated like an absent one: it sets the slot to
             // kColorNone, whereas an absent attribute leaves the earlier value.
             EXPECT_EQ(p.GetAttrColor(0x22), kColorNone);
         }},
        {"unused parts of the schema are tolerated",
         "<VTColors Background=\"Black\" Normal=\"x\"/><HostType AllowedIn3270=\"True\"/>",
         [](const TScreenProps& p) { EXPECT_EQ(p.BackColor(), kBlack); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TScreenProps props;
        MakeStandard(props);
        // Applied after the snapshot was taken, so the props now differ from "[Standard]". A
        // colour that the read failed to reset would show up as one of this style's.
        props.ApplyBuiltInStyle(1);
        const std::string text = std::string("<ScreenStyle Id=\"I\" Name=\"N\">") + c.body + "</ScreenStyle>";
        const TXMLScreenLayoutType style = ParseScreenStyle(text);
        // The binding makes elements on first use, so a read that asked for a missing General
        // could add an empty one. Comparing the text before and after the load catches that.
        const std::string before = ScreenStyleElementText(style);
        props.LoadFromXml(style);
        EXPECT_EQ(props.Id(), "I");
        EXPECT_EQ(props.StyleName(), "N");
        c.check(props);
        EXPECT_EQ(ScreenStyleElementText(style), before) << "reading leaves the element alone";
    }
}

TEST(StyleXmlTest, AnElementWithoutIdOrNameReadsThemEmpty) {
    TScreenProps props;
    MakeStandard(props);
    // Reading does not make up an Id for an element that lacks one; that happens in SaveToXml.
    props.LoadFromXml(ParseScreenStyle("<ScreenStyle/>"));
    EXPECT_EQ(props.Id(), "");
    EXPECT_EQ(props.StyleName(), "");
}

TEST(StyleXmlTest, ANonDefaultStyleComesBackWhole) {
    TScreenProps props;
    MakeStandard(props);
    props.SelectStyle(1);
    // The ampersand and the quotes must be escaped inside an attribute and come back as they were.
    props.SetStyleName("Mine & \"yours\"");
    props.SetEditBorderStyle(TEBStyle::ebsPlain);
    props.SetReverseStyle(TEBStyle::ebs3D);
    props.SetRulerType(TOrvRulerType::rtHorizontal);
    props.SetEnableBlinking(false);
    props.SetCursorBlinking(false);
    props.SetMoveCursorWithClick(false);
    props.SetCursorKind(2);
    // Needed for the size of 15 below to survive, since Size is written only while auto size is
    // off.
    props.SetFontAutoSize(false);
    props.Font().Size = 15;
    props.Font().Charset = 238;
    // One byte above 0x7F, not a UTF-8 sequence. The escape must stay at the end of the literal: a
    // following letter from A to F would be read as part of it.
    props.Font().Name = "Caf\xE9";
    props.SetMono(false);
    props.SetCharSpacing(4);
    props.SetUse5250Attributes(true);
    props.SetAttrColor(0x2A, 0x00ABCDEF);
    props.BasicColors().SetStyle(BasicKind::ProtectedNormal, {FontStyle::Italic, FontStyle::Underline});
    props.ExtendedColors().SetMapToStyle(HostColor::Aqua, {FontStyle::Bold, FontStyle::Underline});
    props.ExtendedColors().SetMapToBack(HostColor::Red, kColorNone);
    // The high byte is set, unlike in the plain colours above, so the value must pass through
    // writing and reading without being cut to 24 bits.
    props.ExtendedColors().SetMapTo(HostColor::Red, 0xFF000008);
    const std::string written = ScreenStyleDocumentText(props.SaveToXml());
    EXPECT_TRUE(testing::XmlLintAccepts(written));

    TScreenProps copy;
    // The copy needs the same snapshot as the source: values equal to the standard style are not
    // written, and the copy takes them from there.
    MakeStandard(copy);
    copy.LoadFromXml(ParseScreenStyle(written));
    // Equal texts alone could hide a setting that both saves leave out, so the checks after this
    // one compare the values themselves.
    EXPECT_EQ(ScreenStyleDocumentText(copy.SaveToXml()), written);
    EXPECT_EQ(copy.StyleName(), "Mine & \"yours\"");
    EXPECT_EQ(copy.BackColor(), 0xFF00000Fu);
    EXPECT_EQ(copy.BasicColors(), props.BasicColors());
    EXPECT_EQ(copy.ExtendedColors(), props.ExtendedColors());
    EXPECT_EQ(copy.GetAttrColor(0x2A), 0x00ABCDEFu);
    EXPECT_EQ(copy.Font(), props.Font());
}

TEST(StyleXmlTest, ValuesEqualToTheStandardStyleComeBackAsTheSnapshotHasThem) {
    TScreenProps props;
    props.ApplyBuiltInStyle(2);
    props.SaveSnapshot();  // "[Standard]" has a white background
    // The writer leaves out colours equal to built-in style 0, whatever the snapshot holds, while
    // the reader fills the gaps from the snapshot. The two differ here: black is left out on
    // saving and comes back as white.
    props.ApplyBuiltInStyle(0);
    props.BasicColors().SetColor(BasicKind::UnprotectedNormal, 0x00FFFF);
    // Guards the premise: were the background not black at this point, the white expected after
    // the load would prove nothing.
    ASSERT_EQ(props.BackColor(), kBlack);
    const TXMLScreenLayoutType style = props.SaveToXml();
    props.LoadFromXml(style);
    EXPECT_EQ(props.BackColor(), kWhite) << "black is not written, so the snapshot's white stays";
    EXPECT_EQ(props.BasicColors().ProtectedNormal(), 0x800000u) << "aqua is not written either";
    EXPECT_EQ(props.BasicColors().UnprotectedNormal(), 0x00FFFFu) << "a written colour is read";
}

TEST(StyleXmlTest, FontSizeIsWrittenOnlyWithoutAutoSize) {
    TScreenProps props;
    MakeStandard(props);
    props.Font().Size = 16;
    TXMLScreenLayoutType style = props.SaveToXml();
    EXPECT_FALSE(style.General().Font().HasAttribute("Size"));
    props.LoadFromXml(style);
    // The 16 was not written, so the reader's default of 10 replaces it. The size has to be set
    // again below for the second half.
    EXPECT_EQ(props.Font().Size, 10);
    props.SetFontAutoSize(false);
    props.Font().Size = 16;
    style = props.SaveToXml();
    EXPECT_EQ(style.General().Font().Size(), 16);
}

TEST(ScreenStyleBindingTest, ElementsAreMadeOnFirstUseAndItemsKeepTheirOrder) {
    TXMLScreenLayoutType style = NewScreenStyle();
    TXMLFieldMappingType mapping = style.FieldMapping();
    mapping.Add().Input().SetExtColor("Red");
    // Inserting at 0 moves the red item to index 1. With two items, index 2 is already out of
    // range and throws.
    mapping.Insert(0).Output().SetColor("Blue");
    EXPECT_EQ(mapping.Count(), 2u);
    EXPECT_EQ(mapping.FieldMap(0).Output().Color(), "Blue");
    EXPECT_EQ(mapping.FieldMap(1).Input().ExtColor(), "Red");
    EXPECT_THROW(mapping.FieldMap(2), std::out_of_range);
    style.VTColors().SetBlink("Red");
    style.HostType().SetAllowedInVt(true);
    style.General().Font().SetSizeFactor(3);
    style.General().Appearance().SetMouseAsLightPenWithClick(false);
    style.Attr5250Colors().SetAttr(0x3E, "Blue");
    // Elements appear in the order they were first used, and an Input or Output that was not
    // touched is absent. Reordering the calls above changes this text.
    EXPECT_EQ(ScreenStyleElementText(style),
              "<ScreenStyle><FieldMapping><FieldMap><Output Color=\"Blue\"/></FieldMap><FieldMap><Input "
              "ExtColor=\"Red\"/></FieldMap></FieldMapping><VTColors Blink=\"Red\"/><HostType "
              "AllowedInVt=\"True\"/><General><Font SizeFactor=\"3\"/><Appearance "
              "MouseAsLightPenWithClick=\"False\"/></General><Attr5250Colors Attr3E=\"Blue\"/></ScreenStyle>");
    EXPECT_TRUE(style.HostType().AllowedInVt());
    // A missing number throws while a missing text reads as empty, so callers must ask
    // HasAttribute before reading Size.
    EXPECT_THROW(style.General().Font().Size(), EXmlConversionError);
    EXPECT_EQ(style.VTColors().Normal(), "");
}

TEST(ScreenStyleBindingTest, AttributeColourNamesCoverTheTwentyEightSlots) {
    int slots = 0;
    // The counter is wider than a byte on purpose of the bound: a std::uint8_t would wrap from 255
    // to 0 and the loop would not end.
    for (unsigned attr = 0; attr < 256; ++attr) {
        const auto byte = static_cast<std::uint8_t>(attr);
        if (!TXMLAttr5250ColorsType::HasAttrSlot(byte)) {
            EXPECT_THROW(TXMLAttr5250ColorsType::AttrName(byte), std::out_of_range);
            continue;
        }
        ++slots;
        EXPECT_GE(attr, 0x20u);
        EXPECT_LE(attr, 0x3Eu);
    }
    // The range 0x20 to 0x3E holds 31 values, so three of them have no slot; 0x2F is one.
    EXPECT_EQ(slots, 28);
    EXPECT_EQ(TXMLAttr5250ColorsType::AttrName(0x2E), "Attr2E");
    EXPECT_FALSE(TXMLAttr5250ColorsType::HasAttrSlot(0x2F));
}

// The element name is compared with its prefix, and a default namespace is refused too, which is
// why one message names ScreenStyle on both sides. The offset of 55 lies beyond the 13 characters
// of the unclosed text, so it is not a position in the caller's string.
TEST(ScreenStyleBindingTest, OnlyAScreenStyleDocumentBinds) {
    const std::pair<const char*, const char*> kCases[] = {
        {"<Other/>", "EXmlBindingError: The document element is Other, not ScreenStyle"},
        {"<x:ScreenStyle xmlns:x=\"urn:a\"/>",
         "EXmlBindingError: The document element is x:ScreenStyle, not ScreenStyle"},
        {"<ScreenStyle xmlns=\"urn:a\"/>", "EXmlBindingError: The document element is ScreenStyle, not ScreenStyle"},
        {"", "EXmlBindingError: XML error at offset 0: No document element found"},
        {"<ScreenStyle>", "EXmlBindingError: XML error at offset 55: Start-end tags mismatch"},
        {"<?xml version=\"1.0\"?><ScreenStyle Name=\"n\"/>", "none"},
        {"<ScreenStyle Name=\"n\"/>", "none"},
    };
    for (const auto& [text, raised] : kCases) {
        // Lambdas could not capture a structured binding before C++20, so the pointer gets a plain
        // name first.
        const char* document = text;
        EXPECT_EQ(Raised([document] { ParseScreenStyle(document); }), raised) << text;
    }
    // A lone 0xE9 is not valid UTF-8, yet it is accepted without an XML declaration and comes back
    // as the same single byte.
    EXPECT_EQ(ParseScreenStyle("<ScreenStyle Name=\"\xE9\"/>").Name(), "\xE9");
}

}  // namespace
}  // namespace orv
