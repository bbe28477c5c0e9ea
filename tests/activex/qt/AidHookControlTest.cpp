// The keyboard hook control through IDispatch, offscreen: keys typed into a watched line edit
// raise its two events with one sink, which may cancel them, while the hook feeds an engine
// emulator signed on to the demo 3270 host; the maps as bytes, the kinds, keyboard files, the
// store and HWND; the "Keyboard Mapping" page, whose Apply keeps the edits and Cancel does not.
#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FrameDriver.h"
#include "OrvLib.h"
#include "QtLibraryTest.h"
#include "activex/PageIds.h"
#include "activex/qt/NativeWidgets.h"
#include "emulator/keyboard/OrvKeyboardMap.h"
#include "emulator/qt/KeyboardEditor.h"
#include "emulator/qt/OrvAidHook.h"
#include "emulator/qt/OrvEmulator.h"
#include "engine/tn3270/Orv3270E.h"
#include "platform/ComponentHandles.h"
#include "platform/Dispatcher.h"
#include "platform/KeyState.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/EventSink.h"
#include "platform/com/SafeArray.h"
#include "tests/emulator/qt/KeyboardEditorSteps.h"
#include "tests/support/FakeHost.h"
#include "tests/support/WaitBounds.h"

namespace orv::activex {
namespace aidhook_test {

using com::ComPtr;
using com::DispatchClient;
using com::Variant;

constexpr int kKeyE = 18;

// Counts the key presses that reach a widget past the application's filters.
class PressCounter final : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) ++presses;
        return false;
    }
};

class AidHookControlTest : public QtLibraryTest {
protected:
    void SetUp() override {
        QtLibraryTest::SetUp();
        object = Create("OrvLib.OrvXAidHook");
        ASSERT_TRUE(object);
        hook = std::make_unique<DispatchClient>(object);
    }
    void TearDown() override {
        Unlisten();
        hook.reset();
        object.Reset();
        QtLibraryTest::TearDown();
    }

    TOrvAidHook& Engine() const {
        auto* engine = ComponentHandles::ResolveAs<TOrvAidHook>(hook->Call("GetControlHandle").ToI4());
        EXPECT_NE(engine, nullptr);
        return *engine;
    }

    // Advises the one sink: it notes "OnKeyPressed <byte>" and "OnAidKey <name>" and answers
    // the Cancel the test has set.
    com::HRESULT Listen() {
        auto sink = com::New<com::EventSink>(std::vector<com::IID>{orvlib::IOrvXAidHookEventsDesc().iid},
                                             [this](com::DISPID id, com::DISPPARAMS& params) {
                                                 if (params.cArgs != 2 || params.rgvarg[0].vt != (com::VT_BOOL | com::VT_BYREF)) {
                                                     heard.push_back("bad arguments");
                                                     return S_OK;
                                                 }
                                                 const com::VARIANT& first = params.rgvarg[1];
                                                 if (id == 201 && first.vt == com::VT_UI1) {
                                                     heard.push_back("OnKeyPressed " + std::to_string(first.bVal));
                                                     *params.rgvarg[0].pboolVal = cancelKeys ? com::VARIANT_TRUE : com::VARIANT_FALSE;
                                                 } else if (id == 14) {
                                                     heard.push_back("OnAidKey " + Variant::CopyOf(first).ToAnsi());
                                                     *params.rgvarg[0].pboolVal = cancelAids ? com::VARIANT_TRUE : com::VARIANT_FALSE;
                                                 }
                                                 return S_OK;
                                             });
        EXPECT_EQ(object.As<com::IConnectionPointContainer>()->FindConnectionPoint(orvlib::IOrvXAidHookEventsDesc().iid,
                                                                                  point.Out()),
                  S_OK);
        return point->Advise(sink.Get(), &cookie);
    }
    void Unlisten() {
        if (point && cookie != 0) point->Unadvise(cookie);
        cookie = 0;
        point.Reset();
    }

    static bool Until(const std::function<bool()>& done, int boundMs = test::kBoundMs) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > boundMs) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            Dispatcher::ProcessPending();
            QThread::msleep(2);
        }
        return true;
    }

    std::vector<std::uint8_t> Map3270() const { return hook->Get("Mapping3270").Bytes(); }

    ComPtr<com::IDispatch> object;
    std::unique_ptr<DispatchClient> hook;
    ComPtr<com::IConnectionPoint> point;
    std::uint32_t cookie = 0;
    std::vector<std::string> heard;
    bool cancelKeys = false;
    bool cancelAids = false;
    TestFolder folder{"orv-aidhook"};
};

