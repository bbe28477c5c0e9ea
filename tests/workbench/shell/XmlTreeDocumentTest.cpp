// The XML tree's document side: rows, kinds, paths, texts, namespaces, editing and the shape
// kept across reloads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "workbench/shell/XmlTreeDocument.h"

namespace orv {
namespace xmltreetest {

using Node = XmlTreeDocument::Node;

// Every row, depth first, as "path kind".
std::vector<std::string> Rows(const XmlTreeDocument& tree) {
    std::vector<std::string> rows;
    std::vector<const Node*> pending;
    for (auto it = tree.Root().children.rbegin(); it != tree.Root().children.rend(); ++it) pending.push_back(it->get());
    while (!pending.empty()) {
        const Node* node = pending.back();
        pending.pop_back();
        rows.push_back(node->path + " " + std::to_string(node->kind));
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending.push_back(it->get());
    }
    return rows;
}

constexpr const char* kScreen =
    "<ORVANE><STATUS dir=\"OUTPUT\"/><!-- a note --><SCREEN><FIELD row=\"1\">A</FIELD>"
    "<FIELD row=\"2\">B</FIELD><FIELD row=\"3\"/><GROUP> x <ITEM/> y </GROUP></SCREEN></ORVANE>";

TEST(XmlTreeDocument, PathsAndKindsOfRepeatedNamesAttributesAndComments) {
    XmlTreeDocument tree;
    tree.SetXml(kScreen);
    EXPECT_EQ(Rows(tree), (std::vector<std::string>{
                              "ORVANE 1",
                              "ORVANE/STATUS 5",
                              "ORVANE/STATUS/@dir 4",
                              "ORVANE/! 2",
                              "ORVANE/SCREEN 6",
                              "ORVANE/SCREEN/FIELD 5",
                              "ORVANE/SCREEN/FIELD/@row 4",
                              "ORVANE/SCREEN/FIELD[1] 5",
                              "ORVANE/SCREEN/FIELD[1]/@row 4",
                              "ORVANE/SCREEN/FIELD[2] 5",
                              "ORVANE/SCREEN/FIELD[2]/@row 4",
                              "ORVANE/SCREEN/GROUP 6",
                              "ORVANE/SCREEN/GROUP/ITEM 5",
                          }));
}

TEST(XmlTreeDocument, EachKindHasItsColourAndTheOwnerHasTheLastWord) {
    XmlTreeDocument tree;
    const struct {
        int kind;
        std::uint32_t color;
    } kCases[] = {{0, 0xEE0000}, {1, 0xFFFFFF}, {2, 0xEEEEEE}, {3, 0xEEFFEE}, {4, 0xEEEEFF},
                  {5, 0xEEFFEE}, {6, 0xFFFFFF}, {7, 0x123456}, {-3, 0x123456}};
    for (const auto& c : kCases) {
        Node node;
        node.kind = c.kind;
        EXPECT_EQ(tree.GetBackColor(node, 0x123456), c.color) << c.kind;
    }
    tree.OnGetBackColor = [](const Node& node, std::uint32_t& color) {
        if (node.kind == xkComment) color = 0x010203;
    };
    Node comment;
    comment.kind = xkComment;
    EXPECT_EQ(tree.GetBackColor(comment, 0), 0x010203u);
}

TEST(XmlTreeDocument, TextsOfTheNodeAndValueColumns) {
    XmlTreeDocument tree;
    tree.SetXml(kScreen);
    Node* status = tree.FindPath("ORVANE/STATUS");
    Node* group = tree.FindPath("ORVANE/SCREEN/GROUP");
    const struct {
        const char* path;
        const char* node;
        const char* value;
    } kCases[] = {
        {"ORVANE/STATUS", "STATUS dir=\"OUTPUT\"", ""},
        {"ORVANE/STATUS/@dir", "dir", "OUTPUT"},
        {"ORVANE/!", "a note", ""},
        {"ORVANE/SCREEN/FIELD[1]", "FIELD row=\"2\"", "B"},
        {"ORVANE/SCREEN/FIELD[2]", "FIELD row=\"3\"", ""},
        {"ORVANE/SCREEN/GROUP", "GROUP", "x y"},
    };
    for (const auto& c : kCases) {
        Node* node = tree.FindPath(c.path);
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(tree.GetText(*node, 0), c.node) << c.path;
        EXPECT_EQ(tree.GetText(*node, 1), c.value) << c.path;
        EXPECT_EQ(tree.GetHint(*node, 0, "tree"), c.path);
        EXPECT_EQ(tree.GetHint(*node, 1, "tree"), "tree");
    }
    // Expanded, an element's attributes are its rows, no longer part of its text.
    status->expanded = true;
    EXPECT_EQ(tree.GetText(*status, 0), "STATUS");
    EXPECT_EQ(group->kind, xkParent);
}

TEST(XmlTreeDocument, AnUndeclaredPrefixLoadsAndReadsBackWithoutDummies) {
    XmlTreeDocument tree;
    tree.XmlNamespaces = {"xsl", "xwl", "ee"};
    const std::string text = "<?xml version=\"1.0\"?>\r\n<xsl:stylesheet version=\"1.0\"><xsl:template match=\"/\"/></xsl:stylesheet>";
    tree.SetXml(text);
    EXPECT_EQ(tree.Xml(), "<xsl:stylesheet version=\"1.0\"><xsl:template match=\"/\"/></xsl:stylesheet>");
    // The dummies are no rows; the document's own attributes are.
    EXPECT_EQ(Rows(tree), (std::vector<std::string>{"xsl:stylesheet 1", "xsl:stylesheet/@version 4",
                                                    "xsl:stylesheet/xsl:template 5", "xsl:stylesheet/xsl:template/@match 4"}));
}

TEST(XmlTreeDocument, NamespaceAdjustmentsOfTheText) {
    XmlTreeDocument tree;
    tree.XmlNamespaces = {" a ", "b"};
    const struct {
        const char* in;
        bool loading;
        const char* out;
    } kCases[] = {
        {"<r/>", true, "<?xml version=\"1.0\"?>\r\n<r xmlns:a=\"dummy\" xmlns:b=\"dummy\"/>"},
        {"<?xml version=\"1.0\"?>\n <r x=\"1\">t</r>", true,
         "<?xml version=\"1.0\"?>\r\n<r x=\"1\" xmlns:a=\"dummy\" xmlns:b=\"dummy\">t</r>"},
        {"<r xmlns:a=\"dummy\" xmlns:b=\"dummy\">t</r>", false, "<r>t</r>"},
        // Removal stops at the first declaration that is no dummy.
        {"<r xmlns:a=\"dummy\" xmlns:c=\"urn:c\" xmlns:b=\"dummy\"/>", false,
         "<r xmlns:c=\"urn:c\" xmlns:b=\"dummy\"/>"},
        {"<r><s xmlns:a=\"dummy\"/></r>", false, "<r><s xmlns:a=\"dummy\"/></r>"},
    };
    for (const auto& c : kCases) EXPECT_EQ(tree.AdjustNamespaces(c.in, c.loading), c.out) << c.in;
    XmlTreeDocument plain;
    EXPECT_EQ(plain.AdjustNamespaces("<?xml version=\"1.0\"?><r/>", true), "<?xml version=\"1.0\"?><r/>");
}

TEST(XmlTreeDocument, ABrokenDocumentSaysWhereAndKeepsTheOldOne) {
    XmlTreeDocument tree;
    tree.SetXml("<a>old</a>");
    const struct {
        const char* text;
        const char* message;
    } kCases[] = {
        {"<a>\n  <b>\n</a>", "Parse Error: Start-end tags mismatch(Line: 3, Pos: 3)"},
        {"<a>\xE9\xE9\n<b x=1/></a>", "Parse Error: Error parsing element attribute(Line: 2, Pos: 6)"},
        {"just text", "Parse Error: No document element found(Line: 1, Pos: 10)"},
    };
    for (const auto& c : kCases) {
        try {
            tree.SetXml(c.text);
            ADD_FAILURE() << c.text;
        } catch (const EXmlParseError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
        EXPECT_EQ(tree.Xml(), "<a>old</a>");
    }
    tree.SetXml("");
    EXPECT_FALSE(tree.HasDocument());
    EXPECT_EQ(tree.Xml(), "");
}

TEST(XmlTreeDocument, ByteTextSurvivesTheRoundTrip) {
    XmlTreeDocument tree;
    const std::string text = "<a v=\"\xC4\">caf\xE9 &amp; \xFF</a>";
    tree.SetXml(text);
    EXPECT_EQ(tree.Xml(), text);
    EXPECT_EQ(tree.GetText(*tree.FindPath("a"), 1), "caf\xE9 & \xFF");
}

TEST(XmlTreeDocument, AReloadOfTheSameShapeKeepsCollapsedTopAndFocus) {
    XmlTreeDocument tree;
    tree.SetXml(kScreen);
    // Top level starts expanded, the rest collapsed.
    EXPECT_TRUE(tree.FindPath("ORVANE")->expanded);
    EXPECT_FALSE(tree.FindPath("ORVANE/SCREEN")->expanded);
    tree.FindPath("ORVANE/SCREEN")->expanded = true;
    tree.FindPath("ORVANE/SCREEN/GROUP")->expanded = true;
    const XmlTreeDocument::ExpandedState view{{}, "ORVANE/SCREEN", "ORVANE/SCREEN/FIELD[1]"};
    std::string other = kScreen;
    other.replace(other.find(">A<"), 3, ">Z<");
    const auto restored = tree.SetDocument(tree.ParseXml(other), &view);
    ASSERT_NE(restored.top, nullptr);
    ASSERT_NE(restored.focused, nullptr);
    EXPECT_EQ(restored.top->path, "ORVANE/SCREEN");
    EXPECT_EQ(restored.focused->path, "ORVANE/SCREEN/FIELD[1]");
    EXPECT_TRUE(tree.FindPath("ORVANE/SCREEN")->expanded);
    EXPECT_TRUE(tree.FindPath("ORVANE/SCREEN/GROUP")->expanded);
    // The collapsed ones stay collapsed.
    for (const char* path : {"ORVANE/STATUS", "ORVANE/SCREEN/FIELD", "ORVANE/SCREEN/FIELD[2]"})
        EXPECT_FALSE(tree.FindPath(path)->expanded) << path;
    EXPECT_EQ(tree.GetText(*tree.FindPath("ORVANE/SCREEN/FIELD"), 1), "Z");
    std::optional<XmlTreeDocument::ExpandedState> none;
    EXPECT_THROW(
        {
            try {
                tree.ExpandedStateRestore(none);
            } catch (const std::logic_error& e) {
                EXPECT_STREQ(e.what(), "ExpandedStateRestore: No saved state.");
                throw;
            }
        },
        std::logic_error);
}

TEST(XmlTreeDocument, AutoExpandAndHideDocumentElement) {
    XmlTreeDocument tree;
    tree.AutoExpand = aeDisabled;
    tree.SetXml(kScreen);
    EXPECT_FALSE(tree.FindPath("ORVANE")->expanded);
    XmlTreeDocument full;
    full.AutoExpand = aeFullExpand;
    full.SetXml(kScreen);
    EXPECT_TRUE(full.FindPath("ORVANE/SCREEN/GROUP")->expanded);
    EXPECT_FALSE(full.FindPath("ORVANE/SCREEN/GROUP/ITEM")->expanded) << "no children, nothing to expand";
    XmlTreeDocument hidden;
    hidden.HideDocumentElement = true;
    hidden.SetXml(kScreen);
    std::vector<std::string> top;
    for (const auto& node : hidden.Root().children) top.push_back(node->path);
    EXPECT_EQ(top, (std::vector<std::string>{"STATUS", "!", "SCREEN"}));
}

TEST(XmlTreeDocument, CheckNodeReplacesReKindsAndDrops) {
    XmlTreeDocument tree;
    tree.UseTextNodes = true;
    int offered = 0;
    tree.OnCheckNode = [&](XmlTreeDocument&, Node*, XmlTreeDocument::CheckedNode& node, int& kind, bool& add) {
        ++offered;
        const std::string name = node.dom.name();
        if (node.attribute) {
            add = false;  // no attribute rows
        } else if (node.dom.type() == pugi::node_pcdata) {
            add = true;  // text rows are offered, not added by themselves
        } else if (name == "OLD") {
            node.dom = node.dom.parent().child("NEW");  // re-check the replacement
            kind = -1;
        } else if (name == "NEW") {
            kind = 9;
        }
    };
    tree.SetXml("<r a=\"1\">t<OLD/><NEW/></r>");
    EXPECT_EQ(Rows(tree), (std::vector<std::string>{"r 1", "r/! 3", "r/OLD 9", "r/NEW 9"}));
    EXPECT_EQ(tree.GetText(*tree.FindPath("r/!"), 1), "t");
    EXPECT_GE(offered, 6);
    // A handler that never settles drops the node instead of looping.
    tree.OnCheckNode = [](XmlTreeDocument&, Node*, XmlTreeDocument::CheckedNode&, int& kind, bool&) { kind = -1; };
    tree.SetXml("<r><x/></r>");
    EXPECT_TRUE(tree.Root().children.empty());
}

TEST(XmlTreeDocument, EditingRulesAndClearingALeafValue) {
    XmlTreeDocument tree;
    tree.SetXml(kScreen);
    const struct {
        const char* path;
        bool main;
        bool value;
    } kCases[] = {
        {"ORVANE", false, false},           {"ORVANE/SCREEN", false, false},
        {"ORVANE/SCREEN/FIELD", false, true}, {"ORVANE/STATUS/@dir", false, true},
        {"ORVANE/!", true, false},
    };
    for (const auto& c : kCases) {
        const Node& node = *tree.FindPath(c.path);
        EXPECT_EQ(tree.CanEdit(node, 0), c.main) << c.path;
        EXPECT_EQ(tree.CanEdit(node, 1), c.value) << c.path;
    }
    // Refused in the main column: the element stays as it was.
    Node& field = *tree.FindPath("ORVANE/SCREEN/FIELD");
    tree.NewText(field, 0, "X");
    EXPECT_EQ(tree.GetText(field, 1), "A");
    tree.NewText(field, 1, "new");
    EXPECT_EQ(tree.GetText(field, 1), "new");
    field.expanded = true;
    tree.NewText(field, 1, "");
    EXPECT_FALSE(field.dom.first_child());
    EXPECT_TRUE(field.expanded) << "its attribute row keeps it expandable";
    tree.NewText(*tree.FindPath("ORVANE/STATUS/@dir"), 1, "INPUT");
    tree.NewText(*tree.FindPath("ORVANE/!"), 0, "changed");
    EXPECT_NE(tree.Xml().find("<STATUS dir=\"INPUT\"/><!--changed--><SCREEN><FIELD row=\"1\"/>"), std::string::npos)
        << tree.Xml();
}

TEST(XmlTreeDocument, ValueColumnSettingAndGetData) {
    XmlTreeDocument tree;
    EXPECT_FALSE(tree.SetValueColumn(0));
    EXPECT_EQ(tree.ValueColumn(), 1);
    EXPECT_TRUE(tree.SetValueColumn(-7));
    EXPECT_EQ(tree.ValueColumn(), XmlTreeDocument::kNoValueColumn);
    tree.SetXml("<a>v</a>");
    EXPECT_EQ(tree.GetText(*tree.FindPath("a"), 1), "");
    try {
        XmlTreeDocument::GetData(nullptr);
        ADD_FAILURE();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "GetData: Node must not be nil.");
    }
    tree.Clear();
    EXPECT_TRUE(tree.Root().children.empty());
    EXPECT_EQ(tree.Xml(), "");
}

}  // namespace xmltreetest
}  // namespace orv
