// The application-fed session: its state rules unthreaded and threaded, the order and thread
// of its notifications, and a worker that survives a failing command or a session destroyed
// under it.
#include "automation/xml/OrvMyHost.h"

#include "engine/base/OrvExceptions.h"
#include "engine/fields/HostBasicField.h"
#include "engine/log/OrvFechaLogg.h"
#include "tests/support/LogTestSupport.h"
#include "tests/support/TelnetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace orv {
namespace {

using test::NotificationLog;

// The host with its own log files in a folder, as Debug opens them.
class LoggedHost final : public TOrvMyCustomHost {
public:
    using TOrvMyCustomHost::TOrvMyCustomHost;
    // The folder is given with its trailing slash, as the caller below does.
    void OpenOwnLogs(const std::string& folder) {
        SetSessionLogs(std::make_unique<CFechaLogg>(9, "LOG", "MYHOST_", folder),
                       std::make_unique<CFechaLogg>(9, "DAT", "MYHOST_", folder));
    }
};

// The column is that of the first text cell; the attribute takes the cell before it. The text is
// handed over whole even when it is longer than len, which the screen tests rely on.
FieldPtr MakeField(int row, int col, int len, std::string text, bool input) {
    using A = TORVAttrTypes;
    auto field = CreateField<THostBasicField>(80, 24);
    field->SetRow(static_cast<std::int16_t>(row));
    field->SetCol(static_cast<std::int16_t>(col));
    field->SetLen(static_cast<std::int16_t>(len));
    field->StoreAttr({input ? A::attUnProtected : A::attProtected, A::attDisplay, A::attNonModified});
    field->PutData(text);
    return field;
}

// Fills a screen: a label at row 1, an input field at row 2 column 5, its text longer than it.
void FillScreen(THostFields& fields) {
    fields.SetRows(24);
    fields.SetCols(80);
    fields.Add(MakeField(1, 2, 6, "LABEL:", false));
    fields.Add(MakeField(2, 5, 4, "ABCDEFGH", true));
}

// The threaded tests need the main-thread set-up of the base, since notifications are handed over
// to that thread.
class MyHostTest : public MainThreadTest {};

TEST_F(MyHostTest, AFreshSessionIsA24By80MyhostSession) {
    auto host = TOrvComApi::Make<TOrvMyCustomHost>();
    EXPECT_FALSE(host->IsConnected());
    EXPECT_EQ(24, host->GetRows());
    EXPECT_EQ(80, host->GetCols());
    EXPECT_EQ("MYHOST", host->GetSessionType());
    EXPECT_EQ(0, host->RemoteState());
    EXPECT_FALSE(host->Threaded());
}

// Without a worker the notifications are raised inside the call itself, so the log can be compared
// as soon as act returns, with no waiting.
TEST_F(MyHostTest, UnthreadedStateRules) {
    struct Case {
        const char* name;
        std::function<void(TOrvMyCustomHost&)> act;
        std::vector<int> codes;
        // What RemoteState must return at the end: 0 when not connected, 2 when connected. State
        // 1, a connect not yet granted, shows only in the threaded tests.
        int state;
    };
    // The second argument of NotifyScreen toggles the lock rather than setting it: the same true
    // gives ceKbdLocked on an unlocked session and ceKbdUnLocked on a locked one. A connect
    // handler that grants nothing leaves the session at state 0 without a notification.
    const Case kCases[] = {
        {"connect", [](TOrvMyCustomHost& h) { h.Connect(); }, {ceSessionConnected}, 2},
        {"second connect raises nothing more", [](TOrvMyCustomHost& h) { h.Connect(); h.Connect(); },
         {ceSessionConnected}, 2},
        {"disconnect while connected", [](TOrvMyCustomHost& h) { h.Connect(); h.Disconnect(); },
         {ceSessionConnected, ceScreenChanged, ceSessionDisconnected}, 0},
        {"disconnect while disconnected", [](TOrvMyCustomHost& h) { h.Disconnect(); }, {}, 0},
        {"handler replaces the grant",
         [](TOrvMyCustomHost& h) { h.OnConnectRemote = [](TOrvComApi&) {}; h.Connect(); }, {}, 0},
        {"empty AID", [](TOrvMyCustomHost& h) { EXPECT_FALSE(h.SendAid("")); }, {}, 0},
        {"one AID", [](TOrvMyCustomHost& h) { h.Connect(); EXPECT_TRUE(h.SendAid("ENTER")); },
         {ceSessionConnected, ceSendAid, ceKbdLocked}, 2},
        {"screen with both changes while unlocked",
         [](TOrvMyCustomHost& h) { h.NotifyScreen(true, true); }, {ceScreenChanged, ceSessionState, ceKbdLocked}, 0},
        {"screen with a lock change while locked",
         [](TOrvMyCustomHost& h) { h.NotifyLock(); h.NotifyScreen(false, true); },
         {ceKbdLocked, ceScreenChanged, ceKbdUnLocked}, 0},
    };
    // Each case gets a new host, so no lock or connection carries over, and its log is attached
    // before act so that no code is missed.
    for (const Case& c : kCases) {
        auto host = TOrvComApi::Make<TOrvMyCustomHost>();
        NotificationLog log(*host, false);
        c.act(*host);
        EXPECT_EQ(c.codes, log.Codes()) << c.name;
        EXPECT_EQ(c.state, host->RemoteState()) << c.name;
    }
}

TEST_F(MyHostTest, AnAidLocksUntilTheProgramUnlocks) {
    auto host = TOrvComApi::Make<TOrvMyCustomHost>();
    host->Connect();
    host->SendAid("PF3");
    EXPECT_TRUE(host->GetIsLocked());
    EXPECT_EQ("PF3", host->GetAidString());
    host->NotifyUnlock();
    EXPECT_FALSE(host->GetIsLocked());
    // Locks again, so that the next check shows that fetching a screen unlocks the keyboard by
    // itself, without NotifyUnlock.
    host->SendAid("ENTER");
    host->OnGetScreenFields = FillScreen;
    host->GetScreenFields();
    EXPECT_FALSE(host->GetIsLocked());
}

TEST_F(MyHostTest, AScreenFillsTheEditListAndTheBuffer) {
    auto host = TOrvComApi::Make<TOrvMyCustomHost>();
    NotificationLog log(*host, false);
    host->Connect();
    host->OnGetScreenFields = FillScreen;
    host->GetScreenFields();
    EXPECT_EQ((std::vector<int>{ceSessionConnected, ceScreenChanged, ceKbdUnLocked}), log.Codes());
    // Two fields were added, but only the unprotected one belongs in the edit list.
    ASSERT_EQ(1, host->GetEditFields()->Count());
    EXPECT_EQ(5, host->GetEditFields()->Items(0)->Col());
    // The text longer than its field writes only the field's cells.
    EXPECT_EQ(" LABEL:" + std::string(73, ' '), host->GetRowText(1, false, false));
    EXPECT_EQ("    ABCD" + std::string(72, ' '), host->GetRowText(2, false, false));
    // With both flags on, each cell takes two characters, its own and then a second one, blank
    // here: 80 cells give 160, and the L of column 2 stands at index 2.
    const std::string spaced = host->GetRowText(1, true, true);
    ASSERT_EQ(160u, spaced.size());
    EXPECT_EQ("  L A B E L :  ", spaced.substr(0, 15));

    host->GetEditFields()->Items(0)->SetData("XY");
    // SendAid writes the modified field back to the buffer over its full length of 4: XY and two
    // blanks, so nothing of the old CD remains.
    host->GetEditFields()->Items(0)->SetModified(true);
    EXPECT_TRUE(host->SendAid("ENTER"));
    EXPECT_EQ("    XY  " + std::string(72, ' '), host->GetRowText(2, false, false));

    // With no handler to fill them, the lists must come back empty instead of keeping the last
    // screen's fields.
    host->OnGetScreenFields = nullptr;
    host->GetScreenFields();
    EXPECT_EQ(0, host->GetHostFields()->Count());
    EXPECT_EQ(0, host->GetEditFields()->Count());
}

TEST_F(MyHostTest, ANewScreenLeavesNothingOfTheOldOneInTheBuffer) {
    auto host = TOrvComApi::Make<TOrvMyCustomHost>();
    host->Connect();
    host->OnGetScreenFields = FillScreen;
    host->GetScreenFields();
    // The next screen has one field whose attribute cell held the old label's "B", and no
    // field over the rest of the old text.
    host->OnGetScreenFields = [](THostFields& fields) {
        fields.SetRows(24);
        fields.SetCols(80);
        fields.Add(MakeField(1, 6, 3, "XYZ", false));
    };
    // The new text covers columns 6 to 8 only, so the buffer has to be cleared before the fields
    // are written, or the start of LABEL: would still show to their left.
    host->GetScreenFields();
    EXPECT_EQ("     XYZ" + std::string(72, ' '), host->GetRowText(1, false, false));
    // No field lies on row 2 any more, so the old ABCD must be gone as well.
    EXPECT_EQ(std::string(80, ' '), host->GetRowText(2, false, false));
}

TEST_F(MyHostTest, RowsOutsideTheScreenAreRefused) {
    auto host = TOrvComApi::Make<TOrvMyCustomHost>();
    // Rows count from 1, so 0 and 25 are the nearest values outside on either side.
    for (int row : {0, 25, -1}) EXPECT_THROW(host->GetRowText(row, false, false), EParameterError) << row;
    EXPECT_NO_THROW(host->GetRowText(24, false, false));
}

TEST_F(MyHostTest, BufferWritesStayInsideTheBuffer) {
    auto host = TOrvComApi::Make<TOrvMyCustomHost>();
    // Positions count from 1: A, B and C fall on -2, -1 and 0, and D lands in the first cell.
    host->PutBufferText(-2, 6, "ABCDEF");  // cells before position 1 are skipped
    EXPECT_EQ("DEF", host->GetRowText(1, false, false).substr(0, 3));
    host->PutBufferText(8711, 10, "XYZ");  // and those past the last cell
    // The length is greater than the text, so the cell after Q is written as a blank; index 78 of
    // the row is position 79.
    host->PutBufferText(79, 4, "Q");
    EXPECT_EQ("Q ", host->GetRowText(1, false, false).substr(78, 2));
}

TEST_F(MyHostTest, ThreadedConnectAndRefusal) {
    auto host = TOrvComApi::Make<TOrvMyCustomHost>();
    NotificationLog log(*host, false);
    host->SetThreaded(true);
    host->Connect();
    // Connect only queues the work for the worker, so the state may be read only after the
    // notification has come.
    ASSERT_TRUE(log.WaitFor(ceSessionConnected));
    EXPECT_TRUE(host->IsConnected());
    host->Connect();  // passes through state 1 again
    // Unlike the unthreaded rule, a second connect does raise ceSessionConnected again; the 2
    // waits for the second one in the whole log.
    ASSERT_TRUE(log.WaitFor(ceSessionConnected, 2));

    auto refused = TOrvComApi::Make<TOrvMyCustomHost>();
    NotificationLog refusals(*refused, false);
    refused->SetThreaded(true);
    // The handler has to answer explicitly: false turns the request down, which raises
    // ceSessionConnectFail and leaves the state at 1.
    refused->OnConnectRemote = [](TOrvComApi& s) { static_cast<TOrvMyCustomHost&>(s).SetRemoteConnected(false); };
    refused->Connect();
    ASSERT_TRUE(refusals.WaitFor(ceSessionConnectFail));
    EXPECT_FALSE(refused->IsConnected());
    EXPECT_EQ(1, refused->RemoteState());
}

TEST_F(MyHostTest, ThreadedNotificationsComeOnTheMainThreadInOrder) {
    auto host = TOrvComApi::Make<TOrvMyCustomHost>();
    NotificationLog log(*host, false);
    host->SetThreaded(true);
    std::vector<std::pair<std::string, bool>> inputs;
    // Records the thread along with the AID and field count, as the handler must run on the main
    // thread like the notifications.
    host->OnSendInputFields = [&](const std::string& aid, THostFields& fields) {
        inputs.emplace_back(aid + ":" + std::to_string(fields.Count()), Dispatcher::IsMainThread());
    };
    host->Connect();
    ASSERT_TRUE(log.WaitFor(ceSessionConnected));
    host->NotifyScreen(true, true);
    // Waiting for the last code of each step settles the lock before the next one. The toggle
    // gives an unlock here, where the unconnected host in the table got a lock.
    ASSERT_TRUE(log.WaitFor(ceKbdUnLocked));
    host->SendAid("PF3");
    ASSERT_TRUE(log.WaitFor(ceKbdLocked));
    host->NotifySessionState();
    // The first ceSessionState came from NotifyScreen, so this waits for a second.
    ASSERT_TRUE(log.WaitFor(ceSessionState, 2));
    EXPECT_EQ((std::vector<int>{ceSessionConnected, ceScreenChanged, ceSessionState, ceKbdUnLocked, ceSendAid,
                                ceKbdLocked, ceSessionState}),
              log.Codes());
    for (const auto& seen : log.All()) EXPECT_TRUE(seen.onMainThread) << int(seen.code);
    ASSERT_EQ(1u, inputs.size());
    // No screen was ever fetched, so PF3 goes out with no input fields.
    EXPECT_EQ("PF3:0", inputs[0].first);
    EXPECT_TRUE(inputs[0].second);
    // Off while connected disconnects on the way out.
    host->SetThreaded(false);
    EXPECT_FALSE(host->IsConnected());
    // Counted without a wait: the disconnect must have been reported by the time SetThreaded
    // returns.
    EXPECT_EQ(1, log.Count(ceSessionDisconnected));
}

TEST_F(MyHostTest, AConnectedThreadedHostDestroyedWithHandOffsPendingEnds) {
    // If the worker's join and a pending hand-off waited for each other, the test would hang; the
    // watchdog puts a limit on that.
    test::Watchdog watchdog(std::chrono::seconds(60));
    auto host = TOrvComApi::Make<TOrvMyCustomHost>();
    NotificationLog log(*host, false);
    host->SetThreaded(true);
    host->Connect();
    ASSERT_TRUE(log.WaitFor(ceSessionConnected));
    // The loop doesn't wait for notifications, so hand-offs can still be queued when the host is
    // destroyed.
    for (int i = 0; i < 50; ++i) host->NotifyScreen(true, true);
    host.reset();  // the queued hand-offs run (reaching nobody) while the join waits
    // How many of the 50 arrive depends on timing, so only the upper limit is checked.
    EXPECT_LT(log.Count(ceScreenChanged), 51);
    // Destroying the host reports no disconnect, in contrast to switching the threading off.
    EXPECT_EQ(0, log.Count(ceSessionDisconnected));
}

TEST_F(MyHostTest, AThrowingCommandIsLoggedAndTheNextOneRuns) {
    // The process ID keeps runs at the same time apart, and remove_all clears what an earlier run
    // with the same ID left.
    const auto folder = std::filesystem::temp_directory_path() / ("orv_myhost_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        auto host = TOrvComApi::Make<LoggedHost>();
        host->OpenOwnLogs(folder.string() + "/");
        NotificationLog log(*host, false);
        host->SetThreaded(true);
        // The exception is thrown while the worker carries out the connect; it must be caught
        // there, since one that escapes a thread ends the whole program.
        host->OnConnectRemote = [](TOrvComApi&) { throw std::runtime_error("remote refused to talk"); };
        host->Connect();
        host->NotifyLock();
        // The lock was queued after the failing connect, so its notification proves that the
        // worker is still taking commands.
        ASSERT_TRUE(log.WaitFor(ceKbdLocked));
        host->FlushLogs();
    }
    std::string logs;
    // Reads every file in the folder, so the check depends neither on the names the logs get nor
    // on which of the two holds the message.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) logs += testing::ReadFile(entry.path());
    EXPECT_NE(std::string::npos, logs.find("Host command 0 failed: remote refused to talk")) << logs;
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orv
