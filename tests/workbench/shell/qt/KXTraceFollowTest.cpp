// The trace viewer following a trace server: scripted servers (tests/support/tracepeer.py) and
// hostscreen's own, the picker answered through its seam, boxes through a scripted prompter.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/profiles/OrvProfiles.h"
#include "tests/support/FakeHost.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestFolder.h"
#include "tests/workbench/shell/qt/KilnexTestSupport.h"
#include "tests/workbench/shell/qt/TraceFrameTestSupport.h"
#include "tests/workbench/shell/trace/TraceTestSupport.h"
#include "workbench/shell/TraceConnections.h"
#include "workbench/shell/qt/FrmSessionSel.h"
#include "workbench/shell/qt/KXTraceFrame.h"

#ifndef ORV_HOSTSCREEN
#error "the follow test needs ORV_HOSTSCREEN, the path of examples/hostscreen"
#endif

namespace orv {
namespace kxfollowtest {

using test::PumpUntil;
using test::RecordBytes;
using test::TracePeer;

// Runs a TKXTraceFrame as the client of a trace server and checks the tree it builds, its actions
// and its connect and disconnect callbacks. Most tests script a TracePeer, store its port as a
// connection, start following it and pump events until a callback has counted. The frame asks the
// session picker which listed session to follow, and a Chooser or lambda answers in place of a
// user. The peer's report lines, read in order, then show what the frame sent and when it closed.
// The last test follows a real hostscreen and compares the result with a tree loaded from a file.
std::string Hex(const RecordBytes& bytes) {
    std::string text;
    // Two hex digits and the closing zero that snprintf writes.
    char pair[3];
    for (const std::uint8_t byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// Goes depth first with two spaces a level, so a grandchild is indented by four. Equal line lists
// therefore mean equal captions, nesting and order.
void AddLines(const QTreeWidgetItem* item, int depth, std::vector<std::string>& lines) {
    lines.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + item->text(0).toStdString());
    for (int i = 0; i < item->childCount(); ++i) AddLines(item->child(i), depth + 1, lines);
}

// The tree as indented lines.
std::vector<std::string> TreeLines(const QTreeWidget* tree) {
    std::vector<std::string> lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) AddLines(tree->topLevelItem(i), 0, lines);
    return lines;
}

// Puts a picker in place for one test.
class ScriptedPicker final {
public:
    // SetSessionPicker returns the picker it replaces; the destructor puts that one back, also
    // when an ASSERT leaves the test early.
    explicit ScriptedPicker(SessionPicker picker) : m_previous(SetSessionPicker(std::move(picker))) {}
    ~ScriptedPicker() { SetSessionPicker(std::move(m_previous)); }

private:
    SessionPicker m_previous;
};

// Chooses the row whose name is `name`; counts its runs and keeps the names listed.
struct Chooser {
    explicit Chooser(std::string chosen) : name(std::move(chosen)) {}

    std::string name;
    int runs = 0;
    std::vector<std::string> listed;

    int operator()(TfSessionSel& dialog) {
        ++runs;
        // Cleared on each run, so after several runs it holds the names of the last list only.
        listed.clear();
        QTreeWidget* list = dialog.lvSessions();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            listed.push_back(list->topLevelItem(i)->text(0).toStdString());
            if (list->topLevelItem(i)->text(0).toStdString() == name) list->setCurrentItem(list->topLevelItem(i));
        }
        // An empty name stands for Cancel. A name that is not listed is still accepted, with the
        // list's current row left as it was.
        return name.empty() ? QDialog::Rejected : QDialog::Accepted;
    }
};

class KXTraceFollowTest : public testing::Test {
protected:
    void SetUp() override {
        // The callbacks count into the fixture's members through this.
        frame = std::make_unique<TKXTraceFrame>();
        frame->OnConnected = [this] { ++connected; };
        frame->OnDisconnected = [this] { ++disconnected; };
    }
    // Destroys the frame while the counters its callbacks write to still exist.
    void TearDown() override { frame.reset(); }

    // "Traces.xml" in the test's folder with the connections, handed to the frame.
    void Store(const std::vector<std::pair<std::string, TraceConnection>>& connections) {
        auto store = MakeTraceStore(folder.Path().string());
        for (const auto& [name, connection] : connections) WriteConnection(*store, name, connection);
        store->Save();
        // Ownership passes to the frame, so a test that changes the store later goes through
        // frame->OrvProfiles(). Calling Store again hands over a new one.
        frame->SetOrvProfiles(std::move(store));
    }
    void Follow(int port) {
        Store({{"Peer", {"127.0.0.1", port}}});
        // A failed ASSERT leaves only this helper, not the calling test. Success means the connect
        // has started; the outcome arrives through events.
        ASSERT_TRUE(frame->ConnectByName("Peer"));
    }
    // True from the first disconnect on, and a connect that failed counts as one. A test that
    // waits for a second end has to reset the counter.
    bool Ended() { return PumpUntil([&] { return disconnected > 0; }); }

