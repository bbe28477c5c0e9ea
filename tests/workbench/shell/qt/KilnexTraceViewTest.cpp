// The workbench's trace views on a live session, offscreen: the demo 3270 host signed on,
// the tree filling as the records come, the sign-on input shown in the snapshot with its typed
// fields outlined, the screen tabs following the selections, the field list following the
// live screen and the selected records, and the temporary file against the trace's own file.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QTabBar>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "automation/OrvTrace.h"
#include "emulator/qt/OrvEmulator.h"
#include "engine/base/TextCase.h"
#include "engine/fields/HostFields.h"
#include "engine/session/OrvComApi.h"
#include "tests/support/FakeHost.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/workbench/shell/qt/KilnexTestSupport.h"
#include "workbench/shell/qt/FieldListFrame.h"
#include "workbench/shell/qt/FrmMain.h"
#include "workbench/shell/qt/KXTraceFrame.h"
#include "workbench/shell/qt/ScreenSnapshotFrame.h"
#include "workbench/shell/qt/W6Terminal.h"

namespace orv {
namespace kilnextrace {

class KilnexTraceViewTest : public testing::Test {
protected:
    void Start(FakeHost& host) {
        test::WriteConnections(folder.Path(), {{"Demo", "3270", host.Port()}});
        window = std::make_unique<TfrmMain>(test::ScratchSettings(folder), folder.Path().string(), std::vector<std::string>{});
        window->resize(1100, 760);
        window->show();
        std::filesystem::create_directories(folder.Path("traces"));
        // The trace file opened with the window: a new one in the folder.
        window->Terminal()->Trace().SetActive(false);
        window->Terminal()->Trace().SetDirectory(folder.Path("traces"));
        window->ConnectLive("Demo");
    }

    bool LiveShows(const std::string& text) const {
        TOrvComApi& session = *window->Terminal()->Session();
        for (int row = 1; row <= 24; ++row)
            if (session.GetScreenRow(row).find(text) != std::string::npos) return !session.GetIsLocked();
        return false;
    }

    bool SnapshotShows(const std::string& text) const {
        const TOrvEmulator& screen = *window->SnapshotFrame()->ScreenSnapshot();
        for (int row = 1; row <= screen.Grid().Rows(); ++row)
            if (screen.Grid().GetPlainRowText(row).find(text) != std::string::npos) return true;
        return false;
    }

    const TraceTreeNode* Node(std::int32_t type, int index = 0) const {
        for (const TraceTreeNode* node : window->TraceFrame()->Model().AllNodes())
            if (node->Type == type && node->Data && index-- == 0) return node;
        return nullptr;
    }

    void Click(const TraceTreeNode* node) {
        TKXTraceFrame& frame = *window->TraceFrame();
        frame.tv()->setCurrentItem(frame.ItemOf(node));
        frame.tvClick();
    }

    std::string ScreenTab() const { return window->TabSetScreen()->tabText(window->TabSetScreen()->currentIndex()).toStdString(); }
    int FieldRows() const { return window->FieldList()->lvFieldList()->topLevelItemCount(); }

    // The trace component's file from its host record on.
    std::vector<std::uint8_t> TraceFileFromHost() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path("traces"))) {
            const std::string bytes = test::FileBytes(entry.path());
            const std::span file(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            for (const auto record : SplitTraceFile(file)) {
                if (ReadTraceRecord(record).head.recordType != trHost) continue;
                const auto from = static_cast<std::size_t>(record.data() - file.data()) - 4;
                return {file.begin() + static_cast<std::ptrdiff_t>(from), file.end()};
            }
        }
        return {};
    }

    std::vector<std::uint8_t> TempFile() const {
        const std::string bytes = test::FileBytes(window->TraceFrame()->Model().TempFileName());
        return {bytes.begin(), bytes.end()};
    }

