// Every attention key a keyboard map may name, pressed through the hook into the published
// emulator over both display sessions, puts on the wire what the key's name puts through the
// emulator's named door, and raises the session's send notification as often: the map's
// spelling ("PgDown", "System Request") means its key, and a key the session has no AID for
// is refused as SendAid refuses its name.
#include <gtest/gtest.h>

#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <string>
#include <string_view>

#include "emulator/keyboard/OrvKeyboard.h"
#include "emulator/keyboard/OrvKeyboardMap.h"
#include "emulator/qt/OrvAidHook.h"
#include "emulator/qt/OrvEmulator.h"
#include "engine/base/AttentionKeys.h"
#include "tests/emulator/qt/KeySink.h"
#include "tests/support/WireProbe.h"

namespace orv {
namespace {

constexpr int kTestKey = 0x3F;  // the one key of the test keyboard

class KeyboardKeysWireTest : public testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        emulator = new TOrvEmulator(&window);
        layout->addWidget(emulator, 1);
        emulator->Loaded();
        window.resize(900, 500);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // What one act on a fresh session of that kind put on the wire, with the session's send
    // notifications counted.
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

    // F5 pressed with a keyboard whose one function sends code to the host.
    void Press(const std::string& code) {
        TOrvAidHook hook;
        emulator->SetOrvAidHook(&hook);
        hook.AttachSession(emulator->OrvCom());
        TOrvKeyboard& keyboard = *hook.CurrentMap().CurrentKeyboard();
        keyboard.Functions().Clear();
        TOrvKeybFunction& function = keyboard.Functions().Add();
        function.SetAidKey(code);
        function.SetSendToHost(true);
        AddKeyMap(function, false, false, false, false, false, false, false, kTestKey, false);
        emulator->FocusScreen();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), emulator);
        int ignored = 0;
        test::SendKey(*emulator, ignored, QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, kTestKey, {}, false);
        test::SendKey(*emulator, ignored, QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier, kTestKey, {}, false);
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

    QWidget window;
    TOrvEmulator* emulator = nullptr;
};

TEST_F(KeyboardKeysWireTest, Every3270KeyboardKeyGoesAsItsNameGoes) { ExpectEveryKeyboardKeyAsItsName<TOrv3270E>(); }

TEST_F(KeyboardKeysWireTest, Every5250KeyboardKeyGoesAsItsNameGoes) { ExpectEveryKeyboardKeyAsItsName<TOrv5250>(); }

// The spellings that only a keyboard map knows reach the wire.
TEST_F(KeyboardKeysWireTest, TheSystemRequestSpelledOutGoesToTheHost) {
    EXPECT_EQ(Outcome<TOrv3270E>([&] { Press("System Request"); }), "aid='' sent=FF F5 sends=0");
    const std::string srq = Outcome<TOrv5250>([&] { Press("System Request"); });
    EXPECT_NE(srq.find("sends=1"), std::string::npos) << srq;
    EXPECT_EQ(srq.find("sent=-"), std::string::npos) << srq;
}

}  // namespace
}  // namespace orv
