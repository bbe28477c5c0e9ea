/*
 * Pins the text side of the XML code: adding the declaration, parsing text into a pugixml document
 * and writing a document out. Names and values are ISO-8859-1 bytes on both sides, so the literals
 * hold raw bytes such as \xC4 and are compared without a UTF-8 step. Parsing and writing are
 * checked on their own and then against each other, since written text must parse back to the same
 * values.
 */
#include "engine/profiles/XmlUtils.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Held as a std::string so that the tables can join it to literals with +. It has no line break of
// its own; the tests add \r\n where they expect one.
const std::string kDecl(kXmlDeclaration);

struct DeclCase {
    const char* name;
    std::string text;
    std::string expected;
};

TEST(XmlUtilsTest, AddXmlDeclarationPrefixesUnlessPresent) {
    const std::string other = R"(<?xml version="1.0" encoding="UTF-8"?>)";
    // Only the exact text of our declaration counts as present, but it counts anywhere, even after
    // a comment. A declaration with another encoding, or just other letter case, gets ours put in
    // front, so the result then holds two. Empty text stays empty.
    const DeclCase kCases[] = {
        {"empty", "", ""},
        {"no declaration", "<a/>", kDecl + "<a/>"},
        {"own declaration first", kDecl + "\r\n<a/>", kDecl + "\r\n<a/>"},
        {"own declaration later", "<!-- x -->" + kDecl + "<a/>", "<!-- x -->" + kDecl + "<a/>"},
        {"other encoding", other + "<a/>", kDecl + other + "<a/>"},
        {"other letter case", R"(<?xml version="1.0" encoding="iso-8859-1"?><a/>)",
         kDecl + R"(<?xml version="1.0" encoding="iso-8859-1"?><a/>)"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(AddXmlDeclaration(c.text), c.expected) << c.name;
    }
}

struct ParseCase {
    const char* name;
    std::string text;
    const char* root;  // nullptr: the parse fails
};

TEST(XmlUtilsTest, ParseXmlTextTakesDeclaredTexts) {
    // Two declarations in a row parse, with or without blanks between them, because
    // AddXmlDeclaration can produce such text. The xml-stylesheet instruction begins with the same
    // letters but is no declaration, and the parse still reaches Connection. Text without any
    // element fails.
    const ParseCase kCases[] = {
        {"plain", "<Connection Name=\"a\"/>", "Connection"},
        {"own declaration", AddXmlDeclaration("<Connection/>"), "Connection"},
        {"other declaration after ours", AddXmlDeclaration(R"(<?xml version="1.0" encoding="UTF-8"?><Connection/>)"),
         "Connection"},
        {"blank between", kDecl + "\r\n" + R"(<?xml version="1.0"?><Connection/>)", "Connection"},
        {"processing instruction kept", kDecl + R"(<?xml-stylesheet href="a"?><Connection/>)", "Connection"},
        {"declaration only", kDecl, nullptr},
        {"empty", "", nullptr},
        {"broken", "<a><b></a>", nullptr},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        pugi::xml_document doc;
        // Old content must be gone after either outcome: a failed parse leaves the document empty,
        // and after a good one a leftover Stale would be found as the root element.
        doc.append_child("Stale");
        const auto result = ParseXmlText(doc, c.text);
        if (c.root == nullptr) {
            EXPECT_FALSE(result);
            EXPECT_FALSE(doc.first_child());
        } else {
            ASSERT_TRUE(result) << result.description();
            EXPECT_STREQ(doc.document_element().name(), c.root);
        }
    }
}

TEST(XmlUtilsTest, ParseXmlTextReadsBytesAsLatin1) {
    pugi::xml_document doc;
    // Character references up to 255 turn into one byte each: &#233; is 0xE9 and &#xFF; is 0xFF.
    ASSERT_TRUE(ParseXmlText(doc, "<\xC4rger Name=\"M\xFCller\" Ref=\"&#233;&#xFF;&#x20AC;\">\xE9t\xE9</\xC4rger>"));
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "\xC4rger");
    EXPECT_STREQ(root.attribute("Name").value(), "M\xFCller");
    EXPECT_STREQ(root.attribute("Ref").value(), "\xE9\xFF?");  // no byte for U+20AC
    EXPECT_STREQ(root.text().get(), "\xE9t\xE9");
}

