// The workbench's main window offscreen: caption, actions and their visibility across views
// ("Read Dump " only with /DUMP), the connect button without connections, the tab lookup, the
// theme and the dock layout kept between runs, the splash and about box, and a virtual
// connection made in its editor and connected from the connect menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDockWidget>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QElapsedTimer>
#include <QTimer>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/TextCase.h"
#include "engine/qt/FrmAbout.h"
#include "engine/session/OrvComApi.h"
#include "engine/tn3270/Orv3270E.h"
#include "tests/support/FakeHost.h"
#include "tests/support/ScriptedPrompter.h"
#include "workbench/shell/script/ScriptMembers.h"
#include "workbench/shell/script/vbs/VbsEngine.h"
#include "tests/workbench/shell/qt/KilnexTestSupport.h"
#include "workbench/shell/KilnexSettings.h"
#include "workbench/shell/qt/FrmConnectingDlg.h"
#include "workbench/shell/qt/FrmMain.h"
#include "workbench/shell/qt/FrmScript.h"
#include "workbench/shell/qt/W6Terminal.h"
#include "appmodel/NodeRegistry.h"
#include "appmodel/OrvVirtual.h"
#include "appmodel/qt/OrvVirtualEd.h"

namespace orv {
namespace frmmaintest {

// The actions no view handles.
const std::vector<std::string> kUnhandled = {
    "actFileNewEditor",   "actFileSave",        "actFileClose",          "actFileCloseActive",
    "actFileSaveAll",     "actFileSubmit",      "actFileScreenProperties", "actFileKeyboardProperties",
    "actFilePrintPreview", "actFileConnectionWz", "actPreferences",       "actEditSelectAll",
    "actEditIndentText",  "actEditOutdentText", "actSearchFindNext",     "actSearchReplace",
    "actSearchGoTo",      "actViewLineNumbers", "actSend",               "actReceive",
    "actMacroEdit",       "actMacroRecord",     "actMacroPlay",          "actMacroStop",
    "actWindowList",      "actWindowHideAll",   "actDockingSetup",       "actDockingClassic",
    "actDockingFloating", "actDockingLayouts",  "actDockingSaveCurrentLayout",
};

class FrmMainTest : public testing::Test {
protected:
    std::unique_ptr<TfrmMain> Open(std::vector<std::string> arguments = {}) {
        return std::make_unique<TfrmMain>(test::ScratchSettings(folder), folder.Path().string(), std::move(arguments));
    }

    // Every view the tab sets reach.
    static void EachView(TfrmMain& window, const std::function<void(const std::string&)>& check) {
        for (const char* tab : {"XML", "Scripting", "Snapshot", "Field List", "Live"}) {
            ASSERT_TRUE(window.ShowTab(tab)) << tab;
            check(tab);
        }
    }

