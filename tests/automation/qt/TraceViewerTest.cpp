// The Trace Viewer on the offscreen platform: a 3270 session traced against the demo host
// fills the window as it runs; selecting the input shows the sign-on screen with the typed
// fields outlined; clicks publish the selection; Save writes what was received; the
// placement and the connection menu come from the user's configuration folder.
#include "automation/OrvTrace.h"
#include "automation/qt/BuilderTraceFrame.h"
#include "automation/qt/FrmTrace.h"
#include "platform/qt/DispatcherWaker.h"
#include "emulator/qt/OrvCustomEmulator.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/session/OrvEvMgr.h"
#include "engine/tn3270/Orv3270E.h"
#include "platform/Dispatcher.h"
#include "platform/UserRegistry.h"
#include "tests/automation/TraceTestSupport.h"
#include "tests/support/FakeHost.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/WaitBounds.h"

#include <gtest/gtest.h>

#include <QScreen>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <functional>
#include <memory>

namespace orv {
namespace {


using test::kBoundMs;

// The messages of the trace viewer, on the main thread as the viewer gets them: "4096:<type>", "8228", "8213"
// and the records of 8224 since the last new connection, in trace-file form.
class ViewerMessages final {
public:
    // Registers one handler for each of the four ids. The destructor walks the same list, so an id
    // added here has to be added there as well.
    ViewerMessages() {
        for (const int id : {kTraceRecordEvent, kTraceSelectEvent, kTraceStreamEvent, kTraceBeforeSelectEvent}) {
            GlobalEvMgr().AddEvent(nullptr, id, 1, true, Handler(id));
        }
    }
    // The handlers point at this object, so they must be gone before it is. Handler builds a fresh
    // handler for the same object and method, and that pair is what identifies the one to remove.
    ~ViewerMessages() {
        for (const int id : {kTraceRecordEvent, kTraceSelectEvent, kTraceStreamEvent, kTraceBeforeSelectEvent}) {
            GlobalEvMgr().RemoveEvent(id, Handler(id));
        }
    }
    // Selection messages in the order they arrived; the test clears it right before a click to see
    // that click alone.
    std::vector<std::string> seen;
    // Each record as its length bytes followed by its content, one after another, which is the
    // form SplitTraceFile and tracedump take.
    std::string file;

private:
    OrvEvHandler Handler(int id) {
        switch (id) {
        case kTraceRecordEvent: return OrvEvHandler(*this, &ViewerMessages::OnRecord);
        case kTraceSelectEvent: return OrvEvHandler(*this, &ViewerMessages::OnSelect);
        case kTraceStreamEvent: return OrvEvHandler(*this, &ViewerMessages::OnStream);
        // Stands for kTraceBeforeSelectEvent. Another id without a case of its own would land here
        // and be noted as "8213".
        default: return OrvEvHandler(*this, &ViewerMessages::OnBefore);
        }
    }
    void OnRecord(const OrvEvSender& sender) {
        // The pointer form of any_cast gives null instead of throwing when the sender holds
        // something else; an empty sender is how a new connection is announced.
        const auto* record = std::any_cast<std::span<const std::uint8_t>>(&sender);
        if (!record) {
            file.clear();  // a new connection: the viewer starts again too
            return;
        }
        const auto length = TraceLengthBytes(static_cast<std::uint32_t>(record->size()));
        file.append(length.begin(), length.end());
        // The sender carries only a view of the bytes, so they are copied here while the event is
        // being delivered.
        file.append(record->begin(), record->end());
    }
    void OnSelect(const OrvEvSender& sender) {
        // The sender holds a pointer, so the cast gives a pointer to that pointer, and Type is
        // reached through two steps. A sender of another type is noted as "4096:?", which fails
        // the comparison and shows why.
        const auto* data = std::any_cast<const TTraceData*>(&sender);
        seen.push_back("4096:" + (data ? std::to_string((*data)->Type) : std::string("?")));
    }
    // The question mark marks a sender that is not TraceBytes, so a wrong payload cannot pass for
    // the right message.
    void OnStream(const OrvEvSender& sender) { seen.push_back(std::any_cast<TraceBytes>(&sender) ? "8228" : "8228?"); }
    void OnBefore(const OrvEvSender&) { seen.push_back("8213"); }
};

// What tracedump prints for a trace file.
std::string TraceDump(const std::string& file) {
    ChildProcess dump({ORV_TRACEDUMP, file});
    // Output is read after the wait, which is limited to 20 seconds so that a stuck child does not
    // hold up the test for good.
    dump.Wait(std::chrono::seconds(20));
    return dump.Output();
}

// Sorting drops the order but keeps repeated lines, so two dumps compare equal only if each line
// occurs equally often in both.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> SortedRecords(const std::string& file) {
    std::vector<std::string> records;
    // Only a view of the caller's string; the loop copies each record out of it before the
    // function returns.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    for (const auto record : SplitTraceFile(bytes)) records.emplace_back(record.begin(), record.end());
    std::sort(records.begin(), records.end());
    return records;
}

// Prints the tree for failure messages with two blanks per level, so a grandchild of a top-level
// item is set in by four.
std::string Dump(const QTreeWidget& tree) {
    std::string out;
    // Held in a std::function because the lambda calls itself by name. It captures by reference,
    // which holds since it runs only inside this function.
    std::function<void(const QTreeWidgetItem*, int)> add = [&](const QTreeWidgetItem* item, int depth) {
        out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + item->text(0).toStdString() + "\n";
        for (int i = 0; i < item->childCount(); ++i) add(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i) add(tree.topLevelItem(i), 0);
    return out;
}

class TraceViewerTest : public testing::Test {
protected:
    void SetUp() override {
        // The dispatcher is shared by the whole process, so what an earlier test left in it is
        // dropped before this thread is named the main one.
        Dispatcher::Reset();
        Dispatcher::SetMainThread();
        waker = std::make_unique<DispatcherWaker>();
        folder = std::make_unique<TestFolder>("traceviewer");
        ::setenv("XDG_CONFIG_HOME", (folder->Path() / "config").c_str(), 1);
        // Comes after XDG_CONFIG_HOME was pointed into the test folder, so placement and
        // connections are read and written there and not in the user's own settings.
        InstallTraceViewer();
    }
    void TearDown() override {
        // Takes out the hook that InstallTraceViewer set, so that a trace in a later test does not
        // open a window through it.
        TOrvTrace::SetViewerHook({});
        folder.reset();
        waker.reset();
        Dispatcher::Reset();
    }

    // Also finds a hidden window, since Qt lists top-level widgets whether shown or not. A null
    // result therefore means that the window is destroyed, not just closed.
    static TfrmTrace* Window() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* window = dynamic_cast<TfrmTrace*>(widget)) return window;
        }
        return nullptr;
    }

    // Takes the last match, so of several records with the same caption the one furthest down the
    // tree is returned.
    static QTreeWidgetItem* FindItem(QTreeWidget& tree, const QString& text) {
        const auto items = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.back();
    }

    // The row has to be scrolled into view first, or its rectangle may lie outside the viewport
    // and the click would miss it. The click goes to the viewport because that is the widget which
    // receives an item view's mouse events.
    static void Click(QTreeWidget& tree, QTreeWidgetItem* item) {
        tree.scrollToItem(item);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
        QApplication::processEvents();
    }

    // Made once the main thread is set, and released before the dispatcher is reset for the last
    // time.
    std::unique_ptr<DispatcherWaker> waker;
    std::unique_ptr<TestFolder> folder;
};