    // The tree as lines: depth, record type, text.
    std::vector<std::string> Tree() const {
        std::vector<std::string> lines;
        for (const TraceTreeNode* node : window->TraceFrame()->Model().AllNodes()) {
            int depth = 0;
            for (const TraceTreeNode* up = node->Parent; up; up = up->Parent) ++depth;
            lines.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + std::to_string(node->Type) + ":" + node->Text);
        }
        return lines;
    }

    std::filesystem::path TraceFile() const {
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path("traces"))) return entry.path();
        return {};
    }

    test::WakerScope dispatcher;
    TestFolder folder{"kilnex-trace"};
    std::unique_ptr<TfrmMain> window;
};

TEST_F(KilnexTraceViewTest, TheSignOnFillsTheTreeAndItsInputShowsOutlinedInTheSnapshot) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    Start(host);
    TOrvComApi& session = *window->Terminal()->Session();
    ASSERT_TRUE(session.IsConnected()) << session.LastErrMsg();
    ASSERT_TRUE(test::PumpUntil([&] { return LiveShows("Sign On"); }));
    EXPECT_TRUE(test::PumpUntil([&] { return Node(trScreen) != nullptr; })) << "the sign-on screen is in the tree while signing on";
    EXPECT_GT(window->EventList()->topLevelItemCount(), 0);

    window->Terminal()->Emulator().SendKeys("joe{TAB}demo{ENTER}");
    ASSERT_TRUE(test::PumpUntil([&] { return LiveShows("Main Menu"); }));
    // The temporary file holds what the trace component wrote, from the host record on.
    EXPECT_TRUE(test::PumpUntil([&] { return !TempFile().empty() && TempFile() == TraceFileFromHost(); }))
        << TempFile().size() << " bytes against " << TraceFileFromHost().size();

    // On "Live", a selected record brings the snapshot to the front.
    ASSERT_EQ(ScreenTab(), "Live");
    const TraceTreeNode* input = Node(trInput);
    ASSERT_NE(input, nullptr);
    Click(input);
    EXPECT_EQ(ScreenTab(), "Snapshot");
    EXPECT_EQ(window->Mode(), TfrmMain::vmSnapshot);
    EXPECT_TRUE(SnapshotShows("Sign On"));
    TOrvEmulator& snapshot = *window->SnapshotFrame()->ScreenSnapshot();
    std::vector<const TOrvField*> typed;
    for (const FieldPtr& field : snapshot.Grid().GetFields()->Snapshot())
        if (field->Template() == 1) typed.push_back(field.get());
    ASSERT_EQ(typed.size(), 2u) << "user and password";
    EXPECT_TRUE(SameText(typed[0]->GetData(), "joe")) << typed[0]->GetData();
    EXPECT_EQ(typed[1]->GetData(), "****") << "the password as the trace wrote it";

    // The outlines, as a person sees them: orange around each typed field.
    snapshot.FlushRepaint();
    const QImage picture = snapshot.grab().toImage();
    for (const TOrvField* field : typed) {
        const QRect first = snapshot.CellRect(field->Col() - snapshot.Grid().Viewport().LeftCol(),
                                              field->Row() - snapshot.Grid().Viewport().TopRow());
        int orange = 0;
        for (int x = first.left() - 2; x <= first.right() + 2; ++x)
            for (int y = first.top() - 2; y <= first.bottom() + 2; ++y) {
                const QColor pixel = picture.pixelColor(x, y);
                if (pixel.red() > 200 && pixel.green() > 90 && pixel.green() < 170 && pixel.blue() < 60) ++orange;
            }
        EXPECT_GT(orange, 0) << "row " << field->Row();
    }

    // A key in the snapshot goes back to the live view.
    QTest::keyClick(&snapshot, Qt::Key_A);
    EXPECT_EQ(ScreenTab(), "Live");
    EXPECT_EQ(window->Mode(), TfrmMain::vmLive);

    // On "Field List", a selected record leaves the tab and the list shows its fields.
    ASSERT_TRUE(window->ShowTab("Field List"));
    const TraceTreeNode* signOn = Node(trScreen);
    Click(signOn);
    EXPECT_EQ(ScreenTab(), "Field List");
    const int signOnFields = FieldRows();
    EXPECT_GT(signOnFields, 0);

    // A live screen replaces the rows, a selected record replaces them again.
    session.SendKeys("17{ENTER}");  // the hidden terminal takes no keys
    ASSERT_TRUE(test::PumpUntil([&] { return LiveShows("Option 17 is not valid."); }));
    const auto listed = [&] {
        for (int i = 0; i < FieldRows(); ++i)
            if (window->FieldList()->lvFieldList()->topLevelItem(i)->text(5).contains("Option 17 is not valid.")) return true;
        return false;
    };
    EXPECT_TRUE(test::PumpUntil(listed));
    EXPECT_EQ(FieldRows(), session.GetHostFields()->Count());
    Click(signOn);
    EXPECT_EQ(FieldRows(), signOnFields);

    // Cleared, the field list still works on what it shows.
    GlobalEvMgr().FireEvent(OrvEvSender{}, kTraceClearEvent);
    EXPECT_EQ(window->TraceFrame()->tv()->topLevelItemCount(), 0);
    EXPECT_EQ(window->EventList()->topLevelItemCount(), 0);
    QTreeWidget* rows = window->FieldList()->lvFieldList();
    ASSERT_GT(rows->topLevelItemCount(), 0);
    rows->setCurrentItem(rows->topLevelItem(rows->topLevelItemCount() - 1));
    window->FieldList()->lvFieldListClick();
    window->TabSetScreen()->tabBarClicked(window->TabSetScreen()->currentIndex());
    EXPECT_EQ(FieldRows(), signOnFields);
}