    test::WakerScope dispatcher;
    TestFolder folder{"kilnex-main"};
};

TEST_F(FrmMainTest, ReadDumpShowsOnlyWithTheDumpSwitch) {
    struct Case {
        std::vector<std::string> arguments;
        bool shown;
    };
    const Case cases[] = {
        {{}, false},
        {{"--view", "XML"}, false},
        {{"/DUMP"}, true},
        {{"--connect", "x", "/dump"}, true},
        {{"/Dump", "--view", "XML"}, true},
    };
    for (const Case& c : cases) {
        auto window = Open(c.arguments);
        QAction* dump = window->Action("actFileReadDump");
        ASSERT_NE(dump, nullptr);
        EXPECT_EQ(dump->text().toStdString(), "Read Dump ");
        EachView(*window, [&](const std::string& view) {
            EXPECT_EQ(dump->isVisible(), c.shown) << testing::PrintToString(c.arguments) << " in " << view;
        });
    }
}

TEST_F(FrmMainTest, ActionsWithoutAHandlerStayHiddenInEveryView) {
    auto window = Open();
    EXPECT_EQ(window->windowTitle().toStdString(), "Orvane Kilnex 3.5");
    EachView(*window, [&](const std::string& view) {
        for (const std::string& name : kUnhandled) {
            ASSERT_NE(window->Action(name), nullptr) << name;
            EXPECT_FALSE(window->Action(name)->isVisible()) << name << " in " << view;
        }
        // Only the script view handles a search: elsewhere the whole menu goes.
        EXPECT_EQ(window->Menu("&Search")->menuAction()->isVisible(), view == "Scripting") << view;
        EXPECT_TRUE(window->Action("actFileExit")->isVisible()) << view;
    });
    EXPECT_EQ(kUnhandled.size(), 31u);
}

TEST_F(FrmMainTest, TheLiveViewOffersTheTerminalsCopyPasteAndPrint) {
    auto window = Open();
    ASSERT_TRUE(window->ShowTab("Live"));
    EXPECT_EQ(window->Mode(), TfrmMain::vmLive);
    for (const char* name : {"actEditCopy", "actEditPaste", "actFilePrint"})
        EXPECT_TRUE(window->Action(name)->isVisible()) << name;
    ASSERT_TRUE(window->ShowTab("XML"));
    EXPECT_EQ(window->Mode(), TfrmMain::vmXml);
    // The XML view's own: Save As, Copy and Print; it takes no paste.
    for (const char* name : {"actFileSaveAs", "actEditCopy", "actFilePrint"})
        EXPECT_TRUE(window->Action(name)->isVisible()) << name;
    EXPECT_FALSE(window->Action("actEditPaste")->isVisible()) << "belongs to the view in front";
}

TEST_F(FrmMainTest, TheScriptingViewTakesTheSharedActionsAndTheTerminalsObjects) {
    auto window = Open();
    ASSERT_TRUE(window->ShowTab("Scripting"));
    EXPECT_EQ(window->Mode(), TfrmMain::vmScripting);
    TScriptFrame& view = *window->ScriptFrame();
    EXPECT_EQ(view.ScriptSync, &window->Terminal()->Sync());
    EXPECT_EQ(view.Script3270, &window->Terminal()->Session3270());
    EXPECT_EQ(view.Script5250, &window->Terminal()->Session5250());
    EXPECT_EQ(view.ScriptIndFile, &window->Terminal()->IndFile());
    for (const char* name : {"actFileNew", "actFileOpen", "actFileSaveAs", "actFileRun", "actEditCut", "actEditCopy",
                             "actEditPaste", "actEditDelete", "actEditUndo", "actEditRedo", "actFilePrint",
                             "actSearchFind"})
        EXPECT_TRUE(window->Action(name)->isVisible()) << name;
    view.mScript()->setPlainText(QStringLiteral("abc"));
    window->Action("actFileNew")->trigger();
    EXPECT_TRUE(view.mScript()->toPlainText().isEmpty());
    ASSERT_TRUE(window->ShowTab("Live"));
    EXPECT_FALSE(window->Action("actFileRun")->isVisible());
}

TEST_F(FrmMainTest, ClosingTheWindowDuringAWaitStopsTheScriptAndThenCloses) {
    script::RegisterScriptMembers();
    script::vbs::RegisterVBScriptEngine();
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    auto window = Open();
    window->show();
    TW6Terminal& terminal = *window->Terminal();
    terminal.SetSessionKind(0);
    terminal.Session3270().SetHost("127.0.0.1");
    terminal.Session3270().SetPort(host.Port());
    terminal.ConnectCurrent();
    ASSERT_TRUE(terminal.Session()->IsConnected()) << terminal.Session()->LastErrMsg();
    ASSERT_TRUE(window->ShowTab("Scripting"));
    TScriptFrame& view = *window->ScriptFrame();
    view.mScript()->setPlainText(QStringLiteral("OrvSync.WaitFor \"never shown\", 20000\nTelnet.SendKeys \"late{ENTER}\""));
    bool openWhileRunning = false;
    QTimer::singleShot(300, window.get(), [&] {
        window->close();
        openWhileRunning = window->isVisible();
    });
    QElapsedTimer clock;
    clock.start();
    window->Action("actFileRun")->trigger();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(openWhileRunning) << "the window closed under the running script";
    EXPECT_FALSE(view.Running());
    EXPECT_TRUE(test::PumpUntil([&] { return !window->isVisible(); }));
    terminal.Disconnect();
    EXPECT_TRUE(test::PumpUntil([&] { return !terminal.Session()->IsConnected(); }));
    window.reset();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(FrmMainTest, RunIsCheckedWhileAScriptRunsWhicheverRunStartedOrStoppedIt) {
    script::RegisterScriptMembers();
    script::vbs::RegisterVBScriptEngine();
    auto window = Open();
    ASSERT_TRUE(window->ShowTab("Scripting"));
    TScriptFrame& view = *window->ScriptFrame();
    QAction* mainRun = window->Action("actFileRun");
    QAction* viewRun = view.Action("actRun");
    // Bounded, so that a Stop that never arrives fails the test instead of hanging it.
    view.mScript()->setPlainText(QStringLiteral("Dim i\nDo While i < 100000000\n    i = i + 1\nLoop"));
    struct Case {
        QAction* start;
        QAction* stop;
    };
    for (const Case c : {Case{viewRun, mainRun}, Case{mainRun, viewRun}}) {
        SCOPED_TRACE(c.start == mainRun ? "started from the window" : "started from the view");
        bool checkedWhileRunning = false;
        QTimer::singleShot(300, window.get(), [&] {
            checkedWhileRunning = mainRun->isChecked() && view.Running();
            c.stop->trigger();
        });
        QElapsedTimer clock;
        clock.start();
        c.start->trigger();
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_TRUE(checkedWhileRunning);
        EXPECT_FALSE(view.Running());
        EXPECT_FALSE(mainRun->isChecked());
    }
}

TEST_F(FrmMainTest, ActionsCarryTheirCaptionsAndShortcuts) {
    auto window = Open();
    struct Row {
        const char* name;
        const char* caption;
        QKeySequence keys;
    };
    const Row rows[] = {
        {"actFileConnect", "&Connect", {}},
        {"actFileOpen", "&Open", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"actEditRedo", "&Redo", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z)},
        {"actEditDelete", "&Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete)},
        {"actFileExit", "E&xit", QKeySequence(Qt::ALT | Qt::Key_X)},
        {"actHelpWebSite", "&Vistrel on the Web", {}},
        {"actFileSaveScreenAs", "Save Screen &as", {}},
    };
    for (const Row& row : rows) {
        QAction* action = window->Action(row.name);
        ASSERT_NE(action, nullptr) << row.name;
        EXPECT_EQ(action->text().toStdString(), row.caption) << row.name;
        EXPECT_EQ(action->shortcut(), row.keys) << row.name;
    }
    const auto find = window->Action("actSearchFind")->shortcuts();
    EXPECT_TRUE(find.contains(QKeySequence(Qt::CTRL | Qt::Key_F)) && find.contains(QKeySequence(Qt::Key_F3)));
}

TEST_F(FrmMainTest, TheStandardToolbarHoldsItsItemsInOrder) {
    auto window = Open();
    auto* bar = window->findChild<QToolBar*>(QStringLiteral("MainToolbar"));
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> names;
    for (QAction* item : bar->actions()) {
        if (item->isSeparator()) continue;
        QObject* named = qobject_cast<QWidgetAction*>(item) ? static_cast<QObject*>(bar->widgetForAction(item)) : item;
        names.push_back(named->objectName().toStdString());
    }
    const std::vector<std::string> expected = {
        "tbConnect",    "actFileNew",    "actFileOpen",     "actFileSave",        "actFileSaveScreenAs",
        "actFileRun",   "actEditCut",    "actEditCopy",     "actEditPaste",       "actEditDelete",
        "actEditUndo",  "actEditRedo",   "actSearchFind",   "actSearchReplace",   "actSearchGoTo",
        "actEditIndentText", "actEditOutdentText", "actReceive", "actSend",      "tbEmpty",
        "tbSettings",   "actFilePrintPreview", "actFilePrint", "actHelpContents"};
    EXPECT_EQ(names, expected);
    auto* empty = bar->findChild<QToolButton*>(QStringLiteral("tbEmpty"));
    ASSERT_NE(empty, nullptr);
    ASSERT_NE(empty->menu(), nullptr);
    EXPECT_TRUE(empty->menu()->actions().isEmpty());
}

// A button shows what a person reads, never the component name of its action.
TEST_F(FrmMainTest, NoToolbarButtonShowsAnActionsComponentName) {
    auto window = Open();
    window->show();
    auto* bar = window->findChild<QToolBar*>(QStringLiteral("MainToolbar"));
    ASSERT_NE(bar, nullptr);
    EachView(*window, [&](const std::string& view) {
        int shown = 0;
        for (QAction* item : bar->actions()) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(item));
            if (!button || !button->isVisible()) continue;
            ++shown;
            EXPECT_FALSE(button->text().startsWith(QStringLiteral("act"))) << view << ": " << button->text().toStdString();
        }
        EXPECT_GT(shown, 2) << view;
    });
    ASSERT_TRUE(window->ShowTab("Scripting"));
    auto* newButton = qobject_cast<QToolButton*>(bar->widgetForAction(window->Action("actFileNew")));
    ASSERT_NE(newButton, nullptr);
    EXPECT_EQ(newButton->text().toStdString(), "New");
}

// The docked panels come to the front by their titles, as their View menu items bring them.
TEST_F(FrmMainTest, ShowPanelBringsEachDockedPanelToTheFront) {
    auto window = Open();
    window->resize(1100, 760);
    window->show();
    const char* kPanels[] = {"Event List", "object inspector", "Event Tree"};
    for (const char* panel : kPanels) {
        ASSERT_TRUE(window->ShowPanel(panel)) << panel;
        QApplication::processEvents();
        for (const char* other : {"Event List", "Object Inspector", "Event Tree"}) {
            QDockWidget* dock = window->Dock(other);
            ASSERT_NE(dock, nullptr);
            // Qt parks the panels behind the front one outside the window.
            EXPECT_EQ(!dock->visibleRegion().isEmpty(), SameText(other, panel)) << panel << " shown, " << other;
        }
    }
    EXPECT_FALSE(window->ShowPanel("Nothing"));
    EXPECT_FALSE(window->ShowPanel("Live")) << "a tab is no panel";
}

TEST_F(FrmMainTest, WithoutConnectionsConnectIsDisabledAndItsListEmpty) {
    auto window = Open();
    EXPECT_FALSE(window->Action("actFileConnect")->isEnabled());
    const auto items = window->ConnectButton()->menu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(items.front()->isSeparator());
    EXPECT_EQ(window->TabSet()->tabText(0).toStdString(), "Not Configured");
}

TEST_F(FrmMainTest, TheConnectListHoldsTheStoredConnections) {
    test::WriteConnections(folder.Path(), {{"Beta", "5250"}, {"Alpha", "3270"}});
    auto window = Open();
    EXPECT_TRUE(window->Action("actFileConnect")->isEnabled());
    std::vector<std::string> captions;
    for (QAction* item : window->ConnectButton()->menu()->actions())
        captions.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{"Alpha", "Beta", "-"}));
}

