// The workbench terminal's status bar: its texts and frames along a session's notifications,
// the state by session kind, the cursor as row,column, and an emulator let go cleanly.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "emulator/qt/OrvEmulator.h"
#include "engine/base/OrvConsts.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "tests/support/FakeSession.h"
#include "workbench/shell/qt/W6StatusBar.h"

namespace orv {
namespace w6bartest {

constexpr int kState = 0, kLock = 2, kInsert = 3, kCursor = 4, kMessage = 5, kError = 6;

// A display session of that kind in a chosen SNA state.
template <class Base>
class StatedSession final : public Base {
public:
    using Base::Base;
    TSessionState GetSessionState() const override { return state; }
    TSessionState state = ssNoSession;
};

class W6StatusBarTest : public testing::Test {
protected:
    void SetUp() override {
        session->SetSessionType("TN5250");
        session->ShowScreen(24, 80, {{3, 10, 10, "", true}});
    }

    std::unique_ptr<test::TFakeSession> session = TOrvComApi::Make<test::TFakeSession>();
    TW6StatusBar bar;
};

TEST_F(W6StatusBarTest, PanelsFollowTheSessionsNotifications) {
    struct Step {
        const char* what;
        std::function<void(test::TFakeSession&)> act;
        int panel;
        const char* text;
        bool framed;
    };
    const auto raise = [](std::uint8_t code) { return [code](test::TFakeSession& s) { s.NotifyEvent(code); }; };
    const auto aid = [](const char* name) {
        return [name](test::TFakeSession& s) {
            s.SetAidString(name);
            s.NotifyEvent(ceSendAid);
        };
    };
    const Step steps[] = {
        {"connected", [](test::TFakeSession& s) { s.SetConnected(true); s.NotifyEvent(ceSessionConnected); }, kState,
         "ON LINE", false},
        {"RESET sent", aid("RESET"), kLock, "", true},
        {"ENTER sent", aid("ENTER"), kLock, "X-SYSTEM", false},
        {"the lock after the AID", raise(ceKbdLocked), kLock, "X-SYSTEM", false},
        {"the host's screen", raise(ceScreenChanged), kLock, "", true},
        {"a lock of its own", raise(ceKbdLocked), kLock, "X-WAIT", false},
        {"RESET after the lock", aid("RESET"), kLock, "X-WAIT", false},
        {"unlocked", raise(ceKbdUnLocked), kLock, "", true},
        {"message waiting", raise(ceMessageWaitingTurnOn), kMessage, "MW", false},
        {"no message waiting", raise(ceMessageWaitingTurnOff), kMessage, "", true},
        {"the connect failed",
         [](test::TFakeSession& s) {
             s.SetConnected(false);
             s.SetLastErrMsg("The host refused the connection");
             s.NotifyEvent(ceSessionConnectFail);
         },
         kError, "The host refused the connection", true},
        {"state after the failure", [](test::TFakeSession&) {}, kState, "OFF LINE", true},
        {"disconnected", raise(ceSessionDisconnected), kError, "", true},
    };
    bar.SetOrvCom(session.get());
    EXPECT_EQ(bar.PanelText(kState), "OFF LINE");
    for (const Step& step : steps) {
        step.act(*session);
        EXPECT_EQ(bar.PanelText(step.panel), step.text) << step.what;
        EXPECT_EQ(bar.PanelFramed(step.panel), step.framed) << step.what;
    }
    bar.SetOrvCom(nullptr);
    session->NotifyEvent(ceMessageWaitingTurnOn);
    EXPECT_EQ(bar.PanelText(kMessage), "") << "a session let go reaches the bar no more";
}

TEST_F(W6StatusBarTest, TheSnaStateDependsOnTheSessionKind) {
    struct Case {
        bool is3270;
        TSessionState state;
        const char* shown;
    };
    const Case cases[] = {
        {true, ssLuLu, "LU-LU"}, {false, ssLuLu, "ON LINE"}, {true, ssSscpLu, "SSCP"},
        {false, ssSscpLu, "SSCP"}, {true, ssNoSession, "OFF LINE"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TOrvComApi> stated;
        if (c.is3270) {
            auto s = TOrvComApi::Make<StatedSession<TOrv3270E>>();
            s->state = c.state;
            stated = std::move(s);
        } else {
            auto s = TOrvComApi::Make<StatedSession<TOrv5250>>();
            s->state = c.state;
            stated = std::move(s);
        }
        bar.SetOrvCom(stated.get());
        EXPECT_EQ(bar.PanelText(kState), c.shown) << (c.is3270 ? "3270 " : "5250 ") << static_cast<int>(c.state);
        bar.SetOrvCom(nullptr);
    }
}

TEST_F(W6StatusBarTest, TheCursorShowsRowThenColumnFromOne) {
    session->SetConnected(true);
    TOrvEmulator emulator;
    emulator.SetOrvCom(session.get());
    bar.SetOrvEmulator(&emulator);
    EXPECT_EQ(bar.PanelText(kInsert), "Overwrite");
    EXPECT_TRUE(bar.PanelFramed(kInsert));
    for (const auto& [offset, shown] : {std::pair{0, "01,01"}, std::pair{81, "02,02"}, std::pair{1919, "24,80"}}) {
        emulator.SetCursorPos(offset);
        EXPECT_EQ(bar.PanelText(kCursor), shown) << offset;
    }
    emulator.SetInsertMode(true);
    EXPECT_EQ(bar.PanelText(kInsert), "Insert");
    EXPECT_FALSE(bar.PanelFramed(kInsert));
    emulator.SetInputInhibit("X-LOCK", 5);
    EXPECT_EQ(bar.PanelText(kLock), "X-LOCK");
    bar.SetOrvEmulator(nullptr);
    EXPECT_FALSE(emulator.OnBarInsertModeChange || emulator.OnBarInputInhibitChange || emulator.OnCursorMove);
    emulator.SetOrvCom(nullptr);
}

TEST_F(W6StatusBarTest, ABarThatGoesFirstLeavesTheEmulatorNoHandler) {
    TOrvEmulator emulator;
    {
        TW6StatusBar shortLived;
        shortLived.SetOrvEmulator(&emulator);
        shortLived.SetOrvCom(session.get());
    }
    EXPECT_FALSE(emulator.OnBarInsertModeChange || emulator.OnBarInputInhibitChange || emulator.OnCursorMove);
    emulator.SetInsertMode(true);
    session->NotifyEvent(ceSessionConnected);
}

}  // namespace w6bartest
}  // namespace orv
