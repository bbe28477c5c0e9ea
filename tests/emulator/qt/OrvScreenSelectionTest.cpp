// Selecting with the mouse, the XOR frame, the hotspot under the mouse and the clipboard, on
// a screen bound to a connected fake session.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <memory>
#include <vector>

#include "emulator/qt/OrvScreen.h"
#include "platform/qt/QtColors.h"
#include "engine/fields/OrvHotSpotField.h"
#include "tests/emulator/ScreenGridSupport.h"
#include "tests/support/FakeSession.h"

namespace orv {
namespace {

using test::GridField;
using test::kHiddenInput;
using test::kInput;
using test::kOutput;

// A screen bound to a session, as the emulator binds one; it records the clicked cells.
class SessionScreen final : public TOrvScreen {
public:
    using TOrvScreen::TOrvScreen;
    TOrvComApi* OrvCom() const override { return session; }
    bool ClickCell(int col, int row) override {
        clicks.push_back({col, row});
        return true;
    }
    TOrvComApi* session = nullptr;
    std::vector<CellPoint> clicks;
};

// A 3270 screen of 24 by 80 cells from the top left of a 1000 by 480 window, so that the
// window reaches past the cells on the right.
class OrvScreenSelectionTest : public testing::Test {
protected:
    void SetUp() override {
        session->SetConnected(true);
        host.resize(1000, 480);
        screen = new SessionScreen(&host);
        screen->session = session.get();
        screen->Grid().SetTerminalType("TN3270");
        screen->SetCenterDisplay(false);
        screen->SetTopMargin(0);
        screen->resize(1000, 480);
        screen->Loaded();
        screen->ScreenProps().SetEditBorderStyle(TEBStyle::ebsNone);
        screen->ScreenProps().SetReverseStyle(TEBStyle::ebsNone);
        screen->SetOnAreaSelected([this](TOrvScreen&) { ++areas; });
        screen->SetOnFieldSelected([this](const TOrvField* field) {
            ++fieldEvents;
            selected = field;
        });
        host.show();
        Show({GridField(5, 10, 10, "ABCDEFGHIJ", kInput), GridField(2, 2, 20, "PROTECTED TEXT HERE", kOutput)});
    }

    void Show(const std::vector<FieldPtr>& fields) {
        list = test::GridList(24, 80, fields);
        screen->Grid().SetFields(list);
        screen->UpdateScreen();
        screen->FlushRepaint();
        areas = fieldEvents = 0;
    }

    QPoint Center(int col, int row) const { return screen->CellRect(col, row).center(); }
    void Drag(QPoint from, QPoint to) {
        QTest::mousePress(screen, Qt::LeftButton, {}, from);
        QTest::mouseMove(screen, to);
        QTest::mouseRelease(screen, Qt::LeftButton, {}, to);
    }
    QImage Canvas() { return screen->Canvas().copy(); }

