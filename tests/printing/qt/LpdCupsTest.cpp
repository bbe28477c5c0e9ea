// The LPD server end to end: a private CUPS scheduler whose queue "Forward" hands jobs to
// CUPS's lpd backend, which sends them to our server on 127.0.0.1; the server prints them
// through Qt into a folder, or onto a queue of the same scheduler. The test thread is the
// main thread and serves the jobs' events while it waits.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Dispatcher.h"
#include "printing/PrinterObjects.h"
#include "printing/lpd/OrvLPD.h"
#include "printing/lpd/OrvLPDJob.h"
#include "printing/qt/QtPrintDevice.h"
#include "tests/printing/qt/QtTestApplication.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CupsPeer.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

using namespace std::chrono_literals;

class LpdCups : public ::testing::Test {
protected:
    void SetUp() override {
        Dispatcher::ClaimMainThread();
        test::EnsureQtApplication();
        InstallQtPrintDevices();  // before the server: every queue makes its printer then
        m_lpd = std::make_unique<TOrvLPD>();
        m_lpd->SetPort(0);
        m_lpd->SetSpoolDir((m_folder.Path() / "spool").string());
        m_lpd->SetDeleteFileAfterPrint(ldNo);
        m_lpd->SetEbcdic(false);
        m_lpd->DefaultQueue().Printer().SetOutputFolder(Out());
        m_lpd->OnDisconnect = [this](TOrvLPD&) { ++m_jobsEnded; };
    }
    void TearDown() override {
        m_lpd.reset();
        m_cups.reset();
        SetPrintDeviceFactory({});
    }

    std::string Out() {
        const auto out = m_folder.Path() / "out";
        std::filesystem::create_directories(out);
        return out.string();
    }
    // Starts the server, then the scheduler whose "Forward" queue sends to queue with options.
    void Start(const std::string& queue, const std::string& options = {}) {
        m_lpd->SetActive(true);
        const std::string uri = "lpd://127.0.0.1:" + std::to_string(m_lpd->BoundPort()) + "/" + queue +
                                "?reserve=none" + options;
        m_cups = std::make_unique<test::CupsPeer>(test::CupsPeer::Queues::Standard, uri);
        ASSERT_TRUE(m_cups->Started()) << m_cups->Problem();
    }
    std::string Document(const std::string& name, const std::string& bytes) {
        const auto path = m_folder.Path() / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    // Runs a CUPS client to its end, then serves the jobs' events until count jobs ended.
    void Submit(const std::vector<std::string>& argv, int count) {
        ChildProcess client(argv);
        ASSERT_TRUE(client.Started()) << argv[0];
        ASSERT_TRUE(client.Wait(30s)) << argv[0] << " did not end";
        ASSERT_EQ(0, client.ExitCode()) << argv[0] << ": " << client.Describe() << " " << client.Errors();
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (m_jobsEnded < count && std::chrono::steady_clock::now() < deadline) {
            Dispatcher::ProcessPending();
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_EQ(count, m_jobsEnded) << "jobs that reached the server through CUPS";
    }
    // The files of the output folder, oldest first (their names end in a rising counter).
    std::vector<std::string> Printed() {
        std::vector<std::pair<long, std::string>> files;
        for (const auto& entry : std::filesystem::directory_iterator(Out())) {
            const auto stem = entry.path().stem().string();
            files.emplace_back(std::stol(stem.substr(stem.rfind('-') + 1)), entry.path().string());
        }
        std::sort(files.begin(), files.end());
        std::vector<std::string> paths;
        for (auto& file : files) paths.push_back(std::move(file.second));
        return paths;
    }
    static std::string Trimmed(std::string text) {
        std::erase(text, '\f');
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        return text;
    }

    TestFolder m_folder{"lpdcups"};
    std::unique_ptr<test::CupsPeer> m_cups;
    std::unique_ptr<TOrvLPD> m_lpd;
    int m_jobsEnded = 0;
};

TEST_F(LpdCups, TextFromLpAndLprComesOutAsAPdfWithTheTextSent) {
    Start("q");
    const std::string text = "Invoice 42\nTotal 9.99\n";
    const std::string file = Document("invoice.txt", text);
    Submit({"lp", "-d", "Forward", file}, 1);
    Submit({"lpr", "-P", "Forward", file}, 2);
    const auto printed = Printed();
    ASSERT_EQ(2u, printed.size());
    for (const auto& pdf : printed) {
        EXPECT_TRUE(std::filesystem::path(pdf).filename().string().starts_with("LPD_Document_for_Queue_q-")) << pdf;
        EXPECT_EQ("Invoice 42\nTotal 9.99", Trimmed(test::PdfText(pdf))) << pdf;
    }
}

TEST_F(LpdCups, AnEbcdicScsFileOnAnEbcdicQueuePrintsItsText) {
    m_lpd->CreateQueue("host");
    auto& queue = m_lpd->Queues().Items(1);
    queue.SetEbcdic(true);
    queue.Printer().SetOutputFolder(Out());
    Start("host");
    // "HELLO" NL "WORLD" NL in code page 037.
    const std::string scs = "\xC8\xC5\xD3\xD3\xD6\x15\xE6\xD6\xD9\xD3\xC4\x15";
    Submit({"lp", "-d", "Forward", "-o", "raw", Document("report.scs", scs)}, 1);
    const auto printed = Printed();
    ASSERT_EQ(1u, printed.size());
    EXPECT_EQ("HELLO\nWORLD", Trimmed(test::PdfText(printed[0])));
}

TEST_F(LpdCups, APostScriptJobReachesTheCaptureQueueByteForByte) {
    m_lpd->CreateQueue("ps");
    Start("ps", "&format=o");
    auto& printer = m_lpd->Queues().Items(1).Printer();
    printer.SetPrinterName("PostScript");  // a queue of the scheduler started just now
    ASSERT_EQ("PostScript", printer.PrinterObject().SelectedPrinter());
    std::string data = "%!PS-Adobe-3.0\n/Courier findfont 12 scalefont setfont\n72 720 moveto (LPD) show\n";
    data += std::string("\0\x01\xFF\r\n", 5);
    data += "showpage\n%%EOF\n";
    Submit({"lp", "-d", "Forward", "-o", "raw", Document("page.ps", data)}, 1);
    const auto received = m_cups->Received("PostScript");
    ASSERT_TRUE(received.has_value()) << "no job reached the PostScript queue";
    EXPECT_TRUE(data == *received) << *received;
}

TEST_F(LpdCups, AJobAskingForABannerPrintsTheBannerPageFirst) {
    m_lpd->DefaultQueue().SetPrintBanner(true);
    Start("q", "&banner=on");
    Submit({"lp", "-d", "Forward", "-t", "report", Document("report.txt", "The report\n")}, 1);
    const auto printed = Printed();
    ASSERT_EQ(2u, printed.size());
    EXPECT_TRUE(std::filesystem::path(printed[0]).filename().string().starts_with("LPD_Banner-")) << printed[0];
    const std::string banner = test::PdfText(printed[0]);
    EXPECT_NE(std::string::npos, banner.find("Queue: q")) << banner;
    EXPECT_NE(std::string::npos, banner.find("For user: ")) << banner;
    EXPECT_EQ("The report", Trimmed(test::PdfText(printed[1])));
}

}  // namespace
}  // namespace orv