    test::WakerScope dispatcher;
    TestFolder folder{"kx-follow"};
    ScriptedPrompter prompter{{}};
    std::unique_ptr<TKXTraceFrame> frame;
    int connected = 0;
    int disconnected = 0;
};

const RecordBytes kFirst = test::TextRecord(trEvent, "OnConnect");
const RecordBytes kSecond = test::TextRecord(trEvent, "OnDisconnect");

TEST_F(KXTraceFollowTest, TheChosenSessionsRecordsAreFiledAndEachAnsweredOk) {
    Chooser chooser("Beta");
    // std::ref matters: the picker would otherwise hold a copy, and the runs and names would never
    // reach this chooser.
    ScriptedPicker picker(std::ref(chooser));
    // Each record is followed by an expected "OK", so the second is sent only once the first has
    // been answered.
    TracePeer peer({"list:Alpha,Beta", "expect:Beta", "raw:" + Hex(kFirst), "expect:OK", "raw:" + Hex(kSecond),
                    "expect:OK", "close"});
    ASSERT_NE(peer.Port(), 0);
    // The frame as it announces the connection: the peer sends all and closes at once, so
    // by the time the test looks again the connection may have ended.
    struct Shown {
        bool connected;
        std::string connectText;
        bool connectChecked;
        bool fileEnabled;
    };
    // Stays empty unless the callback ran, which tells a missing announcement from wrong values.
    std::optional<Shown> shown;
    // Replaces the fixture's callback, so it has to count the connection itself for the wait
    // below.
    frame->OnConnected = [&] {
        ++connected;
        QAction* button = frame->Action("actOpenTraceConnection");
        shown = Shown{frame->IsConnected(), button->text().toStdString(), button->isChecked(),
                      frame->Action("actOpenTraceFile")->isEnabled()};
    };
    Follow(peer.Port());
    // Follow has pumped no events yet, so the connect is still under way here.
    EXPECT_FALSE(frame->Action("actOpenTraceConnection")->isEnabled()) << "while connecting";
    ASSERT_TRUE(PumpUntil([&] { return connected > 0; }));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->connected);
    EXPECT_EQ(shown->connectText, "Disconnect");
    EXPECT_TRUE(shown->connectChecked);
    EXPECT_FALSE(shown->fileEnabled);
    ASSERT_TRUE(Ended());
    // The reports come in the order of the script: the choice first, then one OK for each record.
    EXPECT_EQ(peer.Line(), "GOT Beta");
    EXPECT_EQ(peer.Line(), "GOT OK");
    EXPECT_EQ(peer.Line(), "GOT OK");
    EXPECT_EQ(chooser.runs, 1);
    EXPECT_EQ(chooser.listed, (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(TreeLines(frame->tv()), (std::vector<std::string>{"OnConnect", "OnDisconnect"}));
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_EQ(frame->Action("actOpenTraceConnection")->text().toStdString(), "Connect");
    EXPECT_FALSE(frame->Action("actOpenTraceConnection")->isChecked());
    EXPECT_TRUE(frame->Action("actOpenTraceFile")->isEnabled());
    EXPECT_EQ(disconnected, 1);
    // Read through a new store on the same folder, which shows that the name reached the file and
    // not just the frame's own store.
    EXPECT_EQ(MakeTraceStore(folder.Path().string())->GetCurrent(kTraceSection), "Peer") << "recorded as last used";
    EXPECT_TRUE(prompter.Messages().empty());
}

TEST_F(KXTraceFollowTest, CancelInThePickerClosesTheConnectionAndHandlesNoRecord) {
    Chooser chooser("");
    ScriptedPicker picker(std::ref(chooser));
    // The record is sent right behind the list without waiting for a choice, so it may already be
    // on its way when the picker is cancelled. The tree has to stay empty all the same.
    TracePeer peer({"list:Alpha", "raw:" + Hex(kFirst), "wait"});
    ASSERT_NE(peer.Port(), 0);
    Follow(peer.Port());
    ASSERT_TRUE(Ended());
    EXPECT_EQ(peer.Line(), "CLIENT CLOSED");
    EXPECT_EQ(chooser.runs, 1);
    EXPECT_EQ(frame->tv()->topLevelItemCount(), 0);
    EXPECT_FALSE(frame->IsConnected());
}

TEST_F(KXTraceFollowTest, AListSentAgainAfterTheChoiceReopensThePicker) {
    Chooser chooser("Beta");
    ScriptedPicker picker(std::ref(chooser));
    // The first choice is not listed by then: the server answers with the list again.
    TracePeer peer({"list:Beta", "expect:Beta", "list:Alpha,Beta", "expect:Beta", "raw:" + Hex(kFirst), "expect:OK",
                    "close"});
    ASSERT_NE(peer.Port(), 0);
    Follow(peer.Port());
    ASSERT_TRUE(Ended());
    // One run for each list, and the names kept are those of the second.
    EXPECT_EQ(chooser.runs, 2);
    EXPECT_EQ(chooser.listed, (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(peer.Line(), "GOT Beta");
    EXPECT_EQ(peer.Line(), "GOT Beta");
    EXPECT_EQ(peer.Line(), "GOT OK");
    EXPECT_EQ(TreeLines(frame->tv()), (std::vector<std::string>{"OnConnect"}));
}

TEST_F(KXTraceFollowTest, AnUnreadableListClosesTheConnectionWithTheErrorShownOnce) {
    Chooser chooser("Alpha");
    ScriptedPicker picker(std::ref(chooser));
    // The peer sends a message that cannot be read as a list, then holds the connection open, so
    // the close has to come from the frame.
    TracePeer peer({"message:10", "wait"});
    ASSERT_NE(peer.Port(), 0);
    Follow(peer.Port());
    ASSERT_TRUE(Ended());
    EXPECT_EQ(peer.Line(), "CLIENT CLOSED");
    // The error comes before any choice, so the picker is never opened.
    EXPECT_EQ(chooser.runs, 0);
    EXPECT_EQ(prompter.Messages().size(), 1u);
}

TEST_F(KXTraceFollowTest, AFailedConnectShowsTheFailureTextAndEndsAsADisconnect) {
    // Nothing listens on the port, so the connect fails.
    Store({{"Nowhere", {"127.0.0.1", test::UnusedPort()}}});
    EXPECT_TRUE(frame->ConnectByName("Nowhere")) << "the connect only starts";
    ASSERT_TRUE(Ended());
    // A failed connect fires OnDisconnected without OnConnected before it, so code that pairs the
    // two must allow for that.
    EXPECT_EQ(connected, 0);
    EXPECT_EQ(prompter.Messages(), (std::vector<std::string>{"Trace Viewer|Connection with 'Nowhere' failed."}));
    EXPECT_TRUE(frame->Action("actOpenTraceConnection")->isEnabled());
    EXPECT_FALSE(frame->IsActive());
}

TEST_F(KXTraceFollowTest, DisconnectClosesTheConnectionAtOnce) {
    Chooser chooser("Alpha");
    ScriptedPicker picker(std::ref(chooser));
    TracePeer peer({"list:Alpha", "expect:Alpha", "wait"});
    ASSERT_NE(peer.Port(), 0);
    Follow(peer.Port());
    // Waits for the picker only, which leaves the connection open for the Disconnect below.
    ASSERT_TRUE(PumpUntil([&] { return chooser.runs > 0; }));
    frame->Disconnect();
    // No events are pumped after Disconnect, so the state and the callback have to change within
    // the call.
    EXPECT_FALSE(frame->IsConnected());
    EXPECT_FALSE(frame->IsActive());
    EXPECT_EQ(disconnected, 1);
    EXPECT_EQ(peer.Line(), "GOT Alpha");
    EXPECT_EQ(peer.Line(), "CLIENT CLOSED");
    // Nothing more arrives from the ended reader.
    PumpUntil([] { return false; }, 200);
    // The pump above has a condition that is never true, so it handles events for its full 200 ms
    // before the count is checked again.
    EXPECT_EQ(disconnected, 1);
}

TEST_F(KXTraceFollowTest, ConnectWithNoNameTakesTheLastUsedElseTheFirst) {
    // The cases build up: no store, an empty store, then two connections with none recorded as
    // last used, and finally one recorded.
    EXPECT_FALSE(frame->Connect()) << "no store";
    Store({});
    EXPECT_FALSE(frame->Connect()) << "no connections";
    Store({{"Alpha", {"127.0.0.1", test::UnusedPort()}}, {"Beta", {"127.0.0.1", test::UnusedPort()}}});
    EXPECT_EQ(frame->Connections(), (std::vector<std::string>{"Alpha", "Beta"}));
    // Nothing is recorded in this new store yet, so the first connection is taken.
    ASSERT_TRUE(frame->Connect());
    EXPECT_EQ(frame->ConnectionName(), "Alpha");
    // Set directly, as the unused ports mean that no connection here can succeed and be recorded.
    frame->OrvProfiles()->SetCurrent(kTraceSection, "Beta", kTraceConnectionType);
    ASSERT_TRUE(frame->Connect());
    EXPECT_EQ(frame->ConnectionName(), "Beta");
    // Lets the attempt end before the frame is destroyed.
    ASSERT_TRUE(PumpUntil([&] { return !frame->IsActive(); }));
}

TEST_F(KXTraceFollowTest, TheConnectionPopupListsSettingsThenTheConnections) {
    // The hosts are never contacted, as the test only builds the menu.
    Store({{"Alpha", {"h1", 1024}}, {"Beta", {"h2", 2000}}});
    std::vector<std::string> captions;
    for (const QAction* action : frame->ConnectionMenu()->actions())
        captions.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{"&Settings", "-", "Alpha", "Beta"}));
}

// hostscreen's trace server on the demo host (it keeps no trace file once it serves them):
// the followed tree equals the one a trace file of the records another client was sent gives.
TEST_F(KXTraceFollowTest, FollowingHostscreenBuildsTheTreeItsTraceFileGives) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    // Picked up front because hostscreen, the first client and the frame all need the same port.
    const int port = test::UnusedPort();
    ChildProcess hostscreen({ORV_HOSTSCREEN, "--timeout", "30000", "--trace-port", std::to_string(port), "--keys",
                             "joe{TAB}demo{ENTER}", "127.0.0.1:" + std::to_string(host.Port())});
    ChildProcess first({"python3", ORV_SOURCE_DIR "/tests/support/traceclient.py", "--port", std::to_string(port),
                        "--retry", "40", "--first"});
    // A list line proves that the trace server is up and has a client, so the frame can start
    // connecting.
    const auto listed = first.ReadLine(std::chrono::seconds(40));
    ASSERT_TRUE(listed && listed->starts_with("LIST")) << first.Errors() << hostscreen.Errors();

    // Until the session is listed, Cancel and connect again.
    ScriptedPicker picker([&](TfSessionSel& dialog) {
        QTreeWidget* list = dialog.lvSessions();
        // Rejecting an empty list closes the connection, which the loop below takes as the sign to
        // try again.
        if (list->topLevelItemCount() == 0) return static_cast<int>(QDialog::Rejected);
        list->setCurrentItem(list->topLevelItem(0));
        return static_cast<int>(QDialog::Accepted);
    });
    Store({{"Demo trace", {"127.0.0.1", port}}});
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Without the reset the disconnect of an earlier cancelled attempt would end the next wait
        // at once.
        disconnected = 0;
        ASSERT_TRUE(frame->ConnectByName("Demo trace"));
        // Items in the tree mean that a session was chosen and records arrive; a disconnect alone
        // means that the list was still empty.
        ASSERT_TRUE(PumpUntil([&] { return frame->tv()->topLevelItemCount() > 0 || disconnected > 0; }, 40000));
        if (frame->tv()->topLevelItemCount() > 0) break;
        PumpUntil([] { return false; }, 100);
    }
    // The tree is complete only when the server has closed the connection, so it is not compared
    // before that.
    ASSERT_TRUE(PumpUntil([&] { return disconnected > 0; }, 60000));
    ASSERT_TRUE(hostscreen.Wait(std::chrono::seconds(40))) << hostscreen.Errors();
    ASSERT_TRUE(first.Wait(std::chrono::seconds(10))) << first.Errors();

