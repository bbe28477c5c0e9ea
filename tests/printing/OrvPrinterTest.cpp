/*
 * Drives TOrvPrinter against recording devices and checks what reaches them: drawn characters in
 * text mode, raw bytes in PostScript mode. The fixture's factory has to be in place before a
 * printer is made, and Install swaps it for a test that needs other queues. A document runs from
 * BeginDoc through Write to EndDoc, after which Rendered or the device's own records give the
 * result. The other tests cover the page limits, the settings tied to them and the exact error
 * texts.
 */
#include "printing/OrvPrinter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "printing/PrinterObjects.h"
#include "tests/support/HexBytes.h"
#include "tests/support/Raised.h"
#include "tests/support/RecordingPrintDevice.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

using test::RecordingPrintDevice;

using test::TextBytes;

// Every printer of a test gets a recording device: the shared one and each private one.
class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override { Install({"Office", "Lab"}, false); }
    // The factory holds a pointer to this fixture, so it has to go before the fixture does.
    void TearDown() override { SetPrintDeviceFactory({}); }

    void Install(std::vector<std::string> printers, bool postScript) {
        // The list and the flag are captured by value, since the factory runs long after Install
        // has returned.
        SetPrintDeviceFactory([this, printers, postScript] {
            auto device = std::make_shared<RecordingPrintDevice>(printers, postScript);
            m_devices.push_back(device);
            return device;
        });
    }
    // The cast relies on the shared device coming from Install's factory, which makes nothing but
    // RecordingPrintDevice.
    RecordingPrintDevice& Shared() { return static_cast<RecordingPrintDevice&>(*SharedPrintDevice()); }

    // Pages as "[y:text|y:text][...]".
    static std::string Rendered(RecordingPrintDevice& device) {
        std::string out;
        // The device counts pages from 1. A page without text still gives its brackets, which is
        // how empty pages show in the expected strings.
        for (int page = 1; page <= device.Pages(); ++page) {
            out += "[";
            const auto lines = device.PageLines(page);
            for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "|" : "") + lines[i];
            out += "]";
        }
        return out;
    }

    // Keeps a reference to each device the factory has made, so it lives as long as the fixture.
    std::vector<std::shared_ptr<RecordingPrintDevice>> m_devices;
};

// Courier New 8 on the recording device: 8 x 16 pixel characters, lines 18 pixels apart,
// 800 x 1000 pixel pages.
TEST_F(PrinterTest, DefaultsTakeTheLimitsOfThePage) {
    TOrvPrinter printer;
    EXPECT_EQ(0, printer.Mode());
    EXPECT_EQ("Courier New", printer.Font().Name);
    EXPECT_EQ(8, printer.Font().Size);
    EXPECT_EQ(2, printer.LineSpacing());
    EXPECT_EQ(57, printer.MaxLines());  // 1000 div 18 + 2
    EXPECT_EQ(99, printer.MaxColumns());  // 800 div 8 - 1
    EXPECT_EQ(57, printer.Lines());
    EXPECT_EQ(99, printer.Columns());
    EXPECT_EQ("PrinterLayouts", printer.SubKey());
}

TEST_F(PrinterTest, LimitsMoveLinesAndColumnsOnlyWhenTheyMove) {
    struct Case {
        const char* name;
        std::function<void(TOrvPrinter&)> change;
        int maxLines, maxColumns, lines, columns;
    };
    // Size 10 gives 10 x 20 pixel characters: 1000 div 22 + 2 = 47 lines and 800 div 10 - 1 = 79
    // columns. Landscape swaps the page sides: 800 div 18 + 2 = 46 and 1000 div 8 - 1 = 124. With
    // margins, 900 div 18 + 2 = 52 and 750 div 8 - 1 = 92. A count jumps to its new limit when
    // that limit moves and otherwise keeps the 30 or 40 set below.
    const Case cases[] = {
        {"same spacing keeps the counts", [](TOrvPrinter& p) { p.SetLineSpacing(2); }, 57, 99, 30, 40},
        {"larger font", [](TOrvPrinter& p) { p.SetFont({"Courier New", 0, 0, 10}); }, 47, 79, 47, 79},
        {"landscape", [](TOrvPrinter& p) { p.SetOrientation(1); }, 46, 124, 46, 124},
        {"no spacing moves lines only", [](TOrvPrinter& p) { p.SetLineSpacing(0); }, 64, 99, 64, 40},
        {"margins count at the next recalculation",
         [](TOrvPrinter& p) {
             p.SetMarginLeft(0.635);  // 25 pixels
             p.SetMarginRight(0.635);
             p.SetMarginTop(1.27);  // 50 pixels
             p.SetMarginBottom(1.27);
             // The margin setters leave the limits alone, so the recalculation has to be asked
             // for.
             p.RecalcLimits();
         },
         52, 92, 52, 92},
    };
    for (const auto& c : cases) {
        SetUp();
        TOrvPrinter printer;
        // Both values lie below the default limits, which tells a count that was kept from one
        // that was reset.
        printer.SetLines(30);
        printer.SetColumns(40);
        c.change(printer);
        EXPECT_EQ(c.maxLines, printer.MaxLines()) << c.name;
        EXPECT_EQ(c.maxColumns, printer.MaxColumns()) << c.name;
        EXPECT_EQ(c.lines, printer.Lines()) << c.name;
        EXPECT_EQ(c.columns, printer.Columns()) << c.name;
    }
}

