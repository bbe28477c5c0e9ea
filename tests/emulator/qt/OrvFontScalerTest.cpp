// The font fitter's choices against a fake font backend, and the installed monospace face.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include <string>

#include "emulator/style/ScreenProps.h"
#include "emulator/qt/OrvFontScaler.h"
#include "emulator/qt/OrvPanel.h"
#include "emulator/qt/OrvScreen.h"
#include "emulator/qt/QtFontBackend.h"
#include "emulator/qt/QtFontCatalog.h"
#include "tests/emulator/qt/FakeFontBackend.h"

namespace orv {
namespace {

using test::FakeFontBackend;

// The screen side a fitter measures for, with its own style and bold flag.
class ScreenStandIn final : public FontScalerScreen, public FontScalerOwner {
public:
    TScreenProps& ScreenProps() override { return props; }
    bool FixedDisplaySize() const override { return fixed; }
    bool IsLive() const override { return true; }
    std::string ScreenFace() const override { return props.Font().Name; }
    void SetBoldAllowed(bool allowed) override { bold = allowed; }

    TScreenProps props;
    bool fixed = false;
    bool bold = false;
};

class OrvFontScalerTest : public testing::Test {
protected:
    void SetUp() override {
        screen.props.Font().Name = "Face";
        screen.props.Font().Size = 10;
    }
    FakeFontBackend backend;
    ScreenStandIn screen;
    TOrvFontScaler fitter{&screen, &screen};
};

TEST_F(OrvFontScalerTest, WithoutAutoSizeTheCellGrowsToTheCurrentFont) {
    screen.props.SetFontAutoSize(false);
    backend.pointWidth = 8;
    backend.pointHeight = 16;
    EXPECT_FALSE(fitter.Fit(14, 7));
    EXPECT_EQ(fitter.ColWidth(), 8);
    EXPECT_EQ(fitter.RowHeight(), 16);

    fitter.SetCharSpacing(1);
    fitter.SetRowSpacing(2);
    EXPECT_FALSE(fitter.Fit(14, 7));
    EXPECT_EQ(fitter.ColWidth(), 9);
    EXPECT_EQ(fitter.RowHeight(), 18);
}

TEST_F(OrvFontScalerTest, FixedDisplaySizeTakesTheMeasuredRowHeight) {
    backend.faces["Face"] = {test::ScalableFont("Face")};
    backend.shrink = 3;
    // A 20-pixel cell takes the 14-point size (19 pixels at 96 per inch), which measures 16.
    EXPECT_TRUE(fitter.Fit(20, 10));
    EXPECT_EQ(fitter.Font().Height, 19);
    EXPECT_EQ(fitter.RowHeight(), 20) << "a smaller font keeps the cell";
    fitter.SetFixedDisplaySize(true);
    EXPECT_TRUE(fitter.Fit(20, 10));
    EXPECT_EQ(fitter.RowHeight(), 16);
    EXPECT_EQ(fitter.ColWidth(), 10);
}

TEST_F(OrvFontScalerTest, ARasterFaceChoosesTheRegularSizeAndAllowsBold) {
    backend.faces["Face"] = {test::RasterFont("Face", 8, 12, 700), test::RasterFont("Face", 8, 12, 400),
                             test::RasterFont("Face", 10, 20, 400)};
    EXPECT_TRUE(fitter.Fit(12, 8));
    EXPECT_EQ(fitter.Font().Weight, 400);
    EXPECT_EQ(fitter.Font().Width, 8);
    EXPECT_TRUE(screen.bold);
    EXPECT_EQ(fitter.ColWidth(), 8);
    EXPECT_EQ(fitter.RowHeight(), 12);
}

TEST_F(OrvFontScalerTest, NoFittingRasterSizeKeepsTheFontAndForbidsBold) {
    backend.faces["Face"] = {test::RasterFont("Face", 10, 20, 700)};
    screen.bold = true;
    EXPECT_FALSE(fitter.Fit(12, 8));
    EXPECT_FALSE(screen.bold);
}

TEST_F(OrvFontScalerTest, ScalableSizesAreThePointListAtNinetySixPixelsPerInch) {
    backend.faces["Face"] = {test::ScalableFont("Face")};
    fitter.ReadSizes();
    ASSERT_EQ(fitter.SizeList().size(), 20u);
    EXPECT_EQ(fitter.SizeList().front().Height, 5);   // 4 points
    EXPECT_EQ(fitter.SizeList().back().Height, 96);   // 72 points
}

TEST(OrvFontScalerScreenTest, A799PixelWideScreenIsFittedFor800) {
    TOrvScreen screen;
    screen.SetLeftMargin(30);
    screen.resize(799, 400);
    EXPECT_EQ(screen.LayoutWidth(), 800);
    screen.resize(798, 400);
    EXPECT_EQ(screen.LayoutWidth(), 798 - 60);
    screen.SetCenterDisplay(false);
    EXPECT_EQ(screen.LayoutWidth(), 798 - 30);
    EXPECT_EQ(screen.LayoutHeight(), 400 - 4);
}

TEST(OrvPanelTest, APanelSizesItsScreenToWholeCellsAndCentresIt) {
    FakeFontBackend backend;
    TOrvPanel panel;
    panel.resize(1000, 500);
    auto* screen = new TOrvScreen(&panel);
    screen->ScreenProps().Font().Name = "Face";
    screen->Grid().SetTerminalType("TN3270");  // 24 rows, no message line
    backend.faces["Face"] = {test::RasterFont("Face", 12, 20, 400)};
    screen->Loaded();
    panel.Loaded();
    EXPECT_EQ(panel.Fitter().ColWidth(), 12);
    EXPECT_EQ(panel.Fitter().RowHeight(), 20);
    EXPECT_EQ(screen->geometry(), QRect(20, 10, 960, 480));
    EXPECT_EQ(screen->ColWidth(), 12) << "the hosted screen draws with the panel's cell";
}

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
        screen.props.Font().Name = "Orvane";  // the built-in styles' face, absent here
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

TEST(QtFontBackendTest, TheInstalledMonospaceFaceFitsInsideItsCell) {
    QtFontBackend backend;
    const auto fonts = backend.Enumerate("Courier New", 0);
    ASSERT_EQ(fonts.size(), 1u) << "fontconfig gives a fixed-pitch face for Courier New";
    EXPECT_TRUE(backend.Enumerate("Vistrel", 0).empty());
    FontDescription font = fonts.front();
    font.Width = 10;
    font.Height = 20;
    const FontMeasures measures = backend.Measure(font);
    EXPECT_LE(measures.WidthX, 10);
    EXPECT_GE(measures.WidthX, 8);
    EXPECT_LE(measures.HeightXy, 20);
    EXPECT_GE(measures.HeightXy, 17);
    for (char c = 'A'; c <= 'Z'; ++c) EXPECT_LE(measures.Widths[static_cast<unsigned char>(c)], 10) << c;
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(OrvPanelTest, AHostedFiveTwoFiftyScreenKeepsItsMessageLineRow) {
    TOrvPanel panel;
    panel.resize(980, 560);
    auto* screen = new TOrvScreen(&panel);
    screen->Loaded();
    panel.Loaded();
    ASSERT_EQ(screen->Grid().Rows(), 25);
    EXPECT_EQ(panel.Fitter().Rows(), 25);
    EXPECT_EQ(screen->height(), panel.Fitter().RowHeight() * 25);
    EXPECT_GE(screen->OriginY(), 0) << "the first row is inside the control";
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

TEST(QtFontCatalogTest, StylesFallBackToCourierNewWhenNeitherScreenFaceIsInstalled) {
    QtFontCatalog catalog;
    EXPECT_EQ(InstalledFontCatalog(), &catalog);
    const auto faces = catalog.Faces();
    EXPECT_FALSE(faces.empty());
    EXPECT_FALSE(catalog.AddFontFile("/nonexistent/orvane.fon"));
    TScreenProps props;
    EXPECT_EQ(props.Font().Name, "Courier New");
}

}  // namespace
}  // namespace orv
