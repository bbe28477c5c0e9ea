// The script view offscreen: Run and Stop against a live session, the named items, failures
// in the error box and the file commands.
#include "workbench/shell/qt/FrmScript.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "automation/transfer/OrvIndFile.h"
#include "engine/fields/OrvField.h"
#include "engine/session/OrvSync.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "platform/Prompter.h"
#include "platform/com/Activation.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestFolder.h"
#include "tests/workbench/shell/qt/KilnexTestSupport.h"
#include "workbench/shell/script/qt/JScriptEngine.h"
#include "workbench/shell/script/ScriptMembers.h"
#include "workbench/shell/script/vbs/VbsEngine.h"

namespace orv::scriptframe_test {

class ErrorPrompter final : public Prompter {
public:
    ErrorPrompter() { m_old = SetPrompter(this); }
    ~ErrorPrompter() override { SetPrompter(m_old); }
    void ShowError(const std::string& /*caption*/, const std::string& text) override { errors.push_back(text); }
    bool FileName(FileDialogKind kind, std::string_view defaultExt, std::string_view filter,
                  const std::string& /*initialDir*/, std::string& fileName) override {
        dialogs.push_back({kind, std::string(defaultExt), std::string(filter), fileName});
        if (answer.empty()) return false;
        fileName = answer;
        return true;
    }
    struct Dialog {
        FileDialogKind kind;
        std::string defaultExt, filter, preset;
    };
    std::vector<std::string> errors;
    std::vector<Dialog> dialogs;
    std::string answer;  // the file the dialog answers; empty: cancelled

private:
    Prompter* m_old = nullptr;
};

class ScriptFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        script::RegisterScriptMembers();
        script::RegisterJScriptEngine();
        script::vbs::RegisterVBScriptEngine();
    }
    void SetUp() override {
        com::CoInitialize(nullptr);
        session3270 = TOrvComApi::Make<TOrv3270E>();
        session5250 = TOrvComApi::Make<TOrv5250>();
        frame.ScriptSync = &sync;
        frame.Script3270 = session3270.get();
        frame.Script5250 = session5250.get();
        frame.ScriptIndFile = &indFile;
    }
    void TearDown() override {
        sync.SetOrvCom(nullptr);
        com::CoUninitialize();
    }
    void RunText(const std::string& text) {
        frame.mScript()->setPlainText(QString::fromStdString(text));
        frame.RunOrStop();
    }
    bool Connect3270(FakeHost& host) {
        session3270->SetHost("127.0.0.1");
        session3270->SetPort(host.Port());
        if (!session3270->ConnectAndWait(10000)) return false;
        sync.SetOrvCom(session3270.get());
        return sync.Wait(10000);
    }
    void Disconnect3270() {
        sync.SetOrvCom(nullptr);
        session3270->Disconnect();
        session3270->WaitForDisconnect(5000);
    }

    test::WakerScope dispatcher;
    ErrorPrompter prompter;
    TOrvSync sync;
    TOrvIndFile indFile;
    std::unique_ptr<TOrv3270E> session3270;
    std::unique_ptr<TOrv5250> session5250;
    TScriptFrame frame;
};

