// What the screen control paints, probed pixel by pixel at the computed cell rectangles.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <memory>

#include "emulator/qt/OrvScreen.h"
#include "platform/qt/QtColors.h"
#include "engine/fields/OrvHotSpotField.h"
#include "tests/emulator/ScreenGridSupport.h"

namespace orv {
namespace {

using test::GridField;
using test::kHiddenInput;
using test::kInput;
using test::kOutput;
using A = TORVAttrTypes;

const TORVFieldAttribute kOutputHigh{A::attProtected, A::attHigh, A::attDisplay};
const TORVFieldAttribute kInputHigh{A::attUnProtected, A::attHigh, A::attDisplay};
const TORVFieldAttribute kBlinkHidden{A::attProtected, A::attNormal, A::attNonDisplay};

// A screen counting its cell-paint hooks.
class CountingScreen final : public TOrvScreen {
public:
    using TOrvScreen::TOrvScreen;
    void BeginCellPaint() override { ++begins; }
    void EndCellPaint() override { ++ends; }
    int begins = 0;
    int ends = 0;
};

// A 3270 screen of 24 by 80 cells at the top left of an 800 by 480 window, shown.
class OrvScreenPaintTest : public testing::Test {
protected:
    void SetUp() override {
        host.resize(800, 480);
        screen = new CountingScreen(&host);
        screen->Grid().SetTerminalType("TN3270");
        screen->SetCenterDisplay(false);
        screen->SetTopMargin(0);
        screen->resize(800, 480);
        screen->ScreenProps().SetEditBorderStyle(TEBStyle::ebsNone);
        screen->ScreenProps().SetReverseStyle(TEBStyle::ebsNone);
        screen->Loaded();
        screen->ScreenProps().SetEditBorderStyle(TEBStyle::ebsNone);
        screen->ScreenProps().SetReverseStyle(TEBStyle::ebsNone);
        host.show();
    }

    void Show(const std::vector<FieldPtr>& fields) {
        list = test::GridList(24, 80, fields);
        screen->Grid().SetFields(list);
        screen->UpdateScreen();
        screen->FlushRepaint();
    }

    QImage Grab() { return screen->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Where a cell's character is drawn: its rectangle less the shared top and bottom lines.
    QRect TextArea(int col, int row) const { return screen->CellRect(col, row).adjusted(0, 2, 0, -1); }
    QColor Fore(int col, int row) const { return ToQColor(screen->Grid().GetCellColors(col, row).Fore); }
    QColor Back(int col, int row) const { return ToQColor(screen->Grid().GetCellColors(col, row).Back); }
    QRect Frame(int fieldRow, int fieldCol, int len) const {
        const int cw = screen->ColWidth(), rh = screen->RowHeight();
        const int left = screen->OriginX() + cw * (fieldCol - 1) - 2;
        return QRect(left, screen->OriginY() + rh * (fieldRow - 1), cw * len + 2, rh);
    }

    static int Count(const QImage& image, const QRect& area, const QColor& color) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) n += QColor(image.pixel(x, y)) == color ? 1 : 0;
        return n;
    }
    // Glyph pixels are antialiased: the text colour shows at the strokes' cores.
    static int CountNear(const QImage& image, const QRect& area, const QColor& color) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c(image.pixel(x, y));
                n += std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) + std::abs(c.blue() - color.blue()) <= 60 ? 1 : 0;
            }
        return n;
    }
    static QColor At(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

    QWidget host;
    CountingScreen* screen = nullptr;
    std::shared_ptr<THostFields> list;
};

TEST_F(OrvScreenPaintTest, FieldKindsAndAnExtendedColourPaintTheirColours) {
    Show({GridField(2, 2, 5, "WWWWW", kOutput), GridField(3, 2, 5, "WWWWW", kOutputHigh), GridField(4, 2, 5, "WWWWW", kInput),
          GridField(5, 2, 5, "WWWWW", kInputHigh), GridField(6, 2, 5, "WWWWW", kOutput, 2 * 8)});
    const QImage image = Grab();
    EXPECT_EQ(Count(image, TextArea(40, 10), ToQColor(screen->ScreenProps().BackColor())), TextArea(40, 10).width() * TextArea(40, 10).height())
        << "an empty cell is all background";
    for (int row = 1; row <= 5; ++row) {
        SCOPED_TRACE(row);
        const QRect text = TextArea(1, row);
        ASSERT_NE(Fore(1, row), Back(1, row));
        EXPECT_GT(CountNear(image, text, Fore(1, row)), 3) << "the character is drawn in the cell's colour";
        EXPECT_GT(Count(image, text, Back(1, row)), text.width()) << "on the cell's background";
    }
    EXPECT_NE(Fore(1, 1), Fore(1, 5)) << "the extended colour replaces the field colour";
}

