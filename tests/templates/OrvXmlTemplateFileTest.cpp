#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestFolder.h"
#include "tests/templates/TemplateTestSupport.h"
#include "templates/OrvXmlCustomArea.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/TemplateText.h"

namespace orv {
namespace {

using test::ReadBytes;
using test::ScreenDesigner;
using test::WriteBytes;

const char kGolden[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
    "<xml-template>\r\n"
    "  <rule>\r\n"
    "    <match text=\"ORDERS\" row=\"1\" col=\"5\" len=\"6\" />\r\n"
    "  </rule>\r\n"
    "  <areas>\r\n"
    "    <area id=\"0A\" tag=\"Header\" top=\"1\" left=\"1\" bottom=\"2\" right=\"40\" visible=\"n\" type=\"Custom\" />\r\n"
    "    <area id=\"0B\" tag=\"Title\" top=\"1\" left=\"5\" bottom=\"1\" right=\"10\" type=\"Value\" />\r\n"
    "    <area id=\"0C\" tag=\"Customer\" top=\"3\" left=\"2\" bottom=\"3\" right=\"9\" type=\"Label\" />\r\n"
    "    <area id=\"0D\" tag=\"Customer\" top=\"3\" left=\"12\" bottom=\"3\" right=\"16\" label=\"0C\" type=\"Var\" />\r\n"
    "    <area id=\"0E\" tag=\"Text\" top=\"4\" left=\"2\" bottom=\"4\" right=\"5\" type=\"Value\" />\r\n"
    "  </areas>\r\n"
    "</xml-template>\r\n";

class TemplateFiles : public ::testing::Test {
protected:
    ScreenDesigner designer{test::RowsScreen({"    ORDERS", "", " Customer  12345", " Note"})};
    TOrvXmlTemplate templ{&designer};
    TestFolder folder{"tpl-files"};
};

TEST_F(TemplateFiles, AFileLoadsAndSavesBackByteForByte) {
    WriteBytes(folder.Path("In.xtp"), kGolden);
    templ.LoadFromFile(folder.Path("In.xtp"));
    ASSERT_EQ(templ.Areas().GetCount(), 5);
    ASSERT_EQ(templ.Fields().size(), 4u);
    EXPECT_EQ(templ.Fields()[0]->Flags(), TemplateFlag::Value | TemplateFlag::Title | TemplateFlag::Identification);
    EXPECT_EQ(templ.Fields()[2]->LabelTie(), templ.Fields()[1]);
    EXPECT_FALSE(templ.Areas().GetItem(0).Visible());
    EXPECT_EQ(templ.FileName(), "");
    EXPECT_EQ(designer.updates, 0);
    templ.SaveToFile(folder.Path("Out.xtp"));
    EXPECT_EQ(ReadBytes(folder.Path("Out.xtp")), kGolden);
    EXPECT_TRUE(test::WellFormed(ReadBytes(folder.Path("Out.xtp")), folder.Path()));
}

TEST_F(TemplateFiles, AProgramMadeTemplateWritesItsTiesKindsAndShortRule) {
    TOrvXmlField& caption = TOrvXmlField::CreateAt(templ, nullptr, 8, 2, 3);
    caption.SetFlags(TemplateFlag::Label);
    TOrvXmlField& value = TOrvXmlField::CreateAt(templ, &caption, 5, 12, 3);
    value.SetFlags(TemplateFlag::Var);
    TOrvXmlField::CreateAt(templ, nullptr, 4, 2, 4).SetFlags(TemplateFlag::Value);
    templ.SaveToFile(folder.Path("Made.xtp"));
    const std::string expected = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<xml-template>\r\n  <rule />\r\n"
                                 "  <areas>\r\n"
                                 "    <area id=\"" + caption.Id() + "\" tag=\"Customer\" top=\"3\" left=\"2\" bottom=\"3\" right=\"9\" type=\"Label\" />\r\n"
                                 "    <area id=\"" + value.Id() + "\" tag=\"Customer\" top=\"3\" left=\"12\" bottom=\"3\" right=\"16\" label=\"" + caption.Id() + "\" type=\"Var\" />\r\n"
                                 "    <area id=\"" + templ.Fields()[2]->Id() + "\" tag=\"Text\" top=\"4\" left=\"2\" bottom=\"4\" right=\"5\" type=\"Value\" />\r\n"
                                 "  </areas>\r\n</xml-template>\r\n";
    EXPECT_EQ(ReadBytes(folder.Path("Made.xtp")), expected);
    EXPECT_EQ(caption.Id().size(), 8u);
    EXPECT_NE(caption.Id(), value.Id());
    // The caption as an identification field: its match comes back and unties the value again.
    caption.SetFlags(TemplateFlag::Label | TemplateFlag::Identification);
    value.SetLabelTie(&caption);
    templ.SaveToFile(folder.Path("Ident.xtp"));
    TOrvXmlTemplate again(&designer);
    again.LoadFromFile(folder.Path("Ident.xtp"));
    EXPECT_TRUE(again.Fields()[0]->Has(TemplateFlag::Identification));
    EXPECT_EQ(again.Fields()[1]->LabelTie(), nullptr);
}

TEST_F(TemplateFiles, ReadingTakesAnyCaseOfTypeAndStopsMarkingAtAMismatch) {
    WriteBytes(folder.Path("T.xtp"),
               "<xml-template><rule>"
               "<match text=\"x\" row=\"3\" col=\"2\" len=\"8\"/><match text=\"x\" row=\"4\" col=\"2\" len=\"3\"/>"
               "<match text=\"x\" row=\"1\" col=\"5\" len=\"6\"/></rule><areas>"
               "<area id=\"a\" top=\"3\" left=\"2\" bottom=\"3\" right=\"9\" type=\"label\"/>"
               "<area id=\"b\" top=\"4\" left=\"2\" bottom=\"4\" right=\"5\" type=\"VALUE\"/>"
               "<area id=\"c\" top=\"1\" left=\"5\" bottom=\"1\" right=\"10\" type=\"Value\"/>"
               "<area id=\"t\" top=\"5\" left=\"1\" bottom=\"6\" right=\"9\" type=\"Table\"/>"
               "<area id=\"d\" top=\"1\" left=\"1\" bottom=\"1\" right=\"1\" type=\"Other\"/>"
               "</areas></xml-template>");
    templ.LoadFromFile(folder.Path("T.xtp"));
    ASSERT_EQ(templ.Fields().size(), 3u);
    EXPECT_EQ(templ.Fields()[0]->Flags(), TemplateFlag::Label | TemplateFlag::Identification);
    EXPECT_EQ(templ.Fields()[1]->Flags(), TemplateFlag::Value);
    EXPECT_EQ(templ.Fields()[2]->Flags(), TemplateFlag::Value);
    ASSERT_EQ(templ.Areas().GetCount(), 4);
    EXPECT_EQ(templ.Areas().GetItem(3).Kind(), AreaKind::Table);
}

TEST_F(TemplateFiles, BadFilesRaiseNamingTheFaultAndLeaveTheTemplateAsItWas) {
    WriteBytes(folder.Path("Good.xtp"), kGolden);
    templ.LoadFromFile(folder.Path("Good.xtp"));
    const std::string area = "<area id=\"1\" type=\"Label\" ";
    const struct {
        const char* name;
        std::string content;
        const char* says;
    } kCases[] = {
        {"NoTop.xtp", "<xml-template><areas>" + area + "left=\"1\" bottom=\"1\" right=\"2\"/></areas></xml-template>",
         "\"area\" lacks the attribute \"top\""},
        {"Left.xtp",
         "<xml-template><areas>" + area + "top=\"1\" left=\"12x\" bottom=\"1\" right=\"2\"/></areas></xml-template>",
         "\"area\" attribute \"left\": \"12x\""},
        {"Row.xtp",
         "<xml-template><rule><match text=\"\" row=\"1099511627776\" col=\"1\" len=\"1\"/></rule><areas/></xml-template>",
         "\"match\" attribute \"row\""},
        {"Root.xtp", "<xml><areas/></xml>", "the root element is \"xml\""},
        {"Broken.xtp", "<xml-template><areas>", "XML error"},
        {"Missing.xtp", "", "cannot be read"},
    };
    for (const auto& c : kCases) {
        if (std::string(c.name) != "Missing.xtp") WriteBytes(folder.Path(c.name), c.content);
        try {
            templ.LoadFromFile(folder.Path(c.name));
            ADD_FAILURE() << c.name << " loaded";
        } catch (const ETemplateError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(folder.Path(c.name)), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
        templ.SaveToFile(folder.Path("After.xtp"));
        EXPECT_EQ(ReadBytes(folder.Path("After.xtp")), kGolden) << c.name;
    }
}

// What choosing a template would swallow is told file by file before a screen needs it.
TEST_F(TemplateFiles, CheckingAFolderNamesEachBrokenTemplateAndItsFault) {
    WriteBytes(folder.Path("Good.xtp"), kGolden);
    WriteBytes(folder.Path("Top.xtp"), "<xml-template><areas><area type=\"Label\" top=\"abc\" left=\"1\" bottom=\"1\" "
                                       "right=\"2\"/></areas></xml-template>");
    const std::string golden(kGolden);
    WriteBytes(folder.Path("Cut.XTP"), golden.substr(0, golden.size() / 2));
    std::filesystem::create_symlink(folder.Path("Gone.xtp"), folder.Path("Dangling.xtp"));
    std::filesystem::create_directory(folder.Path("Folder.xtp"));
    WriteBytes(folder.Path("Notes.txt"), "<xml-template>");
    const auto checked = TOrvXmlTemplate::CreateForFolder(folder.Path().string());
    const std::vector<std::string> faults = checked->CheckFolder();
    const struct {
        const char* name;
        const char* says;
    } kExpected[] = {
        {"Cut.XTP", "XML error"},
        {"Dangling.xtp", "cannot be read"},
        {"Folder.xtp", "cannot be read"},
        {"Top.xtp", "element \"area\" attribute \"top\": \"abc\""},
    };
    ASSERT_EQ(faults.size(), std::size(kExpected)) << testing::PrintToString(faults);
    for (std::size_t i = 0; i < faults.size(); ++i) {
        EXPECT_EQ(faults[i].rfind(folder.Path(kExpected[i].name), 0), 0u) << faults[i];
        EXPECT_NE(faults[i].find(kExpected[i].says), std::string::npos) << faults[i];
    }
    EXPECT_TRUE(checked->Areas().GetCount() == 0) << "the checked template stays empty";

    const std::string missing = folder.Path("Nowhere");
    const auto nowhere = TOrvXmlTemplate::CreateForFolder(missing);
    const std::vector<std::string> none = nowhere->CheckFolder();
    EXPECT_EQ(none, std::vector<std::string>{missing + ": no such folder"});
    const auto file = TOrvXmlTemplate::CreateForFolder(folder.Path("Good.xtp"));
    EXPECT_EQ(file->CheckFolder(), std::vector<std::string>{folder.Path("Good.xtp") + ": not a folder"});
}

TEST_F(TemplateFiles, SavingNamesTheTemplateAfterTheFileAndItsFolder) {
    std::vector<std::string> names;
    templ.OnNameChange = [&](TOrvXmlTemplate& changed) { names.push_back(changed.FileName()); };
    TOrvXmlField::CreateAt(templ, nullptr, 6, 5, 1).SetFlags(TemplateFlag::Value);
    std::filesystem::create_directory(folder.Path("DIR"));
    templ.SaveToFile(folder.Path("DIR/Orders.xtp"));
    EXPECT_EQ(templ.FileName(), "Orders.xtp");
    EXPECT_EQ(templ.Folder(), folder.Path("DIR") + "/");
    EXPECT_EQ(templ.GetScreenName(), "Orders");
    ASSERT_NE(templ.RuleSet(), nullptr);
    EXPECT_EQ(templ.RuleSet()->GetFolder(), folder.Path("DIR") + "/");
    EXPECT_EQ(names, (std::vector<std::string>{"Orders.xtp"}));

    // A save that cannot finish leaves what was there, the name and the folder.
    std::filesystem::create_directory(folder.Path("Busy.xtp"));
    const TOrvXmlRuleSet* rules = templ.RuleSet();
    EXPECT_THROW(templ.SaveToFile(folder.Path("Busy.xtp")), ETemplateError);
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path("Busy.xtp")));
    EXPECT_EQ(templ.FileName(), "Orders.xtp");
    EXPECT_EQ(templ.Folder(), folder.Path("DIR") + "/");
    EXPECT_EQ(templ.RuleSet(), rules);
}

TEST_F(TemplateFiles, An8BitFileWithoutDeclarationKeepsItsCharacters) {
    const std::string file = "<xml-template><rule/><areas><area id=\"1\" tag=\"Gr\xE4\xDF" "e\" top=\"1\" left=\"1\" "
                             "bottom=\"1\" right=\"3\" type=\"Value\"/></areas></xml-template>";
    WriteBytes(folder.Path("Ansi.xtp"), file);
    templ.LoadFromFile(folder.Path("Ansi.xtp"));
    EXPECT_EQ(templ.Fields()[0]->GetTagName(), "Gr\xE4\xDF" "e");
    templ.SaveToFile(folder.Path("Saved.xtp"));
    EXPECT_NE(ReadBytes(folder.Path("Saved.xtp")).find("tag=\"Gr\xE4\xDF" "e\""), std::string::npos);
    // The same text written as UTF-8 reads as the same bytes.
    WriteBytes(folder.Path("Utf8.xtp"), "<xml-template><areas><area id=\"1\" tag=\"Gr\xC3\xA4\xC3\x9F" "e\" top=\"1\" "
                                        "left=\"1\" bottom=\"1\" right=\"3\" type=\"Value\"/></areas></xml-template>");
    templ.LoadFromFile(folder.Path("Utf8.xtp"));
    EXPECT_EQ(templ.Fields()[0]->GetTagName(), "Gr\xE4\xDF" "e");
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// Each demo template over a screen that shows its identification texts.
TEST(DemoTemplates, SaveBackByteForByte) {
    TestFolder folder("tpl-demo");
    for (const char* name : {"SignOn.xtp", "Menu.xtp"}) {
        const std::string path = std::string(ORV_SOURCE_DIR) + "/resources/demo/templates/" + name;
        const std::string bytes = ReadBytes(path);
        pugi::xml_document parsed;
        ASSERT_TRUE(parsed.load_string(bytes.c_str())) << name;
        std::vector<test::ScreenField> shown;
        for (const auto match : parsed.document_element().child("rule").children("match")) {
            shown.push_back({match.attribute("row").as_int(), match.attribute("col").as_int(),
                             match.attribute("text").value()});
        }
        ScreenDesigner designer(test::MakeScreen(shown));
        TOrvXmlTemplate templ(&designer);
        templ.LoadFromFile(path);
        EXPECT_GT(templ.Fields().size(), 5u) << name;
        templ.SaveToFile(folder.Path(name));
        EXPECT_EQ(ReadBytes(folder.Path(name)), bytes) << name;
    }
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(TemplateFileTags, ATagThatIsNoElementNameIsMadeIntoOneInTheOutput) {
    TestFolder folder("tpl-tags");
    ScreenDesigner designer(test::RowsScreen({"abc"}));
    TOrvXmlTemplate templ(&designer);
    const auto area = [](const char* tag, int left) {
        return "<area tag=\"" + std::string(tag) + "\" top=\"1\" left=\"" + std::to_string(left) + "\" bottom=\"1\" right=\"" +
               std::to_string(left) + "\" type=\"Value\"/>";
    };
    WriteBytes(folder.Path("Tags.xtp"), "<xml-template><areas>" + area("1 bad", 1) + area("a&lt;b", 2) +
                                            area("Gr\xE4\xDF" "e", 3) + "</areas></xml-template>");
    templ.LoadFromFile(folder.Path("Tags.xtp"));
    const std::string xml = templ.GetXml();
    EXPECT_EQ(xml, "<Screen name=\"\"><Item>a</Item><aB>b</aB><Gr\xE4\xDF" "e>c</Gr\xE4\xDF" "e></Screen>");
    EXPECT_TRUE(test::WellFormed(xml, folder.Path()));
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(TemplateFileTies, VarsTiedInACircleHaveNoName) {
    TestFolder folder("tpl-ties");
    ScreenDesigner designer(test::RowsScreen({"ab"}));
    TOrvXmlTemplate templ(&designer);
    WriteBytes(folder.Path("Circle.xtp"),
               "<xml-template><areas>"
               "<area id=\"a\" top=\"1\" left=\"1\" bottom=\"1\" right=\"1\" label=\"b\" type=\"Var\"/>"
               "<area id=\"b\" top=\"1\" left=\"2\" bottom=\"1\" right=\"2\" label=\"a\" type=\"Var\"/>"
               "<area id=\"c\" top=\"2\" left=\"2\" bottom=\"2\" right=\"2\" label=\"c\" type=\"Var\"/>"
               "</areas></xml-template>");
    templ.LoadFromFile(folder.Path("Circle.xtp"));
    ASSERT_EQ(templ.Fields().size(), 3u);
    for (const TOrvXmlField* field : templ.Fields()) EXPECT_EQ(field->GetTagName(), "");
    EXPECT_EQ(templ.GetXml(), "<Screen name=\"\"><Text>a</Text><Text>b</Text><Text></Text></Screen>");
}

}  // namespace
}  // namespace orv
