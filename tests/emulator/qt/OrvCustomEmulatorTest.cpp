// The emulator widget on a fake session: the drawn cursor in its three kinds, erased by
// repainting its cell, kept after the first focus loss, and FocusOnTab handing the focus back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "emulator/qt/OrvCustomEmulator.h"
#include "tests/support/FakeSession.h"

namespace orv {
namespace {

using test::FakeField;

class OrvCustomEmulatorTest : public testing::Test {
protected:
    void SetUp() override {
        session->SetConnected(true);
        session->SetSessionType("TN3270");
        auto* layout = new QVBoxLayout(&host);
        other = new QLineEdit(&host);
        emulator = new TOrvCustomEmulator(&host);
        layout->addWidget(other);
        layout->addWidget(emulator, 1);
        emulator->SetCenterDisplay(false);
        emulator->SetTopMargin(0);
        emulator->Loaded();
        host.resize(1000, 520);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        emulator->SetOrvCom(session.get());
        session->SetHostCursor(2 * 80 + 10 + 1);
        session->PushScreen(24, 80, {{3, 10, 10, "", true}, {1, 2, 20, "PROTECTED TEXT HERE", false}});
        emulator->FlushRepaint();
    }

    void TearDown() override { emulator->SetOrvCom(nullptr); }

    QImage Canvas() { return emulator->Canvas().copy(); }

    // The drawn cursor's cell, in pixels.
    QRect CursorCell() const {
        const CellPoint cell = emulator->Grid().OffsetToCell(emulator->GetCursorPos());
        return emulator->CellRect(cell.X, cell.Y);
    }

    void FocusEmulator() {
        emulator->FocusScreen();
        QApplication::processEvents();
        ASSERT_TRUE(emulator->hasFocus());
    }

