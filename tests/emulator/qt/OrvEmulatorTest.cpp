// The published emulator on a fake session: refreshes driven by the session and deferred by
// BeginUpdate/EndUpdate, an AID sent by a program, the disconnect, and who keeps the session's
// SynchronizeEvents on. On both display sessions: every attention key a keyboard map may name
// reaches the wire as the key's name does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <string_view>

#include "emulator/keyboard/OrvKeyboard.h"
#include "emulator/keyboard/OrvKeyboardMap.h"
#include "emulator/qt/OrvAidHook.h"
#include "emulator/qt/OrvEmulator.h"
#include "emulator/qt/OrvStatusBar.h"
#include "engine/base/AttentionKeys.h"
#include "engine/base/OrvConsts.h"
#include "tests/emulator/qt/KeySink.h"
#include "tests/support/FakeSession.h"
#include "tests/support/WireProbe.h"

namespace orv {
namespace {

class OrvEmulatorTest : public testing::Test {
protected:
    void SetUp() override {
        session->SetConnected(true);
        session->SetSessionType("TN3270");
        auto* layout = new QVBoxLayout(&window);
        emulator = new TOrvEmulator(&window);
        layout->addWidget(emulator, 1);
        emulator->Loaded();
        window.resize(900, 500);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        emulator->SetOrvCom(session.get());
        emulator->OnScreenRefreshed = [this](TOrvEmulator&) { ++refreshes; };
        session->SetHostCursor(2 * 80 + 10 + 1);
        Push();
        refreshes = 0;
    }

    void TearDown() override { emulator->SetOrvCom(nullptr); }

    // A key press and release into the focused emulator; true when the control got the press.
    bool Key(int qtKey, Qt::KeyboardModifiers modifiers, int scanCode, const QString& text) {
        struct Counter final : QObject {
            int presses = 0;
            bool eventFilter(QObject*, QEvent* event) override {
                if (event->type() == QEvent::KeyPress) ++presses;
                return false;
            }
        } counter;
        emulator->installEventFilter(&counter);
        int ignored = 0;
        test::SendKey(*emulator, ignored, QEvent::KeyPress, qtKey, modifiers, scanCode, text, false);
        test::SendKey(*emulator, ignored, QEvent::KeyRelease, qtKey, modifiers, scanCode, text, false);
        emulator->removeEventFilter(&counter);
        return counter.presses > 0;
    }

    void Focus() {
        emulator->FocusScreen();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), emulator);
    }

    std::string InputText() const { return session->GetEditFields()->Snapshot().front()->GetData(); }

    void Push() { session->PushScreen(24, 80, {{3, 10, 10, "", true}, {1, 2, 20, "PROTECTED TEXT HERE", false}}); }

    std::unique_ptr<test::TFakeSession> session = TOrvComApi::Make<test::TFakeSession>();
    QWidget window;
    TOrvEmulator* emulator = nullptr;
    int refreshes = 0;
};

TEST_F(OrvEmulatorTest, EveryScreenRefreshesOutsideAnUpdate) {
    Push();
    Push();
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(emulator->GetCursorPos(), 2 * 80 + 10);
    EXPECT_EQ(emulator->Grid().GetPlainRowText(1).substr(1, 19), "PROTECTED TEXT HERE");
    ASSERT_TRUE(emulator->GetFields());
    EXPECT_EQ(emulator->GetFields(), session->GetScreenInfo()->Fields());
    ASSERT_TRUE(emulator->GetInputFields());
    EXPECT_EQ(emulator->GetInputFields()->Count(), 1);
}

TEST_F(OrvEmulatorTest, ScreensInsideAnUpdateRefreshOnceAtItsOutermostEnd) {
    struct Case {
        const char* name;
        int depth;
        int screens;
        int expected;
    };
    for (const Case& c : {Case{"three screens", 1, 3, 1}, Case{"no screen", 1, 0, 0}, Case{"nested", 3, 2, 1}}) {
        SCOPED_TRACE(c.name);
        refreshes = 0;
        for (int i = 0; i < c.depth; ++i) emulator->BeginUpdate();
        for (int i = 0; i < c.screens; ++i) Push();
        for (int i = 0; i < c.depth; ++i) {
            EXPECT_EQ(refreshes, 0) << "still inside at depth " << c.depth - i;
            emulator->EndUpdate();
        }
        EXPECT_EQ(refreshes, c.expected);
        EXPECT_EQ(emulator->UpdateCount(), 0);
    }
}

