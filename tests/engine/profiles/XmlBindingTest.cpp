/*
 * Pins how XmlNode and XmlNodeCollection read, write and arrange attributes and child elements in
 * a pugixml document. The fixture owns one document and hands out wrappers over its root element,
 * so calls within a test see what earlier calls left on that element. Reads are checked against
 * tables of texts and values, writes against the serialized text or the pugixml tree behind the
 * wrappers. The collection tests use a list that also holds an element of another name, to show
 * that only elements of the item name take part.
 */
#include "engine/profiles/XmlBinding.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/profiles/XmlUtils.h"
#include "tests/engine/profiles/XmlLint.h"

namespace orv {
namespace {

class XmlBindingTest : public ::testing::Test {
protected:
    // Only the first call appends the element; later calls find it through document_element, so a
    // test may call this repeatedly without getting a second root.
    XmlNode Root() {
        pugi::xml_node root = m_document->document_element();
        if (!root) root = m_document->append_child("Root");
        return XmlNode(m_document, root);
    }

    // Root with a single attribute V of the given text, or none.
    XmlNode WithValue(std::optional<std::string> text) {
        XmlNode root = Root();
        // The same root serves each row of a table, so the previous row's V has to go first, or a
        // nullopt row would still read the old text.
        root.Node().remove_attribute("V");
        if (text) root.SetText("V", *text);
        return root;
    }

    XmlDocumentPtr m_document = std::make_shared<pugi::xml_document>();
};

struct IntegerCase {
    std::optional<std::string> text;    // nullopt: no attribute
    std::optional<std::int32_t> value;  // nullopt: EXmlConversionError
};

TEST_F(XmlBindingTest, IntegersReadByTheConversionRules) {
    // A $ marks hexadecimal: $1F is 16 + 15 = 31, and $FFFFFFFF fills all 32 bits and reads as -1.
    // Decimal 2147483648 is one past the largest value and is refused, as are blanks on either
    // side.
    const IntegerCase kCases[] = {
        {"2323", 2323},     {"-17", -17}, {"+5", 5},          {"$1F", 31},
        {"$FFFFFFFF", -1},  {"True", 1},  {"false", 0},       {"2147483647", 2147483647},
        {"2147483648", {}}, {"", {}},     {std::nullopt, {}}, {"abc", {}},
        {" 12", {}},        {"12 ", {}},  {"1.5", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text.value_or("(missing)"));
        const XmlNode node = WithValue(c.text);
        if (c.value) {
            EXPECT_EQ(node.GetInteger("V"), *c.value);
        } else {
            EXPECT_THROW(node.GetInteger("V"), EXmlConversionError);
        }
    }
}

struct BooleanCase {
    std::optional<std::string> text;
    std::optional<bool> value;
};

TEST_F(XmlBindingTest, BooleansReadByTheConversionRules) {
    // Numbers count as well as words: 0 is false, while -3 and $10 are true because they are not
    // zero. An empty or missing text throws and does not pass for false.
    const BooleanCase kCases[] = {
        {"True", true}, {"TRUE", true}, {"false", false}, {"1", true},   {"0", false},       {"-3", true},
        {"$10", true},  {"", {}},       {"yes", {}},      {"maybe", {}}, {std::nullopt, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text.value_or("(missing)"));
        const XmlNode node = WithValue(c.text);
        if (c.value) {
            EXPECT_EQ(node.GetBoolean("V"), *c.value);
        } else {
            EXPECT_THROW(node.GetBoolean("V"), EXmlConversionError);
        }
    }
}

TEST_F(XmlBindingTest, TextsAndCharacters) {
    // Unlike GetInteger and GetBoolean, GetText does not throw on a missing attribute but gives an
    // empty text.
    EXPECT_EQ(WithValue(std::nullopt).GetText("V"), "");
    EXPECT_FALSE(Root().HasAttribute("V")) << "reading adds nothing";
    EXPECT_EQ(WithValue(" a  b \xE9").GetText("V"), " a  b \xE9");

    EXPECT_EQ(WithValue(std::nullopt).GetCharacter("V", 'A'), 'A');
    // The default stands in for an empty attribute as well as a missing one; from a longer text
    // only the first character is taken.
    EXPECT_EQ(WithValue("").GetCharacter("V", 'A'), 'A');
    EXPECT_EQ(WithValue("XYZ").GetCharacter("V", 'A'), 'X');
}

TEST_F(XmlBindingTest, SettersWriteTheValueForms) {
    XmlNode root = Root();
    root.SetInteger("I", -42);
    root.SetBoolean("T", true);
    root.SetBoolean("F", false);
    root.SetCharacter("C", 'B');
    root.SetText("S", "x & y");
    root.SetText("E", "");
    root.SetInteger("I", 7);  // replaces, keeps its place

    const std::string text = WriteXmlText(*m_document);
    // E was set to an empty text and is still written, so empty and missing stay distinct in the
    // file.
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
              "<Root I=\"7\" T=\"True\" F=\"False\" C=\"B\" S=\"x &amp; y\" E=\"\" />\r\n");
    EXPECT_TRUE(orv::testing::XmlLintAccepts(text));
    EXPECT_TRUE(root.HasAttribute("E"));
}

TEST_F(XmlBindingTest, NodesMustBelongToTheirDocument) {
    pugi::xml_document other;
    const pugi::xml_node foreign = other.append_child("Foreign");
    // The element itself is valid here, but it lives in the tree of another document, which is
    // enough to refuse it.
    EXPECT_THROW(XmlNode(m_document, foreign), std::invalid_argument);
    EXPECT_THROW(XmlNode(m_document, pugi::xml_node()), std::invalid_argument);
    EXPECT_THROW(XmlNode(nullptr, foreign), std::invalid_argument);
    EXPECT_THROW(XmlNode(m_document, *m_document), std::invalid_argument) << "the document node is no element";
}

using ItemCollection = XmlNodeCollection<XmlNode>;

std::vector<std::string> ItemNames(const ItemCollection& items) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < items.Count(); ++i) names.push_back(items.Items(i).GetText("N"));
    return names;
}