// The control's bounds as a byte array carries them.
std::int32_t LowerBound(const Variant& value) {
    std::int32_t bound = -1;
    EXPECT_EQ(value.Type(), com::VT_ARRAY | com::VT_UI1);
    if (value.Type() == (com::VT_ARRAY | com::VT_UI1)) com::SafeArrayGetLBound(value.Raw().parray, 1, &bound);
    return bound;
}

// A keyboard file, of that name, that gives PF3 the key F4.
std::string WriteKeyboardFile(const TestFolder& folder, const std::string& name = "F4 is PF3") {
    const std::string path = folder.Path(name + ".kbd");
    std::ofstream(path) << "[Profile]\nid=KBD\nDescription=" << name
                        << "\n[Functions]\nPF3=PF3\n[PF3]\nCount=1\nSendToHost=1\nMap0=0,0,0,0,0,0,0,0,62\n";
    return path;
}

TEST_F(AidHookControlTest, DefaultsAboutTheKindsAndANewControlWatchesNothing) {
    EXPECT_TRUE(hook->Call("ClassNameIs", {Variant("torvaidhook")}).ToBool());
    EXPECT_FALSE(hook->Get("Active").ToBool()) << "no session";
    EXPECT_EQ(hook->Get("KbdKind").ToI4(), orvlib::k3270);
    EXPECT_EQ(hook->Get("HWND").ToI4(), 0) << "nothing set and no Control";
    EXPECT_EQ(hook->Get("Profile").ToAnsi(), "[Standard]");
    EXPECT_EQ(hook->Get("SubKey").ToAnsi(), "OrvAidHook");
    hook->Put("HWND", Variant(std::int32_t{12345}));
    EXPECT_EQ(hook->Get("HWND").ToI4(), 12345) << "kept as given, though it names no widget here";

    hook->Put("KbdKind", Variant(std::int32_t{orvlib::k5250}));
    EXPECT_EQ(&Engine().CurrentMap(), static_cast<TOrvCustomKeyboardMap*>(&Engine().Map5250()));
    EXPECT_THROW(hook->Put("KbdKind", Variant(std::int32_t{2})), com::DispatchError);
    EXPECT_EQ(hook->Get("KbdKind").ToI4(), orvlib::k5250);
    hook->Put("KbdKind", Variant(std::int32_t{orvlib::k3270}));
    EXPECT_EQ(&Engine().CurrentMap(), static_cast<TOrvCustomKeyboardMap*>(&Engine().Map3270()));
}

TEST_F(AidHookControlTest, MapsCrossAsBytesFromOneAndAPutIsAllOrNothing) {
    hook->Put("KbdFile", Variant(WriteKeyboardFile(folder)));
    const Variant got = hook->Get("Mapping3270");
    EXPECT_EQ(LowerBound(got), 1);
    const std::vector<std::uint8_t> bytes = got.Bytes();
    ASSERT_GT(bytes.size(), 8u);

    hook->Put("KbdFile", Variant(WriteKeyboardFile(folder, "F4 again")));
    EXPECT_NE(Map3270(), bytes) << "a second keyboard";
    hook->Put("Mapping3270", Variant(bytes, 0));
    EXPECT_EQ(Map3270(), bytes) << "lower bound 0 read back whole";

    const std::vector<std::vector<std::uint8_t>> broken{
        std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 3), {0xFF, 0x01}, {}};
    for (const auto& bad : broken) {
        try {
            hook->Put("Mapping3270", Variant(bad, 1));
            ADD_FAILURE() << bad.size() << " bytes taken";
        } catch (const com::DispatchError& error) {
            EXPECT_FALSE(std::string(error.what()).empty());
        }
        EXPECT_EQ(Map3270(), bytes) << bad.size() << " bytes: the map as it was";
    }
    EXPECT_THROW(hook->Put("Mapping3270", Variant("no bytes")), com::DispatchError);

    const Variant map5250 = hook->Get("Mapping5250");
    EXPECT_EQ(LowerBound(map5250), 1);
    hook->Put("Mapping5250", map5250);
    EXPECT_EQ(hook->Get("Mapping5250").Bytes(), map5250.Bytes());
}