    std::unique_ptr<test::TFakeSession> session = TOrvComApi::Make<test::TFakeSession>();
    QWidget host;
    SessionScreen* screen = nullptr;
    std::shared_ptr<THostFields> list;
    int areas = 0;
    int fieldEvents = 0;
    const TOrvField* selected = nullptr;
};

TEST_F(OrvScreenSelectionTest, AClickClearsTheSelectionAndMovesTheCursorWhenAsked) {
    struct Case {
        bool moveCursorWithClick;
        std::size_t clicks;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SCOPED_TRACE(c.moveCursorWithClick);
        screen->clicks.clear();
        screen->ScreenProps().SetMoveCursorWithClick(c.moveCursorWithClick);
        screen->SelectRect({2, 2, 30, 6});
        ASSERT_TRUE(screen->HasSelection());
        int clicked = 0;
        screen->SetOnClick([&](TOrvScreen&) { ++clicked; });
        // Less than half a cell of movement is still a click.
        const QPoint at = Center(12, 4);
        QTest::mousePress(screen, Qt::LeftButton, {}, at);
        QTest::mouseMove(screen, at + QPoint(screen->ColWidth() / 2 - 1, 0));
        QTest::mouseRelease(screen, Qt::LeftButton, {}, at);
        EXPECT_FALSE(screen->HasSelection());
        EXPECT_TRUE(screen->SelectionFrame().isNull());
        EXPECT_EQ(1, clicked);
        ASSERT_EQ(c.clicks, screen->clicks.size());
        if (c.clicks == 1) {
            EXPECT_EQ((CellPoint{12, 4}), screen->clicks.front());
        }
    }
}

TEST_F(OrvScreenSelectionTest, ADragGivesTheSameRectangleAndFrameFromEitherCorner) {
    const QImage before = Canvas();
    Drag(Center(30, 12), Center(5, 3));
    const CellRect backwards = screen->SelRect();
    const QRect backFrame = screen->SelectionFrame();
    const QImage backImage = Canvas();
    screen->ClearSelection();
    EXPECT_EQ(before, Canvas());

    Drag(Center(5, 3), Center(30, 12));
    EXPECT_EQ((CellRect{5, 3, 30, 12}), screen->SelRect());
    EXPECT_EQ(backwards, screen->SelRect());
    EXPECT_EQ(backFrame, screen->SelectionFrame());
    EXPECT_EQ(backImage, Canvas());
    EXPECT_TRUE(screen->HasSelection()) << "a dragged selection stays after the release";
    const int cw = screen->ColWidth(), rh = screen->RowHeight();
    EXPECT_EQ(QRect(QPoint(cw * 5 - 1, rh * 3), QPoint(cw * 31 - 1, rh * 13 - 1)), screen->SelectionFrame());
}

TEST_F(OrvScreenSelectionTest, AOneCellSelectionDrawsItsFrameButIsNoSelection) {
    const QImage before = Canvas();
    const QRect cell = screen->CellRect(40, 10);
    Drag(QPoint(cell.left() + 1, cell.center().y()), QPoint(cell.right() - 1, cell.center().y()));
    EXPECT_EQ((CellRect{40, 10, 40, 10}), screen->SelRect());
    EXPECT_FALSE(screen->HasSelection());
    EXPECT_EQ(nullptr, selected);
    const QRect frame = screen->SelectionFrame();
    ASSERT_FALSE(frame.isNull());
    const QImage after = Canvas();
    EXPECT_EQ(~before.pixel(frame.topLeft()) & 0xFFFFFFu, after.pixel(frame.topLeft()) & 0xFFFFFFu) << "drawn in XOR";
    EXPECT_EQ(before.pixel(frame.center()), after.pixel(frame.center()));
}

TEST_F(OrvScreenSelectionTest, ADoubleClickOnAnInputFieldSelectsExactlyItsCells) {
    QTest::mouseDClick(screen, Qt::LeftButton, {}, Center(14, 4));
    EXPECT_EQ((CellRect{9, 4, 18, 4}), screen->SelRect());
    EXPECT_TRUE(screen->HasSelection());
    ASSERT_NE(nullptr, selected);
    EXPECT_EQ(5, selected->Row());
    EXPECT_EQ(10, selected->Col());
    EXPECT_EQ(10, selected->Len());
}

TEST_F(OrvScreenSelectionTest, APressRightOfTheCellsNeverDrags) {
    const int right = screen->ColWidth() * 80;
    ASSERT_LT(right + 4, screen->width());
    const int y = Center(0, 6).y();
    Drag(QPoint(right + 4, y), Center(10, 2));
    EXPECT_FALSE(screen->Grid().Selecting());
    EXPECT_TRUE(screen->SelectionFrame().isNull());
    EXPECT_FALSE(screen->HasSelection());
}

TEST_F(OrvScreenSelectionTest, TheFrameDrawnTwiceRestoresTheCanvasAndSurvivesPartialPainting) {
    const QImage before = Canvas();
    screen->SelectRect({2, 2, 30, 6});
    const QImage framed = Canvas();
    const QRect frame = screen->SelectionFrame();
    for (const QPoint p : {frame.topLeft(), frame.bottomRight(), QPoint(frame.left(), frame.center().y())}) {
        EXPECT_EQ(~before.pixel(p) & 0xFFFFFFu, framed.pixel(p) & 0xFFFFFFu) << p.x() << "," << p.y();
    }
    EXPECT_EQ(before.pixel(frame.center()), framed.pixel(frame.center()));

    // One cell under the frame's edge painted again: the whole frame is still there.
    screen->Grid().InvalidateCell(2, 4);
    screen->PaintCells(false);
    EXPECT_EQ(framed, Canvas());
    screen->Grid().InvalidateCell(2, 4);
    screen->PaintCells(true);
    EXPECT_EQ(framed, Canvas());

    screen->DrawSelection();
    EXPECT_EQ(framed, Canvas()) << "the same frame again stays in place";
    screen->ClearSelection();
    EXPECT_EQ(before, Canvas());
}

TEST_F(OrvScreenSelectionTest, ANewLayoutDropsTheSelection) {
    screen->SelectRect({2, 2, 30, 6});
    ASSERT_TRUE(screen->HasSelection());
    screen->resize(700, 400);
    EXPECT_FALSE(screen->HasSelection());
    EXPECT_TRUE(screen->SelectionFrame().isNull());
}

TEST_F(OrvScreenSelectionTest, SelectionEventsAreCountedAndNeedAConnectedSession) {
    QTest::mousePress(screen, Qt::LeftButton, {}, Center(5, 3));
    EXPECT_EQ(1, areas) << "the press clears the selection";
    QTest::mouseMove(screen, Center(9, 6));
    EXPECT_EQ(3, areas) << "the drag starts, then reaches its cell";
    QTest::mouseMove(screen, Center(9, 6) + QPoint(1, 0));
    EXPECT_EQ(3, areas) << "no new cell, nothing drawn";
    QTest::mouseRelease(screen, Qt::LeftButton, {}, Center(9, 6));
    EXPECT_EQ(3, areas);
    EXPECT_EQ(areas, fieldEvents);
    EXPECT_EQ(nullptr, selected);

    screen->SelectField(screen->Grid().GetFieldAt(12, 4));
    EXPECT_EQ(5, areas) << "the old selection goes, the field's comes";
    EXPECT_EQ(5, fieldEvents);
    EXPECT_NE(nullptr, selected);

    screen->ClearSelection();
    areas = fieldEvents = 0;
    session->SetConnected(false);
    Drag(Center(5, 3), Center(20, 8));
    screen->SelectRect({1, 1, 5, 5});
    EXPECT_EQ(0, areas);
    EXPECT_EQ(0, fieldEvents);
    EXPECT_TRUE(screen->SelectionFrame().isNull());
    EXPECT_FALSE(screen->HasSelection());
}

TEST_F(OrvScreenSelectionTest, APlainScreenNeverSelects) {
    screen->session = nullptr;
    const QImage before = Canvas();
    Drag(Center(5, 3), Center(20, 8));
    QTest::mouseDClick(screen, Qt::LeftButton, {}, Center(14, 4));
    EXPECT_FALSE(screen->HasSelection());
    EXPECT_EQ(0, areas);
    EXPECT_EQ(before, Canvas());
}

// ---------------------------------------------------------------- hover

TEST_F(OrvScreenSelectionTest, AHotspotUnderTheMouseShowsTheHandAndItsHoverColours) {
    constexpr ColorValue kHoverBack = 0x00FFFF;  // yellow
    auto hotspot = GridField<TOrvHotSpotField>(8, 21, 4, "PF3 ", kOutput);
    hotspot->SetViewAs(static_cast<std::uint8_t>(TOrvHotspotViewAs::hsHover));
    hotspot->SetBackground(kHoverBack);
    hotspot->SetForeground(0x0000FF);
    Show({hotspot});
    const QRect cell = screen->CellRect(21, 7).adjusted(0, 2, 0, -2);
    const auto hoverPixels = [&] {
        const QImage image = Canvas();
        int n = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) n += QColor(image.pixel(x, y)) == ToQColor(kHoverBack) ? 1 : 0;
        return n;
    };
    ASSERT_EQ(0, hoverPixels());

