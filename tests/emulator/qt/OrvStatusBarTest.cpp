// The status bar's panels on a fake session and an emulator: the connection and SNA state,
// the keyboard lock indications, insert mode, the cursor, and the six-panel upgrade.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/qt/OrvEmulator.h"
#include "emulator/qt/OrvStatusBar.h"
#include "engine/base/OrvConsts.h"
#include "tests/support/FakeSession.h"

namespace orv {
namespace {

// Drives a TOrvStatusBar from its two sources and reads back panel texts and bevels: a fake
// session that sends events, and a TOrvEmulator that reports insert mode, input inhibit and cursor
// moves. The session tests set the fake's state first and then send the matching event, while
// binding alone must already show the current state. Both links are undone by passing nullptr, and
// a bar that is destroyed must take its handlers off the emulator. The last test covers the
// upgrade of six stored panels to seven.
constexpr int kState = 0, kLock = 2, kInsert = 3, kCursor = 4, kMessage = 5, kError = 6;

class OrvStatusBarTest : public testing::Test {
protected:
    void SetUp() override {
        session->SetSessionType("TN3270");
        session->ShowScreen(24, 80, {{3, 10, 10, "", true}});
    }

    // Declared before the bar and so destroyed after it. Tests that bind the session still unbind
    // it before they end.
    std::unique_ptr<test::TFakeSession> session = TOrvComApi::Make<test::TFakeSession>();
    TOrvStatusBar bar;
};

TEST_F(OrvStatusBarTest, ANewBarHasSevenPanels) {
    const std::vector<std::pair<std::string, int>> expected = {{"OFF-LINE", 80}, {"", 30}, {"", 80}, {"Insert", 60},
                                                               {"", 50},         {"", 28}, {"", 200}};
    // Fatal, because the loop below indexes seven panels.
    ASSERT_EQ(bar.PanelCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(bar.PanelText(i), expected[static_cast<std::size_t>(i)].first) << i;
        EXPECT_EQ(bar.Panel(i).Width, expected[static_cast<std::size_t>(i)].second) << i;
    }
    EXPECT_EQ(bar.Panel(0).Alignment, TPanelAlignment::taLeftJustify);
    EXPECT_EQ(bar.Panel(6).Alignment, TPanelAlignment::taLeftJustify);
    EXPECT_EQ(bar.Panel(2).Alignment, TPanelAlignment::taCenter);
}

TEST_F(OrvStatusBarTest, SessionNotificationsChangeThePanels) {
    bar.SetOrvCom(session.get());
    // A bar that was never bound reads "OFF-LINE" with a hyphen; the text without it proves that
    // binding wrote the panel.
    EXPECT_EQ(bar.PanelText(kState), "OFF LINE") << "the state shown at binding";

    session->SetConnected(true);
    session->NotifyEvent(ceSessionConnected);
    EXPECT_EQ(bar.PanelText(kState), "ON LINE");
    EXPECT_EQ(bar.PanelBevel(kState), TStatusPanelBevel::pbRaised);

    struct Step {
        TSessionState state;
        const char* shown;
    };
    // On a connected session, losing the SNA session goes back to "ON LINE", not to "OFF LINE".
    for (const Step& s : {Step{ssSscpLu, "SSCP"}, Step{ssLuLu, "IN SESSION"}, Step{ssNoSession, "ON LINE"}}) {
        session->SetState(s.state);
        session->NotifyEvent(ceSessionState);
        EXPECT_EQ(bar.PanelText(kState), s.shown);
    }

    session->NotifyEvent(ceMessageWaitingTurnOn);
    EXPECT_EQ(bar.PanelText(kMessage), "MW");
    EXPECT_EQ(bar.PanelBevel(kMessage), TStatusPanelBevel::pbRaised);
    session->NotifyEvent(ceMessageWaitingTurnOff);
    EXPECT_EQ(bar.PanelText(kMessage), "");

    session->SetConnected(false);
    session->NotifyEvent(ceSessionDisconnected);
    EXPECT_EQ(bar.PanelText(kState), "OFF LINE");
    EXPECT_EQ(bar.PanelBevel(kState), TStatusPanelBevel::pbLowered);

    session->SetLastErrMsg("Connection refused");
    session->NotifyEvent(ceSessionConnectFail);
    EXPECT_EQ(bar.PanelText(kError), "Connection refused");
    bar.SetOrvCom(nullptr);
}

TEST_F(OrvStatusBarTest, BindingAConnectedLockedSessionShowsItAtOnce) {
    session->SetConnected(true);
    session->SetLocked(true);
    session->SetState(ssLuLu);
    // No event is sent in this test, so the bar has to read connection, lock and state from the
    // session while binding.
    bar.SetOrvCom(session.get());
    EXPECT_EQ(bar.PanelText(kState), "IN SESSION");
    EXPECT_EQ(bar.PanelText(kLock), "X-WAIT");
    EXPECT_EQ(bar.PanelBevel(kLock), TStatusPanelBevel::pbRaised);
    bar.SetOrvCom(nullptr);
}

TEST_F(OrvStatusBarTest, AnAidShowsXSystemUnlessItIsReset) {
    session->SetConnected(true);
    bar.SetOrvCom(session.get());
    // The AID name is set before the event because the event itself carries only its code.
    session->SetAidString("RESET");
    session->NotifyEvent(ceSendAid);
    EXPECT_EQ(bar.PanelText(kLock), "");
    session->SetAidString("ENTER");
    session->NotifyEvent(ceSendAid);
    EXPECT_EQ(bar.PanelText(kLock), "X-SYSTEM");
    session->NotifyEvent(ceKbdLocked);
    EXPECT_EQ(bar.PanelText(kLock), "X-SYSTEM") << "the lock that follows the AID keeps it";
    session->NotifyEvent(ceKbdUnLocked);
    EXPECT_EQ(bar.PanelText(kLock), "");
    bar.SetOrvCom(nullptr);
}

TEST_F(OrvStatusBarTest, TheEmulatorsIndicationsReachThePanels) {
    session->SetConnected(true);
    TOrvEmulator emulator;
    int published = 0;  // the emulator's own listeners keep hearing both changes
    // Two changes are made while the bar is linked, one of insert mode and one of input inhibit,
    // which gives the count of 2 below.
    emulator.OnInsertModeChange = [&published](TOrvCustomEmulator&) { ++published; };
    emulator.OnInputInhibitChange = [&published](TOrvCustomEmulator&) { ++published; };
    emulator.SetOrvCom(session.get());
    bar.SetOrvCom(session.get());
    bar.SetOrvEmulator(&emulator);
    EXPECT_EQ(bar.PanelText(kInsert), "Overwrite") << "shown when bound";
    emulator.SetInsertMode(true);
    EXPECT_EQ(bar.PanelText(kInsert), "Insert");
    EXPECT_EQ(bar.PanelBevel(kInsert), TStatusPanelBevel::pbRaised);

    emulator.SetInputInhibit("X-LOCK", 5);
    EXPECT_EQ(bar.PanelText(kLock), "X-LOCK");
    EXPECT_EQ(published, 2);
    session->NotifyEvent(ceKbdUnLocked);
    EXPECT_EQ(bar.PanelText(kLock), "X-LOCK") << "an operator error outlives the unlock";

    // Offset 171 is row 2, column 11 counted from zero on an 80-column screen. The panel shows the
    // column first, counted from one and padded to two digits: "12,03".
    emulator.SetCursorPos(2 * 80 + 11);
    EXPECT_EQ(bar.PanelText(kCursor), "12,03");

    bar.SetOrvEmulator(nullptr);
    EXPECT_FALSE(emulator.OnBarInsertModeChange || emulator.OnBarInputInhibitChange || emulator.OnCursorMove);
    emulator.SetInsertMode(false);
    EXPECT_EQ(published, 3) << "unlinking clears only the bar's handlers";
    // The mode is now off, but the unlinked bar keeps the last text it was given.
    EXPECT_EQ(bar.PanelText(kInsert), "Insert");
    bar.SetOrvCom(nullptr);
    // The emulator is a local and dies before the fixture's session, so it lets go of the session
    // here.
    emulator.SetOrvCom(nullptr);
}

TEST_F(OrvStatusBarTest, ABarThatGoesFirstLeavesTheEmulatorNoHandler) {
    TOrvEmulator emulator;
    {
        TOrvStatusBar shortLived;
        shortLived.SetOrvEmulator(&emulator);
    }
    EXPECT_FALSE(emulator.OnBarInsertModeChange || emulator.OnBarInputInhibitChange || emulator.OnCursorMove);
    // With the bar gone, a handler left behind would be called here on a destroyed object.
    emulator.SetInsertMode(true);
}

TEST(StatusPanels, SixStoredPanelsBecomeSeven) {
    std::vector<TStatusPanel> panels = DefaultStatusPanels();
    // Dropping index 5, the 28-wide panel, moves the 200-wide one from 6 to 5, which gives the
    // six-panel layout.
    panels.erase(panels.begin() + 5);
    panels[5].Text = "last";
    TOrvStatusBar bar;
    bar.SetPanels(panels);
    bar.Loaded();
    ASSERT_EQ(bar.PanelCount(), 7);
    // The upgrade puts a blank panel back at index 5 and pushes "last" up to 6 with its text
    // intact.
    EXPECT_EQ(bar.PanelText(5), "");
    EXPECT_EQ(bar.Panel(5).Width, 28);
    EXPECT_EQ(bar.Panel(5).Alignment, TPanelAlignment::taCenter);
    EXPECT_EQ(bar.PanelText(6), "last");

    std::vector<TStatusPanel> seven = DefaultStatusPanels();
    UpgradeStatusPanels(seven);
    EXPECT_EQ(seven.size(), 7u) << "only a six-panel list changes";
}

}  // namespace
}  // namespace orv