    std::unique_ptr<test::TFakeSession> session = TOrvComApi::Make<test::TFakeSession>();
    QWidget host;
    QLineEdit* other = nullptr;
    TOrvCustomEmulator* emulator = nullptr;
};

TEST_F(OrvCustomEmulatorTest, TheCursorIsDrawnInItsKindAndErasedByRepaintingItsCell) {
    struct Probe {
        int kind;
        QPoint inside;   // relative to the cell's top left
        QPoint outside;  // a pixel of the cell the cursor leaves alone
    };
    for (int kind = 0; kind <= 2; ++kind) {
        emulator->ScreenProps().SetCursorKind(kind);
        emulator->SetCursorShown(false);
        emulator->HideCursor();
        const QImage before = Canvas();
        FocusEmulator();
        emulator->SetCursorShown(true);
        emulator->ShowCursor();
        ASSERT_TRUE(emulator->CursorDrawn()) << kind;
        const QRect cell = CursorCell();
        const int cw = emulator->ColWidth();
        const int rh = emulator->RowHeight();
        const Probe probes[] = {
            {0, {cw / 2, rh / 2}, {cw / 2, 0}},
            {1, {1, rh / 2}, {cw - 2, rh / 2}},
            {2, {cw / 2, rh - 1}, {cw / 2, rh / 4}},
        };
        const Probe& probe = probes[kind];
        const QImage drawn = Canvas();
        const QPoint in = cell.topLeft() + probe.inside;
        const QPoint out = cell.topLeft() + probe.outside;
        EXPECT_EQ(before.pixel(in) ^ 0x00FFFFFF, drawn.pixel(in) & 0xFFFFFFFF) << "kind " << kind;
        EXPECT_EQ(before.pixel(out), drawn.pixel(out)) << "kind " << kind;

        emulator->HideCursor();
        EXPECT_FALSE(emulator->CursorDrawn()) << kind;
        EXPECT_EQ(before, Canvas()) << "kind " << kind << ": the cell was repainted as it was";
    }
}

TEST_F(OrvCustomEmulatorTest, CellPaintingNeverLeavesTheCursorHalfToggled) {
    FocusEmulator();
    emulator->SetCursorShown(true);
    emulator->ShowCursor();
    const QImage drawn = Canvas();
    // Painting any cells, the cursor's among them or not, leaves the cursor as it was.
    emulator->Grid().InvalidateCell(0, 0);
    emulator->PaintCells(false);
    EXPECT_EQ(drawn, Canvas());
    const CellPoint cell = emulator->Grid().OffsetToCell(emulator->GetCursorPos());
    emulator->Grid().InvalidateCell(cell.X, cell.Y);
    emulator->PaintCells(false);
    EXPECT_EQ(drawn, Canvas());
}

TEST_F(OrvCustomEmulatorTest, ANewScreenWithItsRepaintPendingShowsTheCursorOnce) {
    FocusEmulator();
    emulator->SetCursorShown(true);
    session->PushScreen(24, 80, {{3, 10, 10, "", true}});
    ASSERT_TRUE(emulator->CursorDrawn());
    const QPoint centre = CursorCell().center();
    const QImage shown = Canvas();
    emulator->HideCursor();
    EXPECT_EQ(Canvas().pixel(centre) ^ 0x00FFFFFF, shown.pixel(centre));
}

TEST_F(OrvCustomEmulatorTest, AfterTheFirstFocusLossTheCursorStaysDrawn) {
    FocusEmulator();
    QApplication::processEvents();  // the posted show-cursor event
    EXPECT_TRUE(emulator->CursorDrawn());
    EXPECT_FALSE(emulator->KeepCursor());
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_TRUE(emulator->KeepCursor());
    EXPECT_TRUE(emulator->CursorDrawn());
    // Moving the cursor while another control has the focus still draws it.
    emulator->SetCursorPos(2 * 80 + 12);
    EXPECT_TRUE(emulator->CursorDrawn());
}

TEST_F(OrvCustomEmulatorTest, WithoutFocusOnTabTheFocusGoesStraightBack) {
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(other->hasFocus());
    emulator->SetFocusOnTab(false);
    emulator->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_TRUE(other->hasFocus());
    // The emulator's own focus call is not handed back.
    FocusEmulator();
    QApplication::processEvents();
    EXPECT_TRUE(emulator->hasFocus());
}

TEST_F(OrvCustomEmulatorTest, TypedUnicodeBecomesDisplayBytesAndEventsRelay) {
    int positions = 0;
    emulator->OnCursorPos = [&](TOrvCustomEmulator&) { ++positions; };
    emulator->SetCursorPos(2 * 80 + 9);
    EXPECT_TRUE(emulator->KeyChar(QChar(u'\u00e9')));  // é is byte 0xE9 on the Latin page
    EXPECT_FALSE(emulator->KeyChar(QChar(u'\u4e00')));  // not on the page: not typed
    EXPECT_EQ(0xE9, emulator->Grid().GetCharAt(9, 2));
    EXPECT_EQ(2 * 80 + 10, emulator->GetCursorPos());
    EXPECT_GE(positions, 2);
    const std::string text = emulator->GetScreenText();
    EXPECT_TRUE(text.ends_with("\r\n"));
    EXPECT_EQ(24u * 82u, text.size());
}

TEST_F(OrvCustomEmulatorTest, TheCustomEmulatorNeverLetsAnAidGoOut) {
    EXPECT_FALSE(emulator->CanSendKeys());
    EXPECT_FALSE(emulator->AidKeyPressed("ENTER"));
    emulator->SendAidNumber(0);
    EXPECT_TRUE(session->AidsSent().empty());
}

TEST_F(OrvCustomEmulatorTest, PasteTakesTheClipboardInTheDisplayCodePage) {
    QApplication::clipboard()->setText(QStringLiteral("caf\u00e9\u20ac"));
    emulator->SetCursorPos(2 * 80 + 10);
    emulator->RunLocalFunction("Paste", LocalShift::None);
    std::string cells;
    for (int col = 10; col < 15; ++col) cells += static_cast<char>(emulator->Grid().GetCharAt(col, 2));
    // Windows-1252 holds both: e acute at 0xE9, the euro sign at 0x80.
    EXPECT_EQ(std::string("caf\xe9\x80"), cells);
    emulator->Undo();
    EXPECT_EQ(ScreenGrid::kEmptyCell, emulator->Grid().GetCharAt(10, 2));
}

TEST_F(OrvCustomEmulatorTest, RestoreRefreshesFromTheSessionLater) {
    emulator->SetCursorPos(2 * 80 + 10);
    emulator->KeyChar(QChar(u'x'));
    ASSERT_EQ('x', emulator->Grid().GetCharAt(10, 2));
    emulator->RunLocalFunction("Restore", LocalShift::None);
    EXPECT_EQ('x', emulator->Grid().GetCharAt(10, 2));
    QApplication::processEvents();
    EXPECT_EQ(ScreenGrid::kEmptyCell, emulator->Grid().GetCharAt(10, 2));
}

}  // namespace
}  // namespace orv
