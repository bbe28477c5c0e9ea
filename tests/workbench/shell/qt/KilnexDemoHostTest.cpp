// The workbench against both demo hosts, offscreen: the connection chosen from the connect
// button's list, the sign-on typed as key events into the terminal, the status bar's states
// on the way, and for 3270 the live screen against s3270's reading of the same screen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>

#include <memory>
#include <string>
#include <vector>

#include "emulator/qt/KeyEventData.h"
#include "emulator/qt/OrvEmulator.h"
#include "engine/session/OrvComApi.h"
#include "tests/emulator/qt/KeySink.h"
#include "tests/support/FakeHost.h"
#include "tests/support/S3270Screen.h"
#include "tests/workbench/shell/qt/KilnexTestSupport.h"
#include "workbench/shell/qt/FrmMain.h"
#include "workbench/shell/qt/W6StatusBar.h"
#include "workbench/shell/qt/W6Terminal.h"

namespace orv {
namespace kilnexdemo {

constexpr int kState = 0, kLock = 2;

// Without trailing blanks, and with the number the demo host gives each terminal masked.
std::string Comparable(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    if (const auto at = text.find("DEMO0"); at != std::string::npos) text.replace(at + 4, 4, "####");
    return text;
}

class KilnexDemoHostTest : public testing::TestWithParam<const char*> {
protected:
    void Key(int qtKey, const QString& text = {}) {
        const int scanCode = ScanCodeFromQtKey(qtKey, false);
        int ignored = 0;
        TOrvEmulator& screen = window->Terminal()->Emulator();
        test::SendKey(screen, ignored, QEvent::KeyPress, qtKey, Qt::NoModifier, scanCode, text, false);
        test::SendKey(screen, ignored, QEvent::KeyRelease, qtKey, Qt::NoModifier, scanCode, text, false);
    }

    void Type(const std::string& text) {
        for (char c : text) Key(c >= 'a' && c <= 'z' ? Qt::Key_A + (c - 'a') : c, QString(QChar(c)));
    }

    bool Shows(const std::string& text) const {
        const TOrvEmulator& screen = window->Terminal()->Emulator();
        for (int row = 1; row <= screen.Grid().Rows(); ++row)
            if (screen.Grid().GetPlainRowText(row).find(text) != std::string::npos) return true;
        return false;
    }

    std::string Panel(int index) const { return window->Terminal()->StatusBar().PanelText(index); }

    bool AwaitScreen(const std::string& text) {
        TOrvComApi& session = *window->Terminal()->Session();
        return test::PumpUntil([&] { return Shows(text) && !session.GetIsLocked() && Panel(kLock).empty(); });
    }

    test::WakerScope dispatcher;
    TestFolder folder{"kilnex-demo"};
    std::unique_ptr<TfrmMain> window;
};

TEST_P(KilnexDemoHostTest, ConnectsFromTheMenuAndSignsOnByKeys) {
    const std::string kind = GetParam();
    FakeHost host(FakeHostScript::Demo(kind));
    ASSERT_TRUE(host.Started()) << host.Report();
    test::WriteConnections(folder.Path(), {{"Demo", kind, host.Port()}});
    window = std::make_unique<TfrmMain>(test::ScratchSettings(folder), folder.Path().string(),
                                        std::vector<std::string>{});
    window->resize(1000, 700);
    window->show();
    EXPECT_EQ(Panel(kState), "OFF LINE");
    QAction* demo = window->ConnectButton()->menu()->actions().value(0);
    ASSERT_NE(demo, nullptr);
    ASSERT_EQ(demo->text().toStdString(), "Demo");
    demo->trigger();

    TOrvComApi& session = *window->Terminal()->Session();
    ASSERT_TRUE(session.IsConnected()) << session.LastErrMsg();
    EXPECT_TRUE(window->Action("actFileConnect")->isChecked());
    EXPECT_EQ(window->TabSet()->tabText(0).toStdString(), "Demo");
    EXPECT_EQ(Panel(kState), "ON LINE");
    ASSERT_TRUE(AwaitScreen("Sign On")) << kind;
    EXPECT_EQ(Panel(kState), kind == "3270" ? "LU-LU" : "ON LINE");

    if (kind == "3270") {
        const std::vector<std::string> expected = test::S3270Rows(host.Port());
        ASSERT_EQ(expected.size(), 24u);
        const TOrvEmulator& screen = window->Terminal()->Emulator();
        for (int row = 1; row <= 24; ++row)
            EXPECT_EQ(Comparable(screen.Grid().GetPlainRowText(row)), Comparable(expected[static_cast<std::size_t>(row - 1)]))
                << "row " << row;
    }

    // The keyboard hook takes the keys of the focused screen; the splash had the focus first.
    ASSERT_TRUE(test::PumpUntil([&] {
        window->activateWindow();
        window->Terminal()->Emulator().FocusScreen();
        return QApplication::focusWidget() == &window->Terminal()->Emulator();
    }));
    Type("qpgmr");
    Key(Qt::Key_Tab, "\t");
    Type("demo");
    Key(Qt::Key_Return, "\r");
    EXPECT_EQ(Panel(kLock), "X-SYSTEM") << "while the host works";
    ASSERT_TRUE(AwaitScreen("Main Menu")) << kind << ": " << session.GetScreenRow(24);

    window->Action("actFileConnect")->trigger();
    EXPECT_TRUE(test::PumpUntil([&] { return !session.IsConnected() && Panel(kState) == "OFF LINE"; }));
    EXPECT_FALSE(window->Action("actFileConnect")->isChecked());
    window.reset();
    // The connection used last is remembered for the next start.
    TW6Terminal next(nullptr, folder.Path().string());
    EXPECT_EQ(next.GetSessionKindText(), kind);
}

INSTANTIATE_TEST_SUITE_P(Kilnex, KilnexDemoHostTest, testing::Values("3270", "5250"));

}  // namespace kilnexdemo
}  // namespace orv