TEST_F(XmlBindingTest, CollectionsAddInsertDeleteAndClear) {
    pugi::xml_node list = Root().Node().append_child("List");
    list.append_child("Other");  // not an item: neither counted nor touched
    ItemCollection items(m_document, list, "Item");
    EXPECT_EQ(items.Count(), 0u);

    items.Add().SetText("N", "b");
    items.Add().SetText("N", "d");
    // The list holds b, d at this point. Insert(0) gives a, b, d, Insert(2) gives a, b, c, d, and
    // Insert(4) equals Count() and so appends e.
    items.Insert(0).SetText("N", "a");
    items.Insert(2).SetText("N", "c");
    items.Insert(4).SetText("N", "e");
    EXPECT_EQ(ItemNames(items), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_THROW(items.Insert(6), std::out_of_range);
    EXPECT_THROW(items.Items(5), std::out_of_range);

    items.Delete(1);
    // Indexes shift after each deletion: without b the list is a, c, d, e, so index 3 now means e.
    items.Delete(3);
    EXPECT_EQ(ItemNames(items), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_THROW(items.Delete(3), std::out_of_range);

    items.Clear();
    EXPECT_EQ(items.Count(), 0u);
    EXPECT_TRUE(list.child("Other")) << "other children stay";
}

TEST_F(XmlBindingTest, AddedItemsFollowTheLastItem) {
    pugi::xml_node list = Root().Node().append_child("List");
    list.append_child("Item");
    list.append_child("Other");
    ItemCollection items(m_document, list, "Item");
    items.Add();

    std::vector<std::string> order;
    // The order is read from the pugixml tree, because the collection would not show where Other
    // stands.
    for (const pugi::xml_node child : list.children()) order.emplace_back(child.name());
    EXPECT_EQ(order, (std::vector<std::string>{"Item", "Item", "Other"}));
}

}  // namespace
}  // namespace orv
