/*
 * Pins down the stored record of TOrvPrinter: the bytes SaveToStream writes as version 4, and what
 * LoadFromStream makes of versions 1 to 4. Expected records are spelled as hex text, with Text,
 * Zeros and Name256 building the long stretches, and go through FromHex. The fixture installs a
 * factory of recording devices before a printer is made and clears it afterwards, so limits are
 * worked out on a known page. Saved turns a printer back into bytes wherever two records are
 * compared.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Filer.h"
#include "printing/DeviceModeBlock.h"
#include "printing/OrvPrinter.h"
#include "printing/PrinterObjects.h"
#include "tests/support/HexBytes.h"
#include "tests/support/RecordingPrintDevice.h"

namespace orv {
namespace {

using test::FromHex;
using test::Hex;
using test::RecordingPrintDevice;

std::string Text(std::string_view text) { return Hex(text) + " "; }
std::string Zeros(std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += "00 ";
    return out;
}
// Long string form: tag 0C, the length 256 in four bytes with the low one first, then the name
// filled up with NULs. The name must not exceed 256 characters, or the unsigned subtraction wraps.
std::string Name256(std::string_view name) { return "0C 00 01 00 00 " + Text(name) + Zeros(256 - name.size()); }

// The name takes 1 tag + 4 length + 256 text = 261 bytes. The 3 for n hold for a block of 156
// bytes, written as 03 9C 00; a count small enough for the two-byte form would move the block.
constexpr std::size_t kBlockAt = 2 + 261 + 3;  // version, name, n

class PrinterRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPrintDeviceFactory([] { return std::make_shared<RecordingPrintDevice>(); });
    }
    void TearDown() override { SetPrintDeviceFactory({}); }

    static std::vector<std::uint8_t> Saved(TOrvPrinter& printer) {
        std::vector<std::uint8_t> record;
        printer.SaveToStream(record);
        return record;
    }
};

TEST_F(PrinterRecordTest, VersionFourIsWrittenByteExact) {
    TOrvPrinter printer;
    // 32 bytes of name, 24 of settings and 100 zeros make 156 bytes, the 9C 00 that stands both
    // inside the block and in front of it.
    const std::string block = Text("Office") + Zeros(26) + "01 04 00 00 9C 00 00 00 03 01 00 00 01 00 01 00 " +
                              "00 00 00 00 00 00 01 00 " + Zeros(100);
    const std::string fields = "02 00 06 0B " + Text("Courier New") +
                               "02 00 02 00 02 08 02 02 02 63 02 39 02 63 02 39 ";
    // Left, right, top and bottom, each a tag 05 and a ten-byte extended float with the low byte
    // first. 1.5 ends in C0 FF 3F: exponent 3FFF for 2 to the power 0, mantissa C0... for 1.5.
    const std::string margins = "05 00 00 00 00 00 00 00 00 00 00 05 00 00 00 00 00 00 00 C0 FF 3F "
                                "05 00 D8 A3 70 3D 0A D7 A3 F8 3F 05 00 90 C2 F5 28 5C 8F A2 00 40";
    printer.SetMarginRight(1.5);
    printer.SetMarginTop(0.01);
    printer.SetMarginBottom(2.54);
    EXPECT_EQ(Hex(FromHex("02 04 " + Name256("Office") + "03 9C 00 " + block + fields + margins)), Hex(Saved(printer)));
}

TEST_F(PrinterRecordTest, RoundTripRestoresEveryField) {
    TOrvPrinter source;
    source.SetPrinterName("lab");  // queues are found without regard to case
    source.SetMode(1);
    source.SetFont({"Arial", 0, 0x0000FF, 10});
    source.SetLineSpacing(3);
    source.SetOrientation(1);
    // The counts come after font, spacing and orientation, because a limit that moves takes its
    // count along and would overwrite 50 and 30.
    source.SetColumns(50);
    source.SetLines(30);
    source.SetMarginLeft(1.5);
    source.SetMarginRight(0.01);
    source.SetMarginTop(2.54);
    const auto record = Saved(source);

    TOrvPrinter target;
    target.SetOwnPrinter(true);
    // The source has already selected Lab, yet the target still stands at Office, so the Lab found
    // after loading can only come from the record.
    EXPECT_EQ("Office", target.PrinterName());
    std::vector<std::uint8_t> stream = record;
    stream.push_back(0x99);  // what follows the record stays unread
    EXPECT_EQ(record.size(), target.LoadFromStream(stream));
    EXPECT_EQ("Lab", target.PrinterName());
    EXPECT_EQ("Lab", target.PrinterObject().SelectedPrinter());
    EXPECT_EQ(1, target.Mode());
    EXPECT_EQ("Arial", target.Font().Name);
    EXPECT_EQ(0x0000FFu, target.Font().Color);
    EXPECT_EQ(10, target.Font().Size);
    EXPECT_EQ(3, target.LineSpacing());
    EXPECT_EQ(1, target.Orientation());
    EXPECT_EQ(50, target.Columns());
    EXPECT_EQ(30, target.Lines());
    EXPECT_EQ(source.MaxColumns(), target.MaxColumns());
    EXPECT_EQ(source.MaxLines(), target.MaxLines());
    EXPECT_EQ(1.5, target.MarginLeft());
    EXPECT_EQ(0.01, target.MarginRight());
    EXPECT_EQ(2.54, target.MarginTop());
    // Saving again also covers what has no check of its own above, such as the bottom margin.
    EXPECT_EQ(Hex(record), Hex(Saved(target)));
}

// A block from another machine carries driver fields we never set; it goes back unchanged.
TEST_F(PrinterRecordTest, ForeignDeviceBlockIsWrittenBackUnchanged) {
    for (const int orientation : {0, 1}) {
        auto block = MakeDeviceMode("Lab", orientation, kPaperA4, 3);
        // Offset 34 lies right behind the 01 04 of the block and 120 in its zero tail. Both are 00
        // in the block of the byte-exact test, so a block rebuilt on saving would show up here.
        block[34] = 0x77;
        block[120] = 0x55;
        FilerWriter writer(FilerStringMode::Bytes);
        writer.WriteInteger(4);
        writer.WriteString(std::string("Lab") + std::string(253, '\0'));
        writer.WriteInteger(static_cast<int>(block.size()));
        writer.WriteRaw(block);
        const auto head = writer.Bytes();
        TOrvPrinter printer;
        printer.LoadFromStream(head);  // ends after the block; the rest keeps its defaults
        // Version 4 has no orientation field of its own; the value is taken out of the block.
        EXPECT_EQ(orientation, printer.Orientation());
        const auto again = Saved(printer);
        EXPECT_EQ(Hex(block), Hex(std::span(again).subspan(kBlockAt, block.size())));
    }
}

struct LegacyCase {
    const char* name;
    std::string hex;
    std::string printer;
    int mode, orientation, columns, lines, maxColumns, maxLines;
};

// Arial 10 with spacing 1 on an upright page: at most 79 columns and 49 lines.
const std::string kArial = "06 05 " + Text("Arial") + "02 00 02 00 02 0A 02 01 ";

TEST_F(PrinterRecordTest, ReadsVersionsOneToFourWithTheirRules) {
    // Versions 1 and 2 store mode, short name and orientation; 3 and 4 store the padded name and a
    // block before the mode. In the second case columns 127 exceed the limit of 99, so reading
    // stops there: columns stay 99 and the 30 for lines is not used, leaving 40. Version 3 takes
    // the same 127 although its stored limit is 40. The cut record ends after the font name, so
    // the limits remain those of the default font.
    const LegacyCase cases[] = {
        {"version 1", "02 01 02 00 06 03 " + Text("Lab") + "02 00 " + kArial + "02 14 02 1E", "Lab", 0, 0, 20, 30,
         79, 49},
        {"version 1 checks columns and stops", "02 01 02 01 06 03 " + Text("Lab") + "02 01 " + kArial + "02 7F 02 1E",
         "Lab", 1, 1, 99, 40, 99, 40},
        {"version 2 adds the limits", "02 02 02 00 06 03 " + Text("Lab") + "02 00 " + kArial + "02 14 02 1E 02 28 02 32",
         "Lab", 0, 0, 20, 30, 40, 50},
        {"version 3 stores counts unchecked and skips an absent printer's block",
         "02 03 " + Name256("Old") + "02 02 AA BB 02 01 " + kArial + "02 7F 02 1E 02 28 02 32", "Old", 1, 0, 127, 30,
         40, 50},
        {"version 4 of an absent printer", "02 04 " + Name256("Gone") + "02 00 02 01 " + kArial +
         "02 32 02 1E 02 46 02 28 05 00 00 00 00 00 00 00 C0 FF 3F "
         "05 00 00 00 00 00 00 00 00 00 00 05 00 00 00 00 00 00 00 00 00 00 05 00 00 00 00 00 00 00 00 00 00",
         "Gone", 1, 0, 50, 30, 70, 40},
        {"a cut record keeps what was read", "02 04 " + Name256("Gone") + "02 00 02 01 06 05 " + Text("Arial"), "Gone",
         1, 0, 99, 57, 99, 57},
    };
    for (const auto& c : cases) {
        SetUp();
        TOrvPrinter printer;
        const auto bytes = FromHex(c.hex);
        printer.LoadFromStream(bytes);
        EXPECT_EQ(c.printer, printer.PrinterName()) << c.name;
        EXPECT_EQ(c.mode, printer.Mode()) << c.name;
        EXPECT_EQ(c.orientation, printer.Orientation()) << c.name;
        EXPECT_EQ(c.columns, printer.Columns()) << c.name;
        EXPECT_EQ(c.lines, printer.Lines()) << c.name;
        EXPECT_EQ(c.maxColumns, printer.MaxColumns()) << c.name;
        EXPECT_EQ(c.maxLines, printer.MaxLines()) << c.name;
    }
}

TEST_F(PrinterRecordTest, VersionFourSetsMarginsThroughTheirSetters) {
    TOrvPrinter printer;
    // The second margin ends in 80 FF BF: BF instead of 3F in the last byte is the sign bit, which
    // makes it -1.
    const auto bytes = FromHex("02 04 " + Name256("Gone") + "02 00 02 00 " + kArial +
                               "02 32 02 1E 02 46 02 28 05 00 00 00 00 00 00 00 C0 FF 3F "
                               "05 00 00 00 00 00 00 00 80 FF BF 05 00 D8 A3 70 3D 0A D7 A3 F8 3F "
                               "05 00 90 C2 F5 28 5C 8F A2 00 40");
    printer.LoadFromStream(bytes);
    EXPECT_EQ("Arial", printer.Font().Name);
    EXPECT_EQ(1.5, printer.MarginLeft());
    EXPECT_EQ(0.0, printer.MarginRight());  // -1 stored as 0
    EXPECT_EQ(0.01, printer.MarginTop());
    EXPECT_EQ(2.54, printer.MarginBottom());
}

}  // namespace
}  // namespace orv
