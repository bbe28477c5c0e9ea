// Printing the screen: the page maths, what reaches a device, a PDF read back with poppler,
// and a private CUPS scheduler with and without a printer.
#include <gtest/gtest.h>

#include <QApplication>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "emulator/qt/OrvCustomEmulator.h"
#include "emulator/qt/OrvScreen.h"
#include "engine/session/OrvComApi.h"
#include "printing/OrvPrinter.h"
#include "printing/qt/QtPrintDevice.h"
#include "printing/qt/ScreenPrint.h"
#include "tests/emulator/ScreenGridSupport.h"
#include "tests/support/CupsPeer.h"
#include "tests/support/PdfText.h"
#include "tests/support/Raised.h"
#include "tests/support/RecordingPrintDevice.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

using test::GridField;
using test::kHiddenInput;
using test::kOutput;

constexpr double kPointsPerPixel = 72.0 / QtPrintDevice::kResolution;

struct WordBox {
    double xMin;
    double yMin;
};

// Each word of the PDF's first page with the top left of its box, in points.
std::map<std::string, WordBox> Words(const std::string& pdf) {
    const std::string html = test::PdfText(pdf, "-bbox");
    static const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    std::map<std::string, WordBox> words;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
        words.emplace((*it)[3].str(), WordBox{std::stod((*it)[1].str()), std::stod((*it)[2].str())});
    }
    return words;
}

TEST(ScreenPrintLayoutTest, TheAreaKeepsThreeToTwoAndCellsAreItsEightyFourthsAndTwentySixths) {
    struct Case {
        int width, height;
        int areaWidth, areaHeight, column, row;
    };
    const Case cases[] = {
        {6000, 3000, 4500, 3000, 53, 115},  // a wide page: the height limits the area
        {4800, 6000, 4800, 3200, 57, 123},  // an upright page: the width does
        {2480, 3508, 2480, 1652, 29, 63},   // A4 upright at 300 dpi
        {3000, 2000, 3000, 2000, 35, 76},   // exactly 3:2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const ScreenPrintLayout layout = ScreenPrintLayout::ForPage(c.width, c.height);
        EXPECT_EQ(c.areaWidth, layout.AreaWidth);
        EXPECT_EQ(c.areaHeight, layout.AreaHeight);
        EXPECT_EQ(c.column, layout.Column);
        EXPECT_EQ(c.row, layout.Row);
    }
}

// A 3270 screen with a line of text, a hidden field and a field further down.
class OrvScreenPrintTest : public testing::Test {
protected:
    void SetUp() override {
        TOrvScreen::SetScreenPrinter(&PrintScreenRows);
        screen.Grid().SetTerminalType("TN3270");
        screen.resize(800, 480);
        screen.Loaded();
        list = test::GridList(24, 80, {GridField(1, 3, 5, "HELLO", kOutput), GridField(1, 20, 6, "SECRET", kHiddenInput),
                                       GridField(4, 13, 5, "WORLD", kOutput)});
        screen.Grid().SetFields(list);
        screen.UpdateScreen();
    }

    void TearDown() override { TOrvScreen::SetScreenPrinter({}); }

    TOrvScreen screen;
    std::shared_ptr<THostFields> list;
};

