// A full host page of 66 lines of 132 columns, printed as a printer session prints a job with
// no layout: the printer of its own, in its first settings (Courier New 8, line spacing 2,
// landscape), the interpreter's bottom margin from the printer's Lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "printing/OrvPrinter.h"
#include "printing/PrintJobOutput.h"
#include "printing/PrinterObjects.h"
#include "printing/qt/QtPrintDevice.h"
#include "tests/printing/ScsTestSupport.h"
#include "tests/printing/qt/QtTestApplication.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace host_page_sheets {

constexpr int kHostLines = 66;
constexpr int kHostColumns = 132;

// Line n reads "Lnn" and ends in "E" at column 132, the rest digits of its column.
std::string HostLine(int n) {
    std::string line = "L" + std::string(n < 10 ? "0" : "") + std::to_string(n);
    while (line.size() < kHostColumns - 1) line += static_cast<char>('0' + line.size() % 10);
    return line + "E";
}

// SHF 132 columns, SVF 66 lines, the lines with NL, a form feed at the end.
std::vector<std::uint8_t> HostPage() {
    std::string job = "2B C1 04 84 01 84 2B C2 04 42 01 42";
    for (int n = 1; n <= kHostLines; ++n) job += " '" + HostLine(n) + "' 15";
    return test::Job(job + " 0C");
}

// The lines a sheet holds by the printer's rule: a new sheet once the line count passes
// Lines, or once the next line would start below the bottom less two line heights.
int LinesPerSheet(TOrvPrinter& printer) {
    const int step = printer.CharHeight() + printer.LineSpacing();
    const int bottom = printer.PrinterObject().PageHeight();
    int lines = 1;
    while (lines + 1 <= printer.Lines() && lines * step <= bottom - 2 * step) ++lines;
    return lines;
}

TEST(HostPageSheets, A132ColumnPagePrintsEveryLineWholeOnTheSheetsTheLineRuleGives) {
    ::setenv("CUPS_SERVER", "127.0.0.1:9", 1);  // no queue: the A4 page of print to file
    test::EnsureQtApplication();
    InstallQtPrintDevices();
    TestFolder folder("host-page-sheets");
    {
        PrintJobOutput output(nullptr, test::Cp037());
        TOrvPrinter& printer = output.Printer();
        printer.SetOutputFolder(folder.Path().string());
        EXPECT_EQ(1, printer.Orientation());  // landscape
        // Landscape at 8 points holds the host's line: nothing wraps.
        EXPECT_GE(printer.Columns(), kHostColumns);
        output.SetSendToPrinter(true);
        ASSERT_TRUE(output.StartDocument("Orvane 3287"));
        output.Scs().SetBottomMargin(printer.Lines());
        const std::string text = output.Scs().Process(HostPage(), 0, true).Text;
        ASSERT_EQ('\f', text.back());
        output.Print(text.substr(0, text.size() - 1));  // as the session hands it: no final form feed
        ASSERT_TRUE(output.EndDocument());

        const std::string pdf = test::PdfText(printer.LastOutputFile());
        const int perSheet = LinesPerSheet(printer);
        const int sheets = (kHostLines + perSheet - 1) / perSheet;
        EXPECT_EQ(2, sheets);  // 66 lines; a landscape A4 sheet holds fewer at 8 points
        EXPECT_EQ(static_cast<std::size_t>(sheets), std::count(pdf.begin(), pdf.end(), '\f')) << pdf;
        // Every line whole on one printed line, and in order across the sheets.
        std::size_t at = 0;
        for (int n = 1; n <= kHostLines; ++n) {
            const auto found = pdf.find(HostLine(n), at);
            ASSERT_NE(std::string::npos, found) << "line " << n << " is not whole";
            at = found;
        }
        // The sheet ends where the rule says.
        const auto secondSheet = pdf.find('\f');
        EXPECT_LT(pdf.find(HostLine(perSheet)), secondSheet);
        EXPECT_GT(pdf.find(HostLine(perSheet + 1)), secondSheet);
    }
    SetPrintDeviceFactory({});
}

}  // namespace host_page_sheets
}  // namespace orv