TEST_F(KilnexTraceViewTest, TheTracesOwnFileOpensWithTheSameTreeAndSavesAsItWasRead) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    Start(host);
    ASSERT_TRUE(test::PumpUntil([&] { return LiveShows("Sign On"); }));
    window->Terminal()->Emulator().SendKeys("joe{TAB}demo{ENTER}");
    ASSERT_TRUE(test::PumpUntil([&] { return LiveShows("Main Menu"); }));
    // The menu's screen record may follow the screen itself: the file must hold it.
    const auto screenAfterInput = [&] {
        bool input = false;
        for (const TraceTreeNode* node : window->TraceFrame()->Model().AllNodes()) {
            if (node->Type == trInput) input = true;
            else if (input && node->Type == trScreen && node->Data) return true;
        }
        return false;
    };
    ASSERT_TRUE(test::PumpUntil(screenAfterInput));
    ASSERT_TRUE(test::PumpUntil([&] { return TempFile() == TraceFileFromHost(); }));
    const std::vector<std::string> live = Tree();
    // The trace deletes its file when it closes it: the test keeps a copy.
    const std::string copy = folder.Path("signon.hst");
    std::filesystem::copy_file(TraceFile(), copy);

    ScriptedPrompter prompter({});
    prompter.SetFile(copy);
    window->Action("actFileOpen")->trigger();
    EXPECT_FALSE(window->Terminal()->Session()->IsConnected());
    EXPECT_EQ(Tree(), live);
    EXPECT_EQ(window->TabSet()->tabText(0).toStdString(), "signon.hst");
    EXPECT_EQ(ScreenTab(), "Snapshot");
    EXPECT_EQ(window->TabSetScreen()->count(), 2);
    EXPECT_TRUE(SnapshotShows("Main Menu")) << "the last screen of the file";

    const std::string saved = folder.Path("saved.hst");
    prompter.SetFile(saved);
    window->Action("actFileSaveAs")->trigger();
    EXPECT_EQ(test::FileBytes(saved), test::FileBytes(copy));
}

}  // namespace kilnextrace
}  // namespace orv
