/*
 * Saves a printer's settings as an XML layout or a binary record, loads them into another printer
 * and compares the two. Settings flattens a printer to one line for that, and Configure gives the
 * printer values that differ from the defaults a load falls back on. Loading and setting follow
 * different rules: a load brings numbers into fixed bounds and may exceed the page's limits, while
 * a setter raises an error above them. The later tests put layouts into a profile store and cover
 * the margin text and the editor form. The device factory and the editor form are global, so
 * whoever sets one clears it again.
 */
#include "printing/PrinterLayoutXml.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/profiles/OrvProfiles.h"
#include "engine/profiles/XmlUtils.h"
#include "platform/Filer.h"
#include "printing/LayoutLimits.h"
#include "printing/MarginText.h"
#include "printing/OrvPrinter.h"
#include "printing/PrinterEditor.h"
#include "printing/PrinterObjects.h"
#include "tests/support/Raised.h"
#include "tests/support/RecordingPrintDevice.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

using printer_xml::GetPrinterLayout;
using printer_xml::NewPrinterLayout;
using test::RecordingPrintDevice;

// A file that cannot be opened gives an empty string and no error, so a missing golden file shows
// up as a failed comparison. Binary mode keeps the CR LF line ends.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a layout carries, in one comparable line.
std::string Settings(TOrvPrinter& printer) {
    // Hundredths of a centimetre, rounded half up by adding 0.5 and cutting: 1.234 gives 123.9 and
    // so 123. This holds for margins of zero or more.
    const auto margin = [](double cm) { return std::to_string(static_cast<int>(cm * 100 + 0.5)); };
    return printer.PrinterName() + " o" + std::to_string(printer.Orientation()) + " m" + margin(printer.MarginLeft()) +
           "," + margin(printer.MarginRight()) + "," + margin(printer.MarginTop()) + "," +
           margin(printer.MarginBottom()) + " f" + printer.Font().Name + "/" + std::to_string(printer.Font().Size) +
           "/" + std::to_string(printer.Font().Charset) + " id" + printer.Id() + " s" +
           std::to_string(printer.LineSpacing()) + " l" + std::to_string(printer.Lines()) + " c" +
           std::to_string(printer.Columns());
}

class PrinterLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each call makes a new device, so two printers in one test share no font, orientation or
        // open document.
        SetPrintDeviceFactory([] { return std::make_shared<RecordingPrintDevice>(); });
    }
    void TearDown() override { SetPrintDeviceFactory({}); }

    // Lab, landscape (1000 x 800 pixels), 10-pixel characters 23 pixels a line.
    static void Configure(TOrvPrinter& printer) {
        printer.SetPrinterName("Lab");
        printer.SetOrientation(1);
        printer.SetMarginLeft(1.25);
        printer.SetMarginRight(0.5);
        printer.SetMarginTop(2);
        // As a double 1.005 lies just below its decimal value, so its hundredths come to 100.49
        // and the saved layout has Bottom 100, not 101.
        printer.SetMarginBottom(1.005);
        printer.SetFont({"Lucida Console", 238, 0, 10});
        printer.SetLineSpacing(3);
        // SetLines and SetColumns refuse numbers above limits computed from the page, so they come
        // after the settings that shape the page.
        printer.SetLines(20);
        printer.SetColumns(75);
        printer.SetId("L-1");
    }
};

TEST_F(PrinterLayoutTest, SaveLayoutWritesTheGoldenDocument) {
    TOrvPrinter printer;
    Configure(printer);
    const auto layout = printer.SaveLayout("Wide \xFC");
    // This is the file form with the XML declaration; LayoutToXML below gives the bare element on
    // one line. The name is the argument of the call and no setting of the printer.
    EXPECT_EQ(WriteXmlText(*layout.Document()), ReadFile(ORV_TEST_DATA_DIR "/print/layout.xml"));
    EXPECT_EQ(printer.LayoutToXML("Wide \xFC"),
              "<PrinterLayout Name=\"Wide \xFC\" Printer=\"Lab\" Orientation=\"poLandscape\" Id=\"L-1\" Space=\"3\" "
              "Lines=\"20\" Columns=\"75\"><Margins Left=\"125\" Right=\"50\" Top=\"200\" Bottom=\"100\"/>"
              "<Font Name=\"Lucida Console\" Size=\"10\" Charset=\"238\"/></PrinterLayout>");
}

