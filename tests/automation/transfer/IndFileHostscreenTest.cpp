// hostscreen --receive against hosts that break the DFT exchange: a data block that does not
// hold what it declares, and data before the host's open. The program ends with the reason
// and status 1, and the old local file stays (the abort reply itself: DftDataTest). A host
// that never starts the transfer is named with what it showed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestFolder.h"
#include "tests/support/Tn3270eScripts.h"

#ifndef ORV_HOSTSCREEN
#error "the transfer test needs ORV_HOSTSCREEN, the path of examples/hostscreen"
#endif

namespace orv {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kBound{10000};

constexpr const char* kOpenData = R"(
    send F3 00 23 D0 00 12 01 06 01 01 04 03 0A 0A 00 00 00 00 11 01 01 00 50 05 52 03 F0 03 09 "FT:DATA" IAC EOR
    expect-record 88 00 05 D0 00 09
    send F3 00 0E D0 47 04 C0 80 61 00 09 "head" IAC EOR
    expect-record 88 00 0B D0 47 05 63 06 00 00 00 01
)";

// 3000 data bytes declared, 9 sent.
constexpr const char* kShortBlock = "send F3 00 13 D0 47 04 C0 80 61 0B BD \"ABCDEFGHI\" IAC EOR\n";
constexpr const char* kStrayBlock = "send F3 00 0F D0 47 04 C0 80 61 00 0A \"stray\" IAC EOR\n";

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(IndFileHostscreenTest, ABrokenExchangeEndsTheReceiveAndKeepsTheOldFile) {
    struct Case {
        const char* name;
        std::string script;
        const char* reason;
    };
    const Case cases[] = {
        {"a block shorter than it declares", std::string(test::kPlainCommandTyped) + kOpenData + kShortBlock,
         "malformed data block"},
        {"data before the open", std::string(test::kPlainCommandTyped) + kStrayBlock, "outside an open transfer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder("indfile-hostscreen");
        const std::filesystem::path local = folder.Path() / "data.txt";
        std::ofstream(local, std::ios::binary) << "old contents\n";
        FakeHost host(FakeHostScript::Text(c.script));
        ASSERT_TRUE(host.Started()) << host.Report();
        ChildProcess run({ORV_HOSTSCREEN, "--timeout", "5000", "--receive", "DATA", local.string(),
                          "127.0.0.1:" + std::to_string(host.Port())});
        ASSERT_TRUE(run.Wait(kBound)) << run.Describe();
        EXPECT_TRUE(host.Finish()) << host.Report();
        EXPECT_EQ(1, run.ExitCode()) << run.Output();
        EXPECT_NE(std::string::npos, run.Errors().find(c.reason)) << run.Errors();
        EXPECT_EQ("old contents\n", ReadAll(local));
        EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()))
            << "a temporary file was left";
    }
}

// The sign-on panel is no command line: the demo host takes the typed command for a user ID
// and answers with its panel again. The program ends within its own time-out, well before the
// component's default of a minute, and says what the host showed.
TEST(IndFileHostscreenTest, ATransferOnTheWrongScreenEndsWithWhatTheHostShowed) {
    struct Case {
        const char* name;
        std::vector<std::string> transfer;
        const char* message;
    };
    TestFolder folder("indfile-hostscreen");
    const std::string local = (folder.Path() / "data.txt").string();
    std::ofstream(local, std::ios::binary) << "some data\r\n";
    const Case cases[] = {
        {"receive", {"--receive", "DATA", (folder.Path() / "back.txt").string()}, "receive DATA: can't start."},
        {"send of data", {"--send", local, "DATA"}, "send DATA: Unknown IND$FILE error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost host(FakeHostScript::Demo("3270"));
        ASSERT_TRUE(host.Started()) << host.Report();
        std::vector<std::string> args{ORV_HOSTSCREEN, "--timeout", "2000"};
        args.insert(args.end(), c.transfer.begin(), c.transfer.end());
        args.push_back("127.0.0.1:" + std::to_string(host.Port()));
        ChildProcess run(args);
        ASSERT_TRUE(run.Wait(kBound)) << run.Describe();
        EXPECT_EQ(1, run.ExitCode()) << run.Output();
        EXPECT_NE(std::string::npos, run.Errors().find(std::string(c.message) + " The host showed: \"")) << run.Errors();
        EXPECT_NE(std::string::npos, run.Errors().find("Sign On")) << run.Errors();
    }
}

}  // namespace
}  // namespace orv
