// Macros with the emulator bound: recording reads the fields the user typed into the view,
// and playing shows the fields it sets and types a text whose field is missing at the cursor.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "automation/macro/OrvMacro.h"
#include "emulator/EmulatorCore.h"
#include "engine/base/TextCase.h"
#include "engine/profiles/PasswordProtection.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "platform/Dispatcher.h"
#include "tests/automation/macro/MacroTestSupport.h"
#include "tests/emulator/PublishedHooks.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/DisplaySession.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestTempPath.h"
#include "tests/support/WaitBounds.h"

namespace orv {
namespace {

using test::kBoundMs;

using test::ScreenText;
using test::Trimmed;

// Runs recording and playback of macros through a real emulator core and session against a
// scripted host, once for each terminal kind. Connect builds a terminal, binds the core to the
// session and waits for the sign-on screen; the tests then type through the core and send keys
// through its hooks. Screens reach the grid only while this thread runs the dispatcher, so a test
// must call AwaitShown after each key that changes the screen, before it reads or types again.
class MacroEmulatorTest : public MainThreadTest, public ::testing::WithParamInterface<std::string> {
protected:
    // Member order matters: the grid is built from props, and the core, which refers to the grid,
    // props and hooks, comes last so that it is destroyed first.
    struct Terminal {
        std::unique_ptr<TOrvComApi> session;
        TScreenProps props;
        ScreenGrid grid{props};
        test::PublishedHooks hooks;
        std::unique_ptr<EmulatorCore> core;
    };

    void SetUp() override {
        MainThreadTest::SetUp();
        m_host = std::make_unique<FakeHost>(FakeHostScript::Demo(GetParam()));
        ASSERT_TRUE(m_host->Started()) << m_host->Report();
        // The kind is part of the name, so the two runs do not share a file.
        m_path = TestTempPath("macro-emulator", GetParam() + ".orm");
    }
    void TearDown() override {
        std::remove(m_path.c_str());
        MainThreadTest::TearDown();
    }

    // Binds the core before connecting, so that it is there for the first screen. The terminal
    // lives on the heap because the core keeps pointers into it.
    std::unique_ptr<Terminal> Connect() {
        auto terminal = std::make_unique<Terminal>();
        terminal->session = test::NewDisplaySession(GetParam(), m_host->Port());
        terminal->core = std::make_unique<EmulatorCore>(terminal->grid, terminal->props, &terminal->hooks);
        terminal->hooks.core = terminal->core.get();
        terminal->core->SetOrvCom(terminal->session.get());
        // EXPECT, because a fatal assertion cannot be used in a function that returns a value.
        EXPECT_TRUE(terminal->session->ConnectAndWait(kBoundMs)) << terminal->session->LastErrMsg();
        AwaitShown(*terminal, "Sign On");
        return terminal;
    }