TEST_F(TraceViewerTest, FollowsATracedSignOnAndShowsTheTypedFields) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    auto session = TOrvComApi::Make<TOrv3270E>();
    session->SetHost("127.0.0.1");
    session->SetPort(host.Port());
    // Created before the trace, so it records from the first message on and holds the same records
    // as the viewer.
    ViewerMessages messages;
    {
        // The inner block ends the trace while the session it points to still exists, and before
        // the fake host is asked to finish.
        TOrvTrace trace;
        trace.SetDirectory(folder->Path().string());
        trace.SetOrvCom(session.get());
        trace.ShowTrace();
        ASSERT_TRUE(trace.Visible());
        TfrmTrace* window = Window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), "Trace Viewer");
        EXPECT_EQ(window->size(), QSize(TfrmTrace::kWidth, TfrmTrace::kHeight));
        EXPECT_EQ(window->PageControl1().tabText(0), "Events Tree");
        TBuilderTraceFrame& frame = window->BuilderTraceFrame1();
        QTreeWidget& tree = *frame.tv();

        ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
        ASSERT_TRUE(session->WaitFor("User ID", kBoundMs, false, 0));
        ASSERT_TRUE(session->Wait(kBoundMs));
        // A wait can end before the reader's screen record reached the viewer: the input written
        // on this thread must come after the sign-on screen, and the clicks below after the last
        // screen, or the viewer shows the screen that came late instead of the one clicked.
        const auto awaitShown = [&frame](const std::string& text) {
            const auto shown = [&frame, &text] {
                // The model keeps the screen as bytes; they are made into a string to search for
                // the text.
                const std::string screen(frame.Model().LastScreen().begin(), frame.Model().LastScreen().end());
                return screen.find(text) != std::string::npos;
            };
            for (int i = 0; i < kBoundMs / 10 && !shown(); ++i) {
                // Two queues need running: this one delivers the trace records, and qWait below
                // handles Qt's own events. At 10 ms a pass the loop lasts about kBoundMs.
                Dispatcher::ProcessPending();
                QTest::qWait(10);
            }
            QApplication::processEvents();
            // Looks once more, because the loop ends on a timeout as well as on success.
            return shown();
        };
        ASSERT_TRUE(awaitShown("User ID"));
        // The window fills while the session runs.
        ASSERT_GE(tree.topLevelItemCount(), 1);
        // rfind from position 0 returns 0 only when the caption starts with the address; whatever
        // follows the address does not matter.
        EXPECT_EQ(tree.topLevelItem(0)->text(0).toStdString().rfind("127.0.0.1", 0), 0u);
        ASSERT_NE(FindItem(tree, "OnScreenChange"), nullptr);

        // Fills two fields, "joe" and, after the tab, "demo", and sends them with Enter. This is
        // the input that the rest of the test looks for as OnSendAid.
        ASSERT_TRUE(session->Sync().SendKeys("joe{TAB}demo{ENTER}"));
        ASSERT_TRUE(session->WaitFor("Main Menu", kBoundMs, false, 0));
        ASSERT_TRUE(session->Wait(kBoundMs));
        ASSERT_TRUE(awaitShown("Main Menu"));
        QTreeWidgetItem* input = FindItem(tree, "OnSendAid");
        ASSERT_NE(input, nullptr);

        // The sign-on screen as the host sent it: the last screen before the input.
        QTreeWidgetItem* signOn = nullptr;
        // Walks the tree from the top and overwrites signOn at each screen, stopping at the input.
        // What remains is the screen just before it; the Main Menu, which came later, is never
        // reached.
        for (QTreeWidgetItemIterator it(&tree); *it && *it != input; ++it) {
            if ((*it)->text(0) == "OnScreenChange") signOn = *it;
        }
        ASSERT_NE(signOn, nullptr) << Dump(tree);
        TOrvCustomEmulator& emulator = window->OrvEmulator1();
        // Drops the messages from the session so far, so the list below holds only what one click
        // sends.
        messages.seen.clear();
        Click(tree, input);
        // The order counts too: first the selected record, of type 10, then the message before the
        // selection, then the stream.
        EXPECT_EQ(messages.seen, (std::vector<std::string>{"4096:10", "8213", "8228"}));
        // Carries out the waiting repaint, so that the grid and the outlines match the selection
        // before they are read.
        emulator.FlushRepaint();

        int marked = 0;
        bool sawUser = false;
        bool sawPassword = false;
        for (const FieldPtr& field : emulator.Grid().GetFields()->Snapshot()) {
            // Template 1 marks the fields that were typed into; all others are passed over.
            if (field->Template() != 1) continue;
            ++marked;
            const std::string data = field->GetData();
            // Once true it stays true, so the order of the fields does not matter. Only the start
            // is compared, since a field's data may go on after the typed text.
            sawUser = sawUser || data.rfind("joe", 0) == 0;
            // The four letters of "demo" appear as four asterisks.
            sawPassword = sawPassword || data.rfind("****", 0) == 0;
            EXPECT_EQ(data.find("demo"), std::string::npos) << "the password shows as the trace wrote it";
        }
        EXPECT_EQ(marked, 2) << Dump(tree) << frame.NodeOf(input)->Data->size();
        EXPECT_TRUE(sawUser);
        EXPECT_TRUE(sawPassword);
        EXPECT_EQ(frame.Model().MarkedFields()->Count(), 2);

        // The outlines are drawn in orange around the typed fields.
        const QImage picture = emulator.grab().toImage();
        std::vector<QRect> outlines;
        for (QWidget* child : emulator.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // The outlines are direct children of the emulator that let the mouse through, which
            // is how they are told from its other children. Their geometry is relative to the
            // emulator, like the points of the picture.
            if (child->isVisible() && child->testAttribute(Qt::WA_TransparentForMouseEvents)) outlines.push_back(child->geometry());
        }
        ASSERT_EQ(outlines.size(), 2u);
        for (const QRect& outline : outlines) {
            // The middle of the upper edge must be orange, while a point near the centre must not
            // be: the outline is a frame and leaves the text readable.
            const QPoint top(outline.center().x(), outline.top());
            EXPECT_EQ(picture.pixelColor(top), QColor(255, 128, 0)) << outline.x() << "," << outline.y();
            EXPECT_NE(picture.pixelColor(outline.center() + QPoint(0, 1)), QColor(255, 128, 0));
        }
        window->grab().save(QStringLiteral("trace-viewer.png"));
        std::printf("Trace Viewer picture: %s/trace-viewer.png\n", std::filesystem::current_path().c_str());

        // A screen without input shows no outline.
        Click(tree, signOn);
        emulator.FlushRepaint();
        int markedAfter = 0;
        // The comparison adds 1 for a marked field and 0 for any other. Selecting a screen reloads
        // the fields, and the marks of the input before it must not remain.
        for (const FieldPtr& field : emulator.Grid().GetFields()->Snapshot()) markedAfter += field->Template() == 1;
        EXPECT_EQ(markedAfter, 0);

        session->Disconnect();
        // The queue has to run while waiting for the state to change, and the number of passes is
        // limited so that a session that stays connected cannot hang the test.
        for (int i = 0; i < kBoundMs / 10 && session->IsConnected(); ++i) {
            Dispatcher::ProcessPending();
            QTest::qWait(10);
        }
        // The disconnect's last records reach the main thread after the state changed.
        for (int i = 0; i < 20; ++i) {
            // Twenty passes of 10 ms, a fixed wait of about 0.2 seconds, as no state tells when
            // the last record has come.
            Dispatcher::ProcessPending();
            QTest::qWait(10);
        }

        // Save writes what was received, which tracedump reads as the trace sent it.
        const std::string saved = (folder->Path() / "saved.hst").string();
        const std::string received = (folder->Path() / "received.hst").string();
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete when tracedump opens it.
        std::ofstream(received, std::ios::binary) << messages.file;
        ScriptedPrompter prompter({});
        // Answers the file dialog that the save action opens; without a file name there would be
        // nothing to write to.
        prompter.SetFile(saved);
        frame.Action("actSave")->trigger();
        ASSERT_FALSE(prompter.Asked().empty());
        EXPECT_EQ(prompter.Asked().back(), "Orvane Trace Files (*.hst)|*.hst|All files|*.*|HST|");
        ASSERT_TRUE(std::filesystem::exists(saved));
        const std::string dumped = TraceDump(saved);
        EXPECT_NE(dumped.find("joe"), std::string::npos) << dumped;
        // The viewer gets the records of two threads in the order the main thread ran them.
        const std::string dumpedReceived = TraceDump(received);
        EXPECT_EQ(SortedLines(dumped), SortedLines(dumpedReceived));
        // Compares the records byte for byte as well, since equal printed lines do not prove equal
        // records.
        EXPECT_EQ(SortedRecords(ReadFileBytes(saved)), SortedRecords(messages.file));

        trace.HideTrace();
        EXPECT_FALSE(trace.Visible());
        // HideTrace destroys the window, unlike closing it, which only hides it.
        EXPECT_EQ(Window(), nullptr);
    }
    // Asked only after the session has disconnected and the trace is gone, so the host has seen
    // the whole conversation.
    EXPECT_TRUE(host.Finish()) << host.Report();
}