TEST_F(PrinterLayoutTest, RoundTripKeepsEverySetting) {
    TOrvPrinter source;
    Configure(source);
    // Stored as 123: a layout keeps hundredths, and Settings compares hundredths as well, so the
    // dropped third decimal is no difference here.
    source.SetMarginBottom(1.234);
    TOrvPrinter target;
    target.LoadLayout(source.SaveLayout("x"));
    EXPECT_EQ(Settings(target), "Lab o1 m125,50,200,123 fLucida Console/10/238 idL-1 s3 l20 c75");
    // Through the text form too, and a second save gives the same text.
    TOrvPrinter third;
    third.LoadLayoutFromXML(target.LayoutToXML("x"));
    // The layout text is compared instead of Settings, so this also covers how the loaded values
    // are written again.
    EXPECT_EQ(third.LayoutToXML("x"), target.LayoutToXML("x"));
}

TEST_F(PrinterLayoutTest, MissingPartsGiveTheirDefaults) {
    TOrvPrinter printer;
    printer.SetPrinterName("Lab");
    // The margin and the Id start away from their defaults, so the load has to reset them; leaving
    // them alone would fail the comparison.
    printer.SetMarginLeft(3);
    printer.SetId("old");
    const auto layout = GetPrinterLayout(ParseXmlDocument(R"(<PrinterLayout Space="x"/>)"));
    printer.LoadLayout(layout);
    // The printer stays as selected, and the default lines and columns stand above the limits.
    EXPECT_EQ(Settings(printer), "Lab o0 m0,0,0,0 fCourier New/10/0 id s0 l52 c132");
    EXPECT_GT(printer.Columns(), printer.MaxColumns());
    EXPECT_FALSE(layout.Node().child("Font")) << "loading leaves the document as it came";
}

TEST_F(PrinterLayoutTest, OrientationText) {
    struct Case {
        const char* text;
        int orientation;
    };
    // Letter case does not matter, but the whole word does: "Landscape" without its "po" counts as
    // portrait, like an empty or a missing attribute.
    const Case cases[] = {
        {R"(Orientation="poLandscape")", 1}, {R"(Orientation="POLANDSCAPE")", 1}, {R"(Orientation="Landscape")", 0},
        {R"(Orientation="poPortrait")", 0},  {R"(Orientation="")", 0},            {"", 0},
    };
    for (const auto& c : cases) {
        TOrvPrinter printer;
        // Starts from the opposite orientation (1 - 1 = 0, 1 - 0 = 1), so a load that leaves the
        // setting alone cannot pass.
        printer.SetOrientation(1 - c.orientation);
        printer.LoadLayoutFromXML(std::string("<PrinterLayout ") + c.text + "/>");
        EXPECT_EQ(printer.Orientation(), c.orientation) << c.text;
    }
}

TEST_F(PrinterLayoutTest, DeclarationMakesNoDifference) {
    // The name carries a raw byte above 127. It stands in an ordinary literal between the raw
    // ones, because a raw string does not read escapes.
    const std::string body =
        R"(<PrinterLayout Printer="Lab" Lines="30" Columns="60"><Font Name="Mono )" "\xE9" R"(" Size="12"/></PrinterLayout>)";
    TOrvPrinter plain;
    plain.LoadLayoutFromXML(body);
    TOrvPrinter declared;
    declared.LoadLayoutFromXML(std::string(kXmlDeclaration) + "\r\n" + body);
    EXPECT_EQ(Settings(plain), Settings(declared));
    EXPECT_EQ(plain.Font().Name, "Mono \xE9");
    // Raised gives the exception's class and message as one text, so both are checked. The refused
    // element is a well-formed document with another root.
    EXPECT_EQ(Raised([&] { plain.LoadLayoutFromXML("<Layout/>"); }),
              "EXmlBindingError: The document element is Layout, not PrinterLayout");
}

TEST_F(PrinterLayoutTest, LayoutLinesStandAboveTheLimitButASetterRefuses) {
    TOrvPrinter printer;
    printer.LoadLayoutFromXML(R"(<PrinterLayout Lines="300" Columns="250"/>)");
    // Makes sure 300 is above this page's limit; otherwise the refusal further down would prove
    // nothing.
    EXPECT_LT(printer.MaxLines(), 300);
    EXPECT_EQ(printer.Lines(), 300);
    EXPECT_EQ(printer.Columns(), 250);
    const std::string limit = std::to_string(printer.MaxLines());
    EXPECT_EQ(Raised([&] { printer.SetLines(300); }), "EPrinter: Lines must be between 0 and " + limit);
    EXPECT_EQ(Raised([&] { printer.SetColumns(250); }),
              "EPrinter: Cols must be between 0 and " + std::to_string(printer.MaxColumns()));
}