    // The first client's records as a trace file: each a 4-byte length, then its bytes.
    const std::filesystem::path file = folder.Path() / "first.hst";
    {
        // The inner block closes the stream, so the file is complete on disk before the second
        // frame loads it.
        std::ofstream out(file, std::ios::binary);
        // Stops when no further line comes within a second. Lines other than records, such as the
        // lists, are skipped.
        for (auto line = first.ReadLine(std::chrono::seconds(1)); line; line = first.ReadLine(std::chrono::seconds(1))) {
            if (!line->starts_with("RECORD ")) continue;
            std::istringstream hex(line->substr(7));
            std::string record;
            // The bytes come as hex pairs split by blanks: "0a ff" becomes the two bytes 10 and
            // 255.
            for (std::string pair; hex >> pair;) record += static_cast<char>(std::stoi(pair, nullptr, 16));
            const auto size = static_cast<std::uint32_t>(record.size());
            // The length goes low byte first whatever the machine's own order: 300 is 0x12C and is
            // written as 2C 01 00 00.
            const char length[4] = {static_cast<char>(size & 0xFF), static_cast<char>((size >> 8) & 0xFF),
                                    static_cast<char>((size >> 16) & 0xFF), static_cast<char>(size >> 24)};
            out.write(length, 4);
            out << record;
        }
    }
    TKXTraceFrame fromFile;
    ASSERT_TRUE(fromFile.LoadTraceFile(file.string())) << fromFile.LastError();
    const std::vector<std::string> followed = TreeLines(frame->tv());
    EXPECT_EQ(followed, TreeLines(fromFile.tv()));
    // Guards against two trees that are equal only because both are nearly empty.
    EXPECT_GT(followed.size(), 3u);
    EXPECT_TRUE(prompter.Messages().empty());
}

}  // namespace kxfollowtest
}  // namespace orv
