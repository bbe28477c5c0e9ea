// The stream and XML forms of hotspot sets: golden bytes and texts, round trips, old and odd
// input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "automation/hotspots/HotspotXml.h"
#include "automation/hotspots/OrvHotspots.h"
#include "tests/support/HexBytes.h"
#include "tests/support/TestFolder.h"

namespace orv::test {
namespace {

constexpr const char* kId = "{0123ABCD-4567-89EF-0123-456789ABCDEF}";

// A set with one link hotspot of fixed Id.
void Fill(TOrvHotspots& set) {
    // The four area values differ from one another, so two that were swapped on saving or loading
    // would show in the golden bytes.
    set.SetStartRow(1);
    set.SetStartCol(2);
    set.SetEndRow(3);
    set.SetEndCol(4);
    set.SetViewAs(TOrvHotspotViewAs::hsLink);
    set.SetHotspotName("Demo");
    // The set's area and style are filled in before Add because a new hotspot starts out with
    // them. The golden bytes give this one the area 1 2 3 80 and style 2, though its EndCol is the
    // one area value set here.
    TOrvHotspot& hotspot = set.Items().Add();
    hotspot.SetId(kId);
    hotspot.SetDescription("Keys");
    hotspot.SetPattern("F(\\d)");
    hotspot.SetActionFieldData("{PF$1}");
    hotspot.SetActionFieldDataVT("vt");
    hotspot.SetEndCol(80);
}

std::vector<std::uint8_t> Stream(const TOrvHotspots& set) {
    FilerWriter writer;
    set.SaveToStream(writer);
    return writer.Take();
}

// An exception from the reader passes through, and the set keeps what was read up to that point.
// BadStreamsFail relies on this.
void Load(TOrvHotspots& set, const std::vector<std::uint8_t>& bytes) {
    FilerReader reader(bytes);
    set.LoadFromStream(reader);
}

std::string Text(std::string_view s) {
    return Hex(s);
}

TEST(HotspotStream, GoldenBytes) {
    TOrvHotspots set;
    Fill(set);
    // A leading byte gives the kind of value that follows: 02 a one-byte number, 06 a text with a
    // one-byte length, 04 a four-byte number with its low byte first. EndCol 80 is therefore 02
    // 50, and the 38 characters of kId follow 06 26. Blue is 0x00FF0000, written 00 00 FF 00. The
    // order of the texts is fixed by the format: action, pattern, name.
    const std::string expected =
        // header: version 1, area 1 2 3 4, style 2, "Demo"
        "02 01 02 01 02 02 02 03 02 04 02 02 06 04 " + Text("Demo") +
        // list: version 2, count 1, begin
        " 02 02 02 01 01"
        // active, area 1 2 3 80, style 2
        " 09 02 01 02 02 02 03 02 50 02 02"
        // action, pattern, name
        " 06 06 " + Text("{PF$1}") + " 06 05 " + Text("F(\\d)") + " 06 04 " + Text("Keys") +
        // background none, colour blue
        " 04 FF FF FF 1F 04 00 00 FF 00"
        // Id, VT action, end of list
        " 06 26 " + Text(kId) + " 06 02 " + Text("vt") + " 00";
    EXPECT_EQ(Hex(Stream(set)), expected);
}

TEST(HotspotStream, RoundTripKeepsTheListedValuesOnly) {
    TOrvHotspots set;
    Fill(set);
    TOrvHotspot& second = set.Items().Add();
    second.SetActive(false);
    second.SetViewAs(static_cast<TOrvHotspotViewAs>(7));
    second.SetColor(0x00ABCDEF);
    // Toolbar, allowed host types and items have no place in the stream. They are set here so that
    // the checks on the copy can show them gone, back at their empty values.
    second.SetToolbar("lost");
    second.SetAllowedIn(kAllHostTypes);
    THotSpotItem item;
    item.Pattern = "lost too";
    second.AddItem(item);
    const auto bytes = Stream(set);

    TOrvHotspots copy;
    Load(copy, bytes);
    // Equal bytes prove that saving and loading agree with each other, but not that a value was
    // stored at all, so the fields are also checked one by one below.
    EXPECT_EQ(Hex(Stream(copy)), Hex(bytes));
    EXPECT_EQ(copy.HotspotName(), "Demo");
    ASSERT_EQ(copy.Items().Count(), 2u);
    const TOrvHotspot& back = copy.Items().GetItem(1);
    EXPECT_FALSE(back.Active());
    EXPECT_EQ(static_cast<int>(back.ViewAs()), 7);
    EXPECT_EQ(back.Color(), 0x00ABCDEFu) << "colours as read, not the style's";
    EXPECT_EQ(back.Toolbar(), "");
    EXPECT_TRUE(back.AllowedIn().Empty());
    EXPECT_TRUE(back.Items().empty());
    EXPECT_EQ(copy.Items().GetItem(0).IdText(), kId);
}

TEST(HotspotStream, VersionOneListHasNoVTAction) {
    TOrvHotspots set;
    Fill(set);
    auto bytes = Stream(set);
    // The list version (the value after the header) becomes 1 and the VT action goes.
    const std::string hex = Hex(bytes);
    const std::string header = "02 01 02 01 02 02 02 03 02 04 02 02 06 04 " + Text("Demo") + " ";
    // The header text ends in a space, so the list version is the next five characters, "02 02".
    // They are cut and "02 01" put in their place, and the rest of the stream stays as it was.
    std::string changed = header + "02 01" + hex.substr(header.size() + 5);
    const std::string vt = " 06 02 " + Text("vt");
    // Version and value have to change together: a version 1 reader does not expect this text, and
    // would take it for the end of the list.
    changed.erase(changed.find(vt), vt.size());
    TOrvHotspots copy;
    Load(copy, FromHex(changed));
    ASSERT_EQ(copy.Items().Count(), 1u);
    EXPECT_EQ(copy.Items().GetItem(0).ActionFieldDataVT(), "");
    EXPECT_EQ(copy.Items().GetItem(0).ActionFieldData(), "{PF$1}");
}

TEST(HotspotStream, LongAndNonAsciiStrings) {
    TOrvHotspots set;
    TOrvHotspot& hotspot = set.Items().Add();
    // A one-byte length reaches 255, so 300 characters need the long form. 300 is 0x12C, stored
    // low byte first as 2C 01 00 00, and 78 is the first "x".
    const std::string longText(300, 'x');
    hotspot.SetPattern(longText);
    hotspot.SetDescription("Caf\xE9");  // Windows-1252
    const auto bytes = Stream(set);
    const std::string hex = Hex(bytes);
    EXPECT_NE(hex.find("0C 2C 01 00 00 78"), std::string::npos) << "tag 12 with a 32-bit length";
    // The length counts bytes after conversion: E9 becomes the two bytes C3 A9, so four characters
    // give a length of 5. Loading turns them back into the single byte E9.
    EXPECT_NE(hex.find("14 05 00 00 00 " + Text("Caf\xC3\xA9")), std::string::npos) << "tag 20, UTF-8";
    TOrvHotspots copy;
    Load(copy, bytes);
    EXPECT_EQ(copy.Items().GetItem(0).Pattern(), longText);
    EXPECT_EQ(copy.Items().GetItem(0).Description(), "Caf\xE9");
}

TEST(HotspotStream, BadStreamsFail) {
    TOrvHotspots set;
    Fill(set);
    set.Items().Add();
    const auto bytes = Stream(set);
    // Cut inside the second hotspot: the first stays.
    TOrvHotspots cut;
    EXPECT_THROW(Load(cut, std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 20)), EReadError);
    // The second hotspot counts although its data broke off, which shows that a hotspot joins the
    // list before its values are read.
    EXPECT_EQ(cut.Items().Count(), 2u);
    EXPECT_EQ(cut.Items().GetItem(0).IdText(), kId);
    // An Id that is no GUID text.
    std::string hex = Hex(bytes);
    const std::string id = Text(kId);
    // One byte replaces another, so the length in front of the text still fits. The text is read
    // without trouble and the failure comes from converting it to a GUID.
    hex.replace(hex.find(id), 2, "5B");  // "{" becomes "["
    TOrvHotspots bad;
    EXPECT_THROW(Load(bad, FromHex(hex)), EConvertError);
    // A huge count with nothing behind it fails on the first missing value.
    TOrvHotspots huge;
    // The bytes give version 1, an area and style of zeros, an empty name, list version 2 and the
    // begin mark. The count between the last two, 04 FF FF FF 7F, is 2147483647.
    EXPECT_THROW(Load(huge, FromHex("02 01 02 00 02 00 02 00 02 00 02 00 06 00 02 02 04 FF FF FF 7F 01")), EReadError);
}

TEST(HotspotStream, Files) {
    TestFolder folder("hotspots");
    const std::string path = folder.Path("set.orh");
    TOrvHotspots set;
    Fill(set);
    set.SaveToFile(path);
    TOrvHotspots copy;
    copy.LoadFromFile(path);
    ASSERT_EQ(copy.Items().Count(), 1u);
    EXPECT_EQ(copy.Items().GetItem(0).IdText(), kId);
    EXPECT_EQ(copy.Items().GetItem(0).ActionFieldData(), "{PF$1}");
    // Loading from a file names the set after the path, in place of the "Demo" that Fill gave it.
    EXPECT_EQ(copy.HotspotName(), path);
    TOrvHotspots missing;
    missing.Items().Add();
    // A file that does not exist raises no error: the name changes to the path and the hotspots
    // already in the set stay.
    missing.LoadFromFile(folder.Path("none.orh"));
    EXPECT_EQ(missing.HotspotName(), folder.Path("none.orh"));
    EXPECT_EQ(missing.Items().Count(), 1u) << "nothing loaded";
}

// ---- XML ----

bool XmllintAccepts(const std::string& xml) {
    TestFolder folder("hotspots-xmllint");
    const std::string path = folder.Path("doc.xml");
    // GetXml returns the bare element, with characters above 127 as single bytes. Without the
    // declared encoding xmllint would assume UTF-8 and reject such a byte.
    WriteFileBytes(path, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + xml);
    // The result is true when the command exits with 0, so a machine without xmllint on its path
    // fails these checks too.
    return std::system(("xmllint --noout '" + path + "'").c_str()) == 0;
}

TEST(HotspotXml, GoldenText) {
    TOrvHotspots set;
    Fill(set);
    TOrvHotspot& hotspot = set.Items().GetItem(0);
    // A toolbar text of blanks is left out of the XML: the expected element has no attribute for
    // it.
    hotspot.SetToolbar("  ");
    THotSpotItem item;
    item.Pattern = "F(\\d)";
    item.Action = "PF$1";
    item.CaseSensitive = false;
    hotspot.AddItem(item);
    TOrvHotspot& plain = set.Items().Add();
    plain.SetId("{00000000-0000-0000-0000-000000000001}");
    plain.SetActive(false);
    plain.SetViewAs(TOrvHotspotViewAs::hsPlain);
    // The style is set first because it brings colours of its own: the background below is BtnFace
    // although the set's Link style gave None. The foreground is then replaced; colours hold red
    // in the low byte, so 0x0000FF is written as Red.
    plain.SetColor(0x0000FF);
    plain.SetDescription("A&B <\"x\">");
    const std::string xml = set.GetXml();
    // Values a reader can fill in are left out: area and style where they equal the set's, Active
    // when true, an empty pattern or action, item flags at their defaults. An item's ActionVT and
    // Type are written even when empty or 0. In attribute values & < and the quote are escaped,
    // while > stays as it is.
    EXPECT_EQ(xml,
              "<HotspotGroup Name=\"Demo\" StartRow=\"1\" StartCol=\"2\" EndRow=\"3\" EndCol=\"4\" ViewAs=\"Link\">"
              "<Hotspot Name=\"Keys\" Id=\"" + std::string(kId) + "\" EndCol=\"80\" ActionFieldData=\"{PF$1}\" "
              "ActionFieldDataVT=\"vt\" Pattern=\"F(\\d)\" FgColor=\"Blue\" BgColor=\"None\">"
              "<HostType AllowedIn3270=\"False\" AllowedIn5250=\"False\" AllowedInVt=\"False\"/>"
              "<Item Pattern=\"F(\\d)\" Action=\"PF$1\" ActionVT=\"\" Type=\"0\" CaseSensitive=\"False\"/>"
              "</Hotspot>"
              "<Hotspot Name=\"A&amp;B &lt;&quot;x&quot;>\" Id=\"{00000000-0000-0000-0000-000000000001}\" "
              "Active=\"False\" ViewAs=\"Plain\" FgColor=\"Red\" BgColor=\"BtnFace\">"
              "<HostType AllowedIn3270=\"False\" AllowedIn5250=\"False\" AllowedInVt=\"False\"/>"
              "</Hotspot></HotspotGroup>");
    EXPECT_TRUE(XmllintAccepts(xml));
    // The reference taken before the second Add is used again here, so hotspots must keep their
    // address when the list grows.
    EXPECT_TRUE(XmllintAccepts(hotspot.GetXml()));
}

TEST(HotspotXml, RoundTrip) {
    TOrvHotspots set;
    Fill(set);
    TOrvHotspot& hotspot = set.Items().GetItem(0);
    hotspot.SetToolbar("tip");
    hotspot.SetAllowedIn({ht3270, htVt});
    THotSpotItem item;
    item.Pattern = "x\xE9";
    item.Action = "a";
    item.ActionVT = "b";
    item.Type = 3;
    // The three flags get the opposite of what a bare Item element reads as. Left at their
    // defaults they would not be written, and the round trip would prove nothing about them.
    item.LeadingSpace = false;
    item.TrailingSpace = true;
    item.IsRegExp = false;
    hotspot.AddItem(item);
    TOrvHotspot& hover = set.Items().Add();
    hover.SetViewAs(TOrvHotspotViewAs::hsHover);
    hover.SetAllowedIn(TOrvHostTypes{ht5250});  // none allowed would read back as all
    const std::string xml = set.GetXml();
    TOrvHotspots copy;
    copy.SetXml(xml);
    EXPECT_EQ(copy.GetXml(), xml);
    const TOrvHotspot& back = copy.Items().GetItem(0);
    EXPECT_EQ(back.StartRow(), 1) << "the set's area where the element leaves it out";
    EXPECT_EQ(back.EndCol(), 80);
    EXPECT_EQ(back.ViewAs(), TOrvHotspotViewAs::hsLink);
    EXPECT_EQ(back.Toolbar(), "tip");
    EXPECT_EQ(back.AllowedIn(), (TOrvHostTypes{ht3270, htVt}));
    ASSERT_EQ(back.Items().size(), 1u);
    EXPECT_EQ(back.Items()[0]->Pattern, "x\xE9");
    EXPECT_EQ(back.Items()[0]->Type, 3);
    EXPECT_FALSE(back.Items()[0]->LeadingSpace);
    EXPECT_TRUE(back.Items()[0]->TrailingSpace);
    EXPECT_FALSE(back.Items()[0]->IsRegExp);
    EXPECT_EQ(copy.Items().GetItem(1).ViewAs(), TOrvHotspotViewAs::hsHover);
}

// One row of the reading table. ReadRules puts the attributes and children into a single Hotspot
// element, loads it and hands the resulting hotspot to check.
struct ReadCase {
    const char* name;
    const char* attributes;  // of a Hotspot element inside a plain HotspotGroup
    const char* children;
    std::function<void(const TOrvHotspot&)> check;
};

// Reading is lenient for hotspot attributes: an unknown style word gives hsNone, an unclear Active
// counts as true, and an area that is no number becomes 0. The colour #0000FF is taken as the
// stored number, so it means red and not blue as in HTML.
const ReadCase kReadCases[] = {
    {"Hoover", "ViewAs=\"Hoover\"", "",
     [](const TOrvHotspot& h) {
         // "Hoover" is accepted as a second spelling of Hover, in any letter case. Reading the
         // style also sets its colour, here blue.
         EXPECT_EQ(h.ViewAs(), TOrvHotspotViewAs::hsHover);
         EXPECT_EQ(h.Color(), 0xFF0000u);
     }},
    {"HOOVER", "ViewAs=\"HOOVER\"", "", [](const TOrvHotspot& h) { EXPECT_EQ(h.ViewAs(), TOrvHotspotViewAs::hsHover); }},
    {"number", "ViewAs=\"7\"", "",
     [](const TOrvHotspot& h) {
         // A style given as a number is kept even without a name, and comes with colour 0 and no
         // background.
         EXPECT_EQ(static_cast<int>(h.ViewAs()), 7);
         EXPECT_EQ(h.Color(), 0u);
         EXPECT_EQ(h.Background(), kColorNone);
     }},
    {"junk style", "ViewAs=\"Fancy\"", "", [](const TOrvHotspot& h) { EXPECT_EQ(h.ViewAs(), TOrvHotspotViewAs::hsNone); }},
    {"hash colour is BGR", "FgColor=\"#0000FF\"", "", [](const TOrvHotspot& h) { EXPECT_EQ(h.Color(), 0x0000FFu); }},
    {"named colour", "BgColor=\"btnface\"", "", [](const TOrvHotspot& h) { EXPECT_EQ(h.Background(), 0xFF00000Fu); }},
    {"no HostType allows everything", "", "", [](const TOrvHotspot& h) { EXPECT_EQ(h.AllowedIn(), kAllHostTypes); }},
    {"padded HostType flags", "", "<HostType AllowedIn3270=\" true \" AllowedIn5250=\"0\" AllowedInVt=\"\"/>",
     [](const TOrvHotspot& h) { EXPECT_EQ(h.AllowedIn(), TOrvHostTypes{ht3270}); }},
    {"item defaults", "", "<Item Pattern=\"p\" Action=\"a\" ActionVT=\"v\" Type=\"2\"/><Item/>",
     [](const TOrvHotspot& h) {
         ASSERT_EQ(h.Items().size(), 2u);
         const THotSpotItem& item = *h.Items()[0];
         EXPECT_TRUE(item.CaseSensitive);
         EXPECT_TRUE(item.LeadingSpace);
         EXPECT_FALSE(item.TrailingSpace);
         EXPECT_TRUE(item.IsRegExp);
         EXPECT_EQ(item.Type, 2);
         const THotSpotItem& bare = *h.Items()[1];
         EXPECT_EQ(bare.Pattern, "");
         EXPECT_EQ(bare.Action, "");
         EXPECT_EQ(bare.Type, 0);
     }},
    {"active junk counts as true", "Active=\"maybe\"", "", [](const TOrvHotspot& h) { EXPECT_TRUE(h.Active()); }},
    {"active zero", "Active=\"0\"", "", [](const TOrvHotspot& h) { EXPECT_FALSE(h.Active()); }},
    {"area that is no number", "StartRow=\"x\" EndRow=\"12\"",
     "", [](const TOrvHotspot& h) {
         EXPECT_EQ(h.StartRow(), 0);
         EXPECT_EQ(h.EndRow(), 12);
     }},
};

TEST(HotspotXml, ReadRules) {
    for (const auto& c : kReadCases) {
        SCOPED_TRACE(c.name);
        TOrvHotspots set;
        set.SetXml(std::string("<HotspotGroup><Hotspot ") + c.attributes + ">" + c.children + "</Hotspot></HotspotGroup>");
        // A failed ASSERT ends the whole test and not just this row, so later rows then go
        // unchecked. It is needed because the next line takes item 0.
        ASSERT_EQ(set.Items().Count(), 1u);
        c.check(set.Items().GetItem(0));
    }
}

TEST(HotspotXml, MissingAreaReadsAsTheSetsValue) {
    TOrvHotspots set;
    set.SetXml("<HotspotGroup StartRow=\"4\" EndCol=\"x\" ViewAs=\"Button\"><Hotspot EndRow=\"9\"/></HotspotGroup>");
    EXPECT_EQ(set.EndCol(), 0);
    const TOrvHotspot& h = set.Items().GetItem(0);
    EXPECT_EQ(h.StartRow(), 4);
    EXPECT_EQ(h.EndRow(), 9);
    EXPECT_EQ(h.ViewAs(), TOrvHotspotViewAs::hsButton);
    // The style taken over from the set brings its colours along, as if the element had named
    // Button itself.
    EXPECT_EQ(h.Background(), 0xFF00000Fu);
}

TEST(HotspotXml, Failures) {
    TOrvHotspots set;
    EXPECT_THROW(set.SetXml("<HotspotGroup><Hotspot"), EXmlBindingError);
    EXPECT_THROW(set.SetXml("<Other/>"), EXmlBindingError);
    EXPECT_THROW(set.SetXml("<HotspotGroup><Hotspot Id=\"nope\"/></HotspotGroup>"), EConvertError);
    // Flags of Item and HostType are strict, unlike Active: a text that is no boolean throws. An
    // empty flag is still allowed and reads as false.
    EXPECT_THROW(set.SetXml("<HotspotGroup><Hotspot><Item IsRegExp=\"perhaps\"/></Hotspot></HotspotGroup>"),
                 EXmlConversionError);
    EXPECT_THROW(set.SetXml("<HotspotGroup><Hotspot><HostType AllowedInVt=\"x\"/></Hotspot></HotspotGroup>"),
                 EXmlConversionError);
    TOrvHotspot& hotspot = set.Items().Add();
    const std::string id = hotspot.IdText();
    // The last group has 11 digits instead of 12. The text is refused as a whole, and the hotspot
    // keeps the Id it had.
    EXPECT_THROW(hotspot.SetId("{0123ABCD-4567-89EF-0123-456789ABCDE}"), EConvertError);
    EXPECT_EQ(hotspot.IdText(), id);
}

TEST(HotspotXml, SingleHotspotText) {
    TOrvHotspot hotspot;
    hotspot.SetId(kId);
    hotspot.SetAllowedIn(TOrvHostTypes{ht3270});
    const std::string xml = hotspot.GetXml();
    // A hotspot outside a set starts as a Button and writes that style out. Name is written even
    // when empty, while the zero area and the empty pattern are not.
    EXPECT_EQ(xml, "<Hotspot Name=\"\" Id=\"" + std::string(kId) +
                       "\" ViewAs=\"Button\" FgColor=\"Black\" BgColor=\"BtnFace\">"
                       "<HostType AllowedIn3270=\"True\" AllowedIn5250=\"False\" AllowedInVt=\"False\"/></Hotspot>");
    TOrvHotspot copy;
    copy.SetXml(xml);
    EXPECT_EQ(copy.GetXml(), xml);
}

TEST(HotspotXml, ViewAsTexts) {
    EXPECT_EQ(ViewAsToText(TOrvHotspotViewAs::hsNone), "");
    EXPECT_EQ(ViewAsToText(TOrvHotspotViewAs::hsHover), "Hover");
    EXPECT_EQ(ViewAsToText(static_cast<TOrvHotspotViewAs>(9)), "9");
    EXPECT_EQ(TextToViewAs("plain"), TOrvHotspotViewAs::hsPlain);
    EXPECT_EQ(TextToViewAs(""), TOrvHotspotViewAs::hsNone);
    // The number is cut to the style's single byte: 300 - 256 = 44. It neither throws nor falls
    // back to hsNone.
    EXPECT_EQ(TextToViewAs("300"), static_cast<TOrvHotspotViewAs>(44));
}

}  // namespace
}  // namespace orv::test