// Builds the smallest record the viewer takes: type, trace name and text, with the rest of the
// head left at its defaults.
std::vector<std::uint8_t> Record(std::uint8_t type, std::string_view text) {
    TraceRecordHead head;
    head.recordType = type;
    head.traceName = "t";
    return BuildTraceRecord(head, text);
}

TEST_F(TraceViewerTest, NewConnectionAndClearMessagesEmptyTheViewer) {
    TfrmTrace window;
    TBuilderTraceFrame& frame = window.BuilderTraceFrame1();
    EXPECT_FALSE(frame.Action("actClear")->isEnabled());
    EXPECT_FALSE(frame.Action("actSave")->isEnabled());
    // The record of type 11 makes the top-level item and the one of type 8 goes below it, which
    // gives the one item with one child checked next.
    for (const auto& record : {Record(11, "host"), Record(8, "OnConnect")}) {
        // The test looks at the tree right after this without running a queue, so it counts on the
        // event being handled before FireEvent returns.
        GlobalEvMgr().FireEvent(std::span<const std::uint8_t>(record), kTraceRecordEvent);
    }
    ASSERT_EQ(frame.tv()->topLevelItemCount(), 1);
    EXPECT_EQ(frame.tv()->topLevelItem(0)->childCount(), 1);
    EXPECT_TRUE(frame.Action("actClear")->isEnabled());
    EXPECT_TRUE(frame.Action("actSave")->isEnabled());
    // Noted now, because the new connection below deletes the file and the name is needed to check
    // that.
    const std::string temp = frame.Model().TempFileName();
    ASSERT_TRUE(std::filesystem::exists(temp));

    // An empty sender announces a new connection: the tree and the temporary file go, and the
    // actions are disabled again.
    GlobalEvMgr().FireEvent(OrvEvSender(), kTraceRecordEvent);
    EXPECT_EQ(frame.tv()->topLevelItemCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_FALSE(frame.Action("actClear")->isEnabled());

    auto screen = THostFields::Create();
    auto field = CreateField<THostBasicField>(80, 24);
    field->SetRow(1);
    field->SetCol(2);
    field->SetLen(5);
    field->PutData("HELLO");
    screen->Add(field);
    window.OrvEmulator1().LoadFields(screen.get());
    // Any place other than 0 will do; it makes the reset of the cursor visible.
    window.OrvEmulator1().SetCursorPos(100);
    // The record is a temporary that lives until the end of this statement, long enough for the
    // view passed to the handlers.
    GlobalEvMgr().FireEvent(std::span<const std::uint8_t>(Record(0, "x")), kTraceRecordEvent);
    GlobalEvMgr().FireEvent(OrvEvSender(), kTraceClearEvent);
    // Clearing reaches past the tree: the screen shown in the emulator loses its field and its
    // cursor position too.
    EXPECT_EQ(window.OrvEmulator1().Grid().GetFields()->Count(), 0);
    EXPECT_EQ(window.OrvEmulator1().GetCursorPos(), 0);
    EXPECT_EQ(frame.tv()->topLevelItemCount(), 0);
}

TEST_F(TraceViewerTest, ActionsCarryTheirCaptionsAndTheToolBarIsHidden) {
    TfrmTrace window;
    TBuilderTraceFrame& frame = window.BuilderTraceFrame1();
    const std::pair<const char*, const char*> kCaptions[] = {
        {"actOpenTraceConnection", "Co&nnect"}, {"actOpenTraceFile", "&Open..."}, {"actSave", "&Save"},
        {"actClear", "Clear"}, {"actPrinterSetup", "Printer &Setup"}, {"actExit", "E&xit"},
        {"actClose", "&Close"}, {"actConnSettings", "Connection &Settings"}, {"actCopy", "&Copy"},
        {"actPaste", "&Paste"}, {"actCopyFields", "Copy &Fields"}, {"actPrint", "&Print"},
        {"actHelp", "&Help"}, {"actAbout", "A&bout"},
    };
    for (const auto& [name, caption] : kCaptions) {
        QAction* action = frame.Action(name);
        // Stops the test on an unknown name, since the next line would use the null pointer.
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->text().toStdString(), caption);
    }
    window.show();
    // Means something only because the window was shown above; before that every child would be
    // reported as not visible.
    EXPECT_FALSE(frame.ToolBar3()->isVisible());
    // Open only remembers the folder of the chosen file.
    ScriptedPrompter prompter({});
    prompter.SetFile((folder->Path() / "traces" / "a.hst").string());
    frame.Action("actOpenTraceFile")->trigger();
    // For the file traces/a.hst the stored value is the folder traces, without the file name.
    EXPECT_EQ(frame.OrvProfiles().GetCurrent("DefaultDir"), (folder->Path() / "traces").string());
    EXPECT_EQ(frame.tv()->topLevelItemCount(), 0);
}

