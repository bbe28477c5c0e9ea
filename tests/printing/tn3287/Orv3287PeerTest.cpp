// The printer session beside independent peers: the demo job printed by our session and by
// pr3287 gives the same text, and tshark's telnet dissector decodes the session's
// subnegotiations and responses without a malformed frame.
#include "printing/tn3287/Orv3287.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

// Before any header that opens orv::testing, which would hide ::testing in it.
#include "tests/support/TestFolder.h"
#include "tests/support/TestTempPath.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TelnetTestSupport.h"
#include "tests/support/Tshark.h"

namespace orv {
namespace {

using namespace std::chrono_literals;
using test::NotificationLog;

// As the SCS comparison normalises: no CR, and no empty line before a form feed (pr3287
// writes none there).
std::string Normalised(std::string text) {
    std::erase(text, '\r');
    for (auto at = text.find("\n\n\f"); at != std::string::npos; at = text.find("\n\n\f", at + 2)) text.erase(at, 1);
    return text;
}

class Printer3287PeerTest : public MainThreadTest {};

// Our session's text of the demo job; the capture of the connection goes to capturePath.
std::string PrintDemoJob(const std::string& capturePath) {
    FakeHostOptions options;
    options.capturePath = capturePath;
    FakeHost host(FakeHostScript::Demo("3287"), options);
    EXPECT_TRUE(host.Started()) << host.Report();
    auto session = TOrvComApi::Make<TOrv3287>();
    NotificationLog log(*session, false);
    std::string text;
    session->SetOnDataAvailable([&text](TOrvComApi& s) { text += static_cast<TOrv3287&>(s).Text(); });
    session->SetHost("127.0.0.1");
    session->SetPort(host.Port());
    session->Connect();
    EXPECT_TRUE(log.WaitFor(ceEndDocument)) << host.Report();
    EXPECT_TRUE(log.WaitFor(ceSessionDisconnected)) << "the demo host closes after its job";
    EXPECT_TRUE(host.Finish()) << host.Report();
    EXPECT_EQ("", host.Errors()) << "the host saw every response it asked for";
    return text;
}

TEST_F(Printer3287PeerTest, DemoJobGivesPr3287sText) {
    const std::string capture = TestTempPath("tn3287", "demo.pcap");
    const std::string ours = PrintDemoJob(capture);
    std::filesystem::remove(capture);

    FakeHost host(FakeHostScript::Demo("3287"));
    ASSERT_TRUE(host.Started()) << host.Report();
    const std::string outPath = TestTempPath("tn3287", "pr3287.txt");
    std::filesystem::remove(outPath);
    ChildProcess printer({"pr3287", "-ffthru", "-command", "cat > '" + outPath + "'", "127.0.0.1:" + std::to_string(host.Port())});
    ASSERT_TRUE(printer.Started()) << printer.Describe() << " (tools/deps installs pr3287)";
    ASSERT_TRUE(printer.Wait(30s)) << printer.Describe() << "\n" << printer.Errors();
    ASSERT_TRUE(host.Finish()) << host.Report();
    const std::string theirs = ReadFileBytes(outPath);
    std::filesystem::remove(outPath);
    ASSERT_FALSE(theirs.empty()) << printer.Errors();
    EXPECT_EQ(theirs, Normalised(ours));
}

TEST_F(Printer3287PeerTest, TsharkDecodesNegotiationAndResponses) {
    const std::string capture = TestTempPath("tn3287", "capture.pcap");
    PrintDemoJob(capture);
    const CaptureCheck check = CheckCapture(capture, "telnet");
    EXPECT_TRUE(check.decoded) << check.frames;
    EXPECT_FALSE(check.malformed) << check.frames;
    // Our device-type request, and the responses only the printer sends (data type 2).
    const std::string requests =
        Tshark(capture, {"-Y", "telnet.tn3270.request_string", "-T", "fields", "-e", "telnet.tn3270.request_string"});
    EXPECT_NE(requests.find("IBM-3287-1"), std::string::npos) << check.frames;
    const std::string responses =
        Tshark(capture, {"-Y", "tn3270.tn3270e_data_type == 2", "-T", "fields", "-e", "tn3270.tn3270e_seq_number"});
    EXPECT_FALSE(responses.empty()) << check.frames;
    std::filesystem::remove(capture);
}

}  // namespace
}  // namespace orv
