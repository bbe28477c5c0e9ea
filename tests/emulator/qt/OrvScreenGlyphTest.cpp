// The installed monospace face fitted to the cell, on grabbed screens of the styles' own face,
// which this system lacks: wide glyphs fill their cells and tails stay inside their rows.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <string>

#include "emulator/style/ScreenProps.h"
#include "emulator/qt/OrvFontScaler.h"
#include "emulator/qt/OrvPanel.h"
#include "emulator/qt/OrvScreen.h"
#include "platform/qt/QtColors.h"
#include "tests/emulator/ScreenGridSupport.h"

namespace orv {
namespace {

constexpr const char* kStyleFace = "Orvane";  // the built-in styles' face, absent here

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

// A 3270 screen hosted in a panel of a window's size, as hostterm shows it, painted with fields.
struct HostedScreen {
    HostedScreen(QSize window, const std::vector<FieldPtr>& fields) {
        panel.resize(window);
        screen = new TOrvScreen(&panel);
        screen->Grid().SetTerminalType("TN3270");
        screen->Loaded();
        panel.Loaded();
        list = test::GridList(24, 80, fields);
        screen->Grid().SetFields(list);
        screen->UpdateScreen();
        screen->FlushRepaint();
        image = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    TOrvPanel panel;
    TOrvScreen* screen = nullptr;
    std::shared_ptr<THostFields> list;
    QImage image;
};

TEST(FittedFontTest, WideGlyphsFillTheirCellsOnAGrabbedScreen) {
    const QSize windows[] = {{640, 384}, {800, 480}, {980, 560}, {1280, 720}};
    for (const QSize window : windows) {
        SCOPED_TRACE(std::to_string(window.width()) + "x" + std::to_string(window.height()));
        HostedScreen hosted(window, {test::GridField(2, 2, 10, "WWWWWMMMMM", test::kOutput)});
        TOrvScreen* screen = hosted.screen;
        const QImage& image = hosted.image;
        ASSERT_EQ(screen->ScreenProps().Font().Name, kStyleFace) << "the standard style's face";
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

// A client area much wider than 80 cells of the face at the row's height (the workbench's
// terminal above its docked panels): the cells stay near the face's own width, the glyphs fill
// them, and the rest is margin on both sides instead of gaps between the letters.
TEST(FittedFontTest, AWideShortWindowKeepsTheFacesShapeAndCentresTheScreen) {
    const QSize windows[] = {{1100, 345}, {1600, 400}, {1280, 720}};
    for (const QSize window : windows) {
        SCOPED_TRACE(std::to_string(window.width()) + "x" + std::to_string(window.height()));
        HostedScreen hosted(window, {test::GridField(2, 2, 10, "WWWWWMMMMM", test::kOutput)});
        TOrvScreen* screen = hosted.screen;
        const int cw = screen->ColWidth(), rh = screen->RowHeight();
        EXPECT_EQ(rh, window.height() / 24);
        FontDescription natural = hosted.panel.Fitter().Font();
        natural.Height = rh;
        natural.Width = 0;
        const int advance = CurrentFontBackend().Measure(natural).WidthX;
        ASSERT_GT(advance, 0);
        EXPECT_LE(cw, advance + advance / 4) << "cells of " << cw << " pixels for a face " << advance << " wide";
        EXPECT_EQ(screen->width(), cw * 80);
        EXPECT_LE(std::abs(screen->x() * 2 + screen->width() - window.width()), 1) << "centred";
        for (int col = 1; col <= 10; ++col) {
            const QRect ink = InkedBox(hosted.image, screen->CellRect(col, 1), ToQColor(screen->Grid().GetCellColors(col, 1).Back));
            EXPECT_GE(ink.width() * 10, cw * 6) << "column " << col << ": inked " << ink.width() << " of " << cw;
        }
    }
}

// The fitted font fills the row, descent included: a descender must stay inside its own row,
// neither cut by the next row's background nor by the bottom of the control.
TEST(FittedFontTest, DescendersStayInsideTheirRow) {
    const QSize windows[] = {{640, 384}, {800, 480}, {1000, 504}, {1280, 720}};
    for (const QSize window : windows) {
        SCOPED_TRACE(std::to_string(window.width()) + "x" + std::to_string(window.height()));
        HostedScreen hosted(window, {test::GridField(1, 2, 5, "gjpqy", test::kOutput), test::GridField(24, 2, 5, "gjpqy", test::kOutput)});
        TOrvScreen* screen = hosted.screen;
        const QImage& image = hosted.image;
        const QFont font = CurrentFontBackend().MakeFont(hosted.panel.Fitter().Font());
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
