// The keyboard hook on synthetic key events, with the native key code a desktop reports and
// without one (the offscreen platform): what is mapped, handed on as a character or passed
// to the focused widget, and the filter shared by the hooks of a thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "emulator/keyboard/OrvKeyboardMap.h"
#include "emulator/qt/OrvAidHook.h"
#include "engine/base/OrvExceptions.h"
#include "engine/profiles/OrvProfiles.h"
#include "tests/emulator/qt/KeySink.h"
#include "tests/support/FakeSession.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

using test::KeySink;

// One key event of a sequence and whether the widget is to get it.
struct Stroke {
    QEvent::Type type;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    int scanCode;
    QString text;
    bool reachesWidget;
};

constexpr auto kDown = QEvent::KeyPress;
constexpr auto kUp = QEvent::KeyRelease;

struct HookCase {
    const char* name;
    std::vector<Stroke> strokes;
    std::vector<std::string> aids;
    std::vector<std::string> locals;
    std::vector<char32_t> chars;
};

class OrvAidHookTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        session->SetConnected(true);
        session->SetSessionType("TN3270");
        auto* layout = new QVBoxLayout(&window);
        sink = new KeySink(&window);
        layout->addWidget(sink);
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        sink->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), sink);
        hook.AttachSession(session.get());
        hook.SetControl(sink);
        hook.SetActive(true);
        hook.OnAidKey = [this](const std::string& name) {
            events.push_back("OnAidKey " + name);
            return true;
        };
        hook.AidKeyCallback = [this](const std::string& name) {
            events.push_back("aid " + name);
            aids.push_back(name);
            return true;
        };
        hook.LocalKeyCallback = [this](const std::string& name) {
            locals.push_back(name);
            return true;
        };
        hook.CharCallback = [this](char32_t ch) {
            chars.push_back(ch);
            return true;
        };
    }

    // Sends the strokes; each must reach the widget or not as it says.
    void Play(const std::vector<Stroke>& strokes) {
        for (std::size_t i = 0; i < strokes.size(); ++i) {
            const Stroke& s = strokes[i];
            EXPECT_EQ(test::SendKey(*sink, sink->received, s.type, s.qtKey, s.modifiers, s.scanCode, s.text, GetParam()),
                      s.reachesWidget)
                << "stroke " << i;
        }
    }

    std::unique_ptr<test::TFakeSession> session = TOrvComApi::Make<test::TFakeSession>();
    QWidget window;
    KeySink* sink = nullptr;
    TOrvAidHook hook;
    std::vector<std::string> events;
    std::vector<std::string> aids;
    std::vector<std::string> locals;
    std::vector<char32_t> chars;
};

const Stroke kF3Down{kDown, Qt::Key_F3, Qt::NoModifier, 0x3D, {}, false};
const Stroke kF3Up{kUp, Qt::Key_F3, Qt::NoModifier, 0x3D, {}, false};
const Stroke kCtrlDown{kDown, Qt::Key_Control, Qt::ControlModifier, 0x1D, {}, true};

TEST_P(OrvAidHookTest, KeysAreMappedHandedOnOrPassed) {
    const std::vector<HookCase> cases = {
        {"F3 is PF3, press and release kept from the widget", {kF3Down, kF3Up}, {"PF3"}, {}, {}},
        {"Ctrl+R is one Reset; only the Ctrl press reaches the widget",
         {kCtrlDown,
          {kDown, Qt::Key_R, Qt::ControlModifier, 0x13, QString(QChar(0x12)), false},
          {kUp, Qt::Key_R, Qt::ControlModifier, 0x13, QString(QChar(0x12)), false},
          {kUp, Qt::Key_Control, Qt::NoModifier, 0x1D, {}, false}},
         {},
         {"Reset"},
         {}},
        {"Ctrl+X hands on 0x18 and passes; releasing Ctrl is Reset",
         {kCtrlDown,
          {kDown, Qt::Key_X, Qt::ControlModifier, 0x2D, QString(QChar(0x18)), true},
          {kUp, Qt::Key_X, Qt::ControlModifier, 0x2D, QString(QChar(0x18)), true},
          {kUp, Qt::Key_Control, Qt::NoModifier, 0x1D, {}, false}},
         {},
         {"Reset"},
         {0x18}},
        {"a letter is typed and passed on",
         {{kDown, Qt::Key_A, Qt::NoModifier, 0x1E, "a", true}, {kUp, Qt::Key_A, Qt::NoModifier, 0x1E, "a", true}},
         {},
         {},
         {U'a'}},
        {"Alt+F is a shortcut of the window: passed, nothing typed",
         {{kDown, Qt::Key_Alt, Qt::AltModifier, 0x38, {}, true},
          {kDown, Qt::Key_F, Qt::AltModifier, 0x21, "f", true},
          {kUp, Qt::Key_F, Qt::AltModifier, 0x21, "f", true},
          {kUp, Qt::Key_Alt, Qt::NoModifier, 0x38, {}, true}},
         {},
         {},
         {}},
        {"Tab is the next field, kept from the widget's focus chain",
         {{kDown, Qt::Key_Tab, Qt::NoModifier, 0x0F, "\t", false}, {kUp, Qt::Key_Tab, Qt::NoModifier, 0x0F, "\t", false}},
         {},
         {"NextField"},
         {}},
    };
    for (const HookCase& c : cases) {
        SCOPED_TRACE(c.name);
        aids.clear();
        locals.clear();
        chars.clear();
        Play(c.strokes);
        EXPECT_EQ(aids, c.aids);
        EXPECT_EQ(locals, c.locals);
        EXPECT_EQ(chars, c.chars);
    }
}