TEST_F(AidHookControlTest, AKeyboardFileSelectsItsKeyboardAndAMissingOneKeepsIt) {
    const std::string path = WriteKeyboardFile(folder);
    hook->Put("KbdFile", Variant(path));
    EXPECT_EQ(hook->Get("KbdFile").ToAnsi(), path);
    const std::string selected = hook->Get("Profile").ToAnsi();
    EXPECT_NE(selected, "[Standard]");
    ASSERT_NE(Engine().CurrentMap().CurrentKeyboard(), nullptr);
    EXPECT_NE(Engine().CurrentMap().CurrentKeyboard()->FindKeyMap(62, nullptr, {}), nullptr) << "F4 is mapped";

    EXPECT_THROW(hook->Put("KbdFile", Variant(folder.Path("missing.kbd"))), com::DispatchError);
    EXPECT_EQ(hook->Get("Profile").ToAnsi(), selected);
    EXPECT_EQ(hook->Get("KbdFile").ToAnsi(), path);
}

TEST_F(AidHookControlTest, AnXmlStoreNamesTheSubKeyAndAProfilePutIsRecordedThere) {
    const ComPtr<com::IDispatch> profiles = Create("OrvLib.OrvXProfiles");
    DispatchClient store(profiles);
    store.Put("FileName", Variant(folder.Path("keys.xml")));
    hook->Put("ProfilesControl", Variant(profiles.Get()));
    EXPECT_EQ(hook->Get("SubKey").ToAnsi(), "KeyboardMaps");

    // A user keyboard in the store, as the editor leaves one.
    hook->Put("KbdFile", Variant(WriteKeyboardFile(folder, "Mine")));
    TOrvCustomKeyboardMap& map = Engine().CurrentMap();
    TOrvKeyboards edited;
    edited.Assign(map.Keyboards());
    edited.Select(0);
    map.EndEdit(edited);
    ASSERT_EQ(hook->Get("Profile").ToAnsi(), "[Standard]") << ReadFileBytes(folder.Path("keys.xml"));

    hook->Put("Profile", Variant("Mine"));
    EXPECT_EQ(hook->Get("Profile").ToAnsi(), "Mine");
    EXPECT_EQ(store.Call("GetCurrent", {Variant("KeyboardMaps")}).ToAnsi(), "Mine");
    hook->Put("ProfilesControl", Variant());
    EXPECT_EQ(hook->Get("SubKey").ToAnsi(), "KeyboardMaps") << "the sub-key the store gave stays";
}

TEST_F(AidHookControlTest, OneSinkAtATime) {
    ASSERT_EQ(Listen(), S_OK);
    auto other = com::New<com::EventSink>(std::vector<com::IID>{orvlib::IOrvXAidHookEventsDesc().iid},
                                          [](com::DISPID, com::DISPPARAMS&) { return S_OK; });
    std::uint32_t second = 0;
    EXPECT_EQ(point->Advise(other.Get(), &second), CONNECT_E_ADVISELIMIT);
    Unlisten();
    ASSERT_EQ(Listen(), S_OK) << "free again once the first went";
}

// A program without a QApplication: the maps and keyboards work, the hook watches nothing and
// the editor cannot show.
class AidHookWithoutDisplayTest : public AidHookControlTest {
protected:
    bool WithApplication() const override { return false; }
};

TEST_F(AidHookWithoutDisplayTest, TheMapsWorkAndTheEditorNeedsADisplay) {
    hook->Put("HWND", Variant(std::int32_t{77}));
    EXPECT_EQ(hook->Get("HWND").ToI4(), 77);
    EXPECT_EQ(Engine().GetWindowHandle(), nullptr) << "no widget to watch";
    const Variant map = hook->Get("Mapping3270");
    EXPECT_EQ(LowerBound(map), 1);
    hook->Put("Mapping3270", map);
    try {
        hook->Call("ShowEditor");
        ADD_FAILURE() << "the editor showed";
    } catch (const com::DispatchError& error) {
        EXPECT_STREQ(error.what(), com::kNeedsDisplayText);
    }
}

// Keys typed into a watched line edit while the hook feeds an emulator signed on to the demo host.
class AidHookKeysTest : public AidHookControlTest {
protected:
    void SetUp() override {
        AidHookControlTest::SetUp();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        watched = new QLineEdit(window.get());
        other = new QLineEdit(window.get());
        emulator = new TOrvEmulator(window.get());
        layout->addWidget(watched);
        layout->addWidget(other);
        layout->addWidget(emulator, 1);
        emulator->Loaded();
        watched->installEventFilter(&reached);
        window->resize(800, 560);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        if (emulator) {
            emulator->SetOrvAidHook(nullptr);
            emulator->SetOrvCom(nullptr);
        }
        if (session) {
            session->Disconnect();
            Until([&] { return !session->IsConnected(); });
        }
        window.reset();
        session.reset();
        AidHookControlTest::TearDown();
    }