    // Until the session shows the text, its keyboard is free and the grid holds its screen.
    static void AwaitShown(Terminal& terminal, const char* text) {
        TOrvComApi& session = *terminal.session;
        ASSERT_TRUE(session.WaitFor(text, kBoundMs, false, 0)) << text;
        ASSERT_TRUE(session.WaitForUnlock(kBoundMs));
        // Handles pending events about every 10 ms, for roughly kBoundMs at most, until the grid
        // holds the very field list of the session. The loop may also run out, hence the check
        // after it.
        for (int i = 0; i < kBoundMs / 10 && terminal.grid.GetFields() != session.GetHostFields(); ++i) {
            Dispatcher::ProcessPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(terminal.grid.GetFields(), session.GetHostFields());
    }

    // The input index counts the session's input fields from 0 on the current screen.
    static void TypeInto(Terminal& terminal, int input, const std::string& text) {
        const auto inputs = terminal.session->GetEditFields()->Snapshot();
        ASSERT_GT(static_cast<int>(inputs.size()), input);
        const int cols = terminal.session->GetCols();
        // Row and column count from 1, the offset from 0: row 6, column 53 of 80 gives 5 * 80 + 52
        // = 452.
        terminal.core->SetCursorPos((inputs[input]->Row() - 1) * cols + inputs[input]->Col() - 1);
        for (char c : text) terminal.core->KeyChar(static_cast<std::uint8_t>(c));
    }

    std::unique_ptr<FakeHost> m_host;
    std::string m_path;
};

TEST_P(MacroEmulatorTest, RecordsTheViewsFieldsAndPlaysThemBackThroughIt) {
    auto user = Connect();
    TOrvMacro recorder;
    recorder.SetOrvEmulator(user->core.get());
    EXPECT_EQ(recorder.OrvCom(), user->session.get()) << "the emulator's session is taken";
    recorder.StartRecording();
    TypeInto(*user, 0, "joe");
    TypeInto(*user, 1, "demo");
    // Taken before ENTER, since the next screen moves the cursor.
    const int cursor = user->core->GetCursorPos();
    ASSERT_TRUE(user->hooks.AidKeyPressed("ENTER"));
    AwaitShown(*user, "Main Menu");
    TypeInto(*user, 0, "1");
    ASSERT_TRUE(user->hooks.AidKeyPressed("ENTER"));
    AwaitShown(*user, "Customer Records");
    const std::string recordedScreen = ScreenText(*user->session);
    recorder.StopRecording(m_path);

    TTMMacro stored;
    stored.LoadFromFile(m_path);
    std::vector<const TOrvCustomAction*> actions;
    for (int i = 0; i < stored.Count(); ++i) {
        // Screen changes are left out. Six actions remain: user, password, ENTER, menu choice,
        // ENTER and a closing NOOP. The pointers lead into stored, which must stay alive.
        if (stored.Items(i).ActionType() != TMacroActionType::ScreenChange) actions.push_back(&stored.Items(i));
    }
    // Fatal, because the casts below rely on this count and order.
    ASSERT_EQ(actions.size(), 6u) << stored.GetXml();
    EXPECT_EQ(UpperAscii(Trimmed(static_cast<const TOrvPutFieldAction&>(*actions[0]).Text)), "JOE");
    const auto& password = static_cast<const TOrvPutFieldAction&>(*actions[1]);
    // The password is stored with the protection prefix at its very start, not as plain text.
    EXPECT_EQ(password.Text.rfind(kProtectedPrefix, 0), 0u);
    EXPECT_EQ(UpperAscii(Trimmed(UnprotectPassword(password.Text))), "DEMO") << "the view's text, hidden or not";
    // The macro counts the cursor from 1, the core from 0.
    EXPECT_EQ(static_cast<const TSendAidAction&>(*actions[2]).Cursor, cursor + 1);
    EXPECT_EQ(static_cast<const TSendAidAction&>(*actions[5]).AidKey, "NOOP");
    user->core->SetOrvCom(nullptr);
    user->session->Disconnect();

    // A second session signs on afresh, and from here only the macro types.
    auto replay = Connect();
    TOrvMacro player;
    player.SetOrvEmulator(replay->core.get());
    player.StartPlaying(m_path);
    AwaitShown(*replay, "Customer Records");
    EXPECT_EQ(ScreenText(*replay->session), recordedScreen);
    replay->core->SetOrvCom(nullptr);
    replay->session->Disconnect();
}

TEST_P(MacroEmulatorTest, AMissingFieldsTextIsTypedAtTheCursorAsCharacters) {
    auto terminal = Connect();
    TTMMacro macro;
    // No field of the sign-on screen is at this position, so the text must fall back to the
    // cursor.
    test::AddPutField(macro, 30, 1, "a{B}@C");
    macro.SaveToFile(m_path);
    const auto inputs = terminal->session->GetEditFields()->Snapshot();
    const int cols = terminal->session->GetCols();
    terminal->core->SetCursorPos((inputs[0]->Row() - 1) * cols + inputs[0]->Col() - 1);
    TOrvMacro player;
    player.SetOrvEmulator(terminal->core.get());
    const auto start = std::chrono::steady_clock::now();
    player.StartPlaying(m_path);
    // Nothing is sent, so no new screen will come; a player that waited for one would run past
    // this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900)) << "no wait for a screen";
    const std::string typed = UpperAscii(Trimmed(terminal->core->GetTextAt(inputs[0]->Row(), inputs[0]->Col(), 6, true)));
    // Through SendKeys the braces of {B} would vanish and @C would be read as a mnemonic.
    EXPECT_EQ(typed.substr(0, 6), "A{B}@C") << "typed as it stands, no key names or mnemonics";
    terminal->core->SetOrvCom(nullptr);
    terminal->session->Disconnect();
}

INSTANTIATE_TEST_SUITE_P(Kinds, MacroEmulatorTest, ::testing::Values("3270", "5250"));

}  // namespace
}  // namespace orv