TEST_P(OrvAidHookTest, TheEventIsAskedBeforeTheEmulatorsRoute) {
    Play({kF3Down, kF3Up});
    EXPECT_EQ(events, (std::vector<std::string>{"OnAidKey PF3", "aid PF3"}));

    events.clear();
    hook.OnAidKey = [this](const std::string& name) {
        events.push_back("OnAidKey " + name);
        return false;
    };
    Play({kF3Down, kF3Up});
    EXPECT_EQ(events, (std::vector<std::string>{"OnAidKey PF3"})) << "a cancelled AID never reaches the route";
}

TEST_P(OrvAidHookTest, WithoutAConnectedSessionEveryKeyPasses) {
    const Stroke f3Down{kDown, Qt::Key_F3, Qt::NoModifier, 0x3D, {}, true};
    const Stroke f3Up{kUp, Qt::Key_F3, Qt::NoModifier, 0x3D, {}, true};
    session->SetConnected(false);
    EXPECT_FALSE(hook.Active());
    Play({f3Down, f3Up});
    hook.AttachSession(nullptr);
    session->SetConnected(true);
    Play({f3Down, f3Up});
    EXPECT_TRUE(aids.empty());
    EXPECT_TRUE(chars.empty());
}

TEST_P(OrvAidHookTest, OnKeyPressedFalseLetsTheKeyPassUntouched) {
    std::vector<char32_t> asked;
    hook.OnKeyPressed = [&asked](char32_t ch) {
        asked.push_back(ch);
        return false;
    };
    Play({{kDown, Qt::Key_F3, Qt::NoModifier, 0x3D, {}, true},
          {kUp, Qt::Key_F3, Qt::NoModifier, 0x3D, {}, true},
          {kDown, Qt::Key_B, Qt::NoModifier, 0x30, "b", true}});
    EXPECT_TRUE(aids.empty());
    EXPECT_TRUE(chars.empty());
    EXPECT_EQ(asked, (std::vector<char32_t>{0, U'b'}));
}

TEST_P(OrvAidHookTest, AWidgetOutsideTheFocusIsNotWatched) {
    QWidget elsewhere;
    hook.SetControl(&elsewhere);
    Play({{kDown, Qt::Key_F3, Qt::NoModifier, 0x3D, {}, true}});
    EXPECT_TRUE(aids.empty());
    // A watched widget inside the focused one counts.
    auto* inner = new QWidget(sink);
    hook.SetControl(inner);
    Play({kF3Down, kF3Up});
    EXPECT_EQ(aids, std::vector<std::string>{"PF3"});
}

TEST_P(OrvAidHookTest, AFiveTwoFiftySessionChoosesItsKeyboard) {
    auto other = TOrvComApi::Make<test::TFakeSession>();
    other->SetConnected(true);
    other->SetSessionType("TN5250");
    hook.AttachSession(other.get());
    EXPECT_EQ(hook.KbdKind(), TKbdKind::kbd5250);
    // F1 is Help there; Pause is Clear on 3270 only.
    Play({{kDown, Qt::Key_Pause, Qt::NoModifier, 0x45, {}, false}, {kUp, Qt::Key_Pause, Qt::NoModifier, 0x45, {}, false}});
    EXPECT_EQ(aids, std::vector<std::string>{"Help"});
}

INSTANTIATE_TEST_SUITE_P(NativeAndOffscreen, OrvAidHookTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "NativeKeyCodes" : "QtKeysOnly"; });

TEST(OrvAidHookList, HooksOfAThreadShareOneCountedFilter) {
    const int before = TOrvAidHook::ThreadFilterCount();
    ASSERT_EQ(before, 0) << "no other hook lives while this test runs";
    auto first = std::make_unique<TOrvAidHook>();
    auto second = std::make_unique<TOrvAidHook>();
    EXPECT_EQ(TOrvAidHook::ThreadFilterCount(), 2);
    EXPECT_EQ(TOrvAidHook::HookCount(), 2);
    first.reset();
    EXPECT_EQ(TOrvAidHook::ThreadFilterCount(), 1);
    second.reset();
    EXPECT_EQ(TOrvAidHook::ThreadFilterCount(), 0);
    EXPECT_EQ(TOrvAidHook::HookCount(), 0);
}

TEST(OrvAidHookList, SubKeyReadsKeyboardMapsWithAnXmlStore) {
    TestFolder folder("aidhook");
    TOrvAidHook hook;
    EXPECT_EQ(hook.SubKey(), "OrvAidHook");
    hook.SetSubKey("Mine");
    EXPECT_EQ(hook.SubKey(), "Mine");
    TOrvProfiles store;
    store.SetStreamingType(TStreamingType::stXML);
    store.SetFileName(folder.Path("Profiles.xml"));
    hook.SetOrvProfiles(&store);
    EXPECT_EQ(hook.SubKey(), "KeyboardMaps");
    hook.SetSubKey("Other");
    EXPECT_EQ(hook.SubKey(), "KeyboardMaps");
    hook.SetOrvProfiles(nullptr);
}

TEST(OrvAidHookList, AFileThatIsNoKeyboardLeavesTheMapUnchanged) {
    TestFolder folder("aidhook");
    const std::string path = folder.Path("not.kbd");
    { std::FILE* f = std::fopen(path.c_str(), "w"); std::fputs("[Profile]\nid=XYZ\n", f); std::fclose(f); }
    TOrvAidHook hook;
    const std::size_t count = hook.CurrentMap().Keyboards().Count();
    EXPECT_THROW(hook.SetKeyboardFile(path), EOrvException);
    EXPECT_EQ(hook.CurrentMap().Keyboards().Count(), count);
    EXPECT_TRUE(hook.KeyboardFile().empty());
}

}  // namespace
}  // namespace orv