// Layout numbers from outside come in range when read, through the document and the
// settings record alike, before the font reaches the device.
TEST_F(PrinterLayoutTest, HostileNumbersComeInRangeThroughBothStoredForms) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* name;
        int size, charset, space, lines, columns;
        const char* settings;  // size/charset, spacing, lines and columns read back
    };
    // The bounds are 1 to 72 for the size, 0 to 255 for the charset and 0 to 999 for the other
    // three. The size alone has a floor of 1, so the smallest integer gives 1 there and 0
    // elsewhere.
    const Case cases[] = {
        {"at the integer limit", kMax, kMax, kMax, kMax, kMax, "72/255 s999 l999 c999"},
        {"at the negative limit", kMin, kMin, kMin, kMin, kMin, "1/0 s0 l0 c0"},
        {"at the bounds", 72, 255, 999, 999, 999, "72/255 s999 l999 c999"},
        {"inside", 9, 238, 3, 300, 250, "9/238 s3 l300 c250"},
    };
    const auto numbers = [](const TOrvPrinter& p) {
        return std::to_string(p.Font().Size) + "/" + std::to_string(p.Font().Charset) + " s" +
               std::to_string(p.LineSpacing()) + " l" + std::to_string(p.Lines()) + " c" + std::to_string(p.Columns());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One device per case, shared by both printers below and kept here so its current font can
        // be read. The factory holds it by value.
        auto device = std::make_shared<RecordingPrintDevice>();
        SetPrintDeviceFactory([device] { return device; });
        TOrvPrinter fromXml;
        fromXml.SetOwnPrinter(true);
        fromXml.LoadLayoutFromXML("<PrinterLayout Space=\"" + std::to_string(c.space) + "\" Lines=\"" +
                                  std::to_string(c.lines) + "\" Columns=\"" + std::to_string(c.columns) +
                                  "\"><Font Size=\"" + std::to_string(c.size) + "\" Charset=\"" +
                                  std::to_string(c.charset) + "\"/></PrinterLayout>");
        EXPECT_EQ(numbers(fromXml), c.settings) << "document";
        // The number in the printer and the font handed to the device are checked apart: a size
        // brought into range only after SetFont would show here.
        EXPECT_EQ(device->CurrentFont().Size, fromXml.Font().Size) << "the device got the size in range";

        // The same numbers in a version-3 settings record (version 4 without the margins).
        FilerWriter writer(FilerStringMode::Bytes);
        // The record has no field names, so the order of these writes is the format. Columns come
        // before lines, the reverse of the attribute order in the XML above.
        writer.WriteInteger(3);
        writer.WriteString("");
        writer.WriteInteger(0);  // no device block
        writer.WriteInteger(0);  // text mode
        writer.WriteString("Courier New");
        writer.WriteInteger(c.charset);
        writer.WriteInteger(0);  // colour
        writer.WriteInteger(c.size);
        writer.WriteInteger(c.space);
        writer.WriteInteger(c.columns);
        writer.WriteInteger(c.lines);
        writer.WriteInteger(100);  // the limits, computed again from the page
        writer.WriteInteger(100);
        TOrvPrinter fromRecord;
        fromRecord.SetOwnPrinter(true);
        fromRecord.LoadFromStream(writer.Bytes());
        EXPECT_EQ(numbers(fromRecord), c.settings) << "record";
        EXPECT_EQ(device->CurrentFont().Size, fromRecord.Font().Size);
    }
    SetPrintDeviceFactory([] { return std::make_shared<RecordingPrintDevice>(); });
}

TEST_F(PrinterLayoutTest, MarginsRefuseWhilePrinting) {
    TOrvPrinter printer;
    printer.BeginDoc();
    EXPECT_EQ(Raised([&] { printer.LoadLayoutFromXML(R"(<PrinterLayout><Margins Left="100"/></PrinterLayout>)"); }),
              "EPrinter: The printer is alredy printing");
    printer.EndDoc();
    // The range checks came back on after the failed load.
    EXPECT_EQ(Raised([&] { printer.SetLines(printer.MaxLines() + 1); }).substr(0, 9), "EPrinter:");
}

TEST_F(PrinterLayoutTest, NewLayoutIsAnEmptyRoot) {
    const auto layout = NewPrinterLayout();
    // The file form has a blank before "/>" and CR LF line ends, which LayoutToXML does not write.
    EXPECT_EQ(WriteXmlText(*layout.Document()), std::string(kXmlDeclaration) + "\r\n<PrinterLayout />\r\n");
    EXPECT_EQ(Raised([] { GetPrinterLayout(std::make_shared<pugi::xml_document>()); }),
              "EXmlBindingError: The document has no element");
}

class LayoutStoreTest : public PrinterLayoutTest {
protected:
    TestFolder m_folder{"orv-layouts"};
};

