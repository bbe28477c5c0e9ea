// Recording and playing macros against the demo host, through real 3270 and 5250 sessions
// without an emulator.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "automation/macro/OrvMacro.h"
#include "engine/base/TextCase.h"
#include "engine/profiles/PasswordProtection.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "platform/Dispatcher.h"
#include "tests/automation/macro/MacroTestSupport.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/DisplaySession.h"
#include "tests/support/FakeHost.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestTempPath.h"
#include "tests/support/WaitBounds.h"

namespace orv {
namespace {

using test::kBoundMs;


bool Shows(TOrvComApi& session, const std::string& text) {
    // The text alone is not enough: a screen can be shown while the keyboard is still locked, and
    // the keys sent next need it unlocked.
    return session.WaitFor(text, kBoundMs, false, 0) && session.WaitForUnlock(kBoundMs);
}

using test::ScreenText;
using test::Trimmed;

// Runs its tests once per terminal kind. The parameter picks the host's script, the kind of
// session and the name of the macro file, so the two runs do not share a file.
class MacroDemoHostTest : public MainThreadTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        m_host = std::make_unique<FakeHost>(FakeHostScript::Demo(GetParam()));
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // count on a running host.
        ASSERT_TRUE(m_host->Started()) << m_host->Report();
        m_path = TestTempPath("macro", GetParam() + ".orm");
    }
    void TearDown() override {
        std::remove(m_path.c_str());
        MainThreadTest::TearDown();
    }

    std::unique_ptr<TOrvComApi> SignOnScreen() {
        auto session = test::NewDisplaySession(GetParam(), m_host->Port());
        EXPECT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
        EXPECT_TRUE(Shows(*session, "Sign On")) << ScreenText(*session);
        return session;
    }

    // Signs on, opens the customer list and displays the first customer, recording.
    std::string RecordSignOnToCustomer(TOrvMacro& macro, TOrvComApi& session) {
        macro.StartRecording();
        EXPECT_EQ(macro.State(), TMacroState::Recording);
        // Keys go out one screen at a time, with a wait after each ENTER. Sent together, the later
        // ones could meet a locked keyboard or the wrong screen.
        session.SendKeys("joe{TAB}demo{ENTER}");
        EXPECT_TRUE(Shows(session, "Main Menu")) << ScreenText(session);
        session.SendKeys("1{ENTER}");
        EXPECT_TRUE(Shows(session, "Customer Records")) << ScreenText(session);
        session.SendKeys("{TAB}5{ENTER}");
        EXPECT_TRUE(Shows(session, "Customer 10001")) << ScreenText(session);
        // The screen is kept as it was at the end of the recording, for comparison with the one
        // the replay reaches.
        const std::string last = ScreenText(session);
        macro.StopRecording(m_path);
        EXPECT_EQ(macro.State(), TMacroState::Stopped);
        return last;
    }

    std::unique_ptr<FakeHost> m_host;
    std::string m_path;
};

TEST_P(MacroDemoHostTest, RecordsFieldsAndAidsAndPlaysThemOnANewConnection) {
    auto session = SignOnScreen();
    TOrvMacro recorder;
    recorder.SetOrvCom(session.get());
    int stops = 0;
    recorder.OnStopRecording = [&](TOrvMacro&) { ++stops; };
    const std::string recordedScreen = RecordSignOnToCustomer(recorder, *session);
    EXPECT_EQ(stops, 1);

    TTMMacro stored;
    stored.LoadFromFile(m_path);
    std::vector<const TOrvCustomAction*> actions;
    for (int i = 0; i < stored.Count(); ++i) {
        // Screen change markers are set aside so that the indexes below count just the fields and
        // keys. The pointers lead into stored, which must stay unchanged while they are in use.
        if (stored.Items(i).ActionType() != TMacroActionType::ScreenChange) actions.push_back(&stored.Items(i));
    }
    ASSERT_GT(stored.Count(), 0);
    EXPECT_NE(stored.Items(0).ActionType(), TMacroActionType::ScreenChange) << "no marker before the first screen";
    // user, password, ENTER; command, ENTER; option, ENTER; NOOP
    ASSERT_EQ(actions.size(), 8u) << stored.GetXml();
    const auto& user = static_cast<const TOrvPutFieldAction&>(*actions[0]);
    EXPECT_EQ(user.Row, 7);
    // Trimming and upper-casing let one check serve both kinds, whether or not the field comes
    // back padded or in capitals.
    EXPECT_EQ(UpperAscii(Trimmed(user.Text)), "JOE");
    const auto& password = static_cast<const TOrvPutFieldAction&>(*actions[1]);
    EXPECT_EQ(password.Row, 8);
    // A search that may match at position 0 alone tests whether the text starts with the prefix.
    EXPECT_EQ(password.Text.rfind(kProtectedPrefix, 0), 0u) << "the password is never stored in clear";
    EXPECT_EQ(UpperAscii(Trimmed(UnprotectPassword(password.Text))), "DEMO");
    const auto& enter = static_cast<const TSendAidAction&>(*actions[2]);
    EXPECT_EQ(enter.AidKey, "ENTER");
    // Positions count from 1, so row 7 ends at 7 * 80 = 560. A larger value puts the cursor on row
    // 8, the password row, or below.
    EXPECT_GT(enter.Cursor, 7 * 80);
    EXPECT_EQ(Trimmed(static_cast<const TOrvPutFieldAction&>(*actions[3]).Text), "1");
    EXPECT_EQ(static_cast<const TSendAidAction&>(*actions[4]).AidKey, "ENTER");
    EXPECT_EQ(Trimmed(static_cast<const TOrvPutFieldAction&>(*actions[5]).Text), "5");
    const auto& noop = static_cast<const TSendAidAction&>(*actions[7]);
    EXPECT_EQ(noop.AidKey, "NOOP");
    EXPECT_GT(noop.Cursor, 0);
    session->Disconnect();
    EXPECT_TRUE(session->WaitForDisconnect(kBoundMs));

    // A new connection of its own: the demo starts it at the sign-on screen.
    auto replay = SignOnScreen();
    TOrvMacro player;
    player.SetOrvCom(replay.get());
    int started = 0;
    int stopped = 0;
    player.OnStartPlaying = [&](TOrvMacro&) { ++started; };
    player.OnStopPlaying = [&](TOrvMacro&) { ++stopped; };
    player.StartPlaying(m_path);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(player.State(), TMacroState::Stopped);
    // StartPlaying returns when the last action is done, but the host's answer may still be on its
    // way, hence the wait before the screens are compared.
    ASSERT_TRUE(Shows(*replay, "Customer 10001")) << ScreenText(*replay);
    EXPECT_EQ(ScreenText(*replay), recordedScreen);
    replay->Disconnect();
    EXPECT_TRUE(replay->WaitForDisconnect(kBoundMs));
}

