#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "printing/OrvPrinter.h"
#include "printing/PrinterObjects.h"
#include "tests/support/Raised.h"
#include "tests/support/RecordingPrintDevice.h"
#include "tests/support/TestFolder.h"
#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using test::RecordingPrintDevice;

using test::TextBytes;

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class PrinterOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPrintDeviceFactory([this] {
            auto device = std::make_shared<RecordingPrintDevice>();
            std::scoped_lock lock(m_lock);
            m_devices.push_back(device);
            return device;
        });
    }
    void TearDown() override { SetPrintDeviceFactory({}); }

    std::mutex m_lock;
    std::vector<std::shared_ptr<RecordingPrintDevice>> m_devices;
};

TEST_F(PrinterOutputTest, PostScriptDocumentsBecomeNewFilesWithTheBytesAsSent) {
    TestFolder folder("printer-output");
    TOrvPrinter printer;  // the printers here take no PostScript: a file needs none
    printer.SetOutputFolder(folder.Path().string());
    printer.PrinterObject().SetTitle("pay/roll 1");
    printer.SetMode(1);
    const std::string data("%!PS\r\n\0\xFF\f", 9);
    std::vector<std::string> files;
    for (int i = 0; i < 2; ++i) {
        printer.BeginDoc();
        printer.Write(TextBytes(data));
        printer.Write(TextBytes("x"));
        printer.EndDoc();
        files.push_back(printer.LastOutputFile());
        EXPECT_EQ(data + "x", Contents(files.back()));
        EXPECT_EQ(folder.Path(), std::filesystem::path(files.back()).parent_path());
        EXPECT_TRUE(std::filesystem::path(files.back()).filename().string().starts_with("pay_roll_1-"));
        EXPECT_EQ(".ps", std::filesystem::path(files.back()).extension());
    }
    EXPECT_NE(files[0], files[1]);
}

TEST_F(PrinterOutputTest, TextDocumentGoesToANewPdfFileTheDeviceWrites) {
    TestFolder folder("printer-output");
    TOrvPrinter printer;
    printer.SetOutputFolder(folder.Path().string());
    printer.BeginDoc();
    printer.Write(TextBytes("A"));
    printer.EndDoc();
    const auto& device = *m_devices.front();
    EXPECT_EQ(printer.LastOutputFile(), device.LastJob().OutputFile);
    EXPECT_EQ(".pdf", std::filesystem::path(printer.LastOutputFile()).extension());
    EXPECT_TRUE(std::filesystem::exists(printer.LastOutputFile()));
}

TEST_F(PrinterOutputTest, AMissingFolderFailsAtBeginDoc) {
    TestFolder folder("printer-output");
    TOrvPrinter printer;
    printer.SetOutputFolder(folder.Path("absent"));
    EXPECT_EQ("EPrinter: There was an error writing to the printer", Raised([&] { printer.BeginDoc(); }));
    EXPECT_EQ("", printer.LastOutputFile());
}

constexpr int kLinesPerJob = 200;

std::string Job(char letter) {
    std::string text;
    for (int i = 0; i < kLinesPerJob; ++i) text += std::string(5, letter) + "\r\n";
    return text;
}

TEST_F(PrinterOutputTest, TwoPrintersOfTheirOwnPrintAtOnce) {
    std::vector<std::unique_ptr<TOrvPrinter>> printers;
    for (int i = 0; i < 2; ++i) {
        printers.push_back(std::make_unique<TOrvPrinter>());
        printers.back()->SetOwnPrinter(true);
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            auto& printer = *printers[static_cast<std::size_t>(i)];
            printer.BeginDoc();
            for (int j = 0; j < 4; ++j) printer.Write(TextBytes(Job(static_cast<char>('A' + i))));
            printer.EndDoc();
        });
    }
    for (auto& t : threads) t.join();
    for (int i = 0; i < 2; ++i) {
        auto& device = static_cast<RecordingPrintDevice&>(printers[static_cast<std::size_t>(i)]->PrinterObject());
        EXPECT_EQ(4u * kLinesPerJob * 5, device.Draws().size());
        for (const auto& d : device.Draws()) ASSERT_EQ('A' + i, d.ch);
    }
}

