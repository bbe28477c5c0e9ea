#include "tests/support/FakeHost.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/PlayClient.h"
#include "tests/support/TestTempPath.h"
#include "tests/support/Tshark.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orv {
namespace {

std::string FakeHostTempPath(const std::string& name) { return TestTempPath("fakehost", name); }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Exchange {
    const char* name;
    const char* script;
    std::vector<std::string> client;
    const char* protocols;  // what tshark must see in one frame
    bool malformed;         // the host sends a deliberately broken record
};

const Exchange kExchanges[] = {
    {"NegotiationTimingMarkRecordAndHostClose",
     R"(# a plain TN3270 start
        send IAC DO TERMINAL-TYPE
        expect IAC WILL TERMINAL-TYPE
        send IAC SB TERMINAL-TYPE 01 IAC SE
        expect-until IAC SE = IAC SB TERMINAL-TYPE 00 "IBM-3278-2-E"
        send IAC DO EOR IAC WILL EOR IAC DO BINARY IAC WILL BINARY
        expect IAC WILL EOR IAC DO EOR IAC WILL BINARY IAC DO BINARY
        send IAC DO TIMING-MARK
        expect IAC ?? TIMING-MARK
        send F5C3 11 4040 1D F0 ebcdic "HELLO" IAC EOR
        expect-record 7D ?? ?? FF FF EF   # a doubled IAC, then EF: still data
        close
     )",
     {"< FF FD 18", "> FF FB 18", "< FF FA 18 01 FF F0",
      "> FF FA 18 00 49 42 4D 2D 33 32 37 38 2D 32 2D 45 FF F0",
      "< FF FD 19 FF FB 19 FF FD 00 FF FB 00", "> FF FB 19 FF FD 19 FF FB 00 FF FD 00",
      "< FF FD 06", "> FF FC 06", "< F5 C3 11 40 40 1D F0 C8 C5 D3 D3 D6 FF EF",
      "> 7D 40 40 FF FF EF FF EF", "end"},
     "telnet:tn3270", false},
    {"Tn3270eDeviceTypeFunctionsAndHeaderRecord",
     R"(send IAC DO TN3270E
        expect IAC WILL TN3270E
        send IAC SB TN3270E 08 02 IAC SE
        expect IAC SB TN3270E 02 07 "IBM-3278-2-E" IAC SE
        send IAC SB TN3270E 02 04 "IBM-3278-2-E" 01 "LU00001" IAC SE
        expect IAC SB TN3270E 03 07 00 02 04 IAC SE
        send IAC SB TN3270E 03 04 00 02 04 IAC SE
        send 00 00 00 00 01 F5 C3 11 40 40 1D F0 ebcdic "HELLO" IAC EOR
        expect-record 00 00 00 00 00 7D ...
        wait-close
     )",
     {"< FF FD 28", "> FF FB 28", "< FF FA 28 08 02 FF F0",
      "> FF FA 28 02 07 49 42 4D 2D 33 32 37 38 2D 32 2D 45 FF F0",
      "< FF FA 28 02 04 49 42 4D 2D 33 32 37 38 2D 32 2D 45 01 4C 55 30 30 30 30 31 FF F0",
      "> FF FA 28 03 07 00 02 04 FF F0", "< FF FA 28 03 04 00 02 04 FF F0",
      "< 00 00 00 00 01 F5 C3 11 40 40 1D F0 C8 C5 D3 D3 D6 FF EF", "> 00 00 00 00 00 7D 40 40 FF EF", "close"},
     "telnet:tn3270", false},
    {"Tn5250NewEnvironTerminalTypeAndClearUnit",
     R"(send IAC DO NEW-ENVIRON
        expect IAC WILL NEW-ENVIRON
        send IAC SB NEW-ENVIRON 01 IAC SE
        expect-until IAC SE = IAC SB NEW-ENVIRON 00 00 03 "CODEPAGE" 01 ...
        send IAC DO TERMINAL-TYPE
        expect IAC WILL TERMINAL-TYPE
        send IAC SB TERMINAL-TYPE 01 IAC SE
        expect IAC SB TERMINAL-TYPE 00 "IBM-3179-2" IAC SE
        send IAC DO EOR IAC WILL EOR IAC DO BINARY IAC WILL BINARY
        expect IAC WILL EOR IAC DO EOR IAC WILL BINARY IAC DO BINARY
        send 000A 12A0 0000 0400 0003 0440 IAC EOR
        send IAC DO TIMING-MARK
        expect IAC WONT TIMING-MARK
        close
     )",
     {"< FF FD 27", "> FF FB 27", "< FF FA 27 01 FF F0",
      "> FF FA 27 00 00 03 43 4F 44 45 50 41 47 45 01 30 33 37 FF F0", "< FF FD 18", "> FF FB 18",
      "< FF FA 18 01 FF F0", "> FF FA 18 00 49 42 4D 2D 33 31 37 39 2D 32 FF F0",
      "< FF FD 19 FF FB 19 FF FD 00 FF FB 00", "> FF FB 19 FF FD 19 FF FB 00 FF FD 00",
      "< 00 0A 12 A0 00 00 04 00 00 03 04 40 FF EF", "< FF FD 06", "> FF FC 06", "end"},
     "telnet:tn5250", false},
    {"BrokenStructuredFieldIsFlaggedByTshark",
     R"(send IAC DO TN3270E
        expect IAC WILL TN3270E
        send IAC SB TN3270E 08 02 IAC SE
        expect-until IAC SE
        send IAC SB TN3270E 02 04 "IBM-3278-2-E" 01 "LU00001" IAC SE
        expect-until IAC SE
        send IAC SB TN3270E 03 04 IAC SE
        send 00 00 00 00 01 F3 00 FF FF 01 IAC EOR  # field length 255, one byte there
        close
     )",
     {"< FF FD 28", "> FF FB 28", "< FF FA 28 08 02 FF F0", "> FF FA 28 02 07 49 42 4D FF F0",
      "< FF FA 28 02 04 49 42 4D 2D 33 32 37 38 2D 32 2D 45 01 4C 55 30 30 30 30 31 FF F0",
      "> FF FA 28 03 07 FF F0", "< FF FA 28 03 04 FF F0", "< 00 00 00 00 01 F3 00 FF FF 01 FF EF", "end"},
     "telnet:tn3270", true},
};

