/*
 * Prints through TOrvPrinter and the Qt print device onto the queues of a private CUPS scheduler,
 * then compares what the queue's device received with what was written. Text mode must arrive as a
 * PDF holding the text in order, and PostScript mode as the same bytes. Two failures must surface
 * as EPrinter: PostScript written to a queue that does not take it, and a document ended after the
 * scheduler has gone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "printing/OrvPrinter.h"
#include "printing/PrinterObjects.h"
#include "printing/qt/QtPrintDevice.h"
#include "tests/printing/qt/QtTestApplication.h"
#include "tests/support/CupsPeer.h"
#include "tests/support/PdfText.h"
#include "tests/support/Raised.h"
#include "tests/support/TestFolder.h"
#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using namespace std::chrono_literals;

using test::TextBytes;

// Jobs on a private scheduler whose queues keep what reaches their device.
class CupsPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureQtApplication();
        ASSERT_TRUE(m_cups.Started()) << m_cups.Problem();
        InstallQtPrintDevices();
    }
    void TearDown() override { SetPrintDeviceFactory({}); }

    // The bytes of the first job the queue's device received.
    std::string Received(const std::string& queue) { return m_cups.Received(queue).value_or("(no job arrived)"); }

    // GoogleTest builds a new fixture for each test, so the test that stops its scheduler leaves
    // the others' running.
    test::CupsPeer m_cups;
};

TEST_F(CupsPrintTest, TextModeArrivesAsAPdfWithTheText) {
    TOrvPrinter printer;
    EXPECT_EQ("Capture", printer.PrinterObject().SelectedPrinter());  // the default queue
    printer.PrinterObject().SetTitle("invoice");
    printer.BeginDoc();
    printer.Write(TextBytes("INVOICE 42\r\nTOTAL 9.99\r\n"));
    printer.EndDoc();
    const std::string pdf = Received("Capture");
    ASSERT_TRUE(pdf.starts_with("%PDF")) << pdf.substr(0, 40);
    TestFolder folder("cups-print");
    const auto file = folder.Path() / "received.pdf";
    // The stream is a temporary: it closes at the end of the statement, so the bytes are on disk
    // before PdfText opens the file.
    std::ofstream(file, std::ios::binary) << pdf;
    const std::string text = test::PdfText(file.string());
    const auto first = text.find("INVOICE 42");
    ASSERT_NE(std::string::npos, first) << text;
    EXPECT_NE(std::string::npos, text.find("TOTAL 9.99", first)) << text;
}

TEST_F(CupsPrintTest, PostScriptReachesAPostScriptQueueByteForByte) {
    TOrvPrinter printer;
    printer.SetPrinterName("PostScript");
    ASSERT_TRUE(printer.IsPostScript());
    printer.SetMode(1);
    std::string data = "%!PS-Adobe-3.0\n/Courier findfont 12 scalefont setfont\n72 720 moveto (HELLO) show\n";
    // The length is given because the literal begins with a NUL, which would otherwise end it at
    // once. The five bytes show up text conversion or line-end changes on the way.
    data += std::string("\0\x01\xFF\r\n", 5);
    data += "showpage\n%%EOF\n";
    printer.BeginDoc();
    printer.Write(TextBytes(data));
    printer.EndDoc();
    EXPECT_EQ(data, Received("PostScript"));
}

TEST_F(CupsPrintTest, AQueueWithoutPostScriptIsRefused) {
    TOrvPrinter printer;
    printer.SetPrinterName("Pcl");
    EXPECT_FALSE(printer.IsPostScript());
    printer.SetMode(1);
    printer.BeginDoc();
    EXPECT_EQ("EPrinter: There isn\xB4t a PostScript printer", Raised([&] { printer.Write(TextBytes("%!PS\n")); }));
}

TEST_F(CupsPrintTest, AStoppedSchedulerFailsAtEndDoc) {
    TOrvPrinter printer;
    printer.BeginDoc();
    printer.Write(TextBytes("LOST\r\n"));
    // The scheduler goes down between Write and EndDoc: Write has already returned normally, and
    // the loss is reported when the document is handed over.
    ASSERT_TRUE(m_cups.Process().Terminate(20s)) << m_cups.Process().Describe();
    EXPECT_EQ("EPrinter: There was an error writing to the printer", Raised([&] { printer.EndDoc(); }));
}

}  // namespace
}  // namespace orv
