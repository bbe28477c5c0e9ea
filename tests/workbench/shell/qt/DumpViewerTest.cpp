// The dump viewer in the workbench, offscreen: a dump the engine wrote while hostscreen signed
// on to the demo 3270 host (with TN3270E and without) is listed, its sign-on record replayed
// into the unconnected 3270 session and compared with s3270's reading of the same screen;
// the main window's dump mode, unbinding at close, and the viewer's own parts.
#include <gtest/gtest.h>

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "emulator/qt/OrvEmulator.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/OrvTelnet.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHost.h"
#include "tests/support/S3270Screen.h"
#include "tests/workbench/shell/qt/KilnexTestSupport.h"
#include "workbench/shell/qt/FrmDebugForm.h"
#include "workbench/shell/qt/FrmMain.h"
#include "workbench/shell/qt/W6Terminal.h"

namespace orv {
namespace dumpviewertest {

namespace fs = std::filesystem;

std::string Comparable(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    if (const auto at = text.find("DEMO0"); at != std::string::npos) text.replace(at + 4, 4, "####");
    return text;
}

// hostscreen signs on through a profile with Dump="True"; the session's data log it wrote.
std::string RecordDump(const fs::path& folder, std::uint16_t port, bool extended, const std::string& type = "3270") {
    fs::create_directories(folder);
    std::ofstream(folder / "profiles.xml", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ORVANE>\r\n  <Connections>\r\n"
        << "    <Connection Name=\"Demo\" Type=\"" << type << "\" Version=\"1\">\r\n      <Host Address=\"127.0.0.1\" Port=\""
        << port << "\" KeepAlive=\"False\" Dump=\"True\" Extended=\"" << (extended ? "True" : "False")
        << "\" />\r\n      <Display Terminal=\"" << (type == "3270" ? "IBM-3278-2-E" : "IBM-3179-2")
        << "\" />\r\n    </Connection>\r\n  </Connections>\r\n</ORVANE>\r\n";
    ChildProcess run({"bash", "-c", "cd \"$1\" && exec \"$2\" --timeout 10000 --profile profiles.xml Demo", "_",
                            folder.string(), ORV_HOSTSCREEN});
    EXPECT_TRUE(run.Wait(std::chrono::seconds(30))) << run.Describe();
    EXPECT_NE(run.Output().find("Sign On"), std::string::npos) << run.Output();
    for (const auto& file : fs::directory_iterator(folder))
        if (file.path().extension() == ".DAT") return file.path().string();
    ADD_FAILURE() << "no data log in " << folder;
    return {};
}

class DumpViewerTest : public testing::Test {
protected:
    void Open(const std::vector<std::string>& arguments) {
        window = std::make_unique<TfrmMain>(test::ScratchSettings(folder), folder.Path().string(), arguments);
        window->resize(1000, 700);
        window->show();
    }
    bool Enabled(const char* action) const { return window->Action(action)->isEnabled(); }

    test::WakerScope dispatcher;
    TestFolder folder{"dumpviewer"};
    std::unique_ptr<TfrmMain> window;
};

class DumpViewerHostTest : public DumpViewerTest, public testing::WithParamInterface<bool> {};

TEST_P(DumpViewerHostTest, ReplaysTheSignOnAsS3270ReadsIt) {
    const bool extended = GetParam();
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    const std::string dump = RecordDump(folder.Path() / "recorded", host.Port(), extended);
    ASSERT_FALSE(dump.empty());
    test::WriteConnections(folder.Path(), {{"Demo", "3270", host.Port()}}, "Demo");
    Open({"/DUMP"});
    TOrvComApi& session = *window->Terminal()->Session();
    ASSERT_EQ(&session, static_cast<TOrvComApi*>(&window->Terminal()->Session3270())) << "the 3270 session is current";
    ASSERT_TRUE(Enabled("actFileConnect"));

    window->Action("actFileReadDump")->trigger();
    TDebugForm* viewer = window->DumpForm();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle().toStdString(), "Auditing Telnet's dump files.");
    EXPECT_FALSE(Enabled("actFileConnect"));
    EXPECT_FALSE(Enabled("actFileReadDump"));
    EXPECT_TRUE(Enabled("actEditCopy") && Enabled("actEditPaste") && Enabled("actFilePrint"));
    EXPECT_TRUE(session.IsConnected()) << "bound for replay";

    ASSERT_TRUE(viewer->OpenFile(dump));
    std::size_t received = 0;
    std::ifstream lines(dump, std::ios::binary);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("T:", 0) == 0 && line.find("RECEIVED") != std::string::npos) ++received;
    EXPECT_GT(received, 1u);
    EXPECT_EQ(viewer->Entries().size(), received) << "every received dump, nothing else";
    int signOn = -1;
    for (std::size_t i = 0; i < viewer->Entries().size(); ++i) {
        const TDetailDump& entry = viewer->Entries()[i];
        EXPECT_NE(entry.Title.find("RECEIVED"), std::string::npos) << entry.Title;
        EXPECT_EQ(entry.Size.find(" BYTES"), entry.Size.size() - 6) << entry.Size;
        EXPECT_EQ(entry.Time.size(), 12u) << entry.Time;
        if (entry.Title == "DATA STREAM RECEIVED (EBCDIC)") signOn = static_cast<int>(i);
    }
    ASSERT_GE(signOn, 0);
    viewer->DumpList()->setCurrentRow(signOn);
    viewer->ShowEntry();
    EXPECT_EQ(viewer->ReplayBuffer().front() == 0, extended) << "the TN3270E header";
    viewer->ReplayEntry();
    const TOrvEmulator& screen = window->Terminal()->Emulator();
    ASSERT_TRUE(test::PumpUntil([&] { return screen.Grid().GetPlainRowText(1).find("Sign On") != std::string::npos ||
                                             session.GetScreenRow(1).find("Sign On") != std::string::npos; }))
        << session.GetScreenRow(1);
    const std::vector<std::string> expected = test::S3270Rows(host.Port());
    ASSERT_EQ(expected.size(), 24u);
    for (int row = 1; row <= 24; ++row) {
        EXPECT_EQ(Comparable(screen.Grid().GetPlainRowText(row)), Comparable(expected[static_cast<std::size_t>(row - 1)]))
            << "row " << row;
    }
    const QListWidget& results = *viewer->ResultsList();
    ASSERT_GT(results.count(), 0);
    EXPECT_TRUE(results.item(results.count() - 1)->text().endsWith(" bytes enviados"));

