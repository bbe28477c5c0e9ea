#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestFolder.h"
#include "tests/templates/TemplateTestSupport.h"
#include "templates/OrvXmlRuleSet.h"
#include "templates/TemplateText.h"

namespace orv {
namespace {

using test::RowsScreen;
using test::WriteBytes;

struct RuleFile {
    const char* name;
    std::string content;
};

std::string Rule(const std::string& matches) { return "<rule>" + matches + "</rule>"; }
std::string Match(const char* text, int row, int col, int len) {
    return "<match text=\"" + std::string(text) + "\" row=\"" + std::to_string(row) + "\" col=\"" +
           std::to_string(col) + "\" len=\"" + std::to_string(len) + "\"/>";
}
std::string Template(const std::string& rule) { return "<xml-template>" + rule + "<areas/></xml-template>"; }

// The source of the rule that fits, "none" without one.
std::string Identified(TOrvXmlRuleSet& rules, const std::vector<std::string>& rows) {
    const TOrvXmlRule* rule = rules.Identify(*RowsScreen(rows));
    return rule ? rule->GetSource() + (rule->GetId().empty() ? "" : "#" + rule->GetId()) : "none";
}

TEST(TemplateRuleSet, IdentifiesScreensByTheFolderRules) {
    const std::string mainMenu = std::string(29, ' ') + "MAIN MENU";
    const std::string shifted = std::string(30, ' ') + "MAIN MENU";
    const struct {
        const char* name;
        std::vector<RuleFile> files;
        std::vector<std::string> screen;
        const char* expected;
    } kCases[] = {
        {"two matches of Main.xtp",
         {{"Main.xtp", Template(Rule(Match("MAIN MENU", 1, 30, 9) + Match("Option", 2, -1, -1)))}},
         {mainMenu, "Option ==>"},
         "Main.xtp"},
        {"the words one column on", {{"Main.xtp", Template(Rule(Match("MAIN MENU", 1, 30, 9)))}}, {shifted}, "none"},
        {"equal text", {{"T.xtp", Template(Rule(Match("Total (USD)", 1, 1, 11)))}}, {"Total (USD)"}, "T.xtp"},
        {"parentheses then group", {{"T.xtp", Template(Rule(Match("Total (USD)", 1, 1, 13)))}}, {"Total (USD) 3"},
         "none"},
        {"an expression", {{"E.xtp", Template(Rule(Match("Page [0-9]+", 1, -1, -1)))}}, {"x Page 12"}, "E.xtp"},
        {"case counts", {{"M.xtp", Template(Rule(Match("Menu", 1, 1, 4)))}}, {"MENU"}, "none"},
        {"capital tag", {{"M.xtp", Template("<RULE>" + Match("MENU", 1, 1, 4) + "</RULE>")}}, {"MENU"}, "none"},
        {"short empty rule", {{"E.xtp", Template("<rule/>")}}, {""}, "none"},
        {"blank rule fits blanks and NULs",
         {{"B.xsm", "<rule></rule>"}},
         {std::string("  \0\0  ", 6)},
         "B.xsm"},
        {"blank rule misses text", {{"B.xsm", "<rule></rule>"}}, {"x"}, "none"},
        {"id later replaced in place",
         {{"A.xsm", "<rule id=\"1A\">" + Match("A", 1, 1, 1) + "</rule><rule>" + Match("A", 1, -1, -1) + "</rule>"},
          {"B.xsm", "<rule id=\"1A\">" + Match("B", 1, 1, 1) + "</rule>"}},
         {"A"},
         "A.xsm"},
        {"B's text in A's place", {{"A.xsm", "<rule id=\"1A\">" + Match("A", 1, 1, 1) + "</rule>"},
                                   {"B.xsm", "<rule id=\"1A\">" + Match("B", 1, 1, 1) + "</rule>"}},
         {"B"}, "#1A"},
        {"comment of a page",
         {{"p.htm", "<!-- vistrel rule = <rule>" + Match("PAGE", 1, 1, 4) + "</rule> -->\r\n<html/>"}},
         {"PAGE"},
         ""},
        {"comment not first", {{"p.htm", " <!-- vistrel rule = <rule>" + Match("PAGE", 1, 1, 4) + "</rule> -->"}},
         {"PAGE"}, "none"},
        {"escaped source", {{"P&L.xtp", Template(Rule(Match("P", 1, 1, 1)))}}, {"P"}, "P&L.xtp"},
        {"first fit wins",
         {{"A.xtp", Template(Rule(Match("X", 1, 1, 1)))}, {"B.xtp", Template(Rule(Match("X", 1, -1, -1)))}},
         {"X"},
         "A.xtp"},
        {"other extensions ignored", {{"A.txt", Rule(Match("X", 1, 1, 1))}}, {"X"}, "none"},
    };
    for (const auto& c : kCases) {
        TestFolder folder(std::string("tpl-rules-") + std::to_string(&c - kCases));
        for (const auto& file : c.files) WriteBytes(folder.Path(file.name), file.content);
        TOrvXmlRuleSet rules(folder.Path().string());
        EXPECT_EQ(Identified(rules, c.screen), c.expected) << c.name;
    }
}

TEST(TemplateRuleSet, CollectsTheRuleOfMainWithItsSourceAndMatches) {
    TestFolder folder("tpl-rules");
    WriteBytes(folder.Path("Main.xtp"), Template(Rule(Match("A", 1, 1, 1) + Match("B", 2, 1, 1))));
    WriteBytes(folder.Path("Empty.xtp"), Template("<rule />"));
    TOrvXmlRuleSet rules(folder.Path().string());
    EXPECT_EQ(rules.GetFolder(), folder.Path().string());
    EXPECT_FALSE(rules.GetRoot().first_child());
    rules.Rebuild();
    const pugi::xml_node rule = rules.GetRoot().first_child();
    ASSERT_TRUE(rule);
    EXPECT_FALSE(rule.next_sibling());
    EXPECT_STREQ(rule.attribute("source").value(), "Main.xtp");
    EXPECT_EQ(std::distance(rule.children().begin(), rule.children().end()), 2);
}

TEST(TemplateRuleSet, ABrokenFileIsNamedAndTheOldRulesStay) {
    TestFolder folder("tpl-rules");
    WriteBytes(folder.Path("Good.xtp"), Template(Rule(Match("G", 1, 1, 1))));
    TOrvXmlRuleSet rules(folder.Path().string());
    EXPECT_EQ(Identified(rules, {"G"}), "Good.xtp");
    WriteBytes(folder.Path("Bad.xtp"), "<xml-template><rule><match text=\"x\" row=\"1\"></rule></xml-template>");
    try {
        rules.Rebuild();
        FAIL() << "a broken rule file was taken";
    } catch (const ETemplateError& e) {
        EXPECT_NE(std::string(e.what()).find(folder.Path("Bad.xtp")), std::string::npos) << e.what();
    }
    EXPECT_EQ(Identified(rules, {"G"}), "Good.xtp");
}

TEST(TemplateRuleSet, SkipsFilesPastTheSizeCapAndFolders) {
    TestFolder folder("tpl-rules");
    std::string big = Template(Rule(Match("X", 1, 1, 1)));
    big.resize(kMaxTemplateFileSize + 1, ' ');
    WriteBytes(folder.Path("Big.xtp"), big);
    std::filesystem::create_directory(folder.Path("Dir.xtp"));
    WriteBytes(folder.Path("Small.xtp"), Template(Rule(Match("Y", 1, 1, 1))));
    TOrvXmlRuleSet rules(folder.Path().string());
    EXPECT_EQ(Identified(rules, {"X"}), "none");
    EXPECT_EQ(Identified(rules, {"Y"}), "Small.xtp");
}

TEST(TemplateRuleSet, BadExpressionsRaiseWithTheCompilerText) {
    TestFolder bad("tpl-rules-bad");
    WriteBytes(bad.Path("A.xtp"), Template(Rule(Match("(", 1, 1, 1))));
    TOrvXmlRuleSet badRules(bad.Path().string());
    try {
        Identified(badRules, {"x"});
        FAIL() << "a bad expression was taken";
    } catch (const ETemplateError& e) {
        EXPECT_NE(std::string(e.what()).find("missing closing parenthesis"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).rfind(bad.Path("A.xtp") + ": ", 0), 0u) << "the rule's file first: " << e.what();
    }
    // The empty text fits a blank piece by equality and raises against any other.
    TestFolder empty("tpl-rules-empty");
    WriteBytes(empty.Path("B.xtp"), Template(Rule(Match("", 1, 1, 1))));
    TOrvXmlRuleSet emptyRules(empty.Path().string());
    EXPECT_EQ(Identified(emptyRules, {" "}), "B.xtp");
    EXPECT_THROW(Identified(emptyRules, {"y"}), ETemplateError);
}

TEST(TemplateRuleSet, RuleTextsOfAFileKeepTheirOrderAndSkipUnclosedRules) {
    const std::string text = "<x><rule>" + Match("A", 1, 1, 1) + "</rule><rule id=\"2\"></rule><rule >";
    EXPECT_EQ(TOrvXmlRuleSet::ExtractRules(text, "Q\"R.xtp"),
              "<rule source=\"Q&quot;R.xtp\">" + Match("A", 1, 1, 1) + "</rule><rule id=\"2\"></rule>");
    EXPECT_EQ(TOrvXmlRuleSet::ExtractRules(text, "Q.html"), "");
}

}  // namespace
}  // namespace orv