TEST_F(LayoutStoreTest, XmlStoreReplacesByIdOrByName) {
    TOrvProfiles store;
    store.SetFileName(m_folder.Path("p.xml"));
    TOrvPrinter printer;
    printer.SetOrvProfiles(&store);
    printer.SetId("A1");
    printer.SaveLayoutToProfile("First");
    printer.SetLineSpacing(5);
    printer.SaveLayoutToProfile("Renamed");  // the same Id: replaces First
    printer.SetId("");
    printer.SaveLayoutToProfile("Plain");
    printer.SetLineSpacing(7);
    printer.SaveLayoutToProfile("Plain");  // no Id: replaces by name
    // With true as its last argument GetItems gives name=Id pairs. Four saves leave two entries:
    // Renamed took over A1 from First, and the second Plain replaced the first.
    EXPECT_EQ(store.GetItems("PrinterLayouts", {}, true), (std::vector<std::string>{"Renamed=A1", "Plain="}));
    TOrvPrinter reader;
    reader.LoadLayoutFromXML(store.ReadProfile("PrinterLayouts", "Plain"));
    EXPECT_EQ(reader.LineSpacing(), 7);
    reader.LoadLayoutFromXML(store.ReadProfile("PrinterLayouts", "Renamed"));
    EXPECT_EQ(reader.LineSpacing(), 5);
    EXPECT_EQ(reader.Id(), "A1");
}

TEST_F(LayoutStoreTest, CompoundStoreKeepsTheSettingsRecord) {
    TOrvProfiles store;
    // This store keeps the binary settings record instead of XML, so the layout is read back with
    // ReadStream and LoadFromStream.
    store.SetStreamingType(TStreamingType::stOLEDOC);
    store.SetFileName(m_folder.Path("p.ole"));
    TOrvPrinter printer;
    Configure(printer);
    printer.SetOrvProfiles(&store);
    printer.SaveLayoutToProfile("Wide");
    std::vector<std::uint8_t> record;
    store.ReadStream("PrinterLayouts", "Wide", record);
    TOrvPrinter reader;
    // LoadFromStream returns how many bytes it used; equality with the record's size shows that
    // nothing was left over.
    EXPECT_EQ(reader.LoadFromStream(record), record.size());
    reader.SetId("L-1");  // the record has no Id
    EXPECT_EQ(Settings(reader), Settings(printer));
}

TEST_F(LayoutStoreTest, StoreFailures) {
    TOrvPrinter printer;
    EXPECT_EQ(Raised([&] { printer.SaveLayoutToProfile("x"); }), "EOrvException: Property OrvProfiles is empty!");
    {
        // The store dies at the end of this block while the printer still points to it, which is
        // the case the next check is about.
        TOrvProfiles gone;
        printer.SetOrvProfiles(&gone);
    }
    EXPECT_EQ(printer.OrvProfiles(), nullptr) << "the link clears when the store goes";
    const std::string path = m_folder.Path("ro.xml");
    // The unnamed stream closes at the end of this statement, so the file is complete before chmod
    // takes the write permission away.
    std::ofstream(path) << "<ORVANE/>";
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    TOrvProfiles store;
    store.SetFileName(path);
    // Stops the test where the file still counts as writable, since the save below would then
    // succeed.
    ASSERT_TRUE(store.GetReadOnly());
    printer.SetOrvProfiles(&store);
    EXPECT_EQ(Raised([&] { printer.SaveLayoutToProfile("x"); }),
              "std::runtime_error: The target configuration file is readonly");
}

TEST(MarginTextTest, RoundsHalfUpAtTheSecondDecimal) {
    struct Case {
        double cm;
        const char* text;
    };
    // Rounding goes by the decimal value: 1.005 gives 1.01 although its double lies just below the
    // half. Negative numbers and ones far out of range, such as 1e300, give 0.00.
    const Case cases[] = {
        {0, "0.00"},       {1.005, "1.01"},  {2.5, "2.50"},   {1.004, "1.00"},  {0.995, "1.00"},
        {2, "2.00"},       {12.345, "12.35"}, {1.23456, "1.23"}, {0.0001, "0.00"}, {-1, "0.00"},
        {1e300, "0.00"},   {0.125, "0.13"},
    };
    for (const auto& c : cases) EXPECT_EQ(MarginText(c.cm), c.text) << c.cm;
}

TEST(PrinterEditorTest, WithoutAFormTheCallSaysSo) {
    TOrvPrinter printer;
    EXPECT_EQ(Raised([&] { ShowPrinterEditor(printer); }), std::string("EPrinter: ") + kNoPrinterEditor);
    // The form is one global setting. Returning true stands for the user's OK and becomes the
    // result of ShowPrinterEditor; it is cleared below so later tests find none.
    SetPrinterEditorForm([](TOrvPrinter& edited) {
        edited.SetId("edited");
        return true;
    });
    EXPECT_TRUE(ShowPrinterEditor(printer));
    EXPECT_EQ(printer.Id(), "edited");
    SetPrinterEditorForm({});
    EXPECT_EQ(Raised([&] { ShowPrinterEditor(printer); }).substr(0, 9), "EPrinter:");
}

}  // namespace
}  // namespace orv
