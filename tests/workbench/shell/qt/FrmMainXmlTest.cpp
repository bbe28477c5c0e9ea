// The main window's XML view offscreen: the "XML" tab before and after a connection, safe file
// names, "Save Screen &as" numbering its files, and on the demo 3270 host the sign-on screen
// and its input as documents checked by xmllint against s3270's reading of the screen.
#include <gtest/gtest.h>

#include <QAction>
#include <QTabBar>
#include <QTreeWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "automation/TraceRecord.h"
#include "emulator/qt/OrvEmulator.h"
#include "engine/session/OrvComApi.h"
#include "platform/Prompter.h"
#include "tests/support/FakeHost.h"
#include "tests/support/S3270Screen.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/workbench/shell/qt/KilnexTestSupport.h"
#include "workbench/shell/qt/FrmMain.h"
#include "workbench/shell/qt/KXTraceFrame.h"
#include "workbench/shell/qt/W6Terminal.h"
#include "workbench/shell/qt/XMLTree.h"
#include "workbench/shell/qt/XmlFrame.h"

namespace orv {
namespace frmmainxmltest {

// Checks the XML the main window shows and saves, from an empty document before any connection to
// the screens of a live 3270 sign-on. FieldsOf turns a document into positioned fields, which the
// sign-on test compares with the rows s3270 reads from the same host. Saved files go through
// xmllint for well-formedness. In the live test the order matters: connect, wait for the screen,
// wait for its trace node, select that node, and only then read the XML.
struct DocumentField {
    int row = 0;
    int col = 0;
    std::string value;
    bool shown = true;
};

// The fields of a screen document: their "R%.2dC%.2d" names and values.
std::vector<DocumentField> FieldsOf(const std::string& xml) {
    pugi::xml_document document;
    // A parse failure is reported with the text but does not stop the function, as gtest's ASSERT
    // macros cannot be used where a value is returned. The result is then whatever fields were
    // parsed.
    EXPECT_TRUE(document.load_string(xml.c_str())) << xml;
    std::vector<DocumentField> fields;
    static const std::regex kName("R(\\d+)C(\\d+)");
    for (const pugi::xpath_node found : document.select_nodes("//field")) {
        std::smatch match;
        const std::string name = found.node().attribute("name").value();
        // The whole name has to match, so fields named in another way are skipped. "R05C12" gives
        // row 5, column 12.
        if (!std::regex_match(name, match, kName)) continue;
        // A field is hidden only when its attr child has display "n". With no such child or
        // attribute pugixml gives an empty string, and the field counts as shown.
        fields.push_back({std::stoi(match[1]), std::stoi(match[2]), found.node().child_value("value"),
                          std::string_view(found.node().child("attr").attribute("display").value()) != "n"});
    }
    return fields;
}

// The single quotes keep the shell from reading the parentheses in names such as "A-B-C.xml(2)". A
// missing xmllint also gives a nonzero status, so it fails the check rather than skipping it.
bool XmllintAccepts(const std::string& path) { return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0; }

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FrmMainXmlTest : public testing::Test {
protected:
    std::unique_ptr<TfrmMain> Open() {
        auto window = std::make_unique<TfrmMain>(test::ScratchSettings(folder), folder.Path().string(), std::vector<std::string>{});
        window->resize(1100, 760);
        // isVisible() on a child widget is true only when its window is shown too, which the XML
        // tab test relies on.
        window->show();
        return window;
    }

    test::WakerScope dispatcher;
    TestFolder folder{"kilnex-xml"};
};

TEST_F(FrmMainXmlTest, TheXmlTabBeforeAnyConnectionShowsAnEmptyOutputDocument) {
    auto window = Open();
    ASSERT_TRUE(window->ShowTab("XML"));
    EXPECT_EQ(window->Mode(), TfrmMain::vmXml);
    const std::string xml = window->XmlFrame()->XMLTree()->Xml();
    EXPECT_NE(xml.find("<direction>OUTPUT</direction>"), std::string::npos) << xml;
    EXPECT_TRUE(FieldsOf(xml).empty()) << xml;
    EXPECT_TRUE(window->XmlFrame()->isVisible());
    // The frame gets its session with a connection; the sign-on test checks that side.
    EXPECT_EQ(window->XmlFrame()->Session(), nullptr);
}

TEST_F(FrmMainXmlTest, SafeFileNameReplacesTheSevenCharactersAndKeepsTheRest) {
    const struct {
        std::string in;
        std::string out;
    } kCases[] = {
        {"A/B:C", "A-B-C"},
        {"\"x\"<y>\\z|", "-x--y--z-"},
        {"what? * now", "what? * now"},
        {std::string("tab\there\x01", 10), std::string("tab\there\x01", 10)},
        {"", ""},
    };
    for (const auto& c : kCases) EXPECT_EQ(TfrmMain::SafeFileName(c.in), c.out) << c.in;
}

TEST_F(FrmMainXmlTest, SaveScreenAsNeverOverwritesAndRemembersTheFolder) {
    auto window = Open();
    ScriptedPrompter prompter({});
    // The prompter is a local, so the previous one is kept and put back before this one goes away.
    Prompter* shown = SetPrompter(&prompter);
    const std::string name = folder.Path("A-B-C.xml");
    // The same answer serves all three saves below, which forces the numbering: the first takes
    // the plain name, the next two get "(2)" and "(3)" after the extension.
    prompter.SetFile(name);
    EXPECT_TRUE(window->Action("actFileSaveScreenAs")->isVisible());
    window->Action("actFileSaveScreenAs")->trigger();
    EXPECT_TRUE(window->actFileSaveScreenAsExecute());
    // No template title: "Save XML Screen" asks as "Save Screen &as" does.
    EXPECT_TRUE(window->actFileSaveScreenExecute());
    // No file stands for a cancelled dialog, and the action then reports false.
    prompter.SetFile(std::nullopt);
    EXPECT_FALSE(window->actFileSaveScreenAsExecute()) << "cancelled";
    SetPrompter(shown);
    EXPECT_EQ(window->XmlSaveDir(), folder.Path().string());
    for (const std::string& written : {name, name + "(2)", name + "(3)"}) {
        ASSERT_TRUE(std::filesystem::exists(written)) << written;
        EXPECT_TRUE(XmllintAccepts(written)) << written;
    }
    // Three saves succeeded, so a fourth file could only come from the cancelled one.
    EXPECT_FALSE(std::filesystem::exists(name + "(4)"));
    ASSERT_FALSE(prompter.Asked().empty());
    EXPECT_EQ(prompter.Asked().back(), "XML Files|*.xml|xml|" + folder.Path().string()) << "the last folder first";
}

TEST_F(FrmMainXmlTest, TheSignOnScreenAndItsInputAsDocuments) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    test::WriteConnections(folder.Path(), {{"Demo", "3270", host.Port()}});
    auto window = Open();
    window->ConnectLive("Demo");
    TOrvComApi& session = *window->Terminal()->Session();
    ASSERT_TRUE(session.IsConnected()) << session.LastErrMsg();
    EXPECT_EQ(window->XmlFrame()->Session(), &session);
    // Passes at once when row 1 holds the text. Otherwise the inner lambda looks through rows 1 to
    // 24 and, at the first one holding it, also asks that the keyboard is unlocked.
    ASSERT_TRUE(test::PumpUntil([&] { return session.GetScreenRow(1).find("Sign On") != std::string::npos || [&] {
        for (int row = 1; row <= 24; ++row)
            if (session.GetScreenRow(row).find("Sign On") != std::string::npos) return !session.GetIsLocked();
        return false;
    }(); }));
    // An independent reading of the same host serves as the reference. The count is asserted
    // because the rows are indexed by field row further down.
    const std::vector<std::string> rows = test::S3270Rows(host.Port());
    ASSERT_EQ(rows.size(), 24u);

