// The main window's template designer offscreen on the demo 3270 host: the designer command
// asking for a folder once per connection, the shipped templates selected and drawn over the
// live screen, a table added from the context menu and edited in the inspector as the XML view
// shows it, the template saved, a screen no template fits, and a broken template file.
#include <gtest/gtest.h>

#include <QAction>
#include <QColor>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "emulator/qt/OrvEmulator.h"
#include "engine/session/OrvComApi.h"
#include "tests/support/FakeHost.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/workbench/shell/qt/KilnexTestSupport.h"
#include "workbench/shell/qt/FrmMain.h"
#include "workbench/shell/qt/W6Terminal.h"
#include "workbench/shell/qt/XMLTree.h"
#include "workbench/shell/qt/XmlFrame.h"
#include "templates/OrvXmlAreas.h"
#include "templates/OrvXmlField.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/OrvXmlTemplateDesigner.h"
#include "templates/qt/DesignerScreenQt.h"
#include "templates/qt/OrvXmlTemplatesFrame.h"
#include "templates/qt/VirtualPropertyTree.h"

namespace orv {
namespace frmmaindesignertest {

namespace fs = std::filesystem;

const fs::path kShipped = fs::path(ORV_SOURCE_DIR) / "resources/demo/templates";

class FrmMainDesignerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Started()) << host.Report();
        test::WriteConnections(folder.Path(), {{"Demo", "3270", host.Port()}});
        window = std::make_unique<TfrmMain>(test::ScratchSettings(folder), folder.Path().string(), std::vector<std::string>{});
        window->resize(1100, 760);
        window->show();
        window->ConnectLive("Demo");
        ASSERT_TRUE(Session().IsConnected()) << Session().LastErrMsg();
        ASSERT_TRUE(AwaitScreen("Sign On"));
    }
    void TearDown() override {
        SetPrompter(nullptr);
        window.reset();
    }

    TOrvComApi& Session() const { return *window->Terminal()->Session(); }
    TOrvEmulator& Emulator() const { return window->Terminal()->Emulator(); }

    // The screen shows text with the keyboard free, and the designer has followed it.
    bool AwaitScreen(const std::string& text) {
        return test::PumpUntil([&] {
            bool shown = false;
            for (int row = 1; row <= 24 && !shown; ++row) shown = Session().GetScreenRow(row).find(text) != std::string::npos;
            return shown && !Session().GetIsLocked() && Emulator().Grid().GetPlainRowText(1).find(text) != std::string::npos;
        }) || test::PumpUntil([&] {
            for (int row = 1; row <= 24; ++row)
                if (Emulator().Grid().GetPlainRowText(row).find(text) != std::string::npos) return !Session().GetIsLocked();
            return false;
        });
    }

    // Types keys and waits until the designer has loaded the next screen.
    void Type(const std::string& keys, const std::string& next) {
        Emulator().SendKeys(keys);
        ASSERT_TRUE(AwaitScreen(next)) << "no " << next;
        ASSERT_TRUE(test::PumpUntil([&] {
            for (const std::string& line : window->Designer()->ScreenText())
                if (line.find(next) != std::string::npos) return true;
            return false;
        })) << "the designer did not load " << next;
    }

    // The colour of the live screen's pixel at the left edge of a cell's box, halfway down.
    QColor LeftEdge(int col, int row) {
        TDesignerScreenQt& screen = Screen();
        const PixelRect box = screen.CellRect(col, row);
        Emulator().FlushRepaint();
        const QImage picture = Emulator().grab().toImage();
        return picture.pixelColor(box.left, (box.top + box.bottom) / 2);
    }
    TDesignerScreenQt& Screen() const { return *static_cast<TDesignerScreenQt*>(window->Designer()->OrvEmulator()); }

    // A designer area whose tag is tag, or null.
    TOrvXmlArea* AreaTagged(const std::string& tag) const {
        TOrvXmlAreas& areas = window->Designer()->XmlTemplate().Areas();
        for (int i = 0; i < areas.GetCount(); ++i)
            if (areas.GetItem(i).GetTagName() == tag) return &areas.GetItem(i);
        return nullptr;
    }

    std::string XmlShown() {
        window->ShowXmlView();
        return window->XmlFrame()->XMLTree()->Xml();
    }

    test::WakerScope dispatcher;
    TestFolder folder{"kilnex-designer"};
    FakeHost host{FakeHostScript::Demo("3270")};
    std::unique_ptr<TfrmMain> window;
};

