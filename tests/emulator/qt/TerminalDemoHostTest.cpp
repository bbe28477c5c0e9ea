// Unity builds compile this file alone: other tests of its program name their constants alike.
// The terminal end to end, offscreen: the published emulator with its keyboard hook and
// status bar, as hostterm puts them together, on both demo hosts. Key events sign on (user,
// Tab, password, Enter), choose option 1 and come back with PF3, and the status bar follows.
// The keyboard editor opened from the window's menu gives Enter a key of the user's choosing,
// and that key then signs on.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "emulator/keyboard/KeyboardEditor.h"
#include "emulator/keyboard/OrvKeyboardMap.h"
#include "platform/qt/DispatcherWaker.h"
#include "emulator/qt/KeyEventData.h"
#include "emulator/qt/KeyboardEditor.h"
#include "emulator/qt/OrvAidHook.h"
#include "emulator/qt/OrvEmulator.h"
#include "emulator/qt/OrvStatusBar.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "platform/Dispatcher.h"
#include "tests/emulator/qt/KeyboardEditorSteps.h"
#include "tests/emulator/qt/KeySink.h"
#include "tests/support/FakeHost.h"
#include "tests/support/WaitBounds.h"

namespace orv {
namespace {

using test::kBoundMs;
constexpr int kState = 0, kLock = 2, kCursor = 4;
constexpr int kLCtrl = 29, kKeyE = 18;

class TerminalDemoHostTest : public testing::Test {
protected:
    void SetUp() override {
        Dispatcher::Reset();
        Dispatcher::SetMainThread();
        waker = std::make_unique<DispatcherWaker>();
        auto* layout = new QVBoxLayout(&window);
        emulator = new TOrvEmulator(&window);
        status = new TOrvStatusBar(&window);
        layout->addWidget(emulator, 1);
        layout->addWidget(status);
        emulator->Loaded();
        window.resize(980, 580);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void TearDown() override {
        waker.reset();
        Dispatcher::Reset();
    }

    bool Until(const std::function<bool()>& done) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > kBoundMs) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            Dispatcher::ProcessPending();
            QThread::msleep(2);
        }
        return true;
    }

    bool Shows(const std::string& text) const {
        for (int row = 1; row <= emulator->Grid().Rows(); ++row) {
            if (emulator->Grid().GetPlainRowText(row).find(text) != std::string::npos) return true;
        }
        return false;
    }

    // A screen with the text and a free keyboard.
    bool AwaitScreen(TOrvComApi& session, const std::string& text) {
        return Until([&] { return Shows(text) && !session.GetIsLocked() && status->PanelText(kLock).empty(); });
    }

    void Key(int qtKey, const QString& text = {}) {
        const int scanCode = ScanCodeFromQtKey(qtKey, false);
        int ignored = 0;
        test::SendKey(*emulator, ignored, QEvent::KeyPress, qtKey, Qt::NoModifier, scanCode, text, false);
        test::SendKey(*emulator, ignored, QEvent::KeyRelease, qtKey, Qt::NoModifier, scanCode, text, false);
    }

    void Type(const std::string& text) {
        for (char c : text) {
            const int qtKey = c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : static_cast<int>(c);
            Key(qtKey, QString(QChar(c)));
        }
    }

    // The user and password of the demo, ready for the sign-on key.
    void TypeSignOn() {
        Type("qpgmr");
        Key(Qt::Key_Tab, "\t");
        Type("demo");
    }

    // Left Ctrl held around E, with the native key codes a desktop reports or without.
    void LeftCtrlE(bool native) {
        int ignored = 0;
        const QString ctrlE(QChar(0x05));
        test::SendKey(*emulator, ignored, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, kLCtrl, {}, native);
        test::SendKey(*emulator, ignored, QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier, kKeyE, ctrlE, native);
        test::SendKey(*emulator, ignored, QEvent::KeyRelease, Qt::Key_E, Qt::ControlModifier, kKeyE, ctrlE, native);
        test::SendKey(*emulator, ignored, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, kLCtrl, {}, native);
    }

    // Gives the emulator the keyboard focus again, as after a dialog over the window.
    bool RefocusScreen() {
        window.activateWindow();
        return Until([&] {
            emulator->FocusScreen();
            return QApplication::focusWidget() == emulator;
        });
    }

    template <class Session>
    std::unique_ptr<Session> SessionOf(const FakeHost& host) {
        auto session = TOrvComApi::Make<Session>();
        session->SetHost("127.0.0.1");
        session->SetPort(host.Port());
        return session;
    }

    // The window's parts on the session and the hook, as hostterm binds them.
    void Bind(TOrvComApi& session, TOrvAidHook& hook) {
        emulator->SetOrvCom(&session);
        emulator->SetOrvAidHook(&hook);
        status->SetOrvCom(&session);
        status->SetOrvEmulator(emulator);
    }

    void UnbindAndDisconnect(TOrvComApi& session) {
        status->SetOrvEmulator(nullptr);
        status->SetOrvCom(nullptr);
        emulator->SetOrvAidHook(nullptr);
        emulator->SetOrvCom(nullptr);
        session.Disconnect();
        EXPECT_TRUE(Until([&] { return !session.IsConnected(); }));
    }