TEST_F(OrvScreenPaintTest, HiddenTextLeavesOnlyBackground) {
    Show({GridField(2, 2, 6, "SECRET", kHiddenInput)});
    const QImage image = Grab();
    for (int col = 1; col <= 6; ++col) {
        const QRect text = TextArea(col, 1);
        EXPECT_EQ(Count(image, text, Back(col, 1)), text.width() * text.height()) << col;
    }
}

TEST_F(OrvScreenPaintTest, ReverseSwapsTheColours) {
    Show({GridField(2, 2, 5, "WWWWW", kOutput), GridField(3, 2, 5, "WWWWW", kOutput, 0x80)});
    const QImage image = Grab();
    EXPECT_EQ(Back(1, 2), Fore(1, 1));
    EXPECT_GT(CountNear(image, TextArea(1, 2), Fore(1, 1)), TextArea(1, 2).width()) << "the background is the text colour";
}

TEST_F(OrvScreenPaintTest, UnderlineAndColumnSeparators) {
    Show({GridField(2, 2, 4, "AAAA", kOutput, 0x04), GridField(4, 11, 4, "    ", kOutput, 0x02)});
    const QImage image = Grab();
    const QRect cell = screen->CellRect(2, 1);
    const int bottom = cell.top() + cell.height();
    EXPECT_EQ(Count(image, QRect(cell.left(), bottom, cell.width(), 1), Fore(2, 1)), cell.width()) << "underline";

    const QRect sep = screen->CellRect(10, 3);
    const int y = sep.top() + sep.height() - 1;
    for (int t = 0; t <= 4; ++t) {
        const int x = screen->OriginX() + screen->ColWidth() * (10 + t) - 2;
        EXPECT_EQ(At(image, x, y), Fore(10, 3)) << "tick " << t;
        EXPECT_EQ(At(image, x + 1, y), Back(10, 3)) << "one pixel wide " << t;
    }
}

TEST_F(OrvScreenPaintTest, RaisedSunkenAndPlainFrames) {
    screen->ScreenProps().SetReverseStyle(TEBStyle::ebs3D);
    screen->ScreenProps().SetEditBorderStyle(TEBStyle::ebs3D);
    Show({GridField(3, 11, 5, "WWWWW", kOutput, 0x80), GridField(6, 11, 5, "", kInput)});
    QImage image = Grab();
    const QColor white = ToQColor(kColorBtnHighlight), darkest = ToQColor(kColor3DDkShadow), shadow = ToQColor(kColorBtnShadow);
    const QRect raised = Frame(3, 11, 5);
    EXPECT_EQ(At(image, raised.left() + 4, raised.top()), white);
    EXPECT_EQ(At(image, raised.left(), raised.top() + 4), white);
    EXPECT_EQ(At(image, raised.left() + 4, raised.bottom()), darkest);
    EXPECT_EQ(At(image, raised.right(), raised.top() + 4), darkest);
    const QRect sunken = Frame(6, 11, 5);
    EXPECT_EQ(At(image, sunken.left() + 4, sunken.top()), shadow);
    EXPECT_EQ(At(image, sunken.left() + 4, sunken.bottom()), white);

    screen->ScreenProps().SetEditBorderStyle(TEBStyle::ebsPlain);
    screen->Paint();
    image = Grab();
    const QColor gray(0x80, 0x80, 0x80);
    EXPECT_EQ(At(image, sunken.left() + 4, sunken.top()), gray);
    EXPECT_EQ(At(image, sunken.left(), sunken.top() + 4), gray);
    EXPECT_EQ(At(image, sunken.left() + 4, sunken.bottom() - 1), gray);
}

