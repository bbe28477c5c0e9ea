// The main window's trace connections: the connect menu lists them, and following one and the
// live session exclude each other.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>
#include <string>
#include <vector>

#include "engine/profiles/OrvProfiles.h"
#include "engine/session/OrvComApi.h"
#include "tests/support/FakeHost.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestFolder.h"
#include "tests/workbench/shell/qt/KilnexTestSupport.h"
#include "tests/workbench/shell/trace/TraceTestSupport.h"
#include "workbench/shell/TraceConnections.h"
#include "workbench/shell/qt/FrmMain.h"
#include "workbench/shell/qt/FrmSessionSel.h"
#include "workbench/shell/qt/KXTraceFrame.h"
#include "workbench/shell/qt/W6Terminal.h"

namespace orv {
namespace frmmaintrace {

using test::PumpUntil;

// Opens real main windows on a scratch folder and checks how trace connections share the connect
// menu and the Connect action with the live session. Each test first writes its live and trace
// connections to that folder and only then calls Open(), which hands the window just the path. The
// fixture answers the session dialog by accepting the first row and counts the answers in picked.
// The tests pump events on that count, then compare the window's state with what the scripted
// peers report of their sockets.
class FrmMainTraceTest : public testing::Test {
protected:
    FrmMainTraceTest() {
        // The callback captures this, so it must not outlive the fixture; the destructor puts the
        // previous picker back.
        m_previous = SetSessionPicker([this](TfSessionSel& dialog) {
            ++picked;
            // Needs at least one listed session, as topLevelItem(0) is null for an empty list. The
            // peers here each list "Demo".
            dialog.lvSessions()->setCurrentItem(dialog.lvSessions()->topLevelItem(0));
            return static_cast<int>(QDialog::Accepted);
        });
    }
    ~FrmMainTraceTest() override { SetSessionPicker(std::move(m_previous)); }

    void StoreTraces(const std::vector<std::pair<std::string, TraceConnection>>& connections) {
        auto store = MakeTraceStore(folder.Path().string());
        for (const auto& [name, connection] : connections) WriteConnection(*store, name, connection);
        // Without the save the window would find none of these connections, since it shares no
        // store object with the test.
        store->Save();
    }
    std::unique_ptr<TfrmMain> Open() {
        return std::make_unique<TfrmMain>(test::ScratchSettings(folder), folder.Path().string(), std::vector<std::string>{});
    }
    static std::vector<std::string> Captions(const QMenu* menu) {
        std::vector<std::string> captions;
        // A separator becomes "-", so one vector comparison covers both the captions and where the
        // line sits.
        for (const QAction* item : menu->actions()) captions.push_back(item->isSeparator() ? "-" : item->text().toStdString());
        return captions;
    }

    test::WakerScope dispatcher;
    int picked = 0;
    TestFolder folder{"kilnex-main-trace"};
    ScriptedPrompter prompter{{}};

private:
    SessionPicker m_previous;
};

TEST_F(FrmMainTraceTest, TheConnectMenuListsTheTraceConnectionsAfterTheSeparator) {
    test::WriteConnections(folder.Path(), {{"Live", "3270"}});
    // "Server B" is stored before "Server A" on purpose: the expected menu keeps the stored order,
    // which a sorted list would break.
    StoreTraces({{"Server B", {"h2", 2000}}, {"Server A", {"h1", 1024}}});
    auto window = Open();
    EXPECT_EQ(Captions(window->ConnectMenu()), (std::vector<std::string>{"Live", "-", "Server B", "Server A"}));
    std::vector<std::string> settings = Captions(window->SettingsMenu());
    EXPECT_NE(std::find(settings.begin(), settings.end(), "Trace Connections"), settings.end());
}

TEST_F(FrmMainTraceTest, LiveAndTraceConnectionsExcludeEachOther) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    test::WriteConnections(folder.Path(), {{"Live", "3270", host.Port()}});
    // The peer offers one session, expects its name back and then holds the connection open, so an
    // end seen later comes from the window's side.
    test::TracePeer first({"list:Demo", "expect:Demo", "wait"});
    test::TracePeer second({"list:Demo", "expect:Demo", "wait"});
    ASSERT_NE(first.Port(), 0);
    ASSERT_NE(second.Port(), 0);
    StoreTraces({{"First", {"127.0.0.1", first.Port()}}, {"Second", {"127.0.0.1", second.Port()}}});
    auto window = Open();
    QAction* connect = window->Action("actFileConnect");
    TKXTraceFrame& trace = *window->TraceFrame();
    TOrvComApi* session = window->Terminal()->Session();

    // Following a trace checks Connect; connecting the live session ends the trace.
    window->ConnectTrace("First");
    // The picker runs when the peer's list arrives, which needs the event loop, so nothing about
    // the trace is checked before this.
    ASSERT_TRUE(PumpUntil([&] { return picked == 1; }));
    EXPECT_TRUE(trace.IsConnected());
    EXPECT_TRUE(connect->isChecked());
    EXPECT_EQ(window->TabSet()->tabText(0).toStdString(), "First");
    EXPECT_EQ(first.Line(), "GOT Demo");
    window->ConnectLive("Live");
    // No events are pumped between ConnectLive and this check, so the trace has to end inside that
    // call.
    EXPECT_FALSE(trace.IsActive());
    EXPECT_EQ(first.Line(), "CLIENT CLOSED");
    ASSERT_TRUE(PumpUntil([&] { return window->Terminal()->Session()->IsConnected(); }));
    // Fetched again after connecting, so that the checks below look at the session the terminal
    // holds now.
    session = window->Terminal()->Session();
    EXPECT_TRUE(connect->isChecked());

    // And the reverse: a trace connection ends the live session.
    window->TraceConnectionClick("Second");
    // Waits for both halves: the second picker run and the end of the live session.
    ASSERT_TRUE(PumpUntil([&] { return picked == 2 && !session->IsConnected(); }));
    EXPECT_TRUE(connect->isChecked());
    EXPECT_TRUE(connect->isEnabled());
    EXPECT_EQ(second.Line(), "GOT Demo");

    // Connect while following ends the trace and connects nothing.
    connect->trigger();
    // Checked straight after trigger(), so the trace has to end within the action's own handler.
    EXPECT_FALSE(trace.IsActive());
    EXPECT_FALSE(connect->isChecked());
    EXPECT_TRUE(connect->isEnabled());
    EXPECT_FALSE(session->IsConnected());
    EXPECT_EQ(second.Line(), "CLIENT CLOSED");
    EXPECT_TRUE(prompter.Messages().empty());
}

}  // namespace frmmaintrace
}  // namespace orv