TEST_F(PrinterTest, TextLayout) {
    struct Case {
        const char* name;
        std::string input;
        std::string pages;
        // -1 leaves the printer's own limit in place; 0 is a real setting and is passed on.
        int lines = -1;
        int columns = -1;
        double marginLeft = 0;
    };
    const Case cases[] = {
        {"plain lines", "AB\r\nCD", "[0:AB|18:CD]"},
        {"line feeds at a page top are dropped", "\n\nA\f\n\nB", "[0:A][0:B]"},
        {"break after Lines", "1\n2\n3\n4\n5", "[0:1|18:2|36:3][0:4|18:5]", 3},
        {"form feed on an empty page", "\f\fA", "[][][0:A]"},
        {"wrap at Columns", "ABCDEFGHIJKLMNO", "[0:ABCDEFGHIJ|18:KLMNO]", -1, 10},
        {"text after a carriage return overprints", "ABCDEFGH\rXY\nZ", "[0:XYCDEFGH|18:Z]"},
        {"NUL prints as a blank", std::string("A\0B", 3), "[0:A B]"},
        {"Columns 0 takes one character a line", "ABC", "[0:A|18:B|36:C]", -1, 0},
        {"tab from the page edge", "\tX", "[0:        X]"},
        {"tab beyond the right limit starts a line", "ABCDEFGHIJ\tX", "[0:ABCDEFGHIJ|18:X]", -1, 10},
        {"automatic break then line feed at the top", "1\n2\n\nX", "[0:1|18:2][0:X]", 2},
    };
    for (const auto& c : cases) {
        SetUp();
        TOrvPrinter printer;
        if (c.lines >= 0) printer.SetLines(c.lines);
        if (c.columns >= 0) printer.SetColumns(c.columns);
        printer.SetMarginLeft(c.marginLeft);
        printer.BeginDoc();
        printer.Write(TextBytes(c.input));
        printer.EndDoc();
        EXPECT_EQ(c.pages, Rendered(Shared())) << c.name;
    }
}

TEST_F(PrinterTest, CarriageReturnOverprintsAtTheSamePlaces) {
    TOrvPrinter printer;
    printer.BeginDoc();
    printer.Write(TextBytes("AB\rAB\nC"));
    printer.EndDoc();
    std::string draws;
    // Rendered shows one character per place, so overprinting AB with AB would look like a single
    // pass. The list of draws shows both.
    for (const auto& d : Shared().Draws()) draws += std::to_string(d.x) + "," + std::to_string(d.y) + d.ch + " ";
    EXPECT_EQ("0,0A 8,0B 0,0A 8,0B 0,18C ", draws);
}

TEST_F(PrinterTest, TabStopsCountFromThePageEdgeNotTheMargin) {
    TOrvPrinter printer;
    printer.SetMarginLeft(0.254);  // 10 pixels; stops every 64 pixels
    printer.BeginDoc();
    printer.Write(TextBytes("\tX\rA"));
    printer.EndDoc();
    // The tab draws nothing itself. X lands on the stop at 64 rather than 74, and the carriage
    // return takes A back to the margin at 10.
    ASSERT_EQ(2u, Shared().Draws().size());
    EXPECT_EQ(64, Shared().Draws()[0].x);
    EXPECT_EQ(10, Shared().Draws()[1].x);
}