TEST_F(OrvScreenPaintTest, AHotspotButtonIsRaisedAndSunkenWhilePressed) {
    auto button = GridField<TOrvHotSpotField>(8, 21, 4, "PF3 ", kOutput);
    button->SetViewAs(static_cast<std::uint8_t>(TOrvHotspotViewAs::hsButton));
    button->SetForeground(kColorNone);
    button->SetBackground(kColorNone);
    Show({button});
    ASSERT_TRUE(screen->Grid().GetCellColors(20, 7).Flags.Contains(TOrvCellFlag::cfButton));
    const QRect frame = Frame(8, 21, 4);
    QImage image = Grab();
    EXPECT_EQ(At(image, frame.left() + 4, frame.top()), ToQColor(kColorBtnHighlight));
    screen->SetPressedButton(screen->Grid().GetFieldAt(20, 7));
    screen->Paint();
    image = Grab();
    EXPECT_EQ(At(image, frame.left() + 4, frame.top()), ToQColor(kColorBtnShadow));
}

TEST_F(OrvScreenPaintTest, ACrossHairAtTheFirstCellAndTwiceRestoresTheCanvas) {
    Show({GridField(2, 2, 5, "HELLO", kOutput)});
    const QImage before = screen->Canvas().copy();
    screen->SetRulerPos({0, 0});
    screen->SetRulerType(TOrvRulerType::rtCrossHair);
    const QImage with = screen->Canvas().copy();
    const int ox = screen->OriginX(), oy = screen->OriginY();
    const int lineY = screen->CellRect(0, 0).top() + screen->RowHeight() - 1;
    EXPECT_NE(At(with, ox, oy + 200), At(before, ox, oy + 200)) << "vertical line at OriginX";
    EXPECT_NE(At(with, ox + 300, lineY), At(before, ox + 300, lineY)) << "horizontal line at the first row's bottom";
    EXPECT_EQ(At(with, ox + 1, oy + 200), At(before, ox + 1, oy + 200));
    screen->HideRuler();
    EXPECT_EQ(screen->Canvas(), before) << "the XOR lines drawn twice leave the pixels as they were";
}

TEST_F(OrvScreenPaintTest, SuspendedPaintingDrawsNoCellButCallsBothHooks) {
    Show({});
    screen->SetPaintSuspended(true);
    const QImage before = screen->Canvas().copy();
    const int begins = screen->begins, ends = screen->ends;
    screen->Grid().SetTextAt(1, 1, "XXXX");
    screen->Grid().SetCell(3, 3, 'X', -1);
    screen->Grid().InvalidateCell(3, 3);
    screen->PaintCells(false);
    EXPECT_EQ(screen->Canvas(), before);
    EXPECT_EQ(screen->begins, begins + 1);
    EXPECT_EQ(screen->ends, ends + 1);
}

TEST_F(OrvScreenPaintTest, BlinkingTextShowsOnEverySecondTickAndNeverWhenNotDisplayed) {
    Show({GridField(2, 2, 5, "WWWWW", kOutput, 0x40), GridField(4, 2, 5, "WWWWW", kBlinkHidden, 0x40)});
    EXPECT_FALSE(screen->HasBlinkTimer()) << "a screen that is not connected never blinks by itself";
    const QRect shown = TextArea(2, 1), hidden = TextArea(2, 3);
    for (int tick = 0; tick < 4; ++tick) {
        screen->Blink();
        const QImage image = screen->Canvas();
        const bool textShown = CountNear(image, shown, Fore(2, 1)) > 0;
        EXPECT_EQ(textShown, tick % 2 == 1) << "tick " << tick;
        EXPECT_EQ(Count(image, hidden, Back(2, 3)), hidden.width() * hidden.height()) << "tick " << tick;
    }
}

TEST_F(OrvScreenPaintTest, ABurstOfRebuildsRepaintsTheCanvasOnce) {
    Show({GridField(2, 2, 5, "HELLO", kOutput)});
    const int before = screen->CanvasRepaints();
    for (int i = 0; i < 20; ++i) screen->UpdateScreen();
    EXPECT_TRUE(screen->RepaintPending());
    EXPECT_EQ(screen->CanvasRepaints(), before);
    QElapsedTimer clock;
    clock.start();
    while (screen->RepaintPending() && clock.elapsed() < 2000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(screen->RepaintPending());
    EXPECT_EQ(screen->CanvasRepaints(), before + 1);
}

}  // namespace
}  // namespace orv