// Both threads try again and again; each document is whole or refused at BeginDoc.
TEST_F(PrinterOutputTest, TwoThreadsShareTheProcessWidePrinterOneDocumentAtATime) {
    std::atomic<int> printed{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] {
            TOrvPrinter printer;
            for (int round = 0; round < 50; ++round) {
                const std::string raised = Raised([&] { printer.BeginDoc(); });
                if (raised != "none") {
                    EXPECT_EQ("EPrinter: The printer is alredy printing", raised);
                    ++refused;
                    continue;
                }
                printer.Write(TextBytes(Job(static_cast<char>('A' + i))));
                printer.EndDoc();
                ++printed;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(100, printed + refused);
    auto& device = static_cast<RecordingPrintDevice&>(*SharedPrintDevice());
    EXPECT_EQ(static_cast<std::size_t>(printed) * kLinesPerJob * 5, device.Draws().size());
    // Every document that was not refused reached the device whole.
    int begins = 0;
    for (const auto& e : device.Events()) begins += e.starts_with("begin") ? 1 : 0;
    EXPECT_EQ(printed.load(), begins);
}

TEST_F(PrinterOutputTest, SecondDocumentOnTheSharedPrinterIsRefused) {
    TOrvPrinter first;
    TOrvPrinter second;
    first.BeginDoc();
    EXPECT_EQ("EPrinter: The printer is alredy printing", Raised([&] { second.BeginDoc(); }));
    second.EndDoc();  // not its document: nothing happens
    first.Write(TextBytes("A"));
    first.EndDoc();
    second.BeginDoc();
    second.EndDoc();
    const std::vector<std::string> expected{"begin  raw=0 file=", "end", "begin  raw=0 file=", "end"};
    EXPECT_EQ(expected, m_devices.front()->Events());
}


std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(PrinterOutputTest, AnAbortedDocumentLeavesNoFileAndTheNextDocumentBeginsAgain) {
    for (const int mode : {0, 1}) {  // a PDF the device writes, and the PostScript bytes as sent
        SCOPED_TRACE(mode == 0 ? "text" : "PostScript");
        TestFolder folder("printer-output");
        TOrvPrinter printer;
        printer.SetOutputFolder(folder.Path().string());
        printer.SetMode(mode);
        printer.BeginDoc();
        printer.Write(TextBytes("KEPT"));
        printer.EndDoc();
        const std::string kept = printer.LastOutputFile();
        printer.BeginDoc();
        const std::string cut = printer.LastOutputFile();
        ASSERT_NE(kept, cut);
        ASSERT_TRUE(std::filesystem::exists(cut));
        printer.Write(TextBytes("CUT"));
        printer.AbortDoc();
        EXPECT_FALSE(std::filesystem::exists(cut));
        EXPECT_EQ(kept, printer.LastOutputFile());
        EXPECT_FALSE(printer.PrinterObject().Printing());
        printer.AbortDoc();  // none open
        printer.BeginDoc();
        printer.Write(TextBytes("NEXT"));
        printer.EndDoc();
        const std::string next = printer.LastOutputFile();
        std::vector<std::string> left{kept, next};
        std::sort(left.begin(), left.end());  // by name, as FilesIn gives them
        EXPECT_EQ(left, FilesIn(folder.Path()));
        if (mode == 0) {
            const std::string begin = "begin  raw=0 file=";
            const std::vector<std::string> events{begin + kept, "end", begin + cut, "abort", begin + next, "end"};
            EXPECT_EQ(events, m_devices.front()->Events());
        } else {
            EXPECT_EQ("KEPT", Contents(kept));
            EXPECT_EQ("NEXT", Contents(next));
        }
    }
}

TEST_F(PrinterOutputTest, AbortingADocumentOnThePrinterRemovesNoEarlierFile) {
    TestFolder folder("printer-output");
    TOrvPrinter printer;
    printer.SetOutputFolder(folder.Path().string());
    printer.BeginDoc();
    printer.EndDoc();
    const std::string kept = printer.LastOutputFile();
    printer.SetOutputFolder("");
    printer.BeginDoc();
    printer.AbortDoc();
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_EQ(kept, printer.LastOutputFile());
    EXPECT_EQ("abort", m_devices.front()->Events().back());
}

}  // namespace
}  // namespace orv