TEST_F(FrmMainDesignerTest, TheDesignerCommandAsksForAFolderOnceAndKeepsItForTheConnection) {
    ScriptedPrompter prompter({});
    QAction* command = window->Action("actFileActiveDesigner");
    command->trigger();
    EXPECT_FALSE(window->Designer()->GetActive()) << "a cancelled folder choice starts nothing";
    EXPECT_EQ("", window->ReadTemplatesDir());

    prompter.SetFolder(kShipped.string());
    command->trigger();
    EXPECT_TRUE(window->Designer()->GetActive());
    EXPECT_TRUE(command->isChecked());
    EXPECT_EQ(kShipped.string(), test::ScratchSettings(folder).ReadTemplatesDir("Demo"));
    EXPECT_EQ("SignOn", window->TemplateNameEdit()->text().toStdString());
    EXPECT_TRUE(window->Action("actFileSaveTemplate")->isEnabled());

    command->trigger();
    EXPECT_FALSE(window->Designer()->GetActive());
    EXPECT_FALSE(command->isChecked());
    EXPECT_EQ(0, window->Designer()->XmlTemplate().Areas().GetCount()) << "switching off clears the template";
    prompter.SetFolder(std::nullopt);
    command->trigger();
    EXPECT_TRUE(window->Designer()->GetActive()) << "the kept folder is used without asking";
    EXPECT_EQ(2u, prompter.Asked().size());
    EXPECT_EQ(0u, prompter.Asked()[0].rfind("folder|Select an XML Template Folder|", 0)) << prompter.Asked()[0];
}

TEST_F(FrmMainDesignerTest, TheShippedTemplatesAreSelectedAndDrawnOverTheLiveScreen) {
    window->StartDesigner(kShipped.string());
    EXPECT_EQ("SignOn", window->TemplateNameEdit()->text().toStdString());
    TOrvXmlAreas& areas = window->Designer()->XmlTemplate().Areas();
    // The first label and the first Var field of the template, wherever they are.
    const TOrvXmlField* firstLabel = nullptr;
    const TOrvXmlField* firstVar = nullptr;
    for (int i = 0; i < areas.GetCount(); ++i) {
        const auto* field = dynamic_cast<const TOrvXmlField*>(&areas.GetItem(i));
        if (!field) continue;
        if (!firstLabel && field->Has(TemplateFlag::Label)) firstLabel = field;
        if (!firstVar && field->Has(TemplateFlag::Var)) firstVar = field;
    }
    ASSERT_TRUE(firstLabel && firstVar);
    EXPECT_EQ(QColor(0, 255, 0), LeftEdge(firstLabel->Left() - 1, firstLabel->Top() - 1)) << "a lime label";
    EXPECT_EQ(QColor(255, 0, 0), LeftEdge(firstVar->Left() - 1, firstVar->Top() - 1)) << "a red input field";

    Type("joe{TAB}demo{ENTER}", "Main Menu");
    Type("1{ENTER}", "Customer Records");
    EXPECT_TRUE(test::PumpUntil([&] { return window->TemplateNameEdit()->text() == QStringLiteral("Customers"); }))
        << window->TemplateNameEdit()->text().toStdString();
    const TOrvXmlArea* table = AreaTagged("Customers");
    ASSERT_TRUE(table);
    EXPECT_EQ(QColor(0, 255, 255), LeftEdge(table->Left() - 1, table->Top() - 1)) << "an aqua table frame";
    EXPECT_NE(XmlShown().find("<Customer>"), std::string::npos);
}

