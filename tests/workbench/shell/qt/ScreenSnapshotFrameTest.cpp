// The snapshot view's context menu: its hook learns where the menu was asked for.
#include <gtest/gtest.h>

#include <QMenu>
#include <QPoint>

#include <vector>

#include "emulator/qt/OrvEmulator.h"
#include "workbench/shell/qt/ScreenSnapshotFrame.h"

namespace orv {
namespace {

TEST(ScreenSnapshotFrame, TheContextHookGetsThePointInTheScreensPixelsAndAnEmptyMenuStaysShut) {
    TScreenSnapshotFrame frame;
    frame.resize(640, 400);
    frame.show();
    std::vector<QPoint> points;
    bool fill = true;
    frame.OnContextPopup = [&](TOrvEmulator& screen, QMenu& menu, QPoint at) {
        EXPECT_EQ(&screen, frame.ScreenSnapshot());
        EXPECT_EQ(&menu, frame.pmContext());
        points.push_back(at);
        menu.clear();
        if (fill) menu.addAction("item");
    };
    for (const QPoint at : {QPoint(33, 44), QPoint(120, 7)}) {
        emit frame.ScreenSnapshot()->customContextMenuRequested(at);
        EXPECT_TRUE(frame.pmContext()->isVisible());
        frame.pmContext()->hide();
    }
    EXPECT_EQ(points, (std::vector<QPoint>{QPoint(33, 44), QPoint(120, 7)}));
    fill = false;
    emit frame.ScreenSnapshot()->customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(frame.pmContext()->isVisible()) << "nothing to offer: no menu";
}

}  // namespace
}  // namespace orv
