#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestFolder.h"
#include "tests/templates/TemplateTestSupport.h"
#include "templates/OrvXmlCustomArea.h"
#include "templates/OrvXmlTemplate.h"

namespace orv {
namespace {

using test::ScreenDesigner;
using test::ScreenField;

struct Placed {
    std::uint32_t kind;
    int row;
    int col;
    int len;
};

// A template over a screen of the given fields, with a field of the given kind on each.
class TemplateOutput : public ::testing::Test {
protected:
    void Build(const std::vector<ScreenField>& screen, const std::vector<Placed>& fields) {
        designer.SetFields(test::MakeScreen(screen));
        for (const auto& placed : fields) {
            TOrvXmlField& field = TOrvXmlField::CreateAt(templ, nullptr, placed.len, placed.col, placed.row);
            field.SetFlags(placed.kind);
        }
    }

    ScreenDesigner designer{nullptr};
    TOrvXmlTemplate templ{&designer};
};

constexpr auto kLabel = TemplateFlag::Label;
constexpr auto kValue = TemplateFlag::Value;
constexpr auto kVar = TemplateFlag::Var;

TEST_F(TemplateOutput, ScreensBecomeElementsNamedAfterTheirCaptions) {
    const struct {
        const char* name;
        std::vector<ScreenField> screen;
        std::vector<Placed> fields;
        const char* xml;
    } kCases[] = {
        {"caption and value pairs",
         {{3, 2, "Customer:"}, {3, 12, "12345"}, {4, 2, "Name"}, {4, 12, "ACME"}},
         {{kLabel, 3, 2, 9}, {kVar, 3, 12, 5}, {kLabel, 4, 2, 4}, {kVar, 4, 12, 4}},
         "<Screen name=\"Cust\"><Customer>12345</Customer><Name>ACME</Name></Screen>"},
        {"values nest under a caption to their left",
         {{5, 2, "Address"}, {6, 4, "Street 1"}, {7, 4, "City"}},
         {{kLabel, 5, 2, 7}, {kValue, 6, 4, 8}, {kValue, 7, 4, 4}},
         "<Screen name=\"Cust\"><Address><Text>Street 1</Text><Text>City</Text></Address></Screen>"},
        {"the next caption on a row closes the last",
         {{2, 2, "Date"}, {2, 8, "16.12."}, {2, 20, "Time"}, {2, 26, "18:55"}},
         {{kLabel, 2, 2, 4}, {kVar, 2, 8, 6}, {kLabel, 2, 20, 4}, {kVar, 2, 26, 5}},
         "<Screen name=\"Cust\"><Date>16.12.</Date><Time>18:55</Time></Screen>"},
        {"a leading Var",
         {{1, 1, " lone "}, {2, 1, "Head"}},
         {{kVar, 1, 1, 6}, {kLabel, 2, 1, 4}},
         "<Screen name=\"Cust\"><Text>lone</Text><Head></Head></Screen>"},
        {"a punctuation caption wraps nothing",
         {{1, 2, "***"}, {2, 4, "v"}},
         {{kLabel, 1, 2, 3}, {kValue, 2, 4, 1}},
         "<Screen name=\"Cust\"><Text>v</Text></Screen>"},
        {"markup is escaped, control bytes blanked",
         {{1, 1, "<A & B>"}, {2, 1, std::string("x\x01y", 3)}},
         {{kValue, 1, 1, 7}, {kValue, 2, 1, 3}},
         "<Screen name=\"Cust\"><Text>&lt;A &amp; B&gt;</Text><Text>x y</Text></Screen>"},
    };
    for (const auto& c : kCases) {
        templ.Clear();
        templ.SetFileName("Cust.xtp");
        Build(c.screen, c.fields);
        const std::string xml = templ.GetXml();
        EXPECT_EQ(xml, c.xml) << c.name;
        TestFolder scratch("tpl-xml");
        EXPECT_TRUE(test::WellFormed(xml, scratch.Path())) << c.name;
    }
}

TEST_F(TemplateOutput, ACustomAreaWrapsTheFieldsInsideItUntilOneLiesOutside) {
    Build({{1, 2, "A"}, {2, 2, "B"}, {3, 30, "C"}, {3, 40, "Wide"}, {4, 2, "D"}},
          {{kValue, 1, 2, 1}, {kValue, 2, 2, 1}, {kValue, 3, 30, 1}, {kValue, 4, 2, 1}});
    auto& header = templ.Areas().AddCustomArea({0, 0, 39, 2});
    header.SetTag("Header");
    EXPECT_EQ(templ.GetXml(), "<Screen name=\"\"><Header><Text>A</Text><Text>B</Text><Text>C</Text></Header>"
                              "<Text>D</Text></Screen>");
    // A field that reaches past the right edge closes it too.
    TOrvXmlField::CreateAt(templ, nullptr, 4, 40, 3).SetFlags(kValue);
    EXPECT_EQ(templ.GetXml(), "<Screen name=\"\"><Header><Text>A</Text><Text>B</Text><Text>C</Text></Header>"
                              "<Text>Wide</Text><Text>D</Text></Screen>");
    EXPECT_EQ(templ.Areas().AreaAt(39, 2), &header);
    EXPECT_EQ(templ.Areas().AreaAt(40, 2), nullptr);
}

TEST_F(TemplateOutput, TheRootNameIsEscapedAndAreasAtOnePlaceKeepTheirOrder) {
    Build({{1, 1, "X"}}, {{kValue, 1, 1, 1}});
    TOrvXmlField::CreateAt(templ, nullptr, 1, 1, 1).SetTag("Second");
    templ.Areas().GetItem(1).SetTag("Second");
    static_cast<TOrvXmlField&>(templ.Areas().GetItem(1)).SetFlags(kValue);
    templ.SetFileName("P&L.xtp");
    EXPECT_EQ(templ.GetXml(), "<Screen name=\"P&amp;L\"><Text>X</Text><Second>X</Second></Screen>");
}

TEST_F(TemplateOutput, AFlagChangeOfACaptionUntiesItsValues) {
    Build({{1, 1, "Customer"}, {1, 12, "42"}}, {{kLabel, 1, 1, 8}});
    TOrvXmlField& caption = *templ.Fields().front();
    TOrvXmlField& value = TOrvXmlField::CreateAt(templ, &caption, 2, 12, 1);
    value.SetFlags(kVar);
    EXPECT_EQ(value.GetTagName(), "Customer");
    caption.SetFlags(kLabel | TemplateFlag::Identification);
    EXPECT_EQ(value.LabelTie(), nullptr);
    EXPECT_EQ(value.GetTagName(), "");
    // A caption that goes leaves no tie behind.
    value.SetLabelTie(&caption);
    templ.Areas().Remove(&caption);
    EXPECT_EQ(value.LabelTie(), nullptr);
    EXPECT_EQ(templ.Fields().size(), 1u);
}

TEST_F(TemplateOutput, EdgesClampToTheScreen) {
    Build({{1, 1, "X"}}, {});
    TOrvXmlField& field = TOrvXmlField::Create(templ, 5, 2, 3, 2);
    field.SetBottom(99);
    EXPECT_EQ(field.Bottom(), 24);
    field.SetTop(30);
    EXPECT_EQ(field.Top(), 23);
    field.SetRight(200);
    EXPECT_EQ(field.Right(), 80);
    field.SetLeft(0);
    EXPECT_EQ(field.Left(), 1);
    field.SetLen(0);
    EXPECT_EQ(field.Right(), field.Left() + 1);
    EXPECT_EQ(field.GetLen(), 2);
    EXPECT_GT(designer.repaints, 0);
}

TEST_F(TemplateOutput, TitlesFieldsAtCellsAndMerges) {
    Build({{1, 1, " Orders "}, {2, 1, "List"}, {5, 1, "Late"}, {3, 1, "ab"}, {3, 5, "cd"}},
          {{kValue, 1, 1, 8}, {kLabel, 2, 1, 4}, {kValue, 2, 10, 2}, {kValue, 5, 1, 4}});
    templ.MakeTitle();
    EXPECT_EQ(templ.Title(), "[Orders].[]");
    EXPECT_EQ(templ.FieldAt(0, 1), templ.Fields()[1]);
    EXPECT_EQ(templ.FieldAt(5, 1), nullptr);
    TOrvXmlField& left = TOrvXmlField::CreateAt(templ, nullptr, 2, 1, 3);
    TOrvXmlField& right = TOrvXmlField::CreateAt(templ, nullptr, 2, 5, 3);
    templ.MergeFields(left, right);
    EXPECT_EQ(left.GetText(), "ab  cd");
    EXPECT_TRUE(templ.HasFieldIn({0, 2, 6, 2}));
    EXPECT_FALSE(templ.HasFieldIn({0, 2, 4, 2}));
    templ.RemoveFieldsIn({0, 2, 6, 2});
    EXPECT_EQ(templ.FieldAt(0, 2), nullptr);
    EXPECT_EQ(templ.Fields().size(), 4u);
}

TEST(TemplateSelection, AStandaloneTemplateWithoutScreenHasNothingToShow) {
    TestFolder folder("tpl-select");
    auto templ = TOrvXmlTemplate::CreateForFolder(folder.Path().string());
    EXPECT_EQ(templ->GetXml(), "<Screen name=\"\"></Screen>");
    EXPECT_FALSE(templ->SelectTemplate());
    ASSERT_NE(templ->RuleSet(), nullptr);
}

TEST(TemplateSelection, ATemplateWithAreasIsKeptWithoutIdentifying) {
    ScreenDesigner designer(test::RowsScreen({"X"}));
    TOrvXmlTemplate templ(&designer);
    TOrvXmlField::CreateAt(templ, nullptr, 1, 1, 1);
    EXPECT_TRUE(templ.SelectTemplate());
}

TEST(TemplateSelection, TheFirstFittingRuleWinsEvenWhenItsTemplateFails) {
    TestFolder folder("tpl-select");
    const std::string rule = "<rule><match text=\"MENU\" row=\"1\" col=\"1\" len=\"4\"/></rule>";
    test::WriteBytes(folder.Path("A.xtp"), "<xml-template>" + rule + "<areas><area type=\"Label\" top=\"x\"/></areas></xml-template>");
    test::WriteBytes(folder.Path("B.xtp"), "<xml-template>" + rule + "<areas/></xml-template>");
    ScreenDesigner designer(test::RowsScreen({"MENU"}));
    TOrvXmlTemplate templ(&designer);
    std::vector<std::string> names;
    templ.OnNameChange = [&](TOrvXmlTemplate& changed) { names.push_back(changed.FileName()); };
    templ.SetFolder(folder.Path().string());
    EXPECT_FALSE(templ.SelectTemplate());
    EXPECT_EQ(templ.Areas().GetCount(), 0);
    std::filesystem::remove(folder.Path("A.xtp"));
    EXPECT_FALSE(templ.SelectTemplate()) << "the rule document stays until it is made anew";
    templ.RecreateRuleSet();
    EXPECT_TRUE(templ.SelectTemplate());
    EXPECT_EQ(templ.GetScreenName(), "B");
    EXPECT_EQ(names, (std::vector<std::string>{"B.xtp"}));
}

}  // namespace
}  // namespace orv
