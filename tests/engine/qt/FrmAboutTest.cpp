// The about box and the splash, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>

#include "engine/qt/FrmAbout.h"
#include "platform/qt/QtPrompter.h"

namespace orv {
namespace {

TEST(FrmAboutTest, VersionTextLeavesOutAZeroReleaseAndBuild) {
    struct Case {
        int major, minor, release, build;
        const char* text;
    };
    // A zero release or build is left out, but a zero major number stays: 0, 1, 0, 0 gives "0.1",
    // while 3, 5, 0, 120 gives "3.5 Build 120".
    const Case kCases[] = {
        {3, 5, 0, 120, "3.5 Build 120"}, {3, 5, 2, 0, "3.5.2"}, {3, 5, 2, 7, "3.5.2 Build 7"}, {0, 1, 0, 0, "0.1"}};
    for (const Case& c : kCases) EXPECT_EQ(c.text, AboutVersionText(c.major, c.minor, c.release, c.build));
    // Position 0 means that the text starts with these words, not just that it contains them.
    EXPECT_EQ(0u, AboutText().find("Sorbel V "));
}

TEST(FrmAboutTest, SplashClosesWhenItsTimerFiresAndGivesTheCursorBack) {
    TfrmAbout splash;
    splash.show();
    EXPECT_FALSE(splash.AboutMode());
    // isHidden tells whether the button itself was hidden, independent of whether its window is on
    // screen.
    EXPECT_TRUE(splash.findChild<QPushButton*>(QStringLiteral("Button1"))->isHidden());
    // The override cursor belongs to the whole application, so the splash must take it back when
    // it closes; the last check expects none to be left.
    ASSERT_NE(nullptr, QApplication::overrideCursor());
    EXPECT_EQ(Qt::WaitCursor, QApplication::overrideCursor()->shape());
    EXPECT_EQ(QString::fromLatin1(AboutText().c_str()), splash.findChild<QLabel*>(QStringLiteral("Label1"))->text());
    QTest::mouseClick(splash.findChild<QWidget*>(QStringLiteral("Panel2")), Qt::LeftButton);
    EXPECT_TRUE(splash.isVisible()) << "a click does not close the splash";
    const QTimer* timer = splash.findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(nullptr, timer);
    EXPECT_EQ(TfrmAbout::kSplashMs, timer->interval());
    // qWaitFor keeps the event loop running so that the timer can fire, and the extra 2000 ms
    // allow for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !splash.isVisible(); }, TfrmAbout::kSplashMs + 2000));
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

TEST(FrmAboutTest, AboutBoxClosesByItsButtonOrAClick) {
    for (const char* target : {"Button1", "Panel2"}) {
        SCOPED_TRACE(target);
        TfrmAbout about;
        bool buttonShown = false;
        // Execute blocks, so the click has to come from a timer that fires inside its event loop.
        // The button state is stored there and checked after the box has closed.
        QTimer::singleShot(50, &about, [&] {
            buttonShown = !about.findChild<QPushButton*>(QStringLiteral("Button1"))->isHidden();
            QTest::mouseClick(about.findChild<QWidget*>(QString::fromLatin1(target)), Qt::LeftButton);
        });
        // If the click does not close the box, this ends it after five seconds with -1, so the
        // test fails instead of hanging.
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, &about, [&] { about.done(-1); });
        guard.start(5000);
        const int result = about.Execute();
        EXPECT_NE(-1, result) << "still open";
        EXPECT_TRUE(buttonShown);
        EXPECT_EQ(nullptr, QApplication::overrideCursor());
    }
}

TEST(FrmAboutTest, InstalledItIsTheAboutBoxOfTheQtPrompter) {
    QtPrompter prompter;
    InstallAboutBox();
    bool aboutBox = false;
    QString text;
    QTimer::singleShot(50, [&] {
        // ShowAbout creates the box itself and hands out no pointer, so the active modal widget is
        // the way to reach it.
        auto* about = dynamic_cast<TfrmAbout*>(QApplication::activeModalWidget());
        aboutBox = about != nullptr && about->AboutMode();
        if (about) text = about->findChild<QLabel*>(QStringLiteral("Label1"))->text();
        // Whatever modal widget is open gets closed, even one of another type, so that ShowAbout
        // returns and the checks below can report it.
        if (QWidget* shown = QApplication::activeModalWidget()) shown->close();
    });
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* shown = QApplication::activeModalWidget()) shown->close();
    });
    guard.start(5000);
    prompter.ShowAbout("product line");
    // The form and the product text are static and would carry over into later tests, so both are
    // reset before the checks. The text is copied first because the last check needs it.
    QtPrompter::SetAboutForm({});
    const std::string kept = TfrmAbout::ProductText();
    TfrmAbout::SetProductText({});
    EXPECT_TRUE(aboutBox);
    EXPECT_EQ(QString::fromLatin1("product line\n") + QString::fromLatin1(AboutText().c_str()), text)
        << "the product line is the first line";
    EXPECT_EQ("product line", kept) << "later boxes show it too";
}

}  // namespace
}  // namespace orv