    QTest::mouseMove(screen, cell.center());
    EXPECT_EQ(Qt::PointingHandCursor, screen->cursor().shape());
    EXPECT_EQ(hotspot.get(), screen->HoverField());
    EXPECT_GT(hoverPixels(), cell.width() * cell.height() / 2);

    QTest::mouseMove(screen, Center(40, 15));
    EXPECT_EQ(Qt::ArrowCursor, screen->cursor().shape());
    EXPECT_EQ(nullptr, screen->HoverField());
    EXPECT_EQ(0, hoverPixels());
}

// ---------------------------------------------------------------- clipboard

// Rows 3 and 4 (0-based 2 and 3), columns 4 to 6: an attribute cell, a hidden cell and a
// character of the upper half of Windows-1251.
class OrvScreenClipboardTest : public OrvScreenSelectionTest {
protected:
    void SetUp() override {
        OrvScreenSelectionTest::SetUp();
        screen->SetDisplayCodePage(1251);
        Show({GridField(3, 6, 3, "\xC0Z9", kInput), GridField(4, 5, 2, "HH", kHiddenInput), GridField(4, 7, 1, "P", kOutput)});
        QApplication::clipboard()->setText("before|");
    }
    QString Clipboard() const { return QApplication::clipboard()->text(); }
};

TEST_F(OrvScreenClipboardTest, CopyAndCopyAppendConvertFromTheDisplayCodePage) {
    screen->SelectRect({4, 2, 6, 3});
    screen->Copy();
    const QString text = QString::fromUtf8(" \xD0\x90Z\r\n  P");  // U+0410 for 0xC0
    EXPECT_EQ(text, Clipboard());
    QApplication::clipboard()->clear();
    screen->CopyAppend();
    screen->CopyAppend();
    EXPECT_EQ(text + text, Clipboard());
    QApplication::clipboard()->setText(QString::fromUtf8("\xE2\x82\xAC|"));  // a euro sign 1251 has elsewhere
    screen->CopyAppend();
    EXPECT_EQ(QString::fromUtf8("\xE2\x82\xAC|") + text, Clipboard()) << "the old text stays as it was";
}

TEST_F(OrvScreenClipboardTest, CutAndDeleteBlankOnlyVisibleInputCellsAndRepaintThem) {
    const QRect inputText = screen->CellRect(5, 2).adjusted(0, 2, 0, -1);
    const QImage before = Canvas();
    screen->SelectRect({4, 2, 6, 3});
    screen->Cut();
    EXPECT_EQ(QString::fromUtf8(" \xD0\x90Z\r\n  P\r\n"), Clipboard());
    EXPECT_EQ(' ', screen->Grid().GetCharAt(5, 2));
    EXPECT_EQ(' ', screen->Grid().GetCharAt(6, 2));
    EXPECT_EQ(' ', screen->Grid().GetCharAt(4, 3)) << "cut blanks hidden input cells too";
    EXPECT_EQ('P', screen->Grid().GetCharAt(6, 3));
    EXPECT_FALSE(screen->HasSelection());
    const QImage after = Canvas();
    EXPECT_NE(before.copy(inputText), after.copy(inputText)) << "the blanked cell is painted again";
    const QColor back(after.pixel(inputText.topLeft()));
    for (int y = inputText.top(); y <= inputText.bottom(); ++y)
        for (int x = inputText.left(); x <= inputText.right(); ++x) ASSERT_EQ(back, QColor(after.pixel(x, y)));

    Show({GridField(3, 6, 3, "\xC0Z9", kInput), GridField(4, 5, 2, "HH", kHiddenInput), GridField(4, 7, 1, "P", kOutput)});
    QApplication::clipboard()->setText("kept");
    screen->SelectRect({4, 2, 6, 3});
    screen->DeleteSelection();
    EXPECT_EQ(QString("kept"), Clipboard());
    EXPECT_EQ(' ', screen->Grid().GetCharAt(5, 2));
    EXPECT_EQ('H', screen->Grid().GetCharAt(4, 3)) << "delete keeps hidden cells";
    EXPECT_EQ('P', screen->Grid().GetCharAt(6, 3));
    EXPECT_TRUE(screen->SelectionFrame().isNull());
}

}  // namespace
}  // namespace orv