TEST_F(OrvEmulatorTest, AnAidSentByAProgramTakesTheControlsEditsFirst) {
    emulator->SetCursorPos(2 * 80 + 10);
    for (char c : std::string("joe")) ASSERT_TRUE(emulator->KeyChar(QChar(c)));
    session->SetAidString("ENTER");
    session->NotifyEvent(ceSendAid);
    const auto inputs = session->GetEditFields()->Snapshot();
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs.front()->GetData().substr(0, 3), "joe");
}

TEST_F(OrvEmulatorTest, AResetSentByAProgramResetsTheControl) {
    emulator->SetInputInhibit("X-LOCK", 5);
    ASSERT_TRUE(emulator->IsInputInhibited());
    session->SetAidString("RESET");
    session->NotifyEvent(ceSendAid);
    EXPECT_FALSE(emulator->IsInputInhibited());
    EXPECT_FALSE(emulator->Core().WaitingForUnlock()) << "a RESET does not wait for the host";
    session->SetAidString("ENTER");
    session->NotifyEvent(ceSendAid);
    EXPECT_TRUE(emulator->Core().WaitingForUnlock()) << "keys typed while the host works are queued";
}

TEST_F(OrvEmulatorTest, KeysThroughTheHookTypeAndSendAids) {
    TOrvAidHook hook;
    emulator->SetOrvAidHook(&hook);
    Focus();
    EXPECT_TRUE(Key(Qt::Key_J, Qt::NoModifier, 0x24, "j"));
    EXPECT_TRUE(Key(Qt::Key_O, Qt::NoModifier, 0x18, "o"));
    EXPECT_FALSE(Key(Qt::Key_F3, Qt::NoModifier, 0x3D, {})) << "the hook keeps a mapped key";
    EXPECT_EQ(session->AidsSent(), std::vector<std::string>{"PF3"});
    EXPECT_EQ(InputText().substr(0, 2), "jo") << "the edits go with the AID";
    emulator->SetOrvAidHook(nullptr);
}

// A keyboard map's key goes as its number: on both display sessions every attention key a map
// may name puts on the wire what the key's name puts through AidKeyPressed, with as many send
// notifications; a key the session has no AID for is refused as its name is.
class OrvEmulatorWireTest : public OrvEmulatorTest {
protected:
    static constexpr int kTestKey = 0x3F;  // F5, the one key of the test keyboard

    template <class Session, class Act>
    std::string Outcome(Act act) {
        test::WireProbe<Session> probe;
        int sends = 0;
        probe.Get().OnSendAid = [&sends](TOrvComApi&) { ++sends; };
        emulator->SetOrvCom(&probe.Get());
        probe.Get().NotifyEvent(ceScreenChanged);
        emulator->Core().ClearTypeAhead();
        act();
        const std::string outcome = probe.Outcome() + " sends=" + std::to_string(sends);
        emulator->SetOrvCom(nullptr);
        return outcome;
    }

    // The test key pressed with a keyboard whose one function sends code to the host.
    void Press(const std::string& code) {
        TOrvAidHook hook;
        emulator->SetOrvAidHook(&hook);
        TOrvKeyboard& keyboard = *hook.CurrentMap().CurrentKeyboard();
        keyboard.Functions().Clear();
        TOrvKeybFunction& function = keyboard.Functions().Add();
        function.SetAidKey(code);
        function.SetSendToHost(true);
        AddKeyMap(function, false, false, false, false, false, false, false, kTestKey, false);
        Focus();
        Key(Qt::Key_F5, Qt::NoModifier, kTestKey, {});
        emulator->SetOrvAidHook(nullptr);
    }

    template <class Session>
    void ExpectEveryKeyboardKeyAsItsName() {
        for (const std::string_view spelling : AttentionKeySpellings(KeyReader::Keyboard)) {
            const std::string code(spelling);
            const std::string name = AidName(*AttentionKeyNumber(code, KeyReader::Keyboard));
            const std::string pressed = Outcome<Session>([&] { Press(code); });
            const std::string named = Outcome<Session>([&] { emulator->AidKeyPressed(name); });
            EXPECT_EQ(pressed, named) << code << " against " << name;
        }
    }
};

TEST_F(OrvEmulatorWireTest, Every3270KeyboardKeyGoesAsItsNameGoes) { ExpectEveryKeyboardKeyAsItsName<TOrv3270E>(); }

TEST_F(OrvEmulatorWireTest, Every5250KeyboardKeyGoesAsItsNameGoes) { ExpectEveryKeyboardKeyAsItsName<TOrv5250>(); }

