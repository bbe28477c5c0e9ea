/*
 * Prints PDFs through the Qt print device with no CUPS queue in reach and reads them back with
 * PdfText, as plain lines or as word boxes, to check page splits, margins and character cells.
 * Other tests call the device directly for page size, text widths, font bounds and its refusals.
 * The fixture points CUPS at a port where no scheduler answers, makes the application, then
 * installs the device factory, which it clears afterwards. The last test stands outside the
 * fixture, because it needs a process without an application.
 */
#include "printing/qt/QtPrintDevice.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/OrvIntfLogg.h"
#include "platform/AnsiText.h"
#include "printing/OrvPrinter.h"
#include "printing/PrinterObjects.h"
#include "printing/qt/DisplayText.h"
#include "tests/printing/qt/QtTestApplication.h"
#include "tests/support/PdfText.h"
#include "tests/support/Raised.h"
#include "tests/support/TestFolder.h"
#include "tests/support/HexBytes.h"

namespace orv {
namespace {

// Cuts extracted text at newlines and form feeds, trims blanks at both ends and drops empty lines,
// so the layout padding of the extraction does not matter. A form feed adds "<page>" after the
// line it ends: "  A \n\nB\f" gives "A", "B", "<page>". Text after the last newline or form feed
// is not returned.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (const char c : text) {
        if (c == '\n' || c == '\f') {
            const auto end = line.find_last_not_of(' ');
            // A line of blanks alone has no last non-blank, so it is erased from position 0 and
            // then skipped as empty.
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
    // The factory is set for the whole process, so it is taken down before the next test.
    void TearDown() override { SetPrintDeviceFactory({}); }
};

using test::TextBytes;

TEST_F(QtPrintTest, TextJobBecomesAPdfWithTheLinesInOrderAndThePagesSplit) {
    TestFolder folder("qt-print");
    TOrvPrinter printer;
    printer.SetOutputFolder(folder.Path().string());
    printer.SetMarginLeft(1);
    printer.SetMarginTop(1);
    // Three must lie within the printer's own limit for the next call to give a three-line page.
    ASSERT_GT(printer.MaxLines(), 3);
    printer.SetLines(3);
    printer.PrinterObject().SetTitle("statement");
    printer.BeginDoc();
    // The three lines before "PAGE TWO" fill the first page, so the line count alone moves it to
    // the second. The form feed then starts the third, which the next Write fills.
    printer.Write(TextBytes("ACCOUNT 1001\r\nCaf\xE9 au lait\r\nTOTAL 12.50\r\nPAGE TWO\f"));
    printer.Write(TextBytes("PAGE THREE"));
    printer.EndDoc();
    // The single byte E9 comes back as the UTF-8 pair C3 A9. The last page has its marker too,
    // because the extracted text ends each page with a form feed.
    const std::vector<std::string> expected{"ACCOUNT 1001", "Caf\xC3\xA9 au lait", "TOTAL 12.50", "<page>",
                                            "PAGE TWO",     "<page>",             "PAGE THREE",  "<page>"};
    EXPECT_EQ(expected, Lines(test::PdfText(printer.LastOutputFile())));
}

TEST_F(QtPrintTest, PagesAreMeasuredAtTheDeviceResolution) {
    QtPrintDevice device;
    EXPECT_EQ(300, device.DpiX());
    // The page without a queue is A4, 210 x 297 mm at 300 pixels an inch, less a quarter
    // inch each side that printers do not reach.
    EXPECT_NEAR(2480 - 150, device.PageWidth(), 1);
    EXPECT_NEAR(3508 - 150, device.PageHeight(), 1);
    // Landscape makes the 297 mm side the width: 297 / 25.4 * 300 is 3508 pixels, less 75 at
    // either side.
    device.SetOrientation(1);
    EXPECT_NEAR(3508 - 150, device.PageWidth(), 1);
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
    // The bound lies above 72 points, so a bounded size is still taller than the 72-point font,
    // while a wrapped one would not be.
    EXPECT_GT(device.Metrics().Height, largest);
}

// The left and top edges of the words on the PDF's pages, in points from the paper's corner.
struct WordBox {
    std::string word;
    double left = 0;
    double top = 0;
    double right = 0;
};

// Reads the word elements of PdfText's "-bbox" output in document order, which lets callers index
// words by where they were written. The text is taken as it stands in the markup, with no entities
// decoded.
std::vector<WordBox> Words(const std::string& pdf) {
    const std::string html = test::PdfText(pdf, "-bbox");
    std::vector<WordBox> words;
    // Finds the first attribute of that name at or after the word's tag. The + 2 skips the equals
    // sign and the opening quote, and stod stops by itself at the closing quote. A missing
    // attribute gives -1, which no place on the page has.
    const auto number = [&](std::size_t at, const char* name) {
        const std::size_t start = html.find(std::string(name) + "=\"", at);
        return start == std::string::npos ? -1.0 : std::stod(html.substr(start + std::strlen(name) + 2));
    };
    for (std::size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
        const std::size_t open = html.find('>', at);
        const std::size_t close = html.find("</word>", open);
        words.push_back({html.substr(open + 1, close - open - 1), number(at, "xMin"), number(at, "yMin"), number(at, "xMax")});
    }
    return words;
}

TEST_F(QtPrintTest, TextStartsInsideTheMarginsOnEveryPage) {
    // About 28.35 points to the centimetre.
    constexpr double kPointsPerCm = 72 / 2.54;
    constexpr double kBorderPoints = 18;  // a quarter inch
    struct Case {
        const char* name;
        double left;
        double top;
    };
    // Margins count from the quarter-inch border, not from the paper's edge. For 1.25 cm the left
    // edge is expected at 18 + 35.4 = 53.4 points and accepted from 52.4 to 56.4; for 2 cm the top
    // is expected at 74.7 and accepted from 73.7 to 86.7.
    const Case kCases[] = {{"no margins", 0, 0}, {"layout margins", 1.25, 2}};
    for (const Case& c : kCases) {
        TestFolder folder("qt-print");
        TOrvPrinter printer;
        printer.SetOutputFolder(folder.Path().string());
        printer.SetMarginLeft(c.left);
        printer.SetMarginTop(c.top);
        printer.BeginDoc();
        printer.Write(TextBytes("FIRST\r\nSECOND\fNEXTPAGE"));
        printer.EndDoc();
        const std::vector<WordBox> words = Words(printer.LastOutputFile());
        ASSERT_EQ(3u, words.size()) << c.name << test::PdfText(printer.LastOutputFile(), "-bbox");
        for (const WordBox& word : words) {
            EXPECT_GE(word.left, kBorderPoints + c.left * kPointsPerCm - 1) << c.name << " " << word.word;
            EXPECT_LE(word.left, kBorderPoints + c.left * kPointsPerCm + 3) << c.name << " " << word.word;
        }
        EXPECT_GE(words[0].top, kBorderPoints + c.top * kPointsPerCm - 1) << c.name;
        EXPECT_LE(words[0].top, kBorderPoints + c.top * kPointsPerCm + 12) << c.name;
        // Index 2 is "NEXTPAGE", the first word after the form feed, so both tops belong to the
        // first line of a page.
        EXPECT_NEAR(words[0].top, words[2].top, 0.5) << c.name << ": the next page starts where the first did";
    }
}

// A run is drawn at once, each character on its own cell: the words' left edges keep the
// pitch the printer measured, a blank cell included.
TEST_F(QtPrintTest, ARunPutsEveryCharacterOnItsCell) {
    TestFolder folder("qt-print");
    TOrvPrinter printer;
    printer.SetOutputFolder(folder.Path().string());
    printer.BeginDoc();
    // Counted in cells from 0, K stands at 11 (ten letters and a blank) and U at 23 (ten more
    // letters and two blanks). On the second line the accented word starts at 6. These are the
    // factors of the pitch below.
    printer.Write(TextBytes("ABCDEFGHIJ KLMNOPQRST  UV\r\n\xC4RGER \xE9t\xE9"));
    printer.EndDoc();
    std::map<std::string, double> left;
    // Keyed by the word's text, so the words of the job must differ from one another for the count
    // of five to hold.
    for (const WordBox& word : Words(printer.LastOutputFile())) left[word.word] = word.left;
    ASSERT_EQ(5u, left.size()) << test::PdfText(printer.LastOutputFile(), "-bbox");
    // Taking the width of 100 characters spreads any rounding of the total over 100 cells. The
    // factor 72 / kResolution turns device pixels into the points of the word boxes.
    const double pitch = printer.PrinterObject().MeasureText(std::string(100, 'W')).Width / 100.0 * 72.0 /
                         QtPrintDevice::kResolution;
    EXPECT_NEAR(11 * pitch, left["KLMNOPQRST"] - left["ABCDEFGHIJ"], 0.3);
    EXPECT_NEAR(23 * pitch, left["UV"] - left["ABCDEFGHIJ"], 0.3);
    EXPECT_NEAR(6 * pitch, left["\xC3\xA9t\xC3\xA9"] - left["\xC3\x84RGER"], 0.3);
    EXPECT_NEAR(left["ABCDEFGHIJ"], left["\xC3\x84RGER"], 0.3);
}

// Widths come from the face's advances measured once; they must be what Qt measures for the
// same text, for every printable character of the display set and for mixed text.
TEST_F(QtPrintTest, TextIsMeasuredAsQtMeasuresIt) {
    // At 300 pixels an inch these sizes round in both directions: 8 points is 33.3 pixels and
    // becomes 33, 10 is 41.7 and becomes 42, 11 is 45.8 and becomes 46. The font built here must
    // round as the device does, or the widths differ.
    for (const int size : {8, 10, 11}) {
        QtPrintDevice device;
        device.SetFont({"Courier New", 0, 0, size});
        QFont font(PrintFamily("Courier New"));
        font.setPixelSize(static_cast<int>(std::lround(size * QtPrintDevice::kResolution / 72.0)));
        const QFontMetrics metrics(font);
        std::string all;
        for (int c = 1; c < 256; ++c) {
            // Control characters have no glyph: Qt's fallback search for them is its own.
            if (QChar(AnsiToUnicode(static_cast<unsigned char>(c))).category() == QChar::Other_Control) continue;
            // Seven copies let a small error in one advance add up to a visible difference.
            const std::string text(7, static_cast<char>(c));
            all += static_cast<char>(c);
            ASSERT_EQ(metrics.horizontalAdvance(DisplayToQString(text)), device.MeasureText(text).Width)
                << "byte " << c << " at " << size << " points";
        }
        // One string of all the characters kept above also checks the sum of unlike neighbours,
        // which the runs of one character cannot.
        EXPECT_EQ(metrics.horizontalAdvance(DisplayToQString(all)), device.MeasureText(all).Width) << size;
        EXPECT_EQ(metrics.height(), device.MeasureText("W").Height) << size;
    }
}

// Joins the .LOG files of a folder. The order in which a directory is iterated is unspecified, so
// search the result for a message rather than comparing it whole.
std::string LogFilesText(const std::filesystem::path& folder) {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".LOG") continue;
        std::ifstream file(entry.path(), std::ios::binary);
        text.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return text;
}

TEST_F(QtPrintTest, AFaceThatIsNotInstalledPrintsInAFixedPitchOneAndTheLogSaysSo) {
    TestFolder logs("qt-print-log");
    // The log folder and level belong to the process. They are kept here and put back before the
    // checks, so that later tests do not log into this test's folder.
    const std::string oldDir = LogDir();
    const int oldLevel = LogLevel();
    SetLogDir(logs.Path().string());
    SetLogLevel(1);
    for (const char* face : {"Lucida Console", "No Such Face 7f3a", "Courier New"}) {
        QtPrintDevice device;
        device.SetFont({face, 0, 0, 10});
        const int narrow = device.MeasureText(std::string(40, 'i')).Width;
        EXPECT_GT(narrow, 0) << face;
        // Forty narrow letters as wide as forty broad ones show a fixed pitch, whichever face
        // stands in for the missing one.
        EXPECT_EQ(narrow, device.MeasureText(std::string(40, 'W')).Width) << face;
        EXPECT_EQ(narrow, device.MeasureText(std::string(20, 'i') + std::string(20, 'W')).Width) << face;
    }
    // Flushed before the files are read, so that messages still waiting are in them.
    FlushProcessLog();
    SetLogLevel(0);
    const std::string log = LogFilesText(logs.Path());
    SetLogDir(oldDir);
    SetLogLevel(oldLevel);
    EXPECT_NE(std::string::npos, log.find("\"Lucida Console\" is not installed as a fixed-pitch face")) << log;
    EXPECT_NE(std::string::npos, log.find("\"No Such Face 7f3a\"")) << log;
    EXPECT_EQ(std::string::npos, log.find("\"Courier New\" is not")) << log;
}

TEST_F(QtPrintTest, AnAbortedDocumentLeavesNoPdfAndTheNextHoldsOnlyItsOwnLines) {
    TestFolder folder("qt-print");
    TOrvPrinter printer;
    printer.SetOutputFolder(folder.Path().string());
    printer.BeginDoc();
    printer.Write(TextBytes("CUT SHORT\r\n"));
    printer.AbortDoc();
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    EXPECT_EQ("", printer.LastOutputFile());
    // The same printer is used again, so anything the aborted job left behind would show in this
    // PDF.
    printer.BeginDoc();
    printer.Write(TextBytes("WHOLE JOB\r\n"));
    printer.EndDoc();
    EXPECT_EQ((std::vector<std::string>{"WHOLE JOB", "<page>"}), Lines(test::PdfText(printer.LastOutputFile())));
}

TEST_F(QtPrintTest, AJobIsDrawnOnlyByTheThreadThatBeganIt) {
    TestFolder folder("qt-print");
    QtPrintDevice device;
    device.BeginJob({"t", false, folder.Path("a.pdf")});
    std::string raised;
    // Raised catches inside the new thread, because an exception that leaves a thread's function
    // ends the process. The join comes before raised is read, so the two threads never touch it at
    // once.
    std::thread other([&] { raised = Raised([&] { device.DrawChar(0, 0, 'A'); }); });
    other.join();
    EXPECT_EQ("PrintDeviceError: a job is drawn by the thread that began it", raised);
    // The job is still open after the refusal, and the thread that began it ends it.
    device.EndJob();
}

TEST_F(QtPrintTest, APdfThatCannotBeWrittenDoesNotStart) {
    TestFolder folder("qt-print");
    QtPrintDevice device;
    // The path leads through a folder that the test has not made, so the PDF cannot be created and
    // BeginJob has to fail rather than a later drawing call.
    EXPECT_EQ("PrintDeviceError: the page device did not open",
              Raised([&] { device.BeginJob({"t", false, folder.Path("absent/a.pdf")}); }));
}

// A plain TEST, since the fixture would make the application whose absence is tested.
TEST(QtPrintWithoutApplication, BeginDocSaysWhatIsMissing) {
    // In this style the child process starts the test program afresh and runs this test alone, so
    // an application made by an earlier test in the parent does not exist there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports by exit code: 0 for the expected message, 1 for another or none, 2 if an
    // application exists after all. _Exit leaves without running static destructors.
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
