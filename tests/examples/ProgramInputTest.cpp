#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "automation/TraceRecord.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

constexpr auto kInputLimit = std::chrono::seconds(30);

class ProgramInputTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("QT_QPA_PLATFORM", "offscreen", 0); }
    TestFolder m_folder{"orv-program-input"};
};

// Every program that reads a named file refuses a bad one with its own message and status 1:
// a folder (which opens as a stream and fails only at the first read), a missing file and a
// read error (the process's own memory file fails its first read). Root reads a mode-000
// file, so a file without read permission takes the open failure's path, the missing file's.
TEST_F(ProgramInputTest, ABadInputFileIsRefusedWithItsNameAndReason) {
    struct Program {
        const char* name;
        std::vector<std::string> argv;  // "@" stands for the bad file
        bool missingIsEmpty;            // a file the program creates when it is not there
    };
    const std::string plain = m_folder.Path("plain.txt");
    WriteFileBytes(plain, "text\n");
    const std::string out = m_folder.Path("out");
    std::filesystem::create_directories(out);
    const Program kPrograms[] = {
        {"tracedump", {ORV_TRACEDUMP, "@"}, false},
        {"printfile", {ORV_PRINTFILE, "--scs", "@"}, false},
        {"printfile", {ORV_PRINTFILE, "--folder", out, "@"}, false},
        {"printfile", {ORV_PRINTFILE, "--folder", out, "--layout", "@", plain}, false},
        {"hostscreen", {ORV_HOSTSCREEN, "--hotspots", "@", "127.0.0.1:1"}, false},
        {"hostscreen", {ORV_HOSTSCREEN, "--play-macro", "@", "127.0.0.1:1"}, false},
        {"hostscreen", {ORV_HOSTSCREEN, "--send", "@", "HOST FILE", "127.0.0.1:1"}, false},
        {"hostscreen", {ORV_HOSTSCREEN, "--profile", "@", "Demo"}, false},
        {"hostscreen", {ORV_HOSTSCREEN, "--type", "xmlvirtual", "@"}, false},
        {"hostterm", {ORV_HOSTTERM, "--store", "@", "127.0.0.1:1"}, true},
        {"hostprint", {ORV_HOSTPRINT, "--profile", "@", "Demo"}, false},
        {"lpdserver", {ORV_LPDSERVER, "--settings", "@"}, false},
        {"orvcom", {ORV_ORVCOM, "--registry", "@", "classes"}, true},
        {"orvpool", {ORV_ORVPOOL, "--registry", "@", "127.0.0.1", "1", "U", "P"}, true},
    };
    struct Bad {
        std::string path;
        int error;
    };
    const Bad kBad[] = {
        {m_folder.Path("folder"), EISDIR},
        {m_folder.Path("missing"), ENOENT},
        {"/proc/self/mem", EIO},
    };
    std::filesystem::create_directories(kBad[0].path);
    for (const auto& program : kPrograms) {
        // A program's three runs at once: each is mostly a sanitized program's start.
        struct Run {
            const Bad* bad;
            std::string call;
            std::unique_ptr<ChildProcess> child;
        };
        std::vector<Run> runs;
        for (const auto& bad : kBad) {
            if (program.missingIsEmpty && bad.error == ENOENT) continue;
            std::vector<std::string> argv = program.argv;
            for (auto& arg : argv) arg = arg == "@" ? bad.path : arg;
            std::string call = program.name;
            for (std::size_t i = 1; i < argv.size(); ++i) call += " " + argv[i];
            runs.push_back({&bad, call, std::make_unique<ChildProcess>(argv)});
        }
        for (auto& run : runs) {
            ChildProcess& child = *run.child;
            ASSERT_TRUE(child.Wait(kInputLimit)) << run.call << ": " << child.Describe();
            EXPECT_EQ(child.ExitCode(), 1) << run.call << ": " << child.Describe() << "\n" << child.Errors();
            const std::string expected = std::string(program.name) + ": cannot read " + run.bad->path + ": " +
                                         std::strerror(run.bad->error) + "\n";
            EXPECT_NE(child.Errors().find(expected), std::string::npos) << run.call << ": " << child.Errors();
        }
    }
}

// Records as tracedump shows them: one line each, whatever bytes the text holds.
TEST_F(ProgramInputTest, TraceTextsAreShownOneRecordALineWithoutControlBytes) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case kCases[] = {
        {"plain text", "plain text"},
        {"\x1b[2J\x1b]0;owned\x07", " [2J ]0;owned "},
        {"two\r\nlines\n", "two  lines "},
        {std::string("nul\0tab\tdel\x7f", 12), "nul tab del "},
    };
    std::string file;
    for (const auto& c : kCases) {
        TraceRecordHead head;
        head.recordType = trText;
        const auto record = BuildTraceRecord(head, c.text);
        const auto length = TraceLengthBytes(static_cast<std::uint32_t>(record.size()));
        file.append(length.begin(), length.end());
        file.append(record.begin(), record.end());
    }
    const std::string path = m_folder.Path("controls.hst");
    WriteFileBytes(path, file);
    ChildProcess dump({ORV_TRACEDUMP, path});
    ASSERT_TRUE(dump.Wait(kInputLimit)) << dump.Describe();
    ASSERT_EQ(dump.ExitCode(), 0) << dump.Errors();
    for (const auto& c : kCases) {
        const auto line = dump.ReadLine(kInputLimit);
        ASSERT_TRUE(line) << "no line for " << c.shown;
        const auto text = line->find(' ', line->find(' ', line->find(' ') + 1) + 1);
        EXPECT_EQ(line->substr(text + 1), c.shown);
    }
    EXPECT_EQ(dump.Output(), "") << "records spread over more lines";
}

}  // namespace
}  // namespace orv
