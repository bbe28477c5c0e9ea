#include "printing/qt/QtPrintDevice.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "printing/OrvPrinter.h"
#include "printing/PrinterObjects.h"
#include "tests/printing/qt/QtTestApplication.h"
#include "tests/support/PdfText.h"
#include "tests/support/Raised.h"
#include "tests/support/TestFolder.h"
#include "tests/support/HexBytes.h"

namespace orv {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (const char c : text) {
        if (c == '\n' || c == '\f') {
            const auto end = line.find_last_not_of(' ');
            line.erase(end == std::string::npos ? 0 : end + 1);
            const auto begin = line.find_first_not_of(' ');
            line.erase(0, begin == std::string::npos ? line.size() : begin);
            if (!line.empty()) out.push_back(line);
            line.clear();
            if (c == '\f') out.push_back("<page>");
            continue;
        }
        line.push_back(c);
    }
    return out;
}

class QtPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No scheduler answers there: no queue is installed, whatever this machine has.
        ::setenv("CUPS_SERVER", "127.0.0.1:9", 1);
        test::EnsureQtApplication();
        InstallQtPrintDevices();
    }
    void TearDown() override { SetPrintDeviceFactory({}); }
};

using test::TextBytes;

TEST_F(QtPrintTest, TextJobBecomesAPdfWithTheLinesInOrderAndThePagesSplit) {
    TestFolder folder("qt-print");
    TOrvPrinter printer;
    printer.SetOutputFolder(folder.Path().string());
    printer.SetMarginLeft(1);
    printer.SetMarginTop(1);
    ASSERT_GT(printer.MaxLines(), 3);
    printer.SetLines(3);
    printer.PrinterObject().SetTitle("statement");
    printer.BeginDoc();
    printer.Write(TextBytes("ACCOUNT 1001\r\nCaf\xE9 au lait\r\nTOTAL 12.50\r\nPAGE TWO\f"));
    printer.Write(TextBytes("PAGE THREE"));
    printer.EndDoc();
    const std::vector<std::string> expected{"ACCOUNT 1001", "Caf\xC3\xA9 au lait", "TOTAL 12.50", "<page>",
                                            "PAGE TWO",     "<page>",             "PAGE THREE",  "<page>"};
    EXPECT_EQ(expected, Lines(test::PdfText(printer.LastOutputFile())));
}

TEST_F(QtPrintTest, PagesAreMeasuredAtTheDeviceResolution) {
    QtPrintDevice device;
    EXPECT_EQ(300, device.DpiX());
    // The page without a queue is A4: 210 x 297 mm at 300 pixels an inch.
    EXPECT_NEAR(2480, device.PageWidth(), 1);
    EXPECT_NEAR(3508, device.PageHeight(), 1);
    device.SetOrientation(1);
    EXPECT_NEAR(3508, device.PageWidth(), 1);
    device.SetFont({"Courier New", 0, 0, 10});
    const TextExtent wide = device.MeasureText("WWWWWWWWWW");
    EXPECT_GT(wide.Width, 0);
    EXPECT_EQ(wide.Width, device.MeasureText("iiiiiiiiii").Width);  // a fixed-pitch face
}

// A size near the integer limit is bounded as a size, not wrapped round to a tiny font.
TEST_F(QtPrintTest, AHugeFontSizeGivesTheLargestFontNotTheSmallest) {
    QtPrintDevice device;
    device.SetFont({"Courier New", 0, 0, 72});
    const int largest = device.Metrics().Height;
    device.SetFont({"Courier New", 0, 0, std::numeric_limits<int>::max()});
    EXPECT_GT(device.Metrics().Height, largest);
}

TEST_F(QtPrintTest, AJobIsDrawnOnlyByTheThreadThatBeganIt) {
    TestFolder folder("qt-print");
    QtPrintDevice device;
    device.BeginJob({"t", false, folder.Path("a.pdf")});
    std::string raised;
    std::thread other([&] { raised = Raised([&] { device.DrawChar(0, 0, 'A'); }); });
    other.join();
    EXPECT_EQ("PrintDeviceError: a job is drawn by the thread that began it", raised);
    device.EndJob();
}

TEST_F(QtPrintTest, APdfThatCannotBeWrittenDoesNotStart) {
    TestFolder folder("qt-print");
    QtPrintDevice device;
    EXPECT_EQ("PrintDeviceError: the page device did not open",
              Raised([&] { device.BeginJob({"t", false, folder.Path("absent/a.pdf")}); }));
}

TEST(QtPrintWithoutApplication, BeginDocSaysWhatIsMissing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (QGuiApplication::instance() != nullptr) std::_Exit(2);
            ::setenv("CUPS_SERVER", "127.0.0.1:9", 1);
            TestFolder folder("qt-print");
            InstallQtPrintDevices();
            TOrvPrinter printer;
            printer.SetOutputFolder(folder.Path().string());
            const std::string raised = Raised([&] { printer.BeginDoc(); });
            std::_Exit(raised == "EPrinter: Printing needs a QGuiApplication, and the program has none" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orv