// Settings, Connections, Virtual opens the virtual session's editor; the connection saved there
// is offered by the connect menu and plays the demo model.
TEST_F(FrmMainTest, AVirtualConnectionSavedInItsEditorConnectsFromTheConnectMenu) {
    NodeRegistryScope registry;
    auto window = Open();
    QMenu* connections = nullptr;
    for (QAction* item : window->SettingsMenu()->actions())
        if (item->text() == QStringLiteral("Connections")) connections = item->menu();
    ASSERT_NE(connections, nullptr);
    QAction* virtualItem = nullptr;
    for (QAction* item : connections->actions())
        if (item->text() == QStringLiteral("Virtual")) virtualItem = item;
    ASSERT_NE(virtualItem, nullptr);

    ScriptedPrompter prompter({std::string("Demo model")});
    TOrvVirtual* edited = nullptr;
    SetVirtualEditorForm([&](TOrvVirtual& session, void*) {
        edited = &session;
        TOrvVirtualEd editor;
        editor.SetSession(&session);
        editor.eAddress().setText(QStringLiteral(ORV_SOURCE_DIR "/resources/demo/models/demo.hsv"));
        editor.bNewClick();
        editor.FormClose(true);
    });
    virtualItem->trigger();
    SetVirtualEditorForm({});
    ASSERT_EQ(edited, &window->Terminal()->VirtualSession());

    QAction* entry = nullptr;
    for (QAction* item : window->ConnectButton()->menu()->actions())
        if (item->text() == QStringLiteral("Demo model")) entry = item;
    ASSERT_NE(entry, nullptr);
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (window->Terminal()->ConnectingBox().isVisible()) window->Terminal()->ConnectingBox().CancelButton()->click();
    });
    guard.start(test::kBoundMs);
    entry->trigger();
    EXPECT_EQ(window->Terminal()->Session(), &window->Terminal()->VirtualSession());
    EXPECT_TRUE(window->Terminal()->VirtualSession().WaitFor("Sign On", 5000, false, 0));
    window->Terminal()->Disconnect();
}

