#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestFolder.h"
#include "tests/templates/TemplateTestSupport.h"
#include "templates/OrvXmlTable.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/TemplateText.h"

namespace orv {
namespace {

using test::ScreenDesigner;
using test::ScreenField;

// A template over a screen of the given fields.
class TableLayout : public ::testing::Test {
protected:
    TOrvXmlTable& Table(const std::vector<ScreenField>& screen, int left, int top, int right, int bottom) {
        designer.SetFields(test::MakeScreen(screen));
        return templ.Areas().AddTable({left - 1, top - 1, right - 1, bottom - 1});
    }

    static std::vector<int> Lefts(const TOrvXmlTable& table) {
        std::vector<int> lefts;
        for (int i = 0; i < table.GetColumnCount(); ++i) lefts.push_back(table.GetColumn(i).GetLeft());
        return lefts;
    }

    static std::vector<std::string> Names(const TOrvXmlTable& table) {
        std::vector<std::string> names;
        for (int i = 0; i < table.GetColumnCount(); ++i) names.push_back(table.GetColumn(i).GetName());
        return names;
    }

    TestFolder folder{"tpl-table"};
    ScreenDesigner designer{nullptr};
    TOrvXmlTemplate templ{&designer};
};

std::vector<ScreenField> Orders(int firstRow, int lastRow) {
    std::vector<ScreenField> fields;
    for (int row = firstRow; row <= lastRow; ++row) {
        fields.push_back({row, 2, "ORDER"});
        fields.push_back({row, 12, std::to_string(1000 + row)});
        fields.push_back({row, 30, "16.12.26"});
    }
    return fields;
}

TEST_F(TableLayout, ColumnsAndHeaderRowsComeFromTheScreen) {
    const struct {
        const char* name;
        std::vector<ScreenField> screen;
        int left, top, right, bottom;
        std::vector<int> lefts;
        int headerRows;
        std::vector<std::string> names;
    } kCases[] = {
        {"three runs cut in the middle of their gaps", Orders(5, 10), 2, 5, 41, 10, {2, 9, 23}, 0,
         {"Col1", "Col2", "Col3"}},
        {"a value on the table's last position starts no column",
         {{5, 2, "AB"}, {5, 9, "Z"}, {6, 10, "Y"}}, 2, 5, 10, 6, {2}, 0, {"Col1"}},
        {"one short of the last position does (a line's last character never counts)",
         {{5, 2, "AB"}, {5, 8, "Z"}, {5, 9, "  "}}, 2, 5, 10, 6, {2, 6}, 0, {"Col1", "Col2"}},
        {"an empty input field counts as occupied",
         {{5, 2, "AB"}, {5, 8, "   ", true}}, 2, 5, 20, 6, {2, 6}, 0, {"Col1", "Col2"}},
        {"a three-row table has no header rows",
         {{5, 2, "Order"}, {6, 2, "No."}, {7, 2, "17"}}, 2, 5, 20, 7, {2}, 0, {"Col1"}},
        {"digits only in the first two rows give none",
         {{5, 2, "17"}, {6, 2, "18"}, {7, 2, "a"}, {8, 2, "b"}}, 2, 5, 20, 8, {2}, 0, {"Col1"}},
        {"captions over numbers are header rows and the title",
         {{5, 2, "Order"}, {6, 2, "No."}, {7, 2, "17"}, {8, 2, "18"}, {9, 2, "19"}, {5, 12, "Name"}, {7, 12, "A"}},
         2, 5, 30, 9, {2, 9}, 2, {"OrderNo", "Name"}},
        {"a blank rectangle has no columns", {{1, 1, "x"}}, 10, 5, 30, 9, {}, 0, {}},
        {"fields past the screen take part with their cells on it",
         {{5, 75, "ABCDEFGHIJKLMN"}, {30, 2, "gone"}, {6, 90, "gone"}}, 70, 5, 80, 7, {70}, 0, {"Col1"}},
    };
    for (const auto& c : kCases) {
        templ.Clear();
        TOrvXmlTable& table = Table(c.screen, c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(Lefts(table), c.lefts) << c.name;
        EXPECT_EQ(table.HeaderRows(), c.headerRows) << c.name;
        EXPECT_EQ(Names(table), c.names) << c.name;
    }
}

TEST_F(TableLayout, RowsBecomeElementsOfTheVisibleColumns) {
    TOrvXmlTable& table = Table({{5, 2, "Order"}, {6, 2, "No."}, {7, 2, "17"}, {8, 2, "18"}, {8, 12, "<B&>"},
                                 {9, 12, "only-here"}},
                                2, 5, 30, 10);
    ASSERT_EQ(Lefts(table), (std::vector<int>{2, 9}));
    EXPECT_EQ(table.GetOwnXml(),
              "<Table><Row><OrderNo>17</OrderNo><Col2></Col2></Row>"
              "<Row><OrderNo>18</OrderNo><Col2>&lt;B&amp;&gt;</Col2></Row>"
              "<Row><OrderNo></OrderNo><Col2>only-here</Col2></Row></Table>");
    // A hidden column's text still keeps its row.
    table.GetColumn(1).Visible = false;
    table.SetRowTag("Order line");
    EXPECT_EQ(table.GetOwnXml(),
              "<Table><OrderLine><OrderNo>17</OrderNo></OrderLine><OrderLine><OrderNo>18</OrderNo></OrderLine>"
              "<OrderLine><OrderNo></OrderNo></OrderLine></Table>");
    // Tags that make no name: the row tag stays, the table writes no enclosing element.
    table.SetRowTag("***");
    EXPECT_EQ(table.GetRowTag(), "OrderLine");
    table.SetTag("***");
    EXPECT_EQ(table.GetOwnXml(), "<OrderLine><OrderNo>17</OrderNo></OrderLine><OrderLine><OrderNo>18</OrderNo>"
                                 "</OrderLine><OrderLine><OrderNo></OrderNo></OrderLine>");
    EXPECT_EQ(templ.GetXml(), "<Screen name=\"\">" + table.GetOwnXml() + "</Screen>");
    EXPECT_TRUE(test::WellFormed(templ.GetXml(), folder.Path()));

    // A new table takes the place of the fields inside it.
    templ.Clear();
    TOrvXmlField::CreateAt(templ, nullptr, 3, 12, 6);
    TOrvXmlField::CreateAt(templ, nullptr, 3, 12, 2);
    TOrvXmlTable& blank = Table({{1, 1, "x"}}, 10, 5, 30, 9);
    ASSERT_EQ(templ.Fields().size(), 1u);
    EXPECT_EQ(templ.Fields()[0]->GetRow(), 2);
    EXPECT_EQ(blank.GetRowTag(), "Row");
    EXPECT_EQ(blank.GetOwnXml(), "<Table></Table>");
}

TEST_F(TableLayout, ColumnOperationsKeepTheColumnsInOrder) {
    TOrvXmlTable& table = Table({{5, 5, "x"}, {5, 40, "y"}}, 5, 5, 35, 9);
    ASSERT_EQ(table.Width(), 30);
    ASSERT_EQ(table.GetColumnCount(), 1);
    table.SetColumnCount(3);
    EXPECT_EQ(Lefts(table), (std::vector<int>{5, 15, 25}));
    EXPECT_EQ(table.GetColumn(2).GetWidth(), 10);
    // A left past the table's right is refused; one before the previous column moves after it.
    table.GetColumn(2).SetLeft(36);
    EXPECT_EQ(table.GetColumn(2).GetLeft(), 25);
    table.GetColumn(2).SetLeft(12);
    EXPECT_EQ(table.GetColumn(2).GetLeft(), 16);
    table.SetColumnCount(1);
    EXPECT_EQ(Lefts(table), (std::vector<int>{5}));
    EXPECT_EQ(table.GetColumn(0).GetWidth(), 30);
    // Typed titles give way to derived ones.
    table.GetColumn(0).Title = "Typed";
    table.SetHeaderRows(0);
    EXPECT_EQ(table.GetColumn(0).GetName(), "Col1");
    EXPECT_THROW(table.GetColumn(1), std::out_of_range);
}

TEST_F(TableLayout, TablesGoThroughTemplateFiles) {
    const std::vector<ScreenField> screen = {{5, 2, "Order"}, {6, 2, "No."}, {7, 2, "17"}, {8, 2, "18"},
                                             {5, 12, "Name"}, {7, 12, "ACME"}};
    TOrvXmlTable& table = Table(screen, 2, 5, 30, 9);
    table.GetColumn(1).Visible = false;
    table.SetRowTag("Order");
    const std::string xml = templ.GetXml();
    templ.SaveToFile(folder.Path("Orders.xtp"));
    const std::string saved = test::ReadBytes(folder.Path("Orders.xtp"));
    EXPECT_NE(saved.find("<area id=\"" + table.Id() + "\" tag=\"Table\" top=\"5\" left=\"2\" bottom=\"9\" "
                         "right=\"30\" type=\"Table\" row-tag=\"Order\">\r\n      <header-rows>2</header-rows>\r\n"
                         "      <columns>\r\n        <column title=\"OrderNo\" left=\"2\" />\r\n"
                         "        <column title=\"Name\" left=\"9\" visible=\"n\" />"),
              std::string::npos)
        << saved;

    TOrvXmlTemplate again(&designer);
    again.LoadFromFile(folder.Path("Orders.xtp"));
    EXPECT_EQ(again.GetXml(), xml);

    // An empty title is derived on load; a header-rows that is no number fails the load.
    const std::string head = "<xml-template><rule/><areas><area top=\"5\" left=\"2\" bottom=\"9\" right=\"10\" "
                             "type=\"table\" row-tag=\"R\"><header-rows>";
    test::WriteBytes(folder.Path("Derived.xtp"),
                     head + "2</header-rows><columns><column title=\"\" left=\"2\"/></columns></area></areas>"
                            "</xml-template>");
    again.LoadFromFile(folder.Path("Derived.xtp"));
    ASSERT_EQ(again.Areas().GetCount(), 1);
    const auto& loaded = static_cast<const TOrvXmlTable&>(again.Areas().GetItem(0));
    EXPECT_EQ(loaded.GetColumn(0).Title, "OrderNo");
    EXPECT_EQ(loaded.GetRowTag(), "R");
    test::WriteBytes(folder.Path("Bad.xtp"),
                     head + "x</header-rows><columns/></area></areas></xml-template>");
    EXPECT_THROW(again.LoadFromFile(folder.Path("Bad.xtp")), ETemplateError);
    ASSERT_EQ(again.Areas().GetCount(), 1);
    EXPECT_EQ(&again.Areas().GetItem(0), &loaded);
}

// Every number a file gives an area, a column, the header rows or a match is held to the
// screen (kMaxScreenSide without one), so no sum over them overflows and no loop over rows runs
// past the screen.
TEST_F(TableLayout, NumbersFromAFileAreHeldToTheScreen) {
    constexpr const char* kMax = "2147483647";
    constexpr const char* kMin = "-2147483648";
    const struct {
        const char* name;
        bool screen;  // the Orders screen of 24 rows and 80 columns, else none
        std::string top, left, bottom, right, headerRows, secondLeft;
        int wantTop, wantLeft, wantBottom, wantRight, wantHeaderRows, wantSecondLeft;
    } kCases[] = {
        {"header rows near 2^31 cover the table", true, "5", "2", "9", "30", kMax, "9", 5, 2, 9, 30, 5, 9},
        {"negative header rows are none", true, "5", "2", "9", "30", kMin, "9", 5, 2, 9, 30, 0, 9},
        {"edges beyond the screen come to its last rows and column", true, kMax, kMin, kMax, kMax, kMax, kMax, 23, 1,
         24, 80, 2, 80},
        {"a column left far before the table follows the one before it", true, "5", "2", "9", "30", "0", kMin, 5, 2,
         9, 30, 0, 3},
        {"without a screen the edges stop at 255", false, "200", "3", kMax, kMax, kMax, "40", 200, 3, 255, 255, 56,
         40},
    };
    for (const auto& c : kCases) {
        designer.SetFields(c.screen ? test::MakeScreen(Orders(5, 10)) : nullptr);
        const std::string file = folder.Path("Numbers.xtp");
        test::WriteBytes(file, "<xml-template><rule><match text=\"x\" row=\"" + std::string(kMin) + "\" col=\"" +
                                   kMin + "\" len=\"" + kMax + "\"/></rule><areas><area tag=\"T\" top=\"" + c.top +
                                   "\" left=\"" + c.left + "\" bottom=\"" + c.bottom + "\" right=\"" + c.right +
                                   "\" type=\"Table\"><header-rows>" + c.headerRows +
                                   "</header-rows><columns><column title=\"A\" left=\"" + c.left +
                                   "\"/><column title=\"B\" left=\"" + c.secondLeft +
                                   "\"/></columns></area></areas></xml-template>");
        templ.LoadFromFile(file);
        ASSERT_EQ(templ.Areas().GetCount(), 1) << c.name;
        const auto& table = static_cast<const TOrvXmlTable&>(templ.Areas().GetItem(0));
        EXPECT_EQ((std::vector<int>{table.Top(), table.Left(), table.Bottom(), table.Right()}),
                  (std::vector<int>{c.wantTop, c.wantLeft, c.wantBottom, c.wantRight}))
            << c.name;
        EXPECT_EQ(table.HeaderRows(), c.wantHeaderRows) << c.name;
        ASSERT_EQ(table.GetColumnCount(), 2) << c.name;
        EXPECT_EQ(table.GetColumn(1).StoredLeft(), c.wantSecondLeft) << c.name;
        EXPECT_GE(table.GetColumn(1).GetWidth(), 0) << c.name;
        if (!c.screen) continue;
        // The rows below the header rows, each a row the screen has.
        const std::string xml = table.GetOwnXml();
        std::size_t rows = 0;
        for (auto at = xml.find("<Row>"); at != std::string::npos; at = xml.find("<Row>", at + 1)) ++rows;
        EXPECT_EQ(rows, static_cast<std::size_t>(c.wantBottom - c.wantTop + 1 - c.wantHeaderRows)) << c.name << xml;
    }

    // The inspector's header rows are held to the table too.
    designer.SetFields(test::MakeScreen(Orders(5, 10)));
    TOrvXmlTable& made = Table(Orders(5, 10), 2, 5, 30, 9);
    for (const int rows : {INT32_MAX, INT32_MIN, 3}) {
        made.SetHeaderRows(rows);
        EXPECT_EQ(made.HeaderRows(), std::clamp(rows, 0, 5)) << rows;
    }
}

}  // namespace
}  // namespace orv