    // The screen with the text and a free keyboard, as the emulator too has it.
    bool Shows(const std::string& text) const {
        return Until([&] {
            return Screen().find(text) != std::string::npos && !session->GetIsLocked() && !emulator->IsInputInhibited();
        });
    }
    std::string Screen() const {
        std::string text;
        for (int row = 1; row <= emulator->Grid().Rows(); ++row) text += emulator->Grid().GetPlainRowText(row) + "\n";
        return text;
    }
    void SignOn() {
        session->SendKeys("joe@Tdemo@E");
        ASSERT_TRUE(Shows("Main Menu"));
    }
    void Focus(QWidget* widget) {
        ASSERT_TRUE(Until([&] {
            widget->setFocus();
            return QApplication::focusWidget() == widget;
        }));
    }
    // F3 into the watched line edit (a new screen may have moved the focus) and a short wait
    // for the host's answer, if one comes.
    void PressF3() {
        Focus(watched);
        QTest::keyClick(watched, Qt::Key_F3);
        Until([] { return false; }, 300);
    }

    std::unique_ptr<QWidget> window;  // made once the application stands
    QLineEdit* watched = nullptr;
    QLineEdit* other = nullptr;
    TOrvEmulator* emulator = nullptr;
    PressCounter reached;
    std::unique_ptr<TOrv3270E> session;
};

TEST_F(AidHookKeysTest, KeysRaiseTheEventsWhichMayCancelThem) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    session = TOrvComApi::Make<TOrv3270E>();
    session->SetHost("127.0.0.1");
    session->SetPort(host.Port());
    emulator->SetOrvCom(session.get());
    emulator->SetOrvAidHook(&Engine());
    ASSERT_TRUE(session->ConnectAndWait(test::kBoundMs)) << session->LastErrMsg();
    ASSERT_TRUE(Shows("Sign On"));
    SignOn();
    EXPECT_EQ(hook->Get("HWND").ToI4(), static_cast<std::int32_t>(WindowOf(emulator))) << "the Control's id";
    EXPECT_TRUE(hook->Get("Active").ToBool());

    const auto id = static_cast<std::int32_t>(WindowOf(watched));
    hook->Put("HWND", Variant(id));
    EXPECT_EQ(hook->Get("HWND").ToI4(), id);
    ASSERT_EQ(Listen(), S_OK);
    Focus(watched);

    // A character goes to the emulator and on to the line edit.
    std::string before = Screen();
    QTest::keyClick(watched, Qt::Key_A, Qt::NoModifier);
    EXPECT_EQ(heard, std::vector<std::string>{"OnKeyPressed 97"});
    EXPECT_EQ(watched->text(), QStringLiteral("a"));
    EXPECT_NE(Screen(), before) << "typed into the emulator";

    // Cancelled, it reaches the line edit alone; a function key gives 0 and no AID comes of it.
    cancelKeys = true;
    heard.clear();
    before = Screen();
    QTest::keyClick(watched, Qt::Key_B, Qt::NoModifier);
    reached.presses = 0;
    QTest::keyClick(watched, Qt::Key_F1);
    EXPECT_EQ(heard, (std::vector<std::string>{"OnKeyPressed 98", "OnKeyPressed 0"}));
    EXPECT_EQ(watched->text(), QStringLiteral("ab"));
    EXPECT_EQ(reached.presses, 1) << "F1 reached the line edit";
    EXPECT_EQ(Screen(), before);

    // OnAidKey cancelled keeps PF3 from the host; the key itself was taken.
    cancelKeys = false;
    cancelAids = true;
    heard.clear();
    reached.presses = 0;
    const std::int32_t screens = session->ScreenCounter();
    PressF3();
    EXPECT_EQ(heard, (std::vector<std::string>{"OnKeyPressed 0", "OnAidKey PF3"}));
    EXPECT_EQ(reached.presses, 0);
    EXPECT_EQ(session->ScreenCounter(), screens) << "nothing went to the host";
    EXPECT_TRUE(Shows("Main Menu"));

    cancelAids = false;
    heard.clear();
    PressF3();
    EXPECT_EQ(heard, (std::vector<std::string>{"OnKeyPressed 0", "OnAidKey PF3"}));
    EXPECT_TRUE(Shows("Signed off")) << "PF3 went to the host";

    // Without a sink every AID passes.
    SignOn();
    Unlisten();
    heard.clear();
    PressF3();
    EXPECT_TRUE(Shows("Signed off"));

    // Keys typed into a widget the hook does not watch raise nothing.
    ASSERT_EQ(Listen(), S_OK);
    heard.clear();
    Focus(other);
    QTest::keyClick(other, Qt::Key_A, Qt::NoModifier);
    QTest::keyClick(other, Qt::Key_F3);
    EXPECT_TRUE(heard.empty()) << heard.front();
    EXPECT_EQ(other->text(), QStringLiteral("a"));
}