TEST_F(FrmMainDesignerTest, ATableAddedFromTheMenuIsEditedInTheInspectorAndSaved) {
    // Templates of the sign-on and the menu only: the customer list has none.
    const fs::path templates = folder.Path() / "templates";
    fs::create_directories(templates);
    for (const char* file : {"SignOn.xtp", "Menu.xtp"}) fs::copy_file(kShipped / file, templates / file);
    window->StartDesigner(templates.string());
    Type("joe{TAB}demo{ENTER}", "Main Menu");
    Type("1{ENTER}", "Customer Records");
    ScriptedPrompter prompter({});
    window->actFileSelectTemplateExecute();
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ("Kilnex|No valid XML template was found for this screen", prompter.Messages()[0]);

    // Rows 8 to 18, columns 2 to 61: the header and ten customers.
    Emulator().SelectRect({1, 7, 60, 17});
    QMenu menu;
    FillDesignerMenu(*window->Designer(), Screen(), menu, QPoint(5, 5));
    QAction* addTable = nullptr;
    for (QAction* action : menu.actions())
        if (action->text() == QStringLiteral("Add XmlTable")) addTable = action;
    ASSERT_TRUE(addTable);
    addTable->trigger();
    test::PumpUntil([] { return false; }, 100);
    EXPECT_EQ("Xml Table", window->Inspector()->ObjectTypeLabel().text().toStdString());
    const std::string listed = XmlShown();
    EXPECT_NE(listed.find("Abbott, Grace"), std::string::npos) << listed;
    EXPECT_NE(listed.find("10010"), std::string::npos) << listed;

    // The inspector's "Row Tag" row, typed as a person would.
    TVirtualPropertyTree& grid = window->Inspector()->Grid();
    int rowTag = -1;
    for (std::size_t i = 0; i < grid.Grid().Fields.size(); ++i)
        if (grid.Grid().Fields[i].Name == "Row Tag") rowTag = static_cast<int>(i);
    ASSERT_GE(rowTag, 0);
    ASSERT_TRUE(grid.SetFieldText(rowTag, "Client"));
    test::PumpUntil([] { return false; }, 100);
    const std::string edited = XmlShown();
    EXPECT_NE(edited.find("<Client>"), std::string::npos) << edited;

    // "Save XML Template" writes the template as the golden file has it.
    prompter.SetFile((templates / "Customers.xtp").string());
    window->actFileSaveTemplateExecute();
    // Area ids count per process: the golden file has them empty.
    const std::string saved =
        std::regex_replace(test::FileBytes(templates / "Customers.xtp"), std::regex(" id=\"[0-9A-F]+\""), " id=\"\"");
    const std::string golden =
        test::FileBytes(fs::path(ORV_SOURCE_DIR) / "tests/data/templates/designer/customers-table.xtp");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(golden, saved);
}

TEST_F(FrmMainDesignerTest, ABrokenTemplateFileShowsItsErrorAndTheScreenStays) {
    const fs::path templates = folder.Path() / "templates";
    fs::create_directories(templates);
    // The sign-on's rule, and the file cut short after it.
    const std::string whole = test::FileBytes(kShipped / "SignOn.xtp");
    std::ofstream(templates / "SignOn.xtp", std::ios::binary) << whole.substr(0, whole.find("<areas>") + 20);
    ScriptedPrompter prompter({});
    window->StartDesigner(templates.string());
    ASSERT_EQ(1u, prompter.Messages().size());
    EXPECT_EQ("Error|", prompter.Messages()[0].substr(0, 6));
    EXPECT_GT(prompter.Messages()[0].size(), 6u) << "the error's own text";
    EXPECT_TRUE(window->Designer()->GetActive());
    EXPECT_EQ(0, window->Designer()->XmlTemplate().Areas().GetCount());
    EXPECT_EQ("", window->TemplateNameEdit()->text().toStdString());
    EXPECT_TRUE(AwaitScreen("Sign On")) << "the screen stays";
}

}  // namespace frmmaindesignertest
}  // namespace orv
