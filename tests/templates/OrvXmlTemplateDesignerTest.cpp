#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "automation/hotspots/HotspotRegex.h"
#include "tests/templates/TemplateTestSupport.h"
#include "templates/OrvXmlField.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/OrvXmlTemplateDesigner.h"
#include "templates/TemplateText.h"

namespace orv {
namespace {

using test::ScreenField;

// "kind row,col,len 'text'" per field, "+T" for a title, "^n" for a tie to field n.
std::string DumpFields(const TOrvXmlTemplate& templ) {
    std::string out;
    const auto& fields = templ.Fields();
    for (const TOrvXmlField* field : fields) {
        if (!out.empty()) out += " | ";
        out += field->Has(TemplateFlag::Label) ? "L" : field->Has(TemplateFlag::Var) ? "Var" : "V";
        if (field->Has(TemplateFlag::Title)) out += "+T";
        out += " " + std::to_string(field->GetRow()) + "," + std::to_string(field->GetCol()) + "," +
               std::to_string(field->GetLen()) + " '" + std::string(TrimControl(field->GetText())) + "'";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (field->LabelTie() == fields[i]) out += " ^" + std::to_string(i);
        }
    }
    return out;
}

class DesignerAnalysis : public ::testing::Test {
protected:
    // The fields as the analysis leaves them before identification marks (which unties labels).
    std::string Analyse(const std::vector<ScreenField>& screen, int cols = 80, int rows = 24) {
        const auto fields = test::MakeScreen(screen, cols, rows);
        designer.LoadFields(fields.get());
        std::string dump;
        int fired = 0;
        designer.OnAfterAnalysis = [&](TOrvXmlTemplateDesigner&) {
            dump = DumpFields(designer.XmlTemplate());
            ++fired;
        };
        designer.AnalyseScreen();
        EXPECT_EQ(fired, 1);
        return dump;
    }