    viewer->close();
    EXPECT_EQ(window->DumpForm(), nullptr);
    EXPECT_FALSE(session.IsConnected());
    EXPECT_TRUE(Enabled("actFileConnect"));
    EXPECT_TRUE(Enabled("actFileReadDump"));
    window->Action("actFileConnect")->trigger();
    EXPECT_TRUE(session.IsConnected()) << session.LastErrMsg();
    EXPECT_TRUE(test::PumpUntil([&] { return session.ScreenCounter() > 0 && !session.GetIsLocked(); }));
    window->Action("actFileConnect")->trigger();
    EXPECT_TRUE(test::PumpUntil([&] { return !session.IsConnected(); }));
}

INSTANTIATE_TEST_SUITE_P(Tn3270e, DumpViewerHostTest, testing::Bool());

// Every entry of a recorded sign-on replayed with the viewer's ">>", as a person steps through
// them, in a workbench whose current session is of the other kind: the terminal shows the
// sign-on as s3270 reads it from the demo host, in a session of the dump's kind.
TEST_F(DumpViewerTest, EveryEntryReplayedShowsTheSignOnWhateverSessionWasCurrent) {
    FakeHost host3270(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host3270.Started()) << host3270.Report();
    const std::vector<std::string> expected = test::S3270Rows(host3270.Port());
    ASSERT_EQ(expected.size(), 24u);
    const struct {
        const char* dumpKind;
        const char* currentKind;
    } kCases[] = {{"3270", "5250"}, {"5250", "3270"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string("a ") + c.dumpKind + " dump, a " + c.currentKind + " session current");
        FakeHost host(FakeHostScript::Demo(c.dumpKind));
        ASSERT_TRUE(host.Started()) << host.Report();
        const std::string dump = RecordDump(folder.Path() / (std::string("recorded-") + c.dumpKind), host.Port(),
                                            false, c.dumpKind);
        ASSERT_FALSE(dump.empty());
        test::WriteConnections(folder.Path(), {{"Current", c.currentKind, host.Port()}}, "Current");
        Open({"/DUMP"});
        TW6Terminal& terminal = *window->Terminal();
        TOrvComApi* wanted = c.dumpKind == std::string("3270") ? static_cast<TOrvComApi*>(&terminal.Session3270())
                                                               : static_cast<TOrvComApi*>(&terminal.Session5250());
        TOrvComApi* current = terminal.Session();
        ASSERT_NE(current, wanted) << "the other kind is current";

        window->Action("actFileReadDump")->trigger();
        TDebugForm* viewer = window->DumpForm();
        ASSERT_NE(viewer, nullptr);
        ASSERT_TRUE(viewer->OpenFile(dump));
        ASSERT_GT(viewer->DumpList()->count(), 1);
        const std::int32_t screensBefore = current->ScreenCounter();
        for (int i = 0; i < viewer->DumpList()->count(); ++i) viewer->NextButton()->click();
        EXPECT_EQ(terminal.Session(), wanted);
        EXPECT_EQ(viewer->Session(), dynamic_cast<TOrvTelnet*>(wanted));
        EXPECT_EQ(current->ScreenCounter(), screensBefore) << "nothing went into the other kind's session";
        EXPECT_FALSE(current->IsConnected()) << "no longer bound for replay";
        const TOrvEmulator& screen = terminal.Emulator();
        EXPECT_TRUE(test::PumpUntil([&] { return screen.Grid().GetPlainRowText(1).find("Sign On") != std::string::npos; }))
            << screen.Grid().GetPlainRowText(1);
        for (int row = 1; row <= 24; ++row) {
            EXPECT_EQ(Comparable(screen.Grid().GetPlainRowText(row)), Comparable(expected[static_cast<std::size_t>(row - 1)]))
                << "row " << row;
        }
        viewer->close();
        window.reset();
    }
}

// A dump of two entries written as the engine writes them.
std::string TwoEntryDump() {
    const std::string rule(77, '=');
    const std::string columns = "ADDRESS  | 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F | 0123456789ABCDEF";
    std::string text;
    for (const char* title : {"DATA STREAM RECEIVED (EBCDIC): 3 BYTES", "TN STREAM RECEIVED (ASCII): 3 BYTES"}) {
        text += rule + "\r\nT:10.11.12.131 I:00042 " + title + "\r\n" + rule + "\r\n" + columns + "\r\n" + rule +
                "\r\n00000001 | F5 C3 11                                         | 5C.\r\n" + rule + "\r\n\r\n";
    }
    return text;
}

TEST_F(DumpViewerTest, ShowsChecksAndSavesAnEntry) {
    const fs::path path = folder.Path() / "two.dat";
    std::ofstream(path, std::ios::binary) << TwoEntryDump();
    TDebugForm viewer;
    viewer.show();
    viewer.UpdatePopups();
    for (QMenu* popup : {viewer.MemoPopup(), viewer.ResultsPopup()})
        for (const QAction* item : popup->actions()) EXPECT_FALSE(item->isVisible());
    ASSERT_TRUE(viewer.OpenFile(path.string()));
    EXPECT_EQ(viewer.FileNameBox()->text().toStdString(), path.string());
    ASSERT_EQ(viewer.DumpList()->count(), 2);
    EXPECT_EQ(viewer.DumpList()->currentRow(), 0) << "the first one shown";
    EXPECT_EQ(viewer.PanelText(0), "");
    EXPECT_EQ(viewer.PanelText(1), "10.11.12.131");
    EXPECT_EQ(viewer.PanelText(2), "3 BYTES");
    EXPECT_EQ(viewer.PanelText(3), "DATA STREAM RECEIVED (EBCDIC)");
    EXPECT_EQ(viewer.DumpList()->item(0)->toolTip(),
              QString::fromUtf8("Fecha: \nHora:10.11.12.131\nTamaño:3 BYTES\nTitulo:DATA STREAM RECEIVED (EBCDIC)"));
    ASSERT_EQ(viewer.ResultsList()->count(), 1);
    EXPECT_EQ(viewer.ResultsList()->item(0)->text(),
              QString::fromUtf8("Error linea:   0 -> 00000001 no es una dirección válida"));
    EXPECT_EQ(viewer.Memo()->toPlainText().toStdString(),
              "00000001 | F5 C3 11                                         | 5C.");
    EXPECT_EQ(viewer.ReplayBuffer(), (std::vector<std::uint8_t>{0xFF, 0xEF}));
    viewer.UpdatePopups();
    EXPECT_EQ(viewer.MemoPopup()->actions().value(0)->text().toStdString(), "&Procesar DS");
    for (QMenu* popup : {viewer.MemoPopup(), viewer.ResultsPopup()})
        for (const QAction* item : popup->actions()) EXPECT_TRUE(item->isVisible());

    ASSERT_TRUE(viewer.SaveMemo(folder.Path("Dump.txt")));
    ASSERT_TRUE(viewer.SaveResults(folder.Path("Results.txt")));
    EXPECT_EQ(test::FileBytes(folder.Path() / "Dump.txt"),
              "00000001 | F5 C3 11                                         | 5C.\r\n");
    EXPECT_EQ(test::FileBytes(folder.Path() / "Results.txt"),
              "Error linea:   0 -> 00000001 no es una direcci\xF3n v\xE1lida\r\n");
    viewer.ClearResults();
    EXPECT_EQ(viewer.ResultsList()->count(), 0);

    // Unbound: replaying and next adds nothing, and moves to the next entry without showing it.
    viewer.ReplayAndNext();
    EXPECT_EQ(viewer.ResultsList()->count(), 1) << "the shown entry's check again, no replay line";
    EXPECT_EQ(viewer.DumpList()->currentRow(), 1);
    EXPECT_EQ(viewer.PanelText(3), "DATA STREAM RECEIVED (EBCDIC)");

    const auto open = viewer.MakeOpenDialog();
    EXPECT_EQ(open->defaultSuffix().toStdString(), "DAT");
    EXPECT_EQ(open->nameFilters().value(0).toStdString(), "Archivos de dump (*.dmp, *.dat) (*.dmp *.dat)");
    const auto save = viewer.MakeSaveDialog("Dump.txt");
    EXPECT_EQ(save->defaultSuffix().toStdString(), "TXT");
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);

    EXPECT_FALSE(viewer.OpenFile(folder.Path("missing.dat")));
    EXPECT_EQ(viewer.DumpList()->count(), 2) << "the lists stay as they were";
}

TEST_F(DumpViewerTest, AVirtualSessionIsNotBoundAndADestroyedSessionUnbindsItself) {
    Open({"/dump"});
    window->Terminal()->SetSessionKind(4);
    window->Action("actFileReadDump")->trigger();
    ASSERT_NE(window->DumpForm(), nullptr);
    EXPECT_EQ(window->DumpForm()->Session(), nullptr);
    window->DumpForm()->close();

    auto session = TOrvComApi::Make<TOrv3270E>();
    TDebugForm viewer;
    viewer.BindSession(session.get());
    EXPECT_EQ(viewer.Session(), session.get());
    EXPECT_TRUE(session->IsConnected());
    session.reset();
    EXPECT_EQ(viewer.Session(), nullptr);
}

TEST_F(DumpViewerTest, WithoutTheSwitchReadDumpStaysHidden) {
    Open({});
    EXPECT_FALSE(window->Action("actFileReadDump")->isVisible());
}

}  // namespace dumpviewertest
}  // namespace orv
