// Record and replay against real peers: xmlbroker --record mirrors the demo host to the Python
// client (tests/support/xmlclient.py), which signs on and opens the customer list; the virtual
// host then plays the folder, and each screen reads as s3270 reads the same demo screen. The
// shipped recording (resources/demo/screens/) is compared with a fresh one.
#include "tests/support/TestTempPath.h"

#include "automation/xml/OrvXmlVirtual.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TelnetTestSupport.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef ORV_XMLBROKER
#error "the replay test needs ORV_XMLBROKER, the path of examples/xmlbroker"
#endif

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::NotificationLog;
using namespace std::chrono_literals;

constexpr int kReplayBoundMs = 15000;
constexpr int kScreens = 3;  // sign-on, menu, customer list

std::string TrimRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The demo host recorded into dir by xmlbroker while the client signs on (and, with check,
// tries its broken documents first).
void Record(const std::string& dir, bool check) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    ChildProcess broker({ORV_XMLBROKER, "--record", dir, "--timeout", "30000", "127.0.0.1:" + std::to_string(host.Port())});
    ASSERT_TRUE(broker.Started()) << broker.Describe();
    const auto line = broker.ReadLine(30s);
    ASSERT_TRUE(line && line->starts_with("PORT ")) << broker.Errors();
    std::vector<std::string> args{FakeHost::Python(), ORV_SOURCE_DIR "/tests/support/xmlclient.py", "--port", line->substr(5), "--signon"};
    if (check) args.push_back("--check");
    ChildProcess client(args);
    EXPECT_TRUE(client.Wait(60s)) << client.Describe();
    EXPECT_EQ(0, client.ExitCode()) << client.Errors();
    // The client's disconnect ends the broker.
    EXPECT_TRUE(broker.Wait(30s)) << broker.Describe();
    EXPECT_EQ(0, broker.ExitCode()) << broker.Errors();
    if (check) {
        EXPECT_NE(std::string::npos, broker.Errors().find("document not applied")) << broker.Errors();
    }
    EXPECT_TRUE(host.Finish()) << host.Report();
}

// s3270's Ascii() of each demo screen on the way the client takes.
std::vector<std::vector<std::string>> S3270Screens() {
    FakeHost host(FakeHostScript::Demo("3270"));
    EXPECT_TRUE(host.Started()) << host.Report();
    const std::string commands = "Connect(127.0.0.1:" + std::to_string(host.Port()) +
                                 ")\nWait(10,InputField)\nAscii()\n"
                                 "String(\"joe\")\nTab()\nString(\"demo\")\nEnter()\nWait(10,Unlock)\nAscii()\n"
                                 "String(\"1\")\nEnter()\nWait(10,Unlock)\nAscii()\nDisconnect()\nQuit()\n";
    const int input = ChildProcess::TemporaryFileWith(commands);
    ChildProcess s3270({"s3270", "-model", "3278-2"}, input);
    ::close(input);
    EXPECT_TRUE(s3270.Started()) << "s3270 is needed (tools/deps installs it): " << s3270.Errors();
    EXPECT_TRUE(s3270.Wait(60s)) << s3270.Describe();
    EXPECT_TRUE(host.Finish()) << host.Report();
    std::vector<std::vector<std::string>> screens;
    std::vector<std::string> rows;
    std::istringstream lines(s3270.Output());
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("data: ")) continue;
        rows.push_back(TrimRight(line.substr(6)));
        if (rows.size() == 24) screens.push_back(std::exchange(rows, {}));
    }
    return screens;
}

std::vector<std::string> Rows(TOrvXmlVirtual& host) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 24; ++row) rows.push_back(TrimRight(host.GetRowText(row, false, false)));
    return rows;
}

class XmlVirtualReplayTest : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        dir = TestTempPath("xmlreplay", "screens");
        fs::remove_all(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        MainThreadTest::TearDown();
    }
    std::string dir;
};

TEST_F(XmlVirtualReplayTest, ARecordingPlaysBackAsS3270ReadsTheHost) {
    Record(dir, true);
    for (int i = 1; i <= kScreens; ++i) ASSERT_TRUE(fs::exists(dir + "/00" + std::to_string(i) + ".xml")) << i;
    const auto theirs = S3270Screens();
    ASSERT_EQ(static_cast<std::size_t>(kScreens), theirs.size());

    auto host = TOrvComApi::Make<TOrvXmlVirtual>();
    NotificationLog log(*host, false);
    host->SetStartFilename(fs::absolute(dir + "/001.xml").string());
    host->Connect();
    ASSERT_TRUE(log.WaitFor(ceScreenChanged));
    for (int i = 0; i < kScreens; ++i) {
        if (i > 0) {
            const int before = log.Count(ceScreenChanged);
            ASSERT_TRUE(host->SendAid("PgDown"));
            ASSERT_TRUE(log.WaitFor(ceScreenChanged, before + 1));
        }
        ASSERT_TRUE(host->WaitForUnlock(kReplayBoundMs)) << i;
        EXPECT_EQ(theirs[static_cast<std::size_t>(i)], Rows(*host)) << "screen " << i + 1;
    }
}

// The document with the texts that change from run to run taken out.
std::string Steady(const std::string& document) {
    static const std::regex kVarying("<(transaction|timestamp)>[^<]*</(transaction|timestamp)>");
    return std::regex_replace(document, kVarying, "<$1/>");
}

TEST_F(XmlVirtualReplayTest, TheShippedRecordingIsCurrent) {
    Record(dir, false);
    const fs::path shipped = fs::path(ORV_SOURCE_DIR) / "resources/demo/screens";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(shipped)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ((std::vector<std::string>{"001.xml", "002.xml", "003.xml"}), names);
    for (const std::string& name : names) {
        EXPECT_EQ(Steady(ReadFileBytes(shipped / name)), Steady(ReadFileBytes(fs::path(dir) / name)))
            << name << " is stale: record it again with tools/run --record resources/demo/screens";
    }
}

}  // namespace
}  // namespace orv
