// The snapshot view's context menu: its hook learns where the menu was asked for.
#include <gtest/gtest.h>

#include <QMenu>
#include <QPoint>

#include <vector>

#include "emulator/qt/OrvEmulator.h"
#include "workbench/shell/qt/ScreenSnapshotFrame.h"

namespace orv {
namespace {

TEST(ScreenSnapshotFrame, TheContextHookGetsThePointInTheScreensPixels) {
    TScreenSnapshotFrame frame;
    frame.resize(640, 400);
    std::vector<QPoint> points;
    frame.OnContextPopup = [&](TOrvEmulator& screen, QMenu& menu, QPoint at) {
        EXPECT_EQ(&screen, frame.ScreenSnapshot());
        EXPECT_EQ(&menu, frame.pmContext());
        points.push_back(at);
        menu.addAction("item");
    };
    for (const QPoint at : {QPoint(33, 44), QPoint(120, 7)}) {
        emit frame.ScreenSnapshot()->customContextMenuRequested(at);
        frame.pmContext()->hide();
    }
    EXPECT_EQ(points, (std::vector<QPoint>{QPoint(33, 44), QPoint(120, 7)}));
}

}  // namespace
}  // namespace orv