void PrintTo(const Exchange& exchange, std::ostream* out) { *out << exchange.name; }

class FakeHostExchange : public testing::TestWithParam<Exchange> {};

TEST_P(FakeHostExchange, PlaysScriptAndCapturesDecodableTelnet) {
    const Exchange& exchange = GetParam();
    FakeHostOptions options;
    options.capturePath = FakeHostTempPath("capture.pcap");
    options.logPath = FakeHostTempPath("transcript.log");
    {
        FakeHost host(FakeHostScript::Text(exchange.script), options);
        ASSERT_TRUE(host.Started()) << host.Report();
        LoopbackClient client(host.Port());
        ASSERT_TRUE(client.Connected());
        PlayClient(client, exchange.client);
        EXPECT_TRUE(host.Finish()) << host.Report();
    }
    // The first step of every exchange shows in the transcript, both ways.
    const std::string log = ReadFile(options.logPath);
    EXPECT_NE(std::string::npos, log.find("host -> client, 3 bytes\n  0000  FF FD")) << log;
    EXPECT_NE(std::string::npos, log.find("client -> host, 3 bytes\n  0000  FF FB")) << log;

    const CaptureCheck capture = CheckCapture(options.capturePath, exchange.protocols);
    EXPECT_TRUE(capture.decoded) << capture.frames;
    EXPECT_EQ(exchange.malformed, capture.malformed) << capture.frames;
    EXPECT_TRUE(capture.tcpProblems.empty()) << capture.frames;
    std::filesystem::remove(options.capturePath);
    std::filesystem::remove(options.logPath);
}

INSTANTIATE_TEST_SUITE_P(FakeHost, FakeHostExchange, testing::ValuesIn(kExchanges),
                         [](const auto& info) { return std::string(info.param.name); });

struct Failure {
    const char* name;
    const char* script;
    std::vector<std::string> client;
    int exitCode;
    const char* message;  // must appear in the host's stderr
};