TEST_F(FrmMainTest, IndexOfTabLooksInBothTabSetsIgnoringCase) {
    auto window = Open();
    struct Case {
        const char* caption;
        int index;
    };
    for (const Case& c : {Case{"XML", 1}, Case{"scripting", 2}, Case{"live", 0}, Case{"Field list", 2},
                          Case{"Not Configured", 0}, Case{"Nothing", -1}}) {
        EXPECT_EQ(window->IndexOfTab(c.caption), c.index) << c.caption;
    }
    EXPECT_FALSE(window->ShowTab("Nothing"));
}

TEST_F(FrmMainTest, TheThemeIsReadAtTheStartAndWrittenAtTheEnd) {
    const KilnexSettings settings = test::ScratchSettings(folder);
    ASSERT_FALSE(TfrmMain::Themes().empty());
    const std::string available = TfrmMain::Themes().front();
    // Missing: the default, which Qt does not have, is ignored and nothing is written.
    Open().reset();
    EXPECT_FALSE(settings.ReadTheme());
    // An unknown stored name is ignored and left as it was.
    ASSERT_TRUE(settings.WriteTheme("Office11Adaptive"));
    {
        auto window = Open();
        EXPECT_EQ(window->CurrentTheme(), "");
    }
    EXPECT_EQ(settings.ReadTheme(), "Office11Adaptive");
    ASSERT_TRUE(settings.WriteTheme(available));
    {
        auto window = Open();
        EXPECT_EQ(window->CurrentTheme(), available);
        window->SwitchTheme(TfrmMain::Themes().back());
    }
    EXPECT_EQ(settings.ReadTheme(), TfrmMain::Themes().back());
}