// A spelling only a keyboard map knows reaches the wire.
TEST_F(OrvEmulatorWireTest, TheSystemRequestSpelledOutGoesToTheHost) {
    EXPECT_EQ(Outcome<TOrv3270E>([&] { Press("System Request"); }), "aid='' sent=FF F5 sends=0");
    const std::string srq = Outcome<TOrv5250>([&] { Press("System Request"); });
    EXPECT_NE(srq.find("sends=1"), std::string::npos) << srq;
    EXPECT_EQ(srq.find("sent=-"), std::string::npos) << srq;
}

TEST_F(OrvEmulatorTest, CtrlVPastesOnlyWithAHookAndHexEntryOff) {
    struct Case {
        const char* name;
        bool hook;
        bool hexEntry;
        bool pastes;
    };
    // Hex entry last: it stays on until two digits come.
    for (const Case& c : {Case{"no hook", false, false, false}, Case{"hook", true, false, true},
                          Case{"hex entry", true, true, false}}) {
        SCOPED_TRACE(c.name);
        Push();
        TOrvAidHook hook;
        if (c.hook) emulator->SetOrvAidHook(&hook);
        Focus();
        emulator->SetCursorPos(2 * 80 + 10);
        if (c.hexEntry) emulator->Core().StartHexEntry();
        QApplication::clipboard()->setText("pasted");
        Key(Qt::Key_V, Qt::ControlModifier, 0x2F, QString(QChar(0x16)));
        emulator->PutFields();
        EXPECT_EQ(InputText().find("pasted") != std::string::npos, c.pastes) << InputText();
        emulator->SetOrvAidHook(nullptr);
    }
}

TEST_F(OrvEmulatorTest, ADisconnectEmptiesTheScreenAndPutsTheCursorAtZero) {
    session->SetConnected(false);
    session->NotifyEvent(ceSessionDisconnected);
    EXPECT_EQ(emulator->GetCursorPos(), 0);
    EXPECT_FALSE(emulator->IsInputInhibited());
    for (int row = 1; row <= 24; ++row) {
        const std::string text = emulator->Grid().GetPlainRowText(row);
        EXPECT_EQ(text.find_first_not_of(std::string(" \0", 2)), std::string::npos) << "row " << row;
    }
}

TEST_F(OrvEmulatorTest, SynchronizeEventsStaysOnWhileASynchronousSubscriberIsLeft) {
    emulator->SetOrvCom(session.get());
    EXPECT_TRUE(session->SynchronizeEvents()) << "rebinding the same session";

    TOrvStatusBar bar;
    bar.SetOrvCom(session.get());
    emulator->SetOrvCom(nullptr);
    EXPECT_TRUE(session->SynchronizeEvents()) << "the status bar still subscribes synchronously";

    emulator->SetOrvCom(session.get());
    bar.SetOrvCom(nullptr);
    emulator->SetOrvCom(nullptr);
    EXPECT_FALSE(session->SynchronizeEvents()) << "the last synchronous subscriber left";
}

TEST_F(OrvEmulatorTest, TheHookIsBoundToTheSessionAndLetGo) {
    TOrvAidHook hook;
    emulator->SetOrvAidHook(&hook);
    EXPECT_EQ(hook.Session(), session.get());
    EXPECT_EQ(hook.Control(), emulator);
    EXPECT_TRUE(hook.Active());
    EXPECT_TRUE(hook.AidKeyCallback && hook.LocalKeyCallback && hook.CharCallback);

    auto other = TOrvComApi::Make<test::TFakeSession>();
    other->SetSessionType("TN5250");
    emulator->SetOrvCom(other.get());
    EXPECT_EQ(hook.Session(), other.get());
    EXPECT_EQ(hook.KbdKind(), TKbdKind::kbd5250);

    emulator->SetOrvAidHook(nullptr);
    EXPECT_FALSE(hook.AidKeyCallback || hook.LocalKeyCallback || hook.CharCallback);
    EXPECT_EQ(hook.Control(), nullptr);
    EXPECT_TRUE(hook.ActiveSwitch()) << "the hook stays switched on";
    emulator->SetOrvCom(nullptr);
}

TEST_F(OrvEmulatorTest, AHookThatGoesFirstIsForgotten) {
    auto hook = std::make_unique<TOrvAidHook>();
    emulator->SetOrvAidHook(hook.get());
    hook.reset();
    EXPECT_EQ(emulator->OrvAidHook(), nullptr);
}

}  // namespace
}  // namespace orv