TEST_F(TraceViewerTest, ConnectionMenuListsTheStoredConnections) {
    {
        // Closed at the end of the block, so that the window's own store finds the finished file.
        TOrvProfiles store;
        store.SetStreamingType(TStreamingType::stOLEDOC);
        // The fixture only names the configuration folder; it has to exist before the store can
        // write there.
        std::filesystem::create_directories(UserRegistry::ConfigFolder());
        store.SetFileName(UserRegistry::ConfigFolder() + "/Traces.orp");
        // One byte is enough, as the menu is checked for the names alone.
        const std::vector<std::uint8_t> bytes{1};
        store.WriteStream("Connections", "Prod", bytes);
        store.WriteStream("Connections", "Test", bytes);
    }
    TfrmTrace window;
    TBuilderTraceFrame& frame = window.BuilderTraceFrame1();
    // The menu is read only after this action has run, as the action is what shows the
    // connections.
    frame.Action("actOpenTraceConnection")->trigger();
    std::vector<std::string> captions;
    for (QAction* item : frame.pmConnections()->actions()) {
        captions.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"&Settings", "-", "Prod", "Test"}));
    // The last entry is "Test", after the settings entry, the separator and "Prod".
    frame.pmConnections()->actions().back()->trigger();
    EXPECT_EQ(frame.SelectedConnection(), "Test");
}