    TOrvXmlTemplateDesigner designer;
};

const std::string kNuls(10, '\0');

TEST_F(DesignerAnalysis, PiecesBecomeLabelsValuesAndInputs) {
    const struct {
        const char* name;
        std::vector<ScreenField> screen;
        const char* fields;
    } kCases[] = {
        {"a colon and two blanks: label and tied value",
         {{5, 2, "Name:  JOHN SMITH"}},
         "L 5,2,5 'Name:' | Var 5,7,74 'JOHN SMITH' ^0"},
        {"three blanks: the separator cuts first",
         {{5, 2, "Name:   JOHN SMITH"}},
         "L 5,2,5 'Name:' | Var 5,7,74 'JOHN SMITH' ^0"},
        {"an empty input field and its label",
         {{6, 2, "Customer"}, {6, 11, kNuls, true}, {6, 22, "Total"}},
         "L 6,2,8 'Customer' | Var 6,11,10 '' ^0 | V 6,22,5 'Total'"},
        {"an upper-case word on row 2 stays a value, mixed case on row 1 is a title",
         {{1, 30, "Order Entry"}, {2, 2, "MENU01"}},
         "V+T 1,30,11 'Order Entry' | V 2,2,6 'MENU01'"},
        {"a second title under the middle of the first; a third candidate stays a value",
         {{1, 20, "Main Menu Of Orders"}, {2, 24, "Sub Title"}, {3, 2, "Another one"}},
         "V+T 1,20,19 'Main Menu Of Orders' | V+T 2,24,9 'Sub Title' | V 3,2,11 'Another one'"},
        {"values 3 columns apart merge, 4 do not",
         {{10, 2, "alpha"}, {10, 10, "beta"}, {12, 2, "gamma"}, {12, 11, "delta"}},
         "V 10,2,12 'alpha   beta' | V 12,2,5 'gamma' | V 12,11,5 'delta'"},
        {"next row, up to 2 columns right: merged; 1 to 4 left: only near the right edge",
         {{10, 2, "first"}, {11, 4, "second"}, {13, 10, "third"}, {14, 8, "fourth"},
          {16, 70, "near edge"}, {17, 67, "ends here"}},
         "V 10,2,8 'first   \r\n  second' | V 13,10,5 'third' | V 14,8,6 'fourth' | V 16,67,12 'near edge\r\nends here'"},
        {"title and footer rows never merge into an earlier value; the row under the titles may",
         {{1, 2, "ALPHA"}, {2, 2, "BETA"}, {3, 2, "Head Line"}, {4, 2, "tail"}, {21, 2, "last"}, {22, 2, "foot"},
          {23, 2, "more"}},
         "V 1,2,5 'ALPHA' | V 2,2,4 'BETA' | V+T 3,2,9 'Head Line\r\ntail' | V 21,2,4 'last' | V 22,2,4 'foot' | "
         "V 23,2,4 'more'"},
        {"a gap alone makes no field; a gap before a piece is dropped",
         {{7, 3, "abc"}, {7, 10, "def"}, {8, 2, "ghi"}},
         "V 7,3,3 'abc' | V 7,10,3 'def' | V 8,2,3 'ghi'"},
        {"an input on the next row takes the label of the row before and stays in its host field",
         {{9, 2, "Address . . . . ."}, {9, 20, "Main St  ", true}, {10, 6, "Leeds    ", true}},
         "L 9,2,17 'Address . . . . .' | Var 9,20,9 'Main St' ^0 | Var 10,6,9 'Leeds' ^0"},
    };
    for (const auto& c : kCases) EXPECT_EQ(Analyse(c.screen), c.fields) << c.name;
}

TEST_F(DesignerAnalysis, TheScreenTextBoxesInputsAndMarksGaps) {
    const auto fields = test::MakeScreen({{2, 3, "ab"}, {2, 6, kNuls, true}, {2, 17, "cd"}, {3, 2, " x ", true},
                                          {30, 1, "past the rows"}, {4, 78, "past the columns"}});
    designer.LoadFields(fields.get());
    const auto& text = designer.ScreenText();
    ASSERT_EQ(text.size(), 4u);
    EXPECT_EQ(text[0], "");
    EXPECT_EQ(text[1], "\xFF\xFF" "ab\xFF" "XXXXXXXXXX\xFF" "cd");
    EXPECT_EQ(text[2], "\xFF" "XxX");
    EXPECT_EQ(text[3], std::string(77, '\xFF') + "pas");
    // Every load starts over; none only clears and keeps the regions.
    designer.AnalyseScreen();
    EXPECT_FALSE(designer.XmlTemplate().Fields().empty());
    designer.LoadFields(nullptr);
    EXPECT_TRUE(designer.ScreenText().empty());
    EXPECT_TRUE(designer.XmlTemplate().Fields().empty());
    EXPECT_EQ(designer.FooterRows().top, 22);
}

TEST_F(DesignerAnalysis, RegionsFollowTheScreenSize) {
    const auto fields = test::MakeScreen({{1, 1, "x"}}, 132, 27);
    designer.LoadFields(fields.get());
    EXPECT_EQ(designer.FooterRows().top, 25);
    EXPECT_EQ(designer.FooterRows().right, 132);
    EXPECT_EQ(designer.WholeScreen().bottom, 27);
    EXPECT_EQ(designer.TitleRows().bottom, 3);
}

TEST_F(DesignerAnalysis, IdentificationMarksTheTopTitlesAndLabels) {
    Analyse({{1, 20, "Main Menu"}, {2, 2, "User:"}, {2, 9, "JOE"}, {4, 2, "Option:"}, {4, 12, "1", true}});
    const auto& fields = designer.XmlTemplate().Fields();
    std::vector<bool> marked;
    for (const TOrvXmlField* field : fields) marked.push_back(field->Has(TemplateFlag::Identification));
    EXPECT_EQ(marked, (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(designer.XmlTemplate().GetXml(),
              "<Screen name=\"\"><Title>Main Menu</Title><User>JOE</User><Option>1</Option></Screen>");
}

TEST_F(DesignerAnalysis, APieceRunningPastItsHostFieldIsCutAtTheFieldsEnd) {
    const auto fields = test::MakeScreen({{5, 2, "ab    cdef"}, {5, 12, "ghij"}});
    designer.LoadFields(fields.get());
    TOrvXmlTemplate& templ = designer.XmlTemplate();
    TOrvXmlField& piece = TOrvXmlField::CreateAt(templ, nullptr, 8, 8, 5);
    designer.ClassifyField(piece);
    ASSERT_EQ(templ.Fields().size(), 2u);
    EXPECT_EQ(piece.GetCol(), 8);
    EXPECT_EQ(piece.GetLen(), 4);
    const TOrvXmlField& rest = *templ.Fields()[1];
    EXPECT_EQ(rest.GetCol(), 12);
    EXPECT_EQ(rest.GetLen(), 4);
    EXPECT_EQ(rest.LabelTie(), &piece);
    EXPECT_TRUE(rest.Has(TemplateFlag::Var));
}

TEST_F(DesignerAnalysis, RepaintsOnceWhenTheBracketCloses) {
    int repaints = 0;
    designer.OnRepaint = [&] { ++repaints; };
    Analyse({{5, 2, "Name:  JOHN SMITH"}});
    EXPECT_EQ(repaints, 1);
    designer.Invalidate();
    EXPECT_EQ(repaints, 2);
}

TEST(DesignerPatterns, TheListIsOrderedAndCompiled) {
    TOrvXmlTemplateDesigner designer;
    ASSERT_EQ(designer.PatternCount(), 21);
    for (int i = 0; i < designer.PatternCount(); ++i) EXPECT_TRUE(designer.GetPattern(i).Valid()) << i;
    EXPECT_EQ(designer.GetPattern(8).Name, "Label . .");
    EXPECT_EQ(designer.GetPattern(9).Name, "Label . .");
    EXPECT_NE(designer.GetPattern(8).Expression, designer.GetPattern(9).Expression);
    designer.AddPattern("Mine", "^Z", TemplateFlag::Value, {1, 2, 3, 4});
    EXPECT_EQ(designer.PatternCount(), 22);
    EXPECT_EQ(designer.GetPattern(21).Area.bottom, 4);
    EXPECT_THROW(designer.GetPattern(22), std::out_of_range);

    const struct {
        const char* text;
        int pattern;  // the first that matches, -1 for none
    } kCases[] = {
        {"y", 0},           {"1,234", 1},           {"12/12/26", 1},   {"(help)", 4},
        {"1 - Orders", 5},  {"Name:", 7},            {"Name . . . ", 8}, {"Type choice", 12},
        {"01=Start", 14},   {"F3=Exit", 15},         {"OS AS/400", 16},  {"Page 3 of", 17},
        {"AB12", 18},       {"joe.doe@example.com", 19}, {"https://a-b_c.example.com/x", 20},
        {"plain words", -1},
    };
    RegexMatch match;
    for (const auto& c : kCases) {
        int first = -1;
        for (int i = 0; i < 21 && first < 0; ++i) {
            if (designer.GetPattern(i).Match(c.text, match)) first = i;
        }
        EXPECT_EQ(first, c.pattern) << c.text;
    }
}

TEST(DesignerPatterns, ARunawayNumberIsNoMatchWithinASecond) {
    TOrvXmlTemplateDesigner designer;
    RegexMatch match;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(designer.GetPattern(1).Match(std::string(40, '1') + "x", match));
    EXPECT_TRUE(match.LimitReached());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace orv