const Failure kFailures[] = {
    {"WrongVerbShowsDiff",
     "send IAC DO TERMINAL-TYPE\nexpect IAC WILL TERMINAL-TYPE\n",
     {"< FF FD 18", "> FF FC 18"}, FakeHost::kMismatch,
     "conn 1, line 2: expect: mismatch at byte 1 (expected 3 bytes, received 3)\n"
     "  from offset 0:\n"
     "  expected: FF FB 18\n"
     "  received: FF FC 18\n"
     "               ^^"},
    {"RecordLongerThanPattern",
     "expect-record 7D ?? ??\n",
     {"> 7D 40 40 11 FF EF"}, FakeHost::kMismatch,
     "mismatch at byte 3 (expected 3 bytes, received 4)\n"
     "  from offset 0:\n"
     "  expected: 7D ?? ??\n"
     "  received: 7D 40 40 11"},
    {"ClientClosesBeforeRecordEnds",
     "expect-record 7D ...\n",
     {"> 7D 40", "close"}, FakeHost::kMismatch,
     "expect-record: waiting for FF EF: the client closed the connection; received so far: 7D 40"},
    {"ClientSendsInsteadOfClosing",
     "wait-close\n",
     {"> 01 02"}, FakeHost::kMismatch,
     "wait-close: expected the client to close, received 01 02"},
    {"ClientStaysSilent",
     "expect 00\n",
     {}, FakeHost::kTimeout,
     "conn 1, line 1: expect: waiting for 1 bytes: timed out after 0.3 s"},
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class FakeHostFailure : public testing::TestWithParam<Failure> {};

TEST_P(FakeHostFailure, EndsWithExitCodeAndMessage) {
    const Failure& failure = GetParam();
    FakeHostOptions options;
    options.timeout = std::chrono::milliseconds(300);
    FakeHost host(FakeHostScript::Text(failure.script), options);
    ASSERT_TRUE(host.Started()) << host.Report();
    {
        LoopbackClient client(host.Port());
        ASSERT_TRUE(client.Connected());
        PlayClient(client, failure.client);
        EXPECT_FALSE(host.Finish());
    }
    EXPECT_EQ(failure.exitCode, host.ExitCode()) << host.Report();
    EXPECT_NE(std::string::npos, host.Errors().find(failure.message)) << host.Errors();
}

INSTANTIATE_TEST_SUITE_P(FakeHost, FakeHostFailure, testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FakeHost, NoClientTimesOut) {
    FakeHostOptions options;
    options.timeout = std::chrono::milliseconds(200);
    FakeHost host(FakeHostScript::Text("send 00\n"), options);
    ASSERT_TRUE(host.Started()) << host.Report();
    EXPECT_FALSE(host.Finish());
    EXPECT_EQ(FakeHost::kTimeout, host.ExitCode()) << host.Report();
    EXPECT_NE(std::string::npos, host.Errors().find("accept: no client connected within 0.2 s")) << host.Errors();
}

struct BadScript {
    const char* name;
    const char* script;
    const char* message;
};

const BadScript kBadScripts[] = {
    {"UnknownStep", "send 00\nreceive 00\n", "script line 2: unknown step 'receive'"},
    {"OddHex", "send FFF\n", "script line 1: unknown token 'FFF'"},
    {"LowerCaseMnemonic", "send iac\n", "unknown token 'iac'"},
    {"WildcardInSend", "send ??\n", "?? is allowed in patterns only"},
    {"EllipsisNotLast", "expect-record 00 ... 01\n", "... is allowed only at the end"},
    {"EllipsisInExpect", "expect 00 ...\n", "... is allowed only at the end"},
    {"UnterminatedQuote", "send \"abc\n", "unterminated quoted text"},
    {"NotEbcdic", "send ebcdic \"\xE2\x82\xAC\"\n", "not encodable in EBCDIC"},
    {"StepAfterClose", "close\nsend 00\n", "script line 2: the connection is closed"},
    {"AcceptTooMany", "accept 0\n", "accept must be 1 to 1000"},
    {"Empty", "# nothing\n\n", "the script has no steps"},
};

void PrintTo(const BadScript& script, std::ostream* out) { *out << script.name; }

class FakeHostBadScript : public testing::TestWithParam<BadScript> {};

TEST_P(FakeHostBadScript, FailsBeforeListening) {
    FakeHost host(FakeHostScript::Text(GetParam().script));
    EXPECT_FALSE(host.Started());
    EXPECT_FALSE(host.Finish());
    EXPECT_EQ(FakeHost::kScriptError, host.ExitCode()) << host.Report();
    EXPECT_NE(std::string::npos, host.Errors().find(GetParam().message)) << host.Errors();
}

INSTANTIATE_TEST_SUITE_P(FakeHost, FakeHostBadScript, testing::ValuesIn(kBadScripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FakeHost, MissingScriptFileIsAScriptError) {
    FakeHost host(FakeHostScript::File(FakeHostTempPath("absent.script")));
    EXPECT_FALSE(host.Finish());
    EXPECT_EQ(FakeHost::kScriptError, host.ExitCode()) << host.Report();
}

TEST(FakeHost, AcceptsSectionsForReconnects) {
    FakeHost host(FakeHostScript::Text(R"(
        accept 2
        send "A"
        expect "a"
        accept
        send "B"
        wait-close
    )"));
    ASSERT_TRUE(host.Started()) << host.Report();
    for (const char* round : {"first", "second"}) {
        SCOPED_TRACE(round);
        LoopbackClient client(host.Port());
        ASSERT_TRUE(client.Connected());
        PlayClient(client, {"< 41", "> 61", "end"});
    }
    LoopbackClient last(host.Port());
    ASSERT_TRUE(last.Connected());
    PlayClient(last, {"< 42", "close"});
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST(FakeHost, ParallelSectionServesClientsAtOnce) {
    FakeHost host(FakeHostScript::Text("accept 2 parallel\nsend \"HI\"\nexpect \"OK\"\n"));
    ASSERT_TRUE(host.Started()) << host.Report();
    LoopbackClient first(host.Port());
    LoopbackClient second(host.Port());
    ASSERT_TRUE(first.Connected());
    ASSERT_TRUE(second.Connected());
    // The second client finishes while the first has not answered yet.
    PlayClient(second, {"< 48 49", "> 4F 4B", "end"});
    PlayClient(first, {"< 48 49", "> 4F 4B", "end"});
    EXPECT_TRUE(host.Finish()) << host.Report();
}

}  // namespace
}  // namespace orv
