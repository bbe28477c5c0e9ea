#include <gtest/gtest.h>

#include <cups/cups.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "printing/OrvPrinter.h"
#include "printing/PrinterObjects.h"
#include "printing/qt/QtPrintDevice.h"
#include "tests/printing/qt/QtTestApplication.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Raised.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

using namespace std::chrono_literals;

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Jobs on a private scheduler (tests/support/cupspeer.py) whose queues keep what reaches
// their device.
class CupsPrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::EnsureQtApplication();
        m_peer = std::make_unique<ChildProcess>(std::vector<std::string>{
            "python3", std::string(ORV_SOURCE_DIR) + "/tests/support/cupspeer.py", m_folder.Path().string()});
        const auto line = m_peer->ReadLine(60s);
        ASSERT_TRUE(line && line->starts_with("PORT ")) << m_peer->Describe() << m_peer->Errors();
        ::setenv("CUPS_SERVER", ("127.0.0.1:" + line->substr(5)).c_str(), 1);
        cupsSetServer(nullptr);  // the library keeps the first server it saw
        InstallQtPrintDevices();
    }
    void TearDown() override {
        SetPrintDeviceFactory({});
        if (m_peer) m_peer->Terminate(20s);
    }

    // The bytes of the first job the queue's device received.
    std::string Received(const std::string& queue) {
        const auto folder = m_folder.Path() / "out" / queue;
        for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                if (entry.path().filename().string().starts_with("job-")) return Contents(entry.path());
            }
            std::this_thread::sleep_for(20ms);
        }
        return "(no job arrived)";
    }

    TestFolder m_folder{"cups-print"};
    std::unique_ptr<ChildProcess> m_peer;
};

TEST_F(CupsPrintTest, TextModeArrivesAsAPdfWithTheText) {
    TOrvPrinter printer;
    EXPECT_EQ("Capture", printer.PrinterObject().SelectedPrinter());  // the default queue
    printer.PrinterObject().SetTitle("invoice");
    printer.BeginDoc();
    printer.Write(Bytes("INVOICE 42\r\nTOTAL 9.99\r\n"));
    printer.EndDoc();
    const std::string pdf = Received("Capture");
    ASSERT_TRUE(pdf.starts_with("%PDF")) << pdf.substr(0, 40);
    const auto file = m_folder.Path() / "received.pdf";
    std::ofstream(file, std::ios::binary) << pdf;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(("pdftotext -layout '" + file.string() + "' -").c_str(), "r"),
                                               ::pclose);
    ASSERT_TRUE(pipe);
    std::string text;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) text.append(buffer, n);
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
    data += std::string("\0\x01\xFF\r\n", 5);
    data += "showpage\n%%EOF\n";
    printer.BeginDoc();
    printer.Write(Bytes(data));
    printer.EndDoc();
    EXPECT_EQ(data, Received("PostScript"));
}

TEST_F(CupsPrintTest, AQueueWithoutPostScriptIsRefused) {
    TOrvPrinter printer;
    printer.SetPrinterName("Pcl");
    EXPECT_FALSE(printer.IsPostScript());
    printer.SetMode(1);
    printer.BeginDoc();
    EXPECT_EQ("EPrinter: There isn\xB4t a PostScript printer", Raised([&] { printer.Write(Bytes("%!PS\n")); }));
}

TEST_F(CupsPrintTest, AStoppedSchedulerFailsAtEndDoc) {
    TOrvPrinter printer;
    printer.BeginDoc();
    printer.Write(Bytes("LOST\r\n"));
    ASSERT_TRUE(m_peer->Terminate(20s)) << m_peer->Describe();
    EXPECT_EQ("EPrinter: There was an error writing to the printer", Raised([&] { printer.EndDoc(); }));
}

}  // namespace
}  // namespace orv