TEST_F(ScriptFrameTest, RunPressedDuringWaitForStopsTheScriptAndLeavesTheViewIdle) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    ASSERT_TRUE(Connect3270(host)) << session3270->LastErrMsg();
    bool checkedWhileRunning = false, disabledWhileRunning = false;
    int imageWhileRunning = 0;
    // A click on Run as the window delivers it: only the view's pump can bring it in.
    QTimer::singleShot(300, &frame, [&] {
        checkedWhileRunning = frame.Action("actRun")->isChecked();
        imageWhileRunning = frame.ImageIndex("actRun");
        disabledWhileRunning = true;
        for (const char* name : {"actNew", "actOpen", "actSearch", "actUndo", "actRedo"}) {
            disabledWhileRunning = disabledWhileRunning && !frame.Action(name)->isEnabled();
        }
        frame.Action("actRun")->trigger();
    });
    QElapsedTimer clock;
    clock.start();
    RunText("OrvSync.WaitFor \"never shown\", 20000\nTelnet.SendKeys \"late{ENTER}\"");
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(checkedWhileRunning);
    EXPECT_EQ(imageWhileRunning, TScriptFrame::kRunningImage);
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_FALSE(frame.Running());
    EXPECT_FALSE(frame.Action("actRun")->isChecked());
    EXPECT_EQ(frame.ImageIndex("actRun"), TScriptFrame::kRunImage);
    EXPECT_TRUE(frame.Action("actNew")->isEnabled());
    EXPECT_TRUE(prompter.errors.empty()) << prompter.errors.front();
    // The statement after the wait never ran.
    EXPECT_EQ(session3270->GetHostFields()->Items("R7C41")->GetData().find("LATE"), std::string::npos);
    Disconnect3270();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(ScriptFrameTest, TheDemoSignOnScriptOpensTheCustomerListOnBothKinds) {
    for (const char* kind : {"3270", "5250"}) {
        SCOPED_TRACE(kind);
        FakeHost host(FakeHostScript::Demo(kind));
        ASSERT_TRUE(host.Started()) << host.Report();
        TOrvComApi& session = std::string(kind) == "3270" ? static_cast<TOrvComApi&>(*session3270)
                                                          : static_cast<TOrvComApi&>(*session5250);
        session.SetHost("127.0.0.1");
        session.SetPort(host.Port());
        ASSERT_TRUE(session.ConnectAndWait(10000)) << session.LastErrMsg();
        sync.SetOrvCom(&session);
        prompter.errors.clear();
        ASSERT_TRUE(frame.LoadFile(std::string(ORV_SOURCE_DIR) + "/resources/demo/scripts/signon.vbs"));
        frame.RunOrStop();
        EXPECT_TRUE(prompter.errors.empty()) << prompter.errors.front();
        std::string screen;
        for (int row = 1; row <= 24; ++row) screen += session.GetScreenRow(row) + "\n";
        EXPECT_NE(screen.find("Customer Records"), std::string::npos) << screen;
        EXPECT_NE(screen.find("Abbott, Grace"), std::string::npos) << screen;
        sync.SetOrvCom(nullptr);
        session.Disconnect();
        session.WaitForDisconnect(5000);
        EXPECT_TRUE(host.Finish()) << host.Report();
    }
}

// The sync object's text wait does not end at a disconnect: it runs out its time-out.
TEST_F(ScriptFrameTest, ADisconnectFromInsideAWaitLeavesTheRunToEndCleanly) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    ASSERT_TRUE(Connect3270(host)) << session3270->LastErrMsg();
    QTimer::singleShot(300, &frame, [&] { session3270->Disconnect(); });
    QElapsedTimer clock;
    clock.start();
    RunText("If OrvSync.WaitFor(\"never shown\", 1500) Then Err.Raise 5, \"t\", \"found\"");
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(frame.Running());
    EXPECT_FALSE(session3270->IsConnected());
    EXPECT_TRUE(prompter.errors.empty()) << prompter.errors.front();
    Disconnect3270();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(ScriptFrameTest, RunPressedDuringABusyLoopStopsIt) {
    QTimer::singleShot(300, &frame, [&] { frame.Action("actRun")->trigger(); });
    QElapsedTimer clock;
    clock.start();
    // Bounded, so that a missing pump fails the test instead of hanging it.
    RunText("Dim i\nDo While i < 100000000\n    i = i + 1\nLoop");
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(frame.Running());
    EXPECT_TRUE(prompter.errors.empty()) << prompter.errors.front();
}