    template <class Session>
    void SignOnAndBack(const char* kind) {
        FakeHost host(FakeHostScript::Demo(kind));
        ASSERT_TRUE(host.Started()) << host.Report();
        auto session = SessionOf<Session>(host);
        TOrvAidHook hook;
        EXPECT_EQ(status->PanelText(kState), "OFF-LINE");
        Bind(*session, hook);
        EXPECT_EQ(status->PanelText(kState), "OFF LINE");

        ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
        ASSERT_TRUE(AwaitScreen(*session, "Sign On")) << kind;
        EXPECT_NE(status->PanelText(kState).find("ON"), std::string::npos) << status->PanelText(kState);
        emulator->FocusScreen();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), emulator);

        TypeSignOn();
        Key(Qt::Key_Return, "\r");
        EXPECT_EQ(status->PanelText(kLock), "X-SYSTEM") << kind << ": while the host works";
        ASSERT_TRUE(AwaitScreen(*session, "Main Menu")) << kind << ": " << session->GetScreenRow(24);

        Type("1");
        Key(Qt::Key_Return, "\r");
        ASSERT_TRUE(AwaitScreen(*session, "Customer Records")) << kind;
        Key(Qt::Key_F3);
        ASSERT_TRUE(AwaitScreen(*session, "Main Menu")) << kind;

        char cursor[32];
        std::snprintf(cursor, sizeof cursor, "%.2d,%.2d", emulator->GetCursorCol(), emulator->GetCursorRow());
        EXPECT_EQ(status->PanelText(kCursor), cursor) << kind;
        EXPECT_NE(emulator->Grid().GetPlainRowText(emulator->GetCursorRow()).find("===>"), std::string::npos)
            << kind << ": the cursor on the command line";
        UnbindAndDisconnect(*session);
    }

    std::unique_ptr<DispatcherWaker> waker;
    QWidget window;
    TOrvEmulator* emulator = nullptr;
    TOrvStatusBar* status = nullptr;
};

TEST_F(TerminalDemoHostTest, A3270HostIsSignedOnAndBrowsedByKeys) { SignOnAndBack<TOrv3270E>("3270"); }

TEST_F(TerminalDemoHostTest, A5250HostIsSignedOnAndBrowsedByKeys) { SignOnAndBack<TOrv5250>("5250"); }

TEST_F(TerminalDemoHostTest, AKeyGivenEnterInTheKeyboardEditorSendsEnter) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    auto session = SessionOf<TOrv3270E>(host);
    TOrvAidHook hook;
    Bind(*session, hook);
    // Keyboard > Keyboard mapping..., as hostterm has it.
    InstallKeyboardEditor();
    const std::unique_ptr<void, void (*)(void*)> uninstall(&hook, [](void*) { SetKeyboardEditorForm({}); });
    auto* menuBar = new QMenuBar(&window);
    window.layout()->setMenuBar(menuBar);
    QAction* mapping = menuBar->addMenu(QStringLiteral("&Keyboard"))->addAction(QStringLiteral("Keyboard &mapping..."));
    QObject::connect(mapping, &QAction::triggered, &window, [&hook] { hook.ShowEditor(); });

    ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
    ASSERT_TRUE(AwaitScreen(*session, "Sign On"));
    ASSERT_TRUE(RefocusScreen());
    TypeSignOn();
    LeftCtrlE(false);
    EXPECT_TRUE(status->PanelText(kLock).empty()) << "left Ctrl + E sends nothing on the built-in keyboard";
    EXPECT_FALSE(session->GetIsLocked());

    // The dialog runs modally; the timer plays the user once it is up.
    bool played = false;
    QElapsedTimer clock;
    clock.start();
    std::function<void()> play;
    QObject timers;  // drops a timer still pending when the test ends
    play = [&] {
        auto* editor = dynamic_cast<TKeyboardEditor*>(QApplication::activeModalWidget());
        if (editor == nullptr) {
            if (clock.elapsed() < kBoundMs) QTimer::singleShot(10, &timers, play);
            return;
        }
        played = true;
        EXPECT_EQ(QStringLiteral("3270 Keyboard Mapping"), editor->windowTitle());
        test::GiveEnterLeftCtrlE(*editor);
        editor->Exit1Click();
    };
    QTimer::singleShot(0, &timers, play);
    mapping->trigger();
    ASSERT_TRUE(played) << "the editor did not open";
    ASSERT_EQ("Copy of [Standard]", hook.GetProfile()) << "the copy is the keyboard the terminal types with";

    ASSERT_TRUE(RefocusScreen());
    LeftCtrlE(false);
    EXPECT_EQ(status->PanelText(kLock), "X-SYSTEM") << "sent to the host";
    ASSERT_TRUE(AwaitScreen(*session, "Main Menu")) << session->GetScreenRow(22);
    EXPECT_TRUE(Shows("Signed on as QPGMR")) << "the host took it for ENTER";
    // The same key as a desktop reports it, with its native code.
    Type("1");
    LeftCtrlE(true);
    ASSERT_TRUE(AwaitScreen(*session, "Customer Records")) << session->GetScreenRow(22);
    UnbindAndDisconnect(*session);
}

}  // namespace
}  // namespace orv
