/*
 * Pins the helpers that turn attribute and element text into typed values and back: splitting at
 * spaces, colors, font styles, and reads that fall back to a default. Most tests walk a table and
 * name the failing row through SCOPED_TRACE. In the reads with a default, the Variant passed in
 * serves twice, as the fallback and as the choice of the kind to convert to. Font styles are also
 * sent on a round trip through slots, joined text and split parts, which ties three of the helpers
 * together.
 */
#include "engine/profiles/XmlReadHelpers.h"

#include <set>

#include <gtest/gtest.h>

namespace orv {
namespace {

using Parts = std::vector<std::string>;

// The number of slots is the size of the vector given to SplitText, which fills it in place and
// does not resize it.
struct SplitCase {
    const char* text;
    std::size_t slots;
    Parts expected;
};

TEST(XmlReadHelpersTest, SplitTextSeparatesAtSingleSpaces) {
    // Each space ends a part, so two in a row leave an empty part between them, and a tab is
    // ordinary text. Parts beyond the last slot are dropped: "a b c d" in three slots loses d.
    const SplitCase kCases[] = {
        {"Bold  italic", 3, {"Bold", "", "italic"}},
        {" Bold", 3, {"", "Bold", ""}},
        {"a b c d", 3, {"a", "b", "c"}},
        {"Bold ", 3, {"Bold", "", ""}},
        {"", 3, {"", "", ""}},
        {"a\tb c", 3, {"a\tb", "c", ""}},
        {"a b", 1, {"a"}},
        {"a b", 0, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // The filler shows up in the comparison if SplitText leaves an unused slot as it was
        // instead of emptying it.
        Parts parts(c.slots, "stale");
        SplitText(c.text, parts);
        EXPECT_EQ(parts, c.expected);
    }
}

struct XmlColorCase {
    const char* text;
    // kColorNone is the value of the name None and also the result for unreadable text, so a
    // caller cannot tell the two apart.
    ColorValue expected;
};

TEST(XmlReadHelpersTest, TextToColorReadsNumbersNamesAndHashForms) {
    // The digits after # are read as one hexadecimal number without swapping bytes, so #0000FF
    // equals red here and not the blue of HTML. Hexadecimal may fill all 32 bits, as $FF00000F
    // does, but decimal 2147483648 is beyond the signed range and gives kColorNone. Leading blanks
    // are accepted before a number, but not before a name, and trailing blanks are refused.
    const XmlColorCase kCases[] = {
        {"red", 0x000000FF},
        {"RED", 0x000000FF},
        {"clRed", kColorNone},
        {"#0000FF", 0x000000FF},
        {"#FF0000", 0x00FF0000},
        {"#ff00ff", 0x00FF00FF},
        {"$00FF0000", 0x00FF0000},
        {"$FF00000F", 0xFF00000F},
        {"0x0000FF00", 0x0000FF00},
        {"X10", 0x10},
        {"x10", 0x10},
        {"12345", 12345},
        {"  12345", 12345},
        {"12345 ", kColorNone},
        {"-1", 0xFFFFFFFF},
        {"-$1", 0xFFFFFFFF},
        {"2147483648", kColorNone},
        {"$100000000", kColorNone},
        {"#", kColorNone},
        {"BtnFace", 0xFF00000F},
        {"btnface", 0xFF00000F},
        {"ScrollBar", 0xFF000000},
        {"3DDkShadow", 0xFF000015},
        {"HotLight", 0xFF00001A},
        {"MenuBar", 0xFF00001E},
        {"MoneyGreen", 0x00C0DCC0},
        {"SkyBlue", 0x00F0CAA6},
        {"Cream", 0x00F0FBFF},
        {"MedGray", 0x00A4A0A0},
        {"Default", kColorDefault},
        {"None", kColorNone},
        {"", kColorNone},
        {"nonsense", kColorNone},
        {" Red", kColorNone},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        EXPECT_EQ(TextToColor(c.text), c.expected);
    }
}

TEST(XmlReadHelpersTest, EveryColorNameReadsBackAsItsValue) {
    std::set<std::string_view> names;
    for (const ColorName& c : kColorNames) {
        // insert reports false for a name already in the set. A name listed twice with different
        // values could read back as only one of them.
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        EXPECT_EQ(TextToColor(c.name), c.value) << c.name;
    }
}

TEST(XmlReadHelpersTest, TextToFontStylesAddsKnownNamesInAnyCase) {
    const Parts mixed{"BOLD", "Italic", ""};
    EXPECT_EQ(TextToFontStyles(mixed), (FontStyles{FontStyle::Bold, FontStyle::Italic}));
    // This name is not among those read, and names are not trimmed in the next check; both cases
    // give an empty set and no error.
    EXPECT_EQ(TextToFontStyles(Parts{"strikeout"}), FontStyles{});
    EXPECT_EQ(TextToFontStyles(Parts{" Bold", "underline "}), FontStyles{});
    EXPECT_EQ(TextToFontStyles(Parts{"underline", "UNDERLINE"}), FontStyles{FontStyle::Underline});
    EXPECT_EQ(TextToFontStyles(Parts{}), FontStyles{});
}

struct StylesCase {
    FontStyles styles;
    Parts expected;
};

TEST(XmlReadHelpersTest, FontStylesToTextGivesEachStyleItsSlot) {
    // Slot 0 belongs to Bold, slot 1 to italic and slot 2 to underline, and a style that is not
    // set leaves its slot empty. StrikeOut has no slot, and a set containing it leaves all three
    // empty, even Bold's.
    const StylesCase kCases[] = {
        {{}, {"", "", ""}},
        {{FontStyle::Bold, FontStyle::Underline}, {"Bold", "", "underline"}},
        {{FontStyle::Italic}, {"", "italic", ""}},
        {{FontStyle::Bold, FontStyle::Italic, FontStyle::Underline}, {"Bold", "italic", "underline"}},
        {{FontStyle::Bold, FontStyle::StrikeOut}, {"", "", ""}},
        {{FontStyle::StrikeOut}, {"", "", ""}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.styles.Bits()));
        Parts names(3, "stale");
        FontStylesToText(c.styles, names);
        EXPECT_EQ(names, c.expected);
    }
}

TEST(XmlReadHelpersTest, FontStylesToTextClearsExtraSlotsAndRefusesTooFew) {
    Parts four(4, "stale");
    FontStylesToText(FontStyles{FontStyle::Bold}, four);
    EXPECT_EQ(four, (Parts{"Bold", "", "", ""}));
    Parts two(2);
    // The size is checked whatever the styles are: two slots are refused even for an empty set,
    // which would have nothing to write.
    EXPECT_THROW(FontStylesToText(FontStyles{}, two), std::invalid_argument);
}

// What a writer joins with blanks reads back through SplitText and TextToFontStyles.
TEST(XmlReadHelpersTest, FontStylesSurviveTheirJoinedText) {
    // The values 0 to 7 cover each combination of three styles. The cast below needs the FontStyle
    // values 0 to 2 to be the ones that have a slot; StrikeOut among them would blank the names
    // and break the comparison.
    for (unsigned bits = 0; bits < 8; ++bits) {
        FontStyles styles;
        for (unsigned b = 0; b < 3; ++b) {
            if ((bits & (1u << b)) != 0) styles.Include(static_cast<FontStyle>(b));
        }
        Parts names(3);
        FontStylesToText(styles, names);
        // Empty slots keep their separators: a lone third style becomes two spaces and
        // "underline", which splits back into "", "" and "underline". Trimming the joined text
        // would move the name to another slot.
        const std::string joined = names[0] + " " + names[1] + " " + names[2];
        Parts parts(3);
        SplitText(joined, parts);
        EXPECT_EQ(TextToFontStyles(parts), styles) << "'" << joined << "'";
    }
}

TEST(XmlReadHelpersTest, BoolToYNIsLowerCase) {
    EXPECT_EQ(BoolToYN(true), 'y');
    EXPECT_EQ(BoolToYN(false), 'n');
}

struct XmlAttrCase {
    const char* attribute;  // nullptr: missing
    Variant def;
    Variant expected;
};

TEST(XmlReadHelpersTest, GetAttributeDefConvertsToTheDefaultsKind) {
    // Text that does not convert gives the default, as "abc" gives 23. With a string default, an
    // empty attribute gives "" and only a missing one gives the default. A 16-bit signed default
    // keeps its range, so 40000 falls back to 5, and an empty Variant stays empty whatever the
    // text.
    const XmlAttrCase kCases[] = {
        {"2323", 23, 2323},
        {"", 23, 23},
        {"abc", 23, 23},
        {nullptr, 23, 23},
        {"$FF", 23, 255},
        {"-5", 23, -5},
        {"True", 23, 1},
        {" 5", 23, 23},
        {"2147483648", 23, 23},
        {"True", false, true},
        {"true", false, true},
        {"1", false, true},
        {"-1", false, true},
        {"False", false, false},
        {"0", false, false},
        {"maybe", false, false},
        {"", false, false},
        {"maybe", true, true},
        {"FALSE", true, false},
        {"", "dflt", ""},
        {nullptr, "dflt", "dflt"},
        {"x y", "dflt", "x y"},
        {"\xE9t\xE9", "dflt", "\xE9t\xE9"},
        // Small integer defaults widen to 32 bits, so a larger value is kept whole.
        {"300", std::uint8_t{5}, 300},
        {"-300", std::int8_t{5}, -300},
        {"70000", std::uint16_t{5}, 70000},
        {"40000", std::int16_t{5}, std::int16_t{5}},
        {"123", std::int16_t{5}, std::int16_t{123}},
        {"4294967295", std::uint32_t{5}, std::uint32_t{4294967295u}},
        {"$FFFFFFFF", 5, -1},
        {"x", Variant(), Variant()},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.attribute == nullptr ? std::string("missing") : std::string("'") + c.attribute + "'");
        pugi::xml_document doc;
        pugi::xml_node node = doc.append_child("Host");
        // A nullptr row leaves Host without the attribute, which keeps "missing" apart from the
        // rows whose text is empty.
        if (c.attribute != nullptr) node.append_attribute("Value").set_value(c.attribute);
        EXPECT_EQ(GetAttributeDef(node, "Value", c.def), c.expected);
    }
}

TEST(XmlReadHelpersTest, GetAttributeDefOnNoNodeGivesTheDefault) {
    // A null node handle is a valid argument and reads like a node without the attribute.
    EXPECT_EQ(GetAttributeDef(pugi::xml_node(), "Port", 23), Variant(23));
}

struct ChildCase {
    const char* childXml;  // the child element as XML; nullptr: no child
    Variant def;
    Variant expected;
};

TEST(XmlReadHelpersTest, GetChildValueDefConvertsTheChildsText) {
    // An empty element gives the default even for strings, where an empty attribute gives "". A
    // child element inside V also leads to the default, although <V>1<W/></V> does hold text. A
    // signed 8-bit default keeps its range here, so 300 falls back to 5, while the unsigned one
    // widens and gives 300.
    const ChildCase kCases[] = {
        {"<V>42</V>", 7, 42},
        {"<V>abc</V>", 7, 7},
        {"<V/>", 7, 7},
        {"<V/>", "dflt", "dflt"},
        {"<V>text</V>", "dflt", "text"},
        {"<V><![CDATA[a<b]]></V>", "dflt", "a<b"},
        {"<V><W>1</W></V>", 7, 7},
        {"<V>1<W/></V>", "dflt", "dflt"},
        {"<V>True</V>", false, true},
        {"<V>300</V>", std::uint8_t{5}, 300},
        {"<V>300</V>", std::int8_t{5}, std::int8_t{5}},
        {"<V>40000</V>", std::int16_t{5}, std::int16_t{5}},
        {"<V>-7</V>", std::int16_t{5}, std::int16_t{-7}},
        {nullptr, 7, 7},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.childXml == nullptr ? "missing" : c.childXml);
        pugi::xml_document doc;
        const std::string xml = std::string("<N>") + (c.childXml ? c.childXml : "") + "</N>";
        ASSERT_TRUE(doc.load_string(xml.c_str()));
        EXPECT_EQ(GetChildValueDef(doc.child("N"), "V", c.def), c.expected);
    }
}

TEST(XmlReadHelpersTest, GetChildValueDefAppendsAMissingChild) {
    pugi::xml_document doc;
    pugi::xml_node node = doc.append_child("Printer");
    node.append_child("Other");
    // This read changes the tree: the missing Folder is appended after Other.
    EXPECT_EQ(GetChildValueDef(node, "Folder", "C:\\out"), Variant("C:\\out"));
    const pugi::xml_node added = node.last_child();
    EXPECT_STREQ(added.name(), "Folder");
    // The default is returned but not stored in the new element, which is why the second call,
    // with 1 as its default, gets 1 and not the path.
    EXPECT_FALSE(added.first_child());
    EXPECT_FALSE(added.first_attribute());
    // Asking again finds the one added, not a second one.
    EXPECT_EQ(GetChildValueDef(node, "Folder", 1), Variant(1));
    EXPECT_EQ(std::distance(node.children("Folder").begin(), node.children("Folder").end()), 1);
}

}  // namespace
}  // namespace orv