TEST_F(TraceViewerTest, PlacementSurvivesANewWindow) {
    TracePlacement first;
    {
        TfrmTrace window;
        window.show();
        QApplication::processEvents();
        TBuilderTraceFrame& frame = window.BuilderTraceFrame1();
        // A width of 0 stands for no stored placement, which is why the saved one is required to
        // be greater than 0 below.
        EXPECT_EQ(frame.Placement().Width, 0) << "nothing stored yet";
        frame.SavePlacement();
        first = frame.Placement();
    }
    ASSERT_GT(first.Width, 0);
    // Reads the stored bytes directly, so the test also fixes how the placement is written and not
    // only that it can be read back.
    const auto bytes = UserRegistry::Default().ReadBinary(TBuilderTraceFrame::kRegistryKey, TBuilderTraceFrame::kRegistryValue);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ((*bytes)[0], 0x03) << "257 as a 16-bit integer";
    // The first window is gone by now, so these values can only come from the user registry.
    TfrmTrace again;
    const TracePlacement& read = again.BuilderTraceFrame1().Placement();
    EXPECT_EQ(read.Left, first.Left);
    EXPECT_EQ(read.Top, first.Top);
    EXPECT_EQ(read.Width, first.Width);
    EXPECT_EQ(read.Height, first.Height);
    // Stored extras of 0 are made from the placement.
    EXPECT_EQ(read.Extra1, first.Left + first.Width - 125);
    // With Left 100, Top 50 and Width 800, Extra1 is 100 + 800 - 125 = 775 and Extra2 is 50.
    EXPECT_EQ(read.Extra2, first.Top);
}