TEST_F(AidHookControlTest, ThePageShowsTheEditorOnTheCurrentMapAndApplyKeepsTheEdits) {
    for (const std::int32_t kind : {orvlib::k5250, orvlib::k3270}) {
        hook->Put("KbdKind", Variant(kind));
        const char* title = kind == orvlib::k3270 ? "3270 Keyboard Mapping" : "5250 Keyboard Mapping";
        const com::HRESULT result = OpenControlPages(object, "Keys", [&](PropertyFrame& frame) {
            auto* tabs = frame.findChild<QTabWidget*>(QStringLiteral("tabs"));
            ASSERT_NE(tabs, nullptr);
            ASSERT_EQ(tabs->count(), 1);
            EXPECT_EQ(tabs->tabText(0), QString::fromLatin1(title)) << "the frame's caption";
            auto* page = tabs->widget(0)->findChild<QWidget*>(QStringLiteral("PropertyPage"));
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->windowTitle(), QString::fromLatin1(title));
            EXPECT_GE(page->width(), 598);
            EXPECT_GE(page->height(), 396);
            EXPECT_NE(dynamic_cast<TKeyboardEditor*>(page->findChild<QDialog*>()), nullptr);
            EXPECT_TRUE(Button(frame, "frameApply")->isEnabled()) << "changed from the start";
            if (kind == orvlib::k3270) {
                EXPECT_TRUE(frame.grab().toImage().save(QStringLiteral(QT_TESTCASE_BUILDDIR "/aidhook-page.png"), "PNG"));
            }
            Button(frame, "frameCancel")->click();
        });
        EXPECT_EQ(result, S_OK) << title;
    }

    // Before it has its control the page answers the fixed caption.
    com::ComPtr<com::IPropertyPage> page;
    ASSERT_EQ(com::CoCreateInstance(kAidHookPage, nullptr, com::IID_IPropertyPage, reinterpret_cast<void**>(page.Out())),
              S_OK);
    com::PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(std::u16string(info.pszTitle), u"Keyboard Mapping");
    com::CoTaskMemFree(info.pszTitle);

    for (const char* close : {"frameCancel", "frameApply"}) {
        const std::vector<std::uint8_t> before = Map3270();
        OpenControlPages(object, "Keys", [&](PropertyFrame& frame) {
            auto* editor = dynamic_cast<TKeyboardEditor*>(frame.findChild<QDialog*>());
            ASSERT_NE(editor, nullptr);
            test::GiveEnterLeftCtrlE(*editor);
            Button(frame, close)->click();
            if (frame.isVisible()) Button(frame, "frameCancel")->click();
        });
        if (std::string(close) == "frameCancel") {
            EXPECT_EQ(Map3270(), before);
            EXPECT_EQ(hook->Get("Profile").ToAnsi(), "[Standard]");
        } else {
            EXPECT_NE(Map3270(), before);
            EXPECT_EQ(hook->Get("Profile").ToAnsi(), "Copy of [Standard]");
            TOrvKeyboard* keyboard = Engine().CurrentMap().CurrentKeyboard();
            ASSERT_NE(keyboard, nullptr);
            KeyStates keys{};
            keys[kVkControl] = keys[kVkLControl] = 0x80;
            const TOrvKeybMap* found = keyboard->FindKeyMap(kKeyE, &keys, ShiftState{false, true, false});
            ASSERT_NE(found, nullptr) << "left Ctrl + E acts";
        }
    }
}

}  // namespace aidhook_test
}  // namespace orv::activex