TEST(XmlUtilsTest, EveryByteSurvivesWriteAndParse) {
    std::string all;
    // The counter is an int because an unsigned char would wrap from 0xFF to 0 and the loop would
    // not end. The range includes the quote, < and &, which need escaping.
    for (int b = 0x20; b <= 0xFF; ++b) all += static_cast<char>(b);
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("R");
    root.append_attribute("V").set_value(all.c_str());
    root.append_child("T").text().set(all.c_str());
    // XML parsers turn a raw tab or line break in an attribute value into a blank, so these must
    // be written as character references to come back unchanged.
    root.append_attribute("W").set_value("tab\tcr\rlf\n");

    const std::string written = WriteXmlText(doc);
    // The string starts at 0x20, so byte 0x80 stands at index 96, and the 128 bytes from there on
    // are the high half.
    const std::string high = all.substr(0x80 - 0x20);
    EXPECT_NE(written.find(high), std::string::npos) << "bytes 0x80..0xFF must be written as they are";

    pugi::xml_document back;
    ASSERT_TRUE(ParseXmlText(back, written));
    EXPECT_EQ(std::string(back.child("R").attribute("V").value()), all);
    EXPECT_EQ(std::string(back.child("R").child("T").text().get()), all);
    EXPECT_EQ(std::string(back.child("R").attribute("W").value()), "tab\tcr\rlf\n");
}

TEST(XmlUtilsTest, WriteXmlTextHasTheFileForm) {
    pugi::xml_document doc;
    // The document brings its own declaration node, without an encoding, yet the expected text has
    // a single declaration line, the standard one.
    doc.append_child(pugi::node_declaration).append_attribute("version").set_value("1.0");
    pugi::xml_node root = doc.append_child("ORVANE");
    pugi::xml_node section = root.append_child("Connections");
    section.append_attribute("MRUName").set_value("Main");
    pugi::xml_node conn = section.append_child("Connection");
    conn.append_attribute("Name").set_value("Main \xC4");
    conn.append_attribute("Desc").set_value("a<b & \"c\" > d");
    conn.append_child("Host").append_attribute("Port").set_value("23");
    conn.append_child("Note").text().set("line1\nline2 <x>");
    root.append_child("Empty");

    // Levels are indented by two spaces and lines end in \r\n. That includes the line break inside
    // Note, which is a lone \n in memory and must be one again after parsing.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
        "<ORVANE>\r\n"
        "  <Connections MRUName=\"Main\">\r\n"
        "    <Connection Name=\"Main \xC4\" Desc=\"a&lt;b &amp; &quot;c&quot; > d\">\r\n"
        "      <Host Port=\"23\" />\r\n"
        "      <Note>line1\r\nline2 &lt;x&gt;</Note>\r\n"
        "    </Connection>\r\n"
        "  </Connections>\r\n"
        "  <Empty />\r\n"
        "</ORVANE>\r\n";
    EXPECT_EQ(WriteXmlText(doc), expected);

    pugi::xml_document back;
    ASSERT_TRUE(ParseXmlText(back, expected));
    EXPECT_STREQ(back.child("ORVANE").child("Connections").child("Connection").child("Note").text().get(),
                 "line1\nline2 <x>");
    // Writing the parsed document gives the same bytes, so repeated loading and saving does not
    // pile up line ends or escapes.
    EXPECT_EQ(WriteXmlText(back), expected);
}

TEST(XmlUtilsTest, EmptyDocumentWritesTheDeclarationOnly) {
    EXPECT_EQ(WriteXmlText(pugi::xml_document()), kDecl + "\r\n");
}

TEST(XmlUtilsTest, DeepNestingParsesWithoutExhaustingTheStack) {
    // At this depth, code that calls itself once per level risks running out of stack, so the test
    // too walks down with a loop. The high byte on each level shows that the conversion reaches
    // the deepest element.
    constexpr int kDepth = 100000;
    std::string text;
    for (int i = 0; i < kDepth; ++i) text += "<e a=\"\xE9\">";
    for (int i = 0; i < kDepth; ++i) text += "</e>";
    pugi::xml_document doc;
    ASSERT_TRUE(ParseXmlText(doc, text));
    pugi::xml_node deepest = doc.document_element();
    while (deepest.first_child()) deepest = deepest.first_child();
    EXPECT_STREQ(deepest.attribute("a").value(), "\xE9");
}

}  // namespace
}  // namespace orv