// The viewer opens whole on its screen, big enough for an 80-column screen beside the tree,
// and a place beside a window at the screen's edge is pulled back onto the screen.
TEST_F(TraceViewerTest, OpensOnTheScreenAtAReadableSizeAndStaysThere) {
    TOrvTrace trace;
    trace.SetDirectory(folder->Path().string());
    trace.ShowTrace();
    TfrmTrace* window = Window();
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    // The part of the screen left free by panels and docks, which can be smaller than the screen.
    const QRect area = window->screen()->availableGeometry();
    // The frame geometry includes the title bar, so a window whose title bar is off the screen
    // fails here.
    EXPECT_TRUE(area.contains(window->frameGeometry())) << area.width() << "x" << area.height();
    // The smaller of the two is asked for: on an area only 500 wide, 500 is enough, and the window
    // need not be wider than its screen.
    EXPECT_GE(window->width(), std::min(640, area.width()));
    EXPECT_GE(window->height(), std::min(400, area.height()));
    // Three places to come back from: 8 pixels past the right edge, out over the lower left
    // corner, and far off to the upper left.
    for (const QPoint away : {area.topRight() + QPoint(8, 0), area.bottomLeft() + QPoint(-300, 50), QPoint(-5000, -5000)}) {
        window->move(away);
        // Moving alone does not pull the window back here; the test asks for the correction after
        // each move.
        window->KeepOnScreen();
        EXPECT_TRUE(area.contains(window->frameGeometry())) << away.x() << "," << away.y();
    }
    window->close();
}

TEST_F(TraceViewerTest, ClosingTheWindowHidesItAndTheTraceFreesIt) {
    {
        TOrvTrace trace;
        trace.SetDirectory(folder->Path().string());
        trace.ShowTrace();
        TfrmTrace* window = Window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(trace.Active());
        window->close();
        EXPECT_FALSE(trace.Visible());
        // The very same window is still there, only hidden, so its content is kept until it is
        // shown again.
        EXPECT_EQ(Window(), window);
        trace.SetVisible(true);
        EXPECT_TRUE(window->isVisible());
        // Hides the window once more, so that the trace ends with a window that is hidden and not
        // a visible one.
        window->close();
    }
    // A hidden window goes with its trace component too.
    EXPECT_EQ(Window(), nullptr);
}

}  // namespace
}  // namespace orv