TEST_P(MacroDemoHostTest, AUsersAidStopsPlayingAndThePlayersOwnDoNot) {
    auto session = SignOnScreen();
    TTMMacro macro;
    // Sign on, then wait on a field that never comes: the player sits in its retries
    // only while new screens keep coming, so a pending autostart keeps it there.
    test::AddPutField(macro, 7, 41, "joe");
    test::AddPutField(macro, 8, 41, ProtectPassword("demo"));
    test::AddSendAid(macro, 1, "ENTER").WaitFor = "Main Menu";
    test::AddPutField(macro, 30, 1, "x");
    macro.SaveToFile(m_path);

    TOrvMacro player;
    player.SetOrvCom(session.get());
    // Atomic because the typist's key can bring about the stop from a thread other than the one
    // running the test.
    std::atomic<int> stopped{0};
    player.OnStopPlaying = [&](TOrvMacro&) { ++stopped; };
    // The user presses a key of their own once the menu is there, while the player waits
    // for the missing field.
    std::atomic<bool> playingBefore{false};
    // Declared outside the handler so that the test can join it. The handler just starts the
    // thread and returns, because StartPlaying goes on playing on the main thread after it.
    std::thread typist;
    player.OnStartPlaying = [&](TOrvMacro&) {
        typist = std::thread([&] {
            // The rounds of 10 ms add up to about kBoundMs, so a menu that never comes cannot hang
            // the test.
            for (int i = 0; i < kBoundMs / 10; ++i) {
                if (ScreenText(*session).find("Main Menu") != std::string::npos && !session->GetIsLocked()) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            // The state is read before PF3 is sent. Read afterwards, it could not tell a stop by
            // the player's own ENTER from one by the user's key.
            playingBefore = player.State() == TMacroState::Playing;
            session->SendAid("PF3");
        });
    };
    player.StartPlaying(m_path);
    // Joining a thread that was never started throws, so this first makes sure that the start
    // event came.
    ASSERT_TRUE(typist.joinable());
    typist.join();
    EXPECT_TRUE(playingBefore.load()) << "the player's own ENTER stopped it";
    EXPECT_EQ(stopped.load(), 1);
    EXPECT_EQ(player.State(), TMacroState::Stopped);
}

TEST_P(MacroDemoHostTest, AFieldNotOnTheScreenWaitsOneSecondThenStops) {
    auto session = SignOnScreen();
    TTMMacro macro;
    test::AddPutField(macro, 30, 1, "x");
    // Adds a send-AID behind the field that cannot be found. It is there to show that playing does
    // not skip ahead to it.
    macro.AddAction(2);
    macro.SaveToFile(m_path);
    TOrvMacro player;
    player.SetOrvCom(session.get());
    int stopped = 0;
    player.OnStopPlaying = [&](TOrvMacro&) { ++stopped; };
    const auto start = std::chrono::steady_clock::now();
    player.StartPlaying(m_path);
    const auto took = std::chrono::steady_clock::now() - start;
    // The bound is a little under the full second, which leaves room for timer inaccuracy.
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(player.Macro()->Index.load(), 1) << "the send-AID after it was not played";
}

INSTANTIATE_TEST_SUITE_P(Kinds, MacroDemoHostTest, ::testing::Values("3270", "5250"));

}  // namespace
}  // namespace orv