TEST_F(ScriptFrameTest, ScriptsUseTheItemsAndTheirFailuresShowTheEngineText) {
    struct Case {
        const char* script;
        const char* shown;  // part of the error box's text; empty: no box
    };
    const Case cases[] = {
        // No session bound: no "Telnet". TelnetControl reads the bound session's handle.
        {"Telnet.SendKeys \"x\"", "Object required"},
        {"Option Explicit\nTelnet.SendKeys \"x\"", "Variable is undefined"},
        {"Set OrvSync.OrvCom = Orv3270", "Unsupported property type."},
        {"Set OrvSync.TelnetControl = Orv5250\nIf OrvSync.TelnetControl <> Orv5250.GetControlHandle Then Err.Raise 5", ""},
        {"x = 1\nx = 1 +", "Line: 2, position:"},
        {"If OrvIndFile.ClassName <> \"TOrvIndFile\" Or Orv3270.ClassName <> \"TOrv3270E\" Then Err.Raise 5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        sync.SetOrvCom(nullptr);
        prompter.errors.clear();
        RunText(c.script);
        if (*c.shown == 0) {
            EXPECT_TRUE(prompter.errors.empty()) << prompter.errors.front();
        } else {
            ASSERT_EQ(prompter.errors.size(), 1u);
            EXPECT_NE(prompter.errors[0].find(c.shown), std::string::npos) << prompter.errors[0];
        }
        // The state is back after a failure too.
        EXPECT_FALSE(frame.Running());
        EXPECT_TRUE(frame.Action("actOpen")->isEnabled());
    }
}

TEST_F(ScriptFrameTest, WaitForWithOnlyATextWaitsTheSyncObjectsDefaultTime) {
    sync.SetOrvCom(session3270.get());
    sync.SetWaitTimeout(600);
    QElapsedTimer clock;
    clock.start();
    // A text that reads as a number: taken for the time-out, it would end the wait after 50 ms.
    RunText("If OrvSync.WaitFor(\"50\") Then Err.Raise 5, \"t\", \"found\"");
    EXPECT_GE(clock.elapsed(), 600);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(prompter.errors.empty()) << prompter.errors.front();
}

TEST_F(ScriptFrameTest, HostFieldsFindsAFieldByItsRowColumnNameAndFailsForAnUnknownOne) {
    auto field = CreateField<TOrvField>(80, 24);
    field->SetRow(3);
    field->SetCol(10);
    field->SetLen(5);
    field->SetData("HELLO");
    session3270->GetHostFields()->Add(field);
    sync.SetOrvCom(session3270.get());
    RunText("Set f = Telnet.HostFields(\"R3C10\")\n"
            "If f.Data <> \"HELLO\" Or f.Col <> 10 Then Err.Raise 5, \"t\", \"wrong field \" & f.Data\n"
            "f.Data = \"BYE\"");
    EXPECT_TRUE(prompter.errors.empty()) << prompter.errors.front();
    EXPECT_EQ(field->GetData(), "BYE");
    RunText("Set f = Telnet.HostFields(\"R9C9\")");
    ASSERT_EQ(prompter.errors.size(), 1u);
    EXPECT_NE(prompter.errors[0].find("Can not create ActiveShell for nil"), std::string::npos) << prompter.errors[0];
}

// JScript shows the items as properties of its global object, in the order they were added.
TEST_F(ScriptFrameTest, TheNamedItemsComeInTheirOrderWithTelnetOnlyForABoundSession) {
    TestFolder folder{"script-items"};
    const auto script = folder.Path() / "items.js";
    std::ofstream(script, std::ios::binary) << "throw new Error('items ' + Object.keys(this).join(','));";
    ASSERT_TRUE(frame.LoadFile(script.string()));
    struct Case {
        bool bound;
        const char* items;
    };
    for (const Case c : {Case{false, "items OrvSync,Orv3270,Orv5250,OrvIndFile\r"},
                         Case{true, "items OrvSync,Orv3270,Orv5250,OrvIndFile,Telnet\r"}}) {
        sync.SetOrvCom(c.bound ? session3270.get() : nullptr);
        prompter.errors.clear();
        frame.RunOrStop();
        ASSERT_EQ(prompter.errors.size(), 1u);
        EXPECT_NE(prompter.errors[0].find(c.items), std::string::npos) << prompter.errors[0];
    }
}

TEST_F(ScriptFrameTest, AScriptErrorShowsItsTextAndPosition) {
    RunText("Dim a\na = 1\nCall NoSuchSub()");
    ASSERT_EQ(prompter.errors.size(), 1u);
    EXPECT_EQ(prompter.errors[0].rfind("Script Error \r\n", 0), 0u) << prompter.errors[0];
    EXPECT_NE(prompter.errors[0].find("\r\nLine: 3, position: "), std::string::npos) << prompter.errors[0];
}

TEST_F(ScriptFrameTest, FilesLoadAsUtf8OrWindows1252AndAFailedSaveKeepsTheOldFile) {
    TestFolder folder{"script-frame"};
    const auto ansi = folder.Path() / "ansi.vbs";
    std::ofstream(ansi, std::ios::binary) << "MsgBox \"caf\xE9\"";
    ASSERT_TRUE(frame.LoadFile(ansi.string()));
    EXPECT_EQ(frame.mScript()->toPlainText().toStdString(), "MsgBox \"caf\xC3\xA9\"");
    const auto utf8 = folder.Path() / "utf8.vbs";
    std::ofstream(utf8, std::ios::binary) << "' \xC3\xA9t\xC3\xA9";
    ASSERT_TRUE(frame.LoadFile(utf8.string()));
    EXPECT_EQ(frame.mScript()->toPlainText().toStdString(), "' \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(frame.FileName, utf8.string());

    frame.mScript()->setPlainText(QStringLiteral("x = 2"));
    ASSERT_TRUE(frame.SaveFile(ansi.string()));
    EXPECT_EQ(test::FileBytes(ansi), "x = 2");
    // A folder in the way: the write fails, the file stays, the editor keeps its text.
    frame.mScript()->setPlainText(QStringLiteral("x = 3"));
    EXPECT_FALSE(frame.SaveFile((folder.Path() / "missing" / "a.vbs").string()));
    EXPECT_FALSE(frame.LoadFile((folder.Path() / "missing.vbs").string()));
    ASSERT_EQ(prompter.errors.size(), 2u);
    EXPECT_NE(prompter.errors[0].find("No such file or directory"), std::string::npos) << prompter.errors[0];
    EXPECT_EQ(frame.mScript()->toPlainText().toStdString(), "x = 3");
    EXPECT_EQ(frame.FileName, ansi.string());
}

TEST_F(ScriptFrameTest, SaveOffersTheFilesFullPathAndTakesTheAnswerAsTheNewName) {
    TestFolder folder{"script-save"};
    const auto opened = folder.Path() / "opened.vbs";
    std::ofstream(opened, std::ios::binary) << "x = 1";
    // Opened under a name relative to the current folder, as from the command line.
    ASSERT_TRUE(frame.LoadFile(std::filesystem::relative(opened).string()));
    prompter.answer = (folder.Path() / "saved.vbs").string();
    frame.actSaveExecute();
    ASSERT_EQ(prompter.dialogs.size(), 1u);
    EXPECT_EQ(prompter.dialogs[0].kind, FileDialogKind::Save);
    EXPECT_EQ(prompter.dialogs[0].defaultExt, "vbs");
    EXPECT_EQ(prompter.dialogs[0].filter, "VbScript files|*.vbs");
    EXPECT_EQ(std::filesystem::path(prompter.dialogs[0].preset), std::filesystem::absolute(opened));
    EXPECT_EQ(test::FileBytes(folder.Path() / "saved.vbs"), "x = 1");
    EXPECT_EQ(frame.FileName, prompter.answer);
    // Cancelled: nothing written, the name stays.
    prompter.answer.clear();
    frame.mScript()->setPlainText(QStringLiteral("x = 2"));
    frame.actSaveExecute();
    EXPECT_EQ(test::FileBytes(folder.Path() / "saved.vbs"), "x = 1");
    EXPECT_EQ(frame.FileName, (folder.Path() / "saved.vbs").string());
}

TEST_F(ScriptFrameTest, ReplaceAllReplacesEveryOccurrenceInOneUndoStep) {
    frame.mScript()->setPlainText(QStringLiteral("a = Foo\nfoo b\nbar"));
    EXPECT_EQ(frame.ReplaceAll(QStringLiteral("foo"), QStringLiteral("x")), 2);
    EXPECT_EQ(frame.mScript()->toPlainText(), QStringLiteral("a = x\nx b\nbar"));
    frame.mScript()->undo();
    EXPECT_EQ(frame.mScript()->toPlainText(), QStringLiteral("a = Foo\nfoo b\nbar"));
}

}  // namespace orv::scriptframe_test