    // The sign-on screen, selected in the trace, in the XML view.
    TKXTraceFrame& trace = *window->TraceFrame();
    // Gives the first node of the type that carries data, or null while none has arrived, so it
    // works both as a wait condition and as the lookup after it.
    const auto node = [&](std::int32_t type) -> const TraceTreeNode* {
        for (const TraceTreeNode* found : trace.Model().AllNodes())
            if (found->Type == type && found->Data) return found;
        return nullptr;
    };
    ASSERT_TRUE(test::PumpUntil([&] { return node(trScreen) != nullptr; }));
    ASSERT_TRUE(window->ShowTab("XML"));
    trace.tv()->setCurrentItem(trace.ItemOf(node(trScreen)));
    // Called directly to stand in for the user's click on the node just made current.
    trace.tvClick();
    const std::string screen = window->XmlFrame()->XMLTree()->Xml();
    EXPECT_NE(screen.find("<type>3270</type>"), std::string::npos) << screen;
    const std::string file = folder.Path("signon.xml");
    // The declaration makes xmllint read the bytes as ISO-8859-1; without one XML defaults to
    // UTF-8. The stream is a temporary, so the file is flushed and closed before xmllint opens it.
    std::ofstream(file, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" << screen;
    EXPECT_TRUE(XmllintAccepts(file));
    const std::vector<DocumentField> fields = FieldsOf(screen);
    EXPECT_GE(fields.size(), 4u);
    // Counts real comparisons, so the loop cannot pass by skipping every field.
    int compared = 0;
    for (const DocumentField& field : fields) {
        // Hidden fields are left out because their document value need not be what the screen
        // displays.
        if (field.row < 1 || field.row > 24 || field.value.empty() || !field.shown) continue;
        const std::string& row = rows[static_cast<std::size_t>(field.row - 1)];
        // Document positions count from 1 and strings from 0: an 8-character value at R5C12 is
        // compared with rows[4], offsets 11 to 18.
        std::string shown = row.substr(static_cast<std::size_t>(field.col - 1), field.value.size());
        std::string value = field.value;
        // Trailing blanks are dropped on both sides. For an all-blank value the search gives npos,
        // and npos + 1 wraps to 0, so the whole string is erased.
        value.erase(value.find_last_not_of(' ') + 1);
        shown.erase(shown.find_last_not_of(' ') + 1);
        // The host numbers each terminal.
        if (value.find("DEMO0") != std::string::npos) continue;
        EXPECT_EQ(value, shown) << "R" << field.row << "C" << field.col;
        ++compared;
    }
    EXPECT_GE(compared, 3);

    // The input of the sign-on carries the typed user ID.
    window->Terminal()->Emulator().SendKeys("joe{TAB}demo{ENTER}");
    ASSERT_TRUE(test::PumpUntil([&] { return node(trInput) != nullptr; }));
    trace.tv()->setCurrentItem(trace.ItemOf(node(trInput)));
    trace.tvClick();
    const std::string input = window->XmlFrame()->XMLTree()->Xml();
    EXPECT_NE(input.find("<direction>INPUT</direction>"), std::string::npos) << input;
    bool typed = false;
    // A prefix test, so padding after the typed ID does not matter.
    for (const DocumentField& field : FieldsOf(input)) typed = typed || field.value.rfind("joe", 0) == 0;
    EXPECT_TRUE(typed) << input;

    // "Save Screen &as" writes the snapshot's screen.
    ScriptedPrompter prompter({});
    Prompter* shown = SetPrompter(&prompter);
    prompter.SetFile(folder.Path("saved.xml"));
    EXPECT_TRUE(window->actFileSaveScreenAsExecute());
    SetPrompter(shown);
    EXPECT_TRUE(XmllintAccepts(folder.Path("saved.xml")));
    EXPECT_NE(ReadAll(folder.Path("saved.xml")).find("<type>3270</type>"), std::string::npos);
}

}  // namespace frmmainxmltest
}  // namespace orv
