// The installed monospace face fitted to the cell: the fitter's font for a table of cells, and
// the inked size of wide glyphs on a grabbed screen, for the styles' own face, which this
// system lacks.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <string>

#include "emulator/ScreenProps.h"
#include "emulator/qt/OrvFontScaler.h"
#include "emulator/qt/OrvPanel.h"
#include "emulator/qt/OrvScreen.h"
#include "emulator/qt/QtColors.h"
#include "tests/emulator/ScreenGridSupport.h"

namespace orv {
namespace {

constexpr const char* kStyleFace = "Orvane";  // the built-in styles' face, absent here

class ScreenStandIn final : public FontScalerScreen, public FontScalerOwner {
public:
    TScreenProps& ScreenProps() override { return props; }
    bool FixedDisplaySize() const override { return false; }
    bool IsLive() const override { return true; }
    std::string ScreenFace() const override { return props.Font().Name; }
    void SetBoldAllowed(bool allowed) override { bold = allowed; }

    TScreenProps props;
    bool bold = false;
};

struct CellCase {
    int width;
    int height;
    int spacing;
    int emHeight;  // the largest listed size at 96 per inch not above the cell height
};

TEST(FittedFontTest, TheStylesFaceIsFittedToTheCellWithTheInstalledMonospaceFace) {
    const CellCase cases[] = {{8, 16, 0, 16}, {10, 20, 1, 19}, {12, 23, 1, 21}, {16, 30, 0, 29}, {20, 40, 0, 37}};
    for (const CellCase& cell : cases) {
        SCOPED_TRACE(std::to_string(cell.width) + "x" + std::to_string(cell.height));
        ScreenStandIn screen;
        screen.props.Font().Name = kStyleFace;
        TOrvFontScaler fitter(&screen, &screen);
        fitter.SetCharSpacing(cell.spacing);
        fitter.SetRowSpacing(cell.spacing);
        ASSERT_TRUE(fitter.Fit(cell.height, cell.width)) << "a font was chosen";
        EXPECT_TRUE(screen.bold) << "a scalable face has a bold form";
        const int width = cell.width - cell.spacing;
        EXPECT_EQ(fitter.Font().Height, cell.emHeight);
        EXPECT_EQ(fitter.Font().Width, width);
        EXPECT_EQ(fitter.ColWidth(), cell.width) << "the cell does not grow";
        EXPECT_EQ(fitter.RowHeight(), cell.height) << "the row does not grow";

        const QFont font = CurrentFontBackend().MakeFont(fitter.Font());
        ASSERT_TRUE(QFontInfo(font).fixedPitch());
        const int pixels = font.pixelSize();
        QFont larger = font;
        larger.setPixelSize(pixels + 1);
        EXPECT_LE(QFontMetrics(font).height(), cell.emHeight);
        EXPECT_GT(QFontMetrics(larger).height(), cell.emHeight) << "the largest pixel size that fits";
        EXPECT_GE(pixels * 10, cell.emHeight * 8);
        EXPECT_LE(fitter.Measures().WidthX, width);
        EXPECT_GE(fitter.Measures().WidthX, width - 1) << "the advance fills the cell";
        EXPECT_EQ(fitter.Measures().Widths['W'], fitter.Measures().WidthX);
        EXPECT_EQ(fitter.Measures().Widths['M'], fitter.Measures().WidthX);
    }
}

// Ink: any pixel away from the background.
QRect InkedBox(const QImage& image, const QRect& cell, QColor back) {
    QRect box;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const QColor c(image.pixel(x, y));
            if (std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) + std::abs(c.blue() - back.blue()) > 96)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

TEST(FittedFontTest, WideGlyphsFillTheirCellsOnAGrabbedScreen) {
    const QSize windows[] = {{640, 384}, {800, 480}, {980, 560}, {1280, 720}};
    for (const QSize window : windows) {
        SCOPED_TRACE(std::to_string(window.width()) + "x" + std::to_string(window.height()));
        TOrvPanel panel;
        panel.resize(window);
        auto* screen = new TOrvScreen(&panel);
        screen->Grid().SetTerminalType("TN3270");
        screen->Loaded();
        panel.Loaded();
        ASSERT_EQ(screen->ScreenProps().Font().Name, kStyleFace) << "the standard style's face";
        const auto list = test::GridList(24, 80, {test::GridField(2, 2, 10, "WWWWWMMMMM", test::kOutput)});
        screen->Grid().SetFields(list);
        screen->UpdateScreen();
        screen->FlushRepaint();
        const QImage image = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int cw = screen->ColWidth(), rh = screen->RowHeight();
        EXPECT_EQ(cw, window.width() / 80);
        EXPECT_EQ(rh, window.height() / 24);
        for (int col = 1; col <= 10; ++col) {
            SCOPED_TRACE(col);
            const QRect cell = screen->CellRect(col, 1);
            const QRect ink = InkedBox(image, cell, ToQColor(screen->Grid().GetCellColors(col, 1).Back));
            EXPECT_GE(ink.width() * 10, cw * 6) << "inked " << ink.width() << " of a " << cw << "-pixel cell";
            EXPECT_GE(ink.height() * 2, rh) << "inked " << ink.height() << " of a " << rh << "-pixel row";
        }
    }
}

// The fitted font fills the row, descent included: a descender must stay inside its own row,
// neither cut by the next row's background nor by the bottom of the control.
TEST(FittedFontTest, DescendersStayInsideTheirRow) {
    const QSize windows[] = {{640, 384}, {800, 480}, {1000, 504}, {1280, 720}};
    for (const QSize window : windows) {
        SCOPED_TRACE(std::to_string(window.width()) + "x" + std::to_string(window.height()));
        TOrvPanel panel;
        panel.resize(window);
        auto* screen = new TOrvScreen(&panel);
        screen->Grid().SetTerminalType("TN3270");
        screen->Loaded();
        panel.Loaded();
        const auto list = test::GridList(24, 80, {test::GridField(1, 2, 5, "gjpqy", test::kOutput), test::GridField(24, 2, 5, "gjpqy", test::kOutput)});
        screen->Grid().SetFields(list);
        screen->UpdateScreen();
        screen->FlushRepaint();
        const QImage image = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QFont font = CurrentFontBackend().MakeFont(panel.Fitter().Font());
        const QColor fore = ToQColor(screen->Grid().GetCellColors(1, 0).Fore);
        const QColor back = ToQColor(screen->Grid().GetCellColors(1, 0).Back);
        // The same glyph drawn with room all round: its whole height.
        QImage free(QSize(4, 4) * font.pixelSize(), QImage::Format_RGB32);
        free.fill(back);
        {
            QPainter painter(&free);
            painter.setFont(font);
            painter.setPen(fore);
            painter.drawText(QPointF(font.pixelSize(), 2 * font.pixelSize()), QStringLiteral("g"));
        }
        const int whole = InkedBox(free, free.rect(), back).height();
        for (const int row : {0, 23}) {
            SCOPED_TRACE(row);
            const QRect ink = InkedBox(image, screen->CellRect(1, row), back);
            EXPECT_GE(ink.height(), whole) << "the tail of g is drawn whole";
        }
    }
}

}  // namespace
}  // namespace orv