TEST_F(OrvScreenPrintTest, CellsGoToTheirPrintCellsAndHiddenFieldsPrintBlank) {
    auto device = std::make_shared<test::RecordingPrintDevice>();
    screen.SetPrintTarget({device, ""});
    screen.PrintScreen();
    ASSERT_EQ((std::vector<std::string>{"begin Orvane screen raw=0 file=", "end"}), device->Events());
    EXPECT_EQ("Courier New", device->CurrentFont().Name);
    EXPECT_EQ(10, device->CurrentFont().Size);
    // A page of 800 x 1000: an area of 800 x 532, print cells of 9 x 20.
    std::map<std::pair<int, int>, char> drawn;
    for (const auto& d : device->Draws()) drawn[{d.x, d.y}] = d.ch;
    EXPECT_EQ('H', (drawn[{(2 + 2) * 9, 1 * 20}]));
    EXPECT_EQ('O', (drawn[{(6 + 2) * 9, 1 * 20}]));
    EXPECT_EQ('W', (drawn[{(12 + 2) * 9, 4 * 20}]));
    for (int col = 19; col < 25; ++col) EXPECT_EQ(' ', (drawn[{(col + 2) * 9, 1 * 20}])) << col;
    EXPECT_EQ(5u + 6u + 5u, device->Draws().size()) << "attribute and empty cells print nothing";
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

TEST_F(OrvScreenPrintTest, FailuresAreRaisedAndTheCursorComesBack) {
    auto none = std::make_shared<test::RecordingPrintDevice>(std::vector<std::string>{});
    screen.SetPrintTarget({none, ""});
    EXPECT_EQ("EPrinter: No default printer", Raised([&] { screen.PrintScreen(); }));
    EXPECT_TRUE(none->Events().empty());
    EXPECT_EQ(nullptr, QApplication::overrideCursor());

    auto failing = std::make_shared<test::RecordingPrintDevice>();
    failing->SetFailEndJob(true);
    screen.SetPrintTarget({failing, ""});
    EXPECT_EQ(std::string("EPrinter: ") + kPrinterWriteError, Raised([&] { screen.PrintScreen(); }));
    EXPECT_FALSE(failing->Printing());
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

TEST_F(OrvScreenPrintTest, WithoutAnInstalledPrinterThePrintIsRefusedAndNothingDrawn) {
    TOrvScreen::SetScreenPrinter({});
    auto device = std::make_shared<test::RecordingPrintDevice>();
    screen.SetPrintTarget({device, ""});
    EXPECT_EQ("std::runtime_error: No screen printer is installed", Raised([&] { screen.PrintScreen(); }));
    EXPECT_TRUE(device->Events().empty());
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

TEST_F(OrvScreenPrintTest, APdfHoldsTheWordsAtTheirPrintCells) {
    TestFolder folder("screen-print");
    const std::string pdf = folder.Path("screen.pdf");
    auto device = std::make_shared<QtPrintDevice>();
    screen.SetPrintTarget({device, pdf});
    screen.PrintScreen();
    const auto words = Words(pdf);
    ASSERT_TRUE(words.contains("HELLO") && words.contains("WORLD")) << test::PdfText(pdf, "-bbox");
    EXPECT_FALSE(words.contains("SECRET"));
    const ScreenPrintLayout layout = ScreenPrintLayout::ForPage(device->PageWidth(), device->PageHeight());
    const double column = layout.Column * kPointsPerPixel, row = layout.Row * kPointsPerPixel;
    const WordBox hello = words.at("HELLO"), world = words.at("WORLD");
    // Cells count from the printable area's corner, a border in from the paper's.
    const double border = QtPrintDevice::kUnprintableBorder * kPointsPerPixel;
    EXPECT_NEAR(border + (2 + 2) * column, hello.xMin, 1.0) << "two print columns in";
    EXPECT_NEAR(border + 1 * row, hello.yMin, 3.0) << "one print row down";
    EXPECT_NEAR(10 * column, world.xMin - hello.xMin, 0.5);
    EXPECT_NEAR(3 * row, world.yMin - hello.yMin, 0.5);
}

TEST_F(OrvScreenPrintTest, TheDefaultCupsQueueGetsTheScreen) {
    test::CupsPeer cups;
    ASSERT_TRUE(cups.Started()) << cups.Problem();
    screen.SetPrintTarget({});
    screen.PrintScreen();
    const auto job = cups.Received("Capture");
    ASSERT_TRUE(job && job->starts_with("%PDF")) << (job ? job->substr(0, 40) : "no job arrived");
    TestFolder folder("screen-cups");
    const std::string pdf = folder.Path("job.pdf");
    std::ofstream(pdf, std::ios::binary) << *job;
    const std::string text = test::PdfText(pdf);
    const auto hello = text.find("HELLO");
    ASSERT_NE(std::string::npos, hello) << text;
    EXPECT_NE(std::string::npos, text.find("WORLD", hello)) << text;
    EXPECT_EQ(std::string::npos, text.find("SECRET")) << text;
}

TEST_F(OrvScreenPrintTest, ACupsWithoutPrintersRaisesAndPrintsNothing) {
    test::CupsPeer cups(test::CupsPeer::Queues::None);
    ASSERT_TRUE(cups.Started()) << cups.Problem();
    screen.SetPrintTarget({});
    EXPECT_EQ("EPrinter: No default printer", Raised([&] { screen.PrintScreen(); }));
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
}

// Queues but no default: the first queue is no stand-in. The print key says so in a box and
// the scheduler never sees a job.
TEST(EmulatorScreenPrintTest, WithoutADefaultQueueThePrintKeySaysSoAndPrintsNowhere) {
    test::CupsPeer cups(test::CupsPeer::Queues::NoDefault);
    ASSERT_TRUE(cups.Started()) << cups.Problem();
    EXPECT_EQ("", QtPrintDevice().SelectedPrinter());
    ScriptedPrompter prompter({});
    // Printed as a program prints it: through the Qt screen printer it installs.
    TOrvScreen::SetScreenPrinter(&PrintScreenRows);
    TOrvCustomEmulator emulator;
    emulator.resize(800, 480);
    emulator.Loaded();
    emulator.RunLocalFunction("Print Screen", LocalShift::None);
    EXPECT_EQ(prompter.Messages(), std::vector<std::string>{"Print|No default printer"});
    EXPECT_EQ(0, cups.JobCount());
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
    TOrvScreen::SetScreenPrinter({});
}

}  // namespace
}  // namespace orv