TEST_F(PrinterTest, Messages) {
    struct Case {
        const char* name;
        std::function<void(TOrvPrinter&)> call;
        std::string raised;
    };
    // Texts are compared in full, with the exception class in front; "none" means nothing was
    // raised. The limits 57 and 99 are those of the default font and page.
    const Case cases[] = {
        {"lines above the limit", [](TOrvPrinter& p) { p.SetLines(58); }, "EPrinter: Lines must be between 0 and 57"},
        {"lines below 0", [](TOrvPrinter& p) { p.SetLines(-1); }, "EPrinter: Lines must be between 0 and 57"},
        {"columns above the limit", [](TOrvPrinter& p) { p.SetColumns(100); },
         "EPrinter: Cols must be between 0 and 99"},
        {"printing twice",
         [](TOrvPrinter& p) {
             p.BeginDoc();
             p.BeginDoc();
         },
         "EPrinter: The printer is alredy printing"},
        {"mode while printing",
         [](TOrvPrinter& p) {
             p.BeginDoc();
             p.SetMode(1);
         },
         "EPrinter: The printer is alredy printing"},
        {"margin while printing",
         [](TOrvPrinter& p) {
             p.BeginDoc();
             p.SetMarginTop(1);
         },
         "EPrinter: The printer is alredy printing"},
        {"text without a document", [](TOrvPrinter& p) { p.Write(TextBytes("A")); },
         "EPrinter: There was an error writing to the printer"},
        {"PostScript to a text printer",
         [](TOrvPrinter& p) {
             p.SetMode(1);
             p.BeginDoc();
             p.Write(TextBytes("%!PS"));
         },
         "EPrinter: There isn\xB4t a PostScript printer"},
        {"job not taken",
         [this](TOrvPrinter& p) {
             // The failure is armed on the shared device before the document starts and surfaces
             // at EndDoc.
             Shared().SetFailEndJob(true);
             p.BeginDoc();
             p.EndDoc();
         },
         "EPrinter: There was an error writing to the printer"},
        {"empty write does nothing", [](TOrvPrinter& p) { p.Write({}); }, "none"},
        {"end without a document does nothing", [](TOrvPrinter& p) { p.EndDoc(); }, "none"},
    };
    for (const auto& c : cases) {
        SetUp();
        TOrvPrinter printer;
        EXPECT_EQ(c.raised, Raised([&] { c.call(printer); })) << c.name;
    }
}

TEST_F(PrinterTest, NegativeMarginReadsZeroAndOtherModesReadText) {
    TOrvPrinter printer;
    printer.SetMarginLeft(-1);
    EXPECT_EQ(0.0, printer.MarginLeft());
    // Only reading back is checked: an unknown mode reads as 0, text.
    printer.SetMode(7);
    EXPECT_EQ(0, printer.Mode());
}

TEST_F(PrinterTest, NoPrinterInstalled) {
    // Replaces the two queues from SetUp before the printer is made.
    Install({}, false);
    TOrvPrinter printer;
    EXPECT_EQ("EPrinter: Printer selected is not valid", Raised([&] { printer.BeginDoc(); }));
    printer.SetMode(1);
    EXPECT_EQ("EPrinter: Printer selected is not valid", Raised([&] { printer.BeginDoc(); }));
    std::vector<std::uint8_t> record;
    // Saving still works without a printer: 2 bytes of version, 5 of string header and 256 of name
    // put n at offset 263.
    printer.SaveToStream(record);
    // Version, 256 NUL bytes of name, n = 0, then the fields.
    EXPECT_EQ("02 04 0C 00 01 00 00", test::Hex(std::span(record).first(7)));
    EXPECT_EQ(std::vector<std::uint8_t>(256, 0), std::vector<std::uint8_t>(record.begin() + 7, record.begin() + 263));
    // n = 0 means no block follows; the next field is mode 1, set above.
    EXPECT_EQ("02 00 02 01", test::Hex(std::span(record).subspan(263, 4)));
}

TEST_F(PrinterTest, PostScriptReachesThePrinterAsSent) {
    Install({"Laser"}, true);
    TOrvPrinter printer;
    EXPECT_TRUE(printer.IsPostScript());
    printer.PrinterObject().SetTitle("job 1");
    printer.SetMode(1);
    printer.BeginDoc();
    // The literal has nine characters, one of them a NUL, so the length of 10 also sends its
    // terminating NUL. The line feed, form feed and carriage return would be acted on in text
    // mode.
    const std::string_view data("%!PS\n\f\r\0x", 10);
    printer.Write(TextBytes(data));
    printer.NewPage();
    printer.EndDoc();
    // NewPage leaves no event here; page breaks are up to the PostScript data.
    const std::vector<std::string> expected{"begin job 1 raw=1 file=", "raw " + std::string(data), "end"};
    EXPECT_EQ(expected, Shared().Events());
    EXPECT_EQ("EPrinter: There was an error writing to PostScript Printer",
              Raised([&] { printer.Write(TextBytes("after the end")); }));
}

}  // namespace
}  // namespace orv
