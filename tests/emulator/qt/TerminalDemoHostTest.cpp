// The terminal end to end, offscreen: the published emulator with its keyboard hook and
// status bar, as hostterm puts them together, on both demo hosts. Key events sign on (user,
// Tab, password, Enter), choose option 1 and come back with PF3, and the status bar follows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "emulator/qt/DispatcherWaker.h"
#include "emulator/qt/KeyEventData.h"
#include "emulator/qt/OrvAidHook.h"
#include "emulator/qt/OrvEmulator.h"
#include "emulator/qt/OrvStatusBar.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "platform/Dispatcher.h"
#include "tests/emulator/qt/KeySink.h"
#include "tests/support/FakeHost.h"

namespace orv {
namespace {

constexpr int kBoundMs = 10000;  // upper bound of every wait in these tests
constexpr int kState = 0, kLock = 2, kCursor = 4;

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

    template <class Session>
    void SignOnAndBack(const char* kind) {
        FakeHost host(FakeHostScript::Demo(kind));
        ASSERT_TRUE(host.Started()) << host.Report();
        auto session = TOrvComApi::Make<Session>();
        session->SetHost("127.0.0.1");
        session->SetPort(host.Port());
        TOrvAidHook hook;
        emulator->SetOrvCom(session.get());
        emulator->SetOrvAidHook(&hook);
        EXPECT_EQ(status->PanelText(kState), "OFF-LINE");
        status->SetOrvCom(session.get());
        status->SetOrvEmulator(emulator);
        EXPECT_EQ(status->PanelText(kState), "OFF LINE");

        ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
        ASSERT_TRUE(AwaitScreen(*session, "Sign On")) << kind;
        EXPECT_NE(status->PanelText(kState).find("ON"), std::string::npos) << status->PanelText(kState);
        emulator->FocusScreen();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), emulator);

        Type("qpgmr");
        Key(Qt::Key_Tab, "\t");
        Type("demo");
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

        status->SetOrvEmulator(nullptr);
        status->SetOrvCom(nullptr);
        emulator->SetOrvAidHook(nullptr);
        emulator->SetOrvCom(nullptr);
        session->Disconnect();
        EXPECT_TRUE(Until([&] { return !session->IsConnected(); }));
    }

    std::unique_ptr<DispatcherWaker> waker;
    QWidget window;
    TOrvEmulator* emulator = nullptr;
    TOrvStatusBar* status = nullptr;
};

TEST_F(TerminalDemoHostTest, A3270HostIsSignedOnAndBrowsedByKeys) { SignOnAndBack<TOrv3270E>("3270"); }

TEST_F(TerminalDemoHostTest, A5250HostIsSignedOnAndBrowsedByKeys) { SignOnAndBack<TOrv5250>("5250"); }

}  // namespace
}  // namespace orv