TEST_F(FrmMainTest, ABadDockFileIsIgnoredAndReplacedAtTheEnd) {
    const KilnexSettings settings = test::ScratchSettings(folder);
    std::ofstream(settings.DockFile(), std::ios::binary) << "not a layout";
    {
        auto window = Open();
        for (const char* title : {"Event Tree", "Object Inspector", "Event List"}) {
            ASSERT_NE(window->Dock(title), nullptr) << title;
            EXPECT_EQ(window->dockWidgetArea(window->Dock(title)), Qt::BottomDockWidgetArea) << title;
        }
        EXPECT_EQ(window->tabifiedDockWidgets(window->Dock("Event Tree")).size(), 2);
        window->Dock("Event List")->hide();
    }
    EXPECT_NE(test::FileBytes(settings.DockFile()), "not a layout");
    auto window = Open();
    window->show();
    EXPECT_TRUE(window->Dock("Event List")->isHidden()) << "the layout of the last run";
}

TEST_F(FrmMainTest, TheSplashClosesOnItsTimerAndTheAboutBoxNamesKilnex) {
    auto window = Open();
    window->show();
    ASSERT_NE(window->Splash(), nullptr);
    EXPECT_TRUE(window->Splash()->isVisible());
    EXPECT_EQ(TfrmAbout::ProductText(), "Kilnex");
    EXPECT_TRUE(test::PumpUntil([&] { return !window->Splash()->isVisible(); }, TfrmAbout::kSplashMs + 2000));
}

}  // namespace frmmaintest
}  // namespace orv
