// The demo host as a TN3270E printer LU: device and function negotiation, the job's records
// with their headers, and the responses it insists on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/FakeHost.h"
#include "tests/support/HexBytes.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/PlayClient.h"
#include "tests/support/TestTempPath.h"

namespace orv {
namespace {

// Gives the ASCII bytes of the text as hex, because a TN3270E negotiation carries device types and
// names in ASCII, while the records after it hold EBCDIC.
std::string AsciiHex(const std::string& text) { return test::Hex(text); }

// Every case plays this job: one SCS record, one 3270 record, the end of the job.
constexpr const char* kJob = "# a test job\nscs C1C2 15\n\n3270 F5C3  # erase/write\neoj\n";

struct PrinterCase {
    std::string name;
    std::vector<std::string> client;  // steps of PlayClient
    std::string hostError;            // empty: the host must report no failure
    std::chrono::milliseconds timeout{10000};  // the host's bound on every read
};

// In the steps "<" marks bytes from the host and ">" bytes from the client, written as they travel
// on the wire, so each record's FF EF and each subnegotiation's FF F0 are spelled out.
std::vector<PrinterCase> PrinterCases() {
    const std::string type = AsciiHex("IBM-3287-1");
    // Left open, without FF F0, so that a case can add 01 and a name (CONNECT), 00 and a name
    // (ASSOCIATE) or nothing before it closes the subnegotiation.
    const std::string request = "> FF FA 28 02 07 " + type;
    const auto is = [&](const std::string& name) { return "< FF FA 28 02 04 " + type + " 01 " + AsciiHex(name) + " FF F0"; };
    // Expected only where function 00 (BIND-IMAGE) is agreed. It takes sequence number 0, so the
    // SCS record after it is number 1; without a BIND that record is number 0.
    const std::string bind = "< 03 00 00 00 00 31 01 03 03 A1 A0 30 80 00 01 85 85 0A 00 01 00 00 00 00 00 00 00 00 "
                             "00 00 00 00 08 C4 C5 D4 D6 C1 D7 D7 D3 FF EF";
    const std::vector<std::string> start{"< FF FD 28", "> FF FB 28", "< FF FA 28 08 02 FF F0"};
    // Appends to a copy, so the shared opening stays unchanged for the next case.
    auto steps = [&](std::initializer_list<std::string> more) {
        std::vector<std::string> all = start;
        all.insert(all.end(), more);
        return all;
    };
    // The agreed functions shape the records. With 02 (RESPONSES) the SCS header is 01 00 02 and
    // the host waits for an answer before it goes on; without it the header is 01 00 00 and the
    // 3270 record follows at once. The closing 08 record appears where 01 was agreed and is absent
    // where only 03 was.
    return {
        {"ConnectWithEveryFunction",
         steps({request + " 01 " + AsciiHex("PRT1") + " FF F0", is("PRT1"), "> FF FA 28 03 07 00 01 02 03 FF F0",
                "< FF FA 28 03 04 00 01 02 03 FF F0", bind, "< 01 00 02 00 01 C1 C2 15 FF EF",
                "> 02 00 00 00 01 00 FF EF", "< 00 00 00 00 02 F5 C3 FF EF", "< 08 00 00 00 03 FF EF", "end"}),
         ""},
        {"AssociateGetsThePairedPrinter",
         steps({request + " 00 " + AsciiHex("DISP01") + " FF F0", is("DISP01P"), "> FF FA 28 03 07 01 03 FF F0",
                "< FF FA 28 03 04 01 03 FF F0", "< 01 00 00 00 00 C1 C2 15 FF EF", "< 00 00 00 00 01 F5 C3 FF EF",
                "< 08 00 00 00 02 FF EF", "end"}),
         ""},
        {"NoNameIsAssignedAndFunctionsCounterProposed",
         steps({request + " FF F0", is("PRT0001"), "> FF FA 28 03 07 03 04 FF F0", "< FF FA 28 03 07 03 FF F0",
                "> FF FA 28 03 04 03 FF F0", "< 01 00 00 00 00 C1 C2 15 FF EF", "< 00 00 00 00 01 F5 C3 FF EF",
                "end"}),
         ""},
        {"DisplayTypeRejected", steps({"> FF FA 28 02 07 " + AsciiHex("IBM-3278-2") + " FF F0",
                                       "< FF FA 28 02 06 05 04 FF F0", "close"}),
         ""},
        {"BadAssociateNameRejected",
         steps({request + " 00 " + AsciiHex("BAD NAME") + " FF F0", "< FF FA 28 02 06 05 02 FF F0", "close"}), ""},
        {"WrongResponseFails",
         steps({request + " FF F0", is("PRT0001"), "> FF FA 28 03 07 02 03 FF F0", "< FF FA 28 03 04 02 03 FF F0",
                "< 01 00 02 00 00 C1 C2 15 FF EF", "> 02 00 01 00 00 01 FF EF", "end"}),
         "response to SCS-DATA 0"},
        {"MissingResponseFails",
         steps({request + " FF F0", is("PRT0001"), "> FF FA 28 03 07 02 03 FF F0", "< FF FA 28 03 04 02 03 FF F0",
                "< 01 00 02 00 00 C1 C2 15 FF EF", "end"}),
         "waiting for the client: timed out", std::chrono::milliseconds(1500)},
        {"ScsWithoutScsControlCodesFails",
         steps({request + " FF F0", is("PRT0001"), "> FF FA 28 03 07 02 FF F0", "< FF FA 28 03 04 02 FF F0", "end"}),
         "SCS-CTL-CODES not agreed"},
    };
}

class Demo3287Host : public testing::TestWithParam<PrinterCase> {};

TEST_P(Demo3287Host, PlaysItsJobToAPrinterLu) {
    const std::string job = TestTempPath("demo3287", "test.job");
    // The stream is a temporary, so the job is flushed and closed at the end of this statement,
    // before the host opens it.
    std::ofstream(job) << kJob;
    FakeHostOptions options;
    options.jobPath = job;
    options.timeout = GetParam().timeout;
    FakeHost host(FakeHostScript::Demo("3287"), options);
    ASSERT_TRUE(host.Started()) << host.Report();
    LoopbackClient client(host.Port());
    ASSERT_TRUE(client.Connected());
    PlayClient(client, GetParam().client);
    client.Close();
    // Finish() must succeed even in the cases that expect an error: a failed session shows up in
    // Errors(), not in the host's own result.
    EXPECT_TRUE(host.Finish()) << host.Report();
    std::remove(job.c_str());
    // The empty case needs its own check, since searching for an empty string succeeds in any text
    // and would hide a reported failure.
    if (GetParam().hostError.empty())
        EXPECT_EQ("", host.Errors());
    else
        EXPECT_NE(std::string::npos, host.Errors().find(GetParam().hostError)) << host.Errors();
}

INSTANTIATE_TEST_SUITE_P(DemoHost, Demo3287Host, testing::ValuesIn(PrinterCases()),
                         [](const auto& info) { return info.param.name; });

// The job file is never created, so the host must refuse to start and give the script error as its
// exit code. No client is involved.
TEST(Demo3287Host, RefusesAnUnreadableJob) {
    FakeHostOptions options;
    options.jobPath = TestTempPath("demo3287", "missing.job");
    FakeHost host(FakeHostScript::Demo("3287"), options);
    EXPECT_FALSE(host.Started());
    EXPECT_FALSE(host.Finish());
    EXPECT_EQ(FakeHost::kScriptError, host.ExitCode()) << host.Report();
}

}  // namespace
}  // namespace orv
