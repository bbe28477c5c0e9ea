// The 3812 session beside tshark: its telnet dissector decodes our NEW-ENVIRON IS (escapes
// and doubled 255s included) and the records of a spooled file with no malformed frame.
#include "printing/tn3812/Orv3812.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Before any header that opens orv::testing, which would hide ::testing in it.
#include "tests/support/TestTempPath.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TelnetTestSupport.h"
#include "tests/support/Tshark.h"

namespace orv {
namespace {

class Printer3812PeerTest : public MainThreadTest {};

TEST_F(Printer3812PeerTest, TsharkDecodesNewEnvironAndRecords) {
    const std::string capture = TestTempPath("tn3812", "capture.pcap");
    {
        FakeHostOptions options;
        options.capturePath = capture;
        options.demoArgs = {"--transform"};
        FakeHost host(FakeHostScript::Demo("3812"), options);
        ASSERT_TRUE(host.Started()) << host.Report();
        auto session = TOrvComApi::Make<TOrv3812>();
        test::NotificationLog log(*session, false);
        // Escaped bytes (paper *LETTER is ESC 1) and doubled 255s (*NONE) in the IS.
        session->SetIBMTransform(true);
        session->SetPaper("*LETTER");
        session->SetMsgQueueName("*NONE");
        session->SetHost("127.0.0.1");
        session->SetPort(host.Port());
        session->SetDeviceName("PRT01");
        session->Connect();
        ASSERT_TRUE(log.WaitFor(ceEndDocument)) << host.Report();
        ASSERT_TRUE(log.WaitFor(ceSessionDisconnected));
        EXPECT_TRUE(host.Finish()) << host.Report();
        EXPECT_EQ("", host.Errors());
    }
    const CaptureCheck check = CheckCapture(capture, "telnet");
    EXPECT_TRUE(check.decoded) << check.frames;
    EXPECT_FALSE(check.malformed) << check.frames;
    const std::string options = Tshark(capture, {"-Y", "telnet", "-T", "fields", "-e", "telnet.cmd", "-e", "telnet.subcmd"});
    // SB ... SE of option 39: the host's SEND and our IS, each decoded whole.
    std::size_t subnegotiations = 0;
    for (auto at = options.find("250,240\t39\n"); at != std::string::npos; at = options.find("250,240\t39\n", at + 1)) {
        ++subnegotiations;
    }
    EXPECT_EQ(subnegotiations, 2u) << options;
    const std::string invalid = Tshark(capture, {"-Y", "telnet.invalid_subcommand || telnet.suboption_length.invalid"});
    EXPECT_EQ(invalid, "") << check.frames;
    std::filesystem::remove(capture);
}

}  // namespace
}  // namespace orv
