/*
 * Runs the demo host on a loopback port and checks what three kinds of client get from it: byte
 * scripts played by PlayClient, a real s3270 child process, and a small Telnet terminal defined
 * here for 3270 and 5250 records. Most of the tests draw their cases from tables, so a new case is
 * usually a new row. Each test checks that the host started before it uses the port, plays its
 * session, and calls Finish() once the client side is done. Two tests also capture the traffic and
 * have tshark decode it, which they do after the host object is gone.
 */
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHost.h"
#include "tests/support/HexBytes.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/PlayClient.h"
#include "tests/support/TestTempPath.h"
#include "tests/support/Tshark.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace orv {
namespace {

using test::Bytes;
using test::FromHex;
using test::Hex;

// Telnet command bytes. kIac introduces each command, so a data byte of the same value has to
// travel doubled; the readers and SendRecord() below depend on that.
constexpr std::uint8_t kIac = 0xFF, kDont = 0xFE, kDo = 0xFD, kWont = 0xFC, kWill = 0xFB, kSb = 0xFA, kSe = 0xF0,
                       kEor = 0xEF;
// Option numbers in decimal; the hex scripts show the first three after 0 as 18, 19 and 27.
// TN3270E (hex 28) is not among them, because TelnetTerminal refuses it like any option missing
// from its accepted set.
constexpr std::uint8_t kBinary = 0, kTerminalType = 24, kEorOption = 25, kNewEnviron = 39;

std::string DemoTempPath(const std::string& name) { return TestTempPath("demohost", name); }

// Lets fixed bytes and computed parts be mixed in one expression. A braced part such as {0} is one
// byte of value 0, not an empty part.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Ascii(const std::string& text) { return Bytes(text.begin(), text.end()); }

// EBCDIC (code page 037) of the characters the demo screens use; other
// characters become blanks.
Bytes Ebcdic(const std::string& text) {
    struct Run {
        char first;
        char last;
        std::uint8_t code;
    };
    static constexpr Run kRuns[] = {{'A', 'I', 0xC1}, {'J', 'R', 0xD1}, {'S', 'Z', 0xE2}, {'a', 'i', 0x81},
                                    {'j', 'r', 0x91}, {'s', 'z', 0xA2}, {'0', '9', 0xF0}, {'.', '.', 0x4B},
                                    {',', ',', 0x6B}, {':', ':', 0x7A}, {'?', '?', 0x6F}};
    Bytes bytes;
    for (const char c : text) {
        const auto run = std::find_if(std::begin(kRuns), std::end(kRuns),
                                      [c](const Run& r) { return c >= r.first && c <= r.last; });
        // The offset within the run is added to its first code: K is one past J, so it becomes D1
        // + 1 = D2. A character in no run, such as a hyphen, becomes 40.
        bytes.push_back(run == std::end(kRuns) ? 0x40 : static_cast<std::uint8_t>(run->code + (c - run->first)));
    }
    return bytes;
}

// An empty needle is found in any haystack, so an expected text must not be empty if the check is
// to mean something.
bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// A 5250 input record: the 10-byte header (put/get) and the data.
Bytes Record5250(const Bytes& data) {
    // The length counts the header itself: three bytes of data make 13, sent as 00 0D. The field
    // has two bytes, so a record can be at most 65535 bytes long.
    const auto length = data.size() + 10;
    Bytes record{static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF), 0x12, 0xA0, 0, 0,
                 4, 0, 0, 3};
    record.insert(record.end(), data.begin(), data.end());
    return record;
}

// A terminal side of the Telnet stream, kept to what the demo host needs:
// it agrees to the options a terminal of its kind uses, answers the
// subnegotiations with fixed replies and reads records.
class TelnetTerminal {
public:
    struct Options {
        // One set serves both directions: an option listed here is answered with WILL when the
        // host says DO, and with DO when the host says WILL.
        std::set<std::uint8_t> accepted;  // options it agrees to (DO and WILL)
        std::string terminalType;
        // It includes the leading 0 that means IS. The payload is sent without doubling any FF, so
        // it must not contain that byte.
        Bytes environReply;  // NEW-ENVIRON IS payload after IAC SB 39
    };

    TelnetTerminal(std::uint16_t port, Options options) : m_socket(port), m_options(std::move(options)) {}

    bool Connected() const { return m_socket.Connected(); }

    // Negotiates until the first record arrives, which it returns; none when
    // the host closed or went quiet first.
    std::optional<Bytes> Start() {
        // A unit is one option command or one subnegotiation. The bound keeps a host that
        // negotiates forever from hanging the test.
        constexpr int kMaxUnits = 50;  // the demo negotiates in far fewer
        for (int i = 0; i < kMaxUnits; ++i) {
            const auto first = ReadByte();
            if (!first)
                return std::nullopt;
            // Data has begun. The byte is already taken from the socket, so it is handed on as the
            // start of the record rather than lost.
            if (*first != kIac)
                return ReadRecord(Bytes{*first});
            const auto second = ReadByte();
            if (!second)
                return std::nullopt;
            // A record end with nothing before it is an empty record, which callers can tell apart
            // from no record at all.
            if (*second == kEor)
                return Bytes{};
            // A doubled FF is a data byte, so here the record itself starts with FF.
            if (*second == kIac)
                return ReadRecord(Bytes{kIac});
            // A subnegotiation runs up to its own end marker; any other command is taken as a verb
            // followed by one option byte.
            if (*second == kSb)
                AnswerSubnegotiation();
            else if (const auto option = ReadByte())
                Answer(*second, *option);
        }
        return std::nullopt;
    }

    // The next record; none when the host closed, went quiet or sent a command.
    std::optional<Bytes> Next() { return ReadRecord({}); }

    // Frames the data as one record: each FF is doubled, then FF EF is added. The bytes 7D FF go
    // out as 7D FF FF FF EF, and empty data sends FF EF alone.
    bool SendRecord(const Bytes& data) {
        Bytes wire;
        for (const auto b : data) {
            wire.push_back(b);
            if (b == kIac)
                wire.push_back(kIac);
        }
        wire.insert(wire.end(), {kIac, kEor});
        return m_socket.Send(wire);
    }

    // Sends the bytes as they are, with no doubling and no record end, which is what lets a test
    // send a record that never finishes.
    bool Send(const Bytes& bytes) { return m_socket.Send(bytes); }
    bool HostClosed() { return m_socket.ReadsEnd(); }
    void Close() { m_socket.Close(); }

private:
    // An empty read means the host closed or sent nothing in time; both become an empty optional,
    // and callers do not tell them apart.
    std::optional<std::uint8_t> ReadByte() {
        const auto bytes = m_socket.Read(1);
        return bytes.empty() ? std::nullopt : std::optional<std::uint8_t>(bytes[0]);
    }

    // Takes the bytes that Start() has already consumed, so one loop serves both the first record
    // and later ones. Unfinished data is dropped when the stream ends before FF EF.
    std::optional<Bytes> ReadRecord(Bytes data) {
        for (;;) {
            const auto b = ReadByte();
            if (!b)
                return std::nullopt;
            if (*b != kIac) {
                data.push_back(*b);
                continue;
            }
            // If no byte came, the optional equals neither constant and the last branch returns
            // nothing. A Telnet command in the middle of a record ends up there too: negotiation
            // is handled in Start() only.
            const auto command = ReadByte();
            if (command == kIac)
                data.push_back(kIac);
            else if (command == kEor)
                return data;
            else
                return std::nullopt;
        }
    }

    // DO and WILL get exactly one reply: DO 24 from the host gives FF FB 18 when the option is
    // accepted and FF FC 18 when it is not. DONT and WONT get none, so the two sides cannot keep
    // answering each other.
    void Answer(std::uint8_t verb, std::uint8_t option) {
        const bool accepted = m_options.accepted.count(option) > 0;
        if (verb == kDo)
            m_socket.Send({kIac, accepted ? kWill : kWont, option});
        else if (verb == kWill)
            m_socket.Send({kIac, accepted ? kDo : kDont, option});
    }

    void AnswerSubnegotiation() {
        Bytes payload;
        // Reads to FF F0. After an FF the next byte replaces it in b, so a doubled FF enters the
        // payload once.
        for (auto b = ReadByte(); b; b = ReadByte()) {
            if (*b == kIac) {
                b = ReadByte();
                if (!b || *b == kSe)
                    break;
            }
            payload.push_back(*b);
        }
        // payload[0] is the option and payload[1] the request, so anything shorter than two bytes
        // is dropped before either is looked at.
        if (payload.size() < 2 || payload[1] != 1)  // only SEND is answered
            return;
        // The terminal type reply has its IS byte (0) written here, while the NEW-ENVIRON reply
        // brings its own as the first byte of environReply.
        if (payload[0] == kTerminalType)
            m_socket.Send(Concat({{kIac, kSb, kTerminalType, 0}, Ascii(m_options.terminalType), {kIac, kSe}}));
        else if (payload[0] == kNewEnviron)
            m_socket.Send(Concat({{kIac, kSb, kNewEnviron}, m_options.environReply, {kIac, kSe}}));
    }

    LoopbackClient m_socket;
    Options m_options;
};

// A plain TN3270 terminal: it refuses TN3270E, so records carry no header.
TelnetTerminal::Options Tn3270Terminal() { return {{kBinary, kTerminalType, kEorOption}, "IBM-3278-2", {}}; }

// The default reply is the IS byte alone, that is no variables, and leads to the ordinary sign-on
// screen.
TelnetTerminal::Options Tn5250Terminal(Bytes environReply = {0}) {
    return {{kBinary, kTerminalType, kEorOption, kNewEnviron}, "IBM-3179-2", std::move(environReply)};
}

// ------------------------------------------------------- TN3270E paths

std::string DemoAsciiHex(const std::string& text) { return Hex(Ascii(text)); }

struct Negotiation {
    std::string name;
    std::vector<std::string> client;  // steps of PlayClient
};

// The host's data steps stop after F5 C3, the first two bytes of the screen; the screens' text is
// checked by the s3270 tests. The header before them depends on what was agreed: with a BIND the
// screen is record 1, without one it is record 0, and the third byte is 02 when function 02
// (RESPONSES) is in force.
std::vector<Negotiation> Negotiations() {
    const std::string type = DemoAsciiHex("IBM-3278-2-E");
    // Without the closing FF F0, so that a case can add a device name first.
    const std::string request = "> FF FA 28 02 07 " + type;
    // The name the host gives a client that asks for none.
    const std::string assigned = "< FF FA 28 02 04 " + type + " 01 " + DemoAsciiHex("DEMO0001") + " FF F0";
    // The BIND that follows agreed BIND-IMAGE: 24 x 80 by default and as the alternate size.
    const std::string bind = "< 03 00 00 00 00 31 01 03 03 B1 90 30 80 00 00 85 85 00 00 02 00 00 00 00 00 18 50 18 50 "
                             "7F 00 00 08 C4 C5 D4 D6 C1 D7 D7 D3 FF EF";
    const std::vector<std::string> start{"< FF FD 28", "> FF FB 28", "< FF FA 28 08 02 FF F0"};
    // The opening of plain TN3270, where the host asks for the terminal type by the older Telnet
    // option. It follows a refusal of TN3270E.
    const std::vector<std::string> plain{"< FF FD 18", "> FF FB 18", "< FF FA 18 01 FF F0"};
    // The first list is taken by value, so start can be reused by each case, and the result can be
    // passed in again to build a longer list.
    auto steps = [](std::vector<std::string> first, std::initializer_list<std::string> more) {
        first.insert(first.end(), more);
        return first;
    };
    // A counter-proposal is the client's list less what the host will not do: 00 02 03 04 comes
    // back as 00 02 04, and 00 01 as 00. The client may settle it with IS (04) or with a new
    // REQUEST (07), and both ways are played. FunctionsNeverAgreed asks for 01 three times and
    // gets an empty list each time. After falling back to plain TN3270 the screen starts directly
    // with F5 C3, with no header.
    return {
        {"CounterProposalAnsweredByRequest",
         steps(start, {request + " FF F0", assigned, "> FF FA 28 03 07 00 02 03 04 FF F0",
                       "< FF FA 28 03 07 00 02 04 FF F0", "> FF FA 28 03 07 00 02 04 FF F0",
                       "< FF FA 28 03 04 00 02 04 FF F0", bind,
                       "< 00 00 02 00 01 F5 C3", "close"})},  // 3270-DATA asking for a response
        {"CounterProposalAnsweredByIs",
         steps(start, {request + " FF F0", assigned, "> FF FA 28 03 07 00 01 FF F0", "< FF FA 28 03 07 00 FF F0",
                       "> FF FA 28 03 04 00 FF F0", bind, "< 00 00 00 00 01 F5 C3", "close"})},
        {"BasicTn3270eWithDeviceName",
         steps(start, {request + " 01 " + DemoAsciiHex("LU1") + " FF F0",
                       "< FF FA 28 02 04 " + type + " 01 " + DemoAsciiHex("LU1") + " FF F0", "> FF FA 28 03 07 FF F0",
                       "< FF FA 28 03 04 FF F0", "< 00 00 00 00 00 F5 C3", "close"})},
        {"BadDeviceNameRejectedThenRetried",
         steps(start, {request + " 01 " + DemoAsciiHex("BAD NAME") + " FF F0", "< FF FA 28 02 06 05 03 FF F0",
                       request + " FF F0", assigned, "> FF FA 28 03 07 00 FF F0", "< FF FA 28 03 04 00 FF F0", bind,
                       "< 00 00 00 00 01 F5 C3", "close"})},
        {"AssociateRejected",
         steps(start, {request + " 00 " + DemoAsciiHex("PRT1") + " FF F0", "< FF FA 28 02 06 05 02 FF F0", "close"})},
        {"PrinterRejectedThenPlainTn3270",
         steps(steps(start, {"> FF FA 28 02 07 " + DemoAsciiHex("IBM-3287-1") + " FF F0", "< FF FA 28 02 06 05 04 FF F0",
                             "> FF FC 28", "< FF FE 28"}),
               {plain[0], plain[1], plain[2], "> FF FA 18 00 " + DemoAsciiHex("IBM-3278-2@LU9") + " FF F0",
                "< FF FD 19 FF FB 19 FF FD 00 FF FB 00", "> FF FB 19 FF FD 19 FF FB 00 FF FD 00", "< F5 C3",
                "close"})},
        {"FunctionsNeverAgreed",
         steps(start, {request + " FF F0", assigned, "> FF FA 28 03 07 01 FF F0", "< FF FA 28 03 07 FF F0",
                       "> FF FA 28 03 07 01 FF F0", "< FF FA 28 03 07 FF F0", "> FF FA 28 03 07 01 FF F0",
                       "< FF FA 28 03 07 FF F0", "end"})},
        {"NotA3270Terminal",
         {"< FF FD 28", "> FF FC 28", plain[0], plain[1], plain[2], "> FF FA 18 00 " + DemoAsciiHex("VT100") + " FF F0",
          "end"}},
        {"EndlessSubnegotiation", steps(start, {"> FF FA 28 " + Hex(Bytes(5000, 0x00)), "end"})},
    };
}

// GoogleTest finds this by argument lookup and prints the case name in its messages instead of a
// dump of the struct.
void PrintTo(const Negotiation& negotiation, std::ostream* out) { *out << negotiation.name; }

class DemoHostNegotiation : public testing::TestWithParam<Negotiation> {};

// The steps carry the expectations, so the body only connects, plays them and checks that the host
// still finishes well, including after sessions it rejected.
TEST_P(DemoHostNegotiation, AnswersLikeATn3270eServer) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    LoopbackClient client(host.Port());
    ASSERT_TRUE(client.Connected());
    PlayClient(client, GetParam().client);
    client.Close();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

INSTANTIATE_TEST_SUITE_P(DemoHost, DemoHostNegotiation, testing::ValuesIn(Negotiations()),
                         [](const auto& info) { return info.param.name; });

// ------------------------------------------------------------------ s3270

struct S3270Reply {
    std::string data;  // the data lines, each without "data: " and trailing blanks, joined by '\n'
    bool ok = false;
};

// For a text of blanks only, find_last_not_of returns npos; adding 1 wraps it to 0, so the whole
// text is erased.
std::string TrimRight(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Runs s3270 in its scripting mode with the commands on standard input; one
// reply per command it answered. A missing s3270 fails the test.
std::vector<S3270Reply> RunS3270(const std::vector<std::string>& options, const std::vector<std::string>& commands) {
    // All commands are written before s3270 starts, so a later command cannot depend on an earlier
    // reply.
    std::string script;
    for (const auto& command : commands)
        script += command + "\n";
    const int stdinFd = ChildProcess::TemporaryFileWith(script);
    // A function that returns a value cannot use ASSERT, so failures here are recorded and the run
    // continues; PlayS3270() then stops on the wrong number of replies.
    EXPECT_GE(stdinFd, 0);
    std::vector<std::string> argv{"s3270"};
    argv.insert(argv.end(), options.begin(), options.end());
    // The child gets the script as its standard input; this process closes its own descriptor
    // right after starting it.
    ChildProcess s3270(argv, stdinFd);
    ::close(stdinFd);
    EXPECT_TRUE(s3270.Started()) << "s3270 is needed (tools/deps installs it): " << s3270.Errors();
    // Bounds a session that hangs, and makes sure the output is complete before it is parsed
    // below.
    EXPECT_TRUE(s3270.Wait(std::chrono::seconds(60))) << s3270.Describe() << "\n" << s3270.Errors();

    std::vector<S3270Reply> replies;
    S3270Reply reply;
    std::istringstream lines(s3270.Output());
    for (std::string line; std::getline(lines, line);) {
        // Comparing rfind at position 0 is a prefix test. Lines that are neither data nor a final
        // "ok" or "error", such as the status line, are skipped.
        if (line.rfind("data: ", 0) == 0) {
            // Only trailing blanks go. A row that begins with a blank column keeps it, which is
            // why the expected rows in the tests start with a space.
            reply.data += (reply.data.empty() ? "" : "\n") + TrimRight(line.substr(6));
        } else if (line == "ok" || line == "error") {
            // This line closes one command's reply. The reply is then reset, so that its data does
            // not run into the next one.
            reply.ok = line == "ok";
            replies.push_back(reply);
            reply = {};
        }
    }
    return replies;
}

// A command and, unless null, the data it must answer with (a screen row is
// compared without its trailing blanks).
struct S3270Step {
    std::string command;
    const char* data = nullptr;
};

// Runs the whole session first and compares afterwards, matching replies to steps by position.
void PlayS3270(const std::vector<std::string>& options, const std::vector<S3270Step>& steps) {
    std::vector<std::string> commands;
    for (const auto& step : steps)
        commands.push_back(step.command);
    const auto replies = RunS3270(options, commands);
    // It has to stop here on a mismatch: the loop indexes replies by step, and a session cut short
    // has fewer of them.
    ASSERT_EQ(steps.size(), replies.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(steps[i].command);
        EXPECT_TRUE(replies[i].ok) << replies[i].data;
        if (steps[i].data) {
            // One side is a std::string, so this compares the text and not the pointers.
            EXPECT_EQ(steps[i].data, replies[i].data);
        }
    }
}

std::string ConnectCommand(const std::string& prefix, std::uint16_t port) {
    return "Connect(" + prefix + "127.0.0.1:" + std::to_string(port) + ")";
}

TEST(DemoHost, S3270WalksThroughEveryScreenOverTn3270e) {
    FakeHostOptions options;
    options.capturePath = DemoTempPath("capture.pcap");
    {
        // The enclosing block destroys the host before the capture is checked, so tshark does not
        // read a file that is still being written.
        FakeHost host(FakeHostScript::Demo("3270"), options);
        ASSERT_TRUE(host.Started()) << host.Report();
        // Ascii() rows count from 0. The customer list shows ten rows from row 8: the first page
        // is 10001 to 10010, F8 moves to 10011, and F8 again to a last page starting at 10021, so
        // 10025 stands on row 12. F7 from there returns to 10011. The steps build on each other,
        // so one inserted or removed in the middle changes what later ones see.
        PlayS3270({"-model", "3278-2"},
                  {
                      {ConnectCommand("", host.Port())},
                      {"Wait(10,InputField)"},
                      {"Query(ConnectionState)", "connected-tn3270e"},
                      {"Query(LuName)", "DEMO0001"},
                      {"Ascii(0,0,80)", " DEMO                               Sign On"},
                      {"Ascii(2,0,80)", "                    System . . . . . :  DEMO"},
                      {"Ascii(3,0,80)", "                    Terminal . . . . :  DEMO0001"},
                      {"Ascii(6,0,80)", "                    User ID  . . . . :"},
                      {"Ascii(10,0,80)", "                    Sign on with any user ID and the password demo."},
                      {"Ascii(23,0,80)", " F3=Exit"},
                      {"String(\"alice\")"},
                      {"Tab()"},
                      {"String(\"wrong\")"},
                      // A non-display field keeps what is typed off the screen.
                      {"Ascii(7,0,80)", "                    Password . . . . :"},
                      {"Enter()"},
                      {"Ascii(22,0,80)", " Password not correct for user ALICE."},
                      {"Ascii(6,0,80)", "                    User ID  . . . . :  ALICE"},
                      // The cursor waits in the password field; the user id is not sent again.
                      {"String(\"demo\")"},
                      {"Enter()"},
                      {"Ascii(0,0,80)", " DEMO                              Main Menu                  User: ALICE"},
                      {"Ascii(4,0,80)", "      1. Customer records"},
                      {"Ascii(5,0,80)", "      2. Sign off"},
                      {"Ascii(21,0,80)", " ===>"},
                      {"Ascii(22,0,80)", " Signed on as ALICE."},
                      {"Ascii(23,0,80)", " F3=Sign off"},
                      {"String(\"7\")"},
                      {"Enter()"},
                      {"Ascii(22,0,80)", " Option 7 is not valid."},
                      {"String(\"1\")"},
                      {"Enter()"},
                      {"Ascii(0,0,80)", " DEMO                           Customer Records              User: ALICE"},
                      {"Ascii(2,0,80)", " Position to name . ."},
                      {"Ascii(7,0,80)", " Opt  Number Name                  City             Balance"},
                      {"Ascii(8,0,80)", "      10001  Abbott, Grace         Leeds           1,250.00"},
                      {"Ascii(17,0,80)", "      10010  Jensen, Mia           Odense          1,999.99"},
                      {"Ascii(18,0,80)", "                                                                        More..."},
                      {"Ascii(23,0,80)", " F3=Back   F7=Backward   F8=Forward"},
                      {"PF(8)"},
                      {"Ascii(8,0,80)", "      10011  Kowalski, Piotr       Gdansk            130.00"},
                      {"PF(8)"},
                      {"Ascii(12,0,80)", "      10025  Young, Sam            Perth           3,141.59"},
                      {"Ascii(18,0,80)", "                                                                        Bottom"},
                      {"PF(8)"},
                      {"Ascii(22,0,80)", " You are at the bottom of the list."},
                      {"PF(7)"},
                      {"Ascii(8,0,80)", "      10011  Kowalski, Piotr       Gdansk            130.00"},
                      {"String(\"ros\")"},
                      {"Enter()"},
                      {"Ascii(8,0,80)", "      10018  Rossi, Marco          Torino            275.30"},
                      {"Tab()"},
                      {"String(\"5\")"},
                      {"Enter()"},
                      {"Ascii(22,0,80)", " Customer 10018: Rossi, Marco, Torino, balance 275.30."},
                      {"PF(3)"},
                      {"Ascii(0,0,80)", " DEMO                              Main Menu                  User: ALICE"},
                      {"PF(3)"},
                      {"Ascii(22,0,80)", " Signed off."},
                      {"PF(3)"},
                      {"Query(ConnectionState)", "not-connected"},
                  });
        EXPECT_TRUE(host.Finish()) << host.Report();
    }
    const CaptureCheck capture = CheckCapture(options.capturePath, "telnet:tn3270");
    EXPECT_TRUE(capture.decoded) << capture.frames;
    EXPECT_FALSE(capture.malformed) << capture.frames;
    EXPECT_TRUE(capture.tcpProblems.empty()) << capture.frames;
    std::filesystem::remove(options.capturePath);
}

// One s3270 run: the prefix and model go in, and the connection state and device name must come
// out.
struct NamedSession {
    const char* name;
    const char* prefix;  // s3270's host prefix: "N:" refuses TN3270E, "NAME@" asks for a device name
    const char* model;
    const char* state;
    const char* device;
};

// Both ways of naming a device: in plain TN3270 the name has to travel with the terminal type, in
// TN3270E it is part of the device request.
const NamedSession kNamedSessions[] = {
    {"PlainTn3270", "N:LUX@", "3279-4", "connected-3270", "LUX"},
    {"Tn3270e", "DEMOLU01@", "3278-4", "connected-tn3270e", "DEMOLU01"},
};

void PrintTo(const NamedSession& session, std::ostream* out) { *out << session.name; }

class DemoHostNamedSession : public testing::TestWithParam<NamedSession> {};

TEST_P(DemoHostNamedSession, S3270GetsItsDeviceNameAndSignsOnAndOff) {
    const NamedSession& session = GetParam();
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    // Kept in a variable because S3270Step stores just a pointer; the string has to live until
    // PlayS3270() returns.
    const std::string terminalRow = std::string("                    Terminal . . . . :  ") + session.device;
    PlayS3270({"-model", session.model},
              {
                  {ConnectCommand(session.prefix, host.Port())},
                  {"Wait(10,InputField)"},
                  {"Query(ConnectionState)", session.state},
                  {"Query(LuName)", session.device},
                  {"Ascii(3,0,80)", terminalRow.c_str()},
                  {"String(\"bob\")"},
                  {"Tab()"},
                  {"String(\"DEMO\")"},  // the password is not case-sensitive
                  {"Enter()"},
                  {"Ascii(22,0,80)", " Signed on as BOB."},
                  {"String(\"2\")"},
                  {"Enter()"},
                  {"Ascii(22,0,80)", " Signed off."},
                  {"PF(3)"},
                  {"Query(ConnectionState)", "not-connected"},
              });
    EXPECT_TRUE(host.Finish()) << host.Report();
}

// The name is a const char* here, while GoogleTest wants a std::string from the name generator,
// hence the conversion.
INSTANTIATE_TEST_SUITE_P(DemoHost, DemoHostNamedSession, testing::ValuesIn(kNamedSessions),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ 5250

TEST(DemoHost, ScriptedTn5250SessionDecodesInTshark) {
    FakeHostOptions options;
    options.capturePath = DemoTempPath("capture.pcap");
    {
        // As in the s3270 test, the block ends the host before its capture file is read.
        FakeHost host(FakeHostScript::Demo("5250"), options);
        ASSERT_TRUE(host.Started()) << host.Report();
        TelnetTerminal terminal(host.Port(), Tn5250Terminal());
        ASSERT_TRUE(terminal.Connected());
        const auto signOn = terminal.Start();
        ASSERT_TRUE(signOn);
        EXPECT_TRUE(Contains(*signOn, Ebcdic("Sign On"))) << Hex(*signOn);

        struct Exchange {
            Bytes input;         // cursor row and column, AID, SBA + field data
            const char* screen;  // text the answer must hold
        };
        // The first two bytes are the cursor, the third is the key, and 11 starts a field address.
        // In the second entry F1 stands for both the Enter key and, at the end, the digit 1 typed
        // on the command line. Row 9 in the fourth entry is the first list row, which holds 10011
        // after the page down.
        const Exchange exchanges[] = {
            // User id at row 7, password at row 8, both from column 41 (1-based).
            {Concat({{8, 41, 0xF1, 0x11, 7, 41}, Ebcdic("CAROL"), {0x11, 8, 41}, Ebcdic("DEMO")}),
             "Signed on as CAROL."},
            {{22, 7, 0xF1, 0x11, 22, 7, 0xF1}, "Customer Records"},  // option 1 on the command line
            {{3, 24, 0xF5}, "10011"},                               // page down
            {{3, 24, 0xF1, 0x11, 9, 3, 0xF5}, "Customer 10011: Kowalski, Piotr, Gdansk, balance 130.00."},
            {{3, 24, 0x33}, "Main Menu"},    // PF3
            {{22, 7, 0x33}, "Signed off."},  // PF3
        };
        // The order matters, since each input acts on the screen left by the one before; the
        // asserts stop at the first missing answer.
        for (const auto& exchange : exchanges) {
            SCOPED_TRACE(exchange.screen);
            ASSERT_TRUE(terminal.SendRecord(Record5250(exchange.input)));
            const auto answer = terminal.Next();
            ASSERT_TRUE(answer);
            EXPECT_TRUE(Contains(*answer, Ebcdic(exchange.screen))) << Hex(*answer);
        }
        // The seventh input. The host answers it by closing, so there is no record to read, yet
        // its key still counts in the capture check below.
        ASSERT_TRUE(terminal.SendRecord(Record5250({7, 41, 0x33})));  // PF3 on the sign-on screen
        EXPECT_TRUE(terminal.HostClosed());
        EXPECT_TRUE(host.Finish()) << host.Report();
    }
    const CaptureCheck capture = CheckCapture(options.capturePath, "telnet:tn5250");
    EXPECT_TRUE(capture.decoded) << capture.frames;
    EXPECT_FALSE(capture.malformed) << capture.frames;
    EXPECT_TRUE(capture.tcpProblems.empty()) << capture.frames;
    // Every input record was read as one: its AID is decoded.
    EXPECT_EQ("0xf1\n0xf1\n0xf5\n0xf1\n0x33\n0x33\n0x33\n",
              Tshark(options.capturePath, {"-Y", "tn5250.aid", "-T", "fields", "-e", "tn5250.aid"}));
    std::filesystem::remove(options.capturePath);
}

struct EnvironCase {
    const char* name;
    Bytes reply;         // NEW-ENVIRON IS payload
    const char* screen;  // text the first screen must hold
};

// Type 0, the name, 1, then the value: USER with "bob" becomes 00 55 53 45 52 01 62 6F 62. Nothing
// is escaped here, so a value containing a byte from 0 to 3 must bring its own escape byte 2.
Bytes Var(const std::string& name, const Bytes& value) { return Concat({{0}, Ascii(name), {1}, value}); }
// The same layout with type 3, for names outside the standard set, such as DEVNAME and the IBM
// ones.
Bytes UserVar(const std::string& name, const Bytes& value) { return Concat({{3}, Ascii(name), {1}, value}); }

// IBMRSEED decides how IBMSUBSPW is read. With an eight-byte seed the password counts as encrypted
// and the sign-on goes through; with an empty seed it is compared as plain text, so "nope" is
// refused.
const EnvironCase kEnvironCases[] = {
    {"NoVariables", {0}, "Sign On"},
    {"DeviceName", Concat({{0}, UserVar("DEVNAME", Ascii("WS01"))}), "WS01"},
    {"EncryptedPasswordIsAccepted",
     Concat({{0}, Var("USER", Ascii("alice")), UserVar("IBMRSEED", FromHex("11 22 33 44 55 66 77 88")),
             UserVar("IBMSUBSPW", FromHex("A1 B2 C3 D4 E5 F6 07 18"))}),
     "Signed on as ALICE."},
    {"PlainPassword", Concat({{0}, Var("USER", Ascii("bob")), Var("PASSWORD", Ascii("DEMO"))}), "Signed on as BOB."},
    {"WrongPlainPassword", Concat({{0}, Var("USER", Ascii("bob")), UserVar("IBMRSEED", {}), UserVar("IBMSUBSPW", Ascii("nope"))}),
     "Password not correct for user BOB."},
    {"EscapedValue", Concat({{0}, Var("USER", {'e', 2, 3, 'v', 'e'}), Var("PASSWORD", Ascii("demo"))}),
     "Signed on as E?VE."},  // ESC USERVAR is a byte of the value, shown as "?"
};

void PrintTo(const EnvironCase& environ, std::ostream* out) { *out << environ.name; }

class DemoHostEnviron : public testing::TestWithParam<EnvironCase> {};

// The variables arrive during negotiation, so their effect must already show in the first record:
// a user who is signed on this way never sees the empty sign-on screen.
TEST_P(DemoHostEnviron, Tn5250SignOnFollowsNewEnvironReply) {
    FakeHost host(FakeHostScript::Demo("5250"));
    ASSERT_TRUE(host.Started()) << host.Report();
    TelnetTerminal terminal(host.Port(), Tn5250Terminal(GetParam().reply));
    ASSERT_TRUE(terminal.Connected());
    const auto first = terminal.Start();
    ASSERT_TRUE(first);
    EXPECT_TRUE(Contains(*first, Ebcdic(GetParam().screen))) << Hex(*first);
    terminal.Close();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

INSTANTIATE_TEST_SUITE_P(DemoHost, DemoHostEnviron, testing::ValuesIn(kEnvironCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------- hostile input

struct BadRecord {
    const char* name;
    const char* kind;
    const char* record;  // hex
    const char* screen;  // text the answer must hold; null: the same screen again, byte for byte
};

// The 5250 rows break one rule at a time. LengthMismatch claims hex 20 (32) bytes but has 13, and
// FieldPastTheScreen has a correct length but points to row 99, column 99. In the 3270 rows, 3F FF
// is address 16383 on a screen of 1920 positions. Where a text is expected, the Enter key still
// counts but the stray field does not, so the host asks for the user ID.
const BadRecord kBadRecords[] = {
    {"Empty3270", "3270", "", nullptr},
    {"UnknownAid", "3270", "01 40 40", nullptr},
    {"CursorCutShort", "3270", "7D 40", nullptr},
    {"SbaWithoutAddress", "3270", "7D 40 40 11 40", nullptr},
    {"ShortReadWithData", "3270", "6D 40 40", nullptr},
    {"AddressPastTheScreen", "3270", "7D 40 40 11 3F FF C1", "Type your user ID."},
    {"FieldNotOnTheScreen", "3270", "7D 40 40 11 40 40 C1", "Type your user ID."},
    {"ShortHeader", "5250", "00 05 12 A0 00", nullptr},
    {"LengthMismatch", "5250", "00 20 12 A0 00 00 04 00 00 03 01 01 F1", nullptr},
    {"NotAGdsRecord", "5250", "00 0D 12 A1 00 00 04 00 00 03 01 01 F1", nullptr},
    {"HeaderPastTheEnd", "5250", "00 0A 12 A0 00 00 FF 00 00 03", nullptr},
    {"UnknownAid5250", "5250", "00 0D 12 A0 00 00 04 00 00 03 01 01 99", nullptr},
    {"SbaCutShort", "5250", "00 0F 12 A0 00 00 04 00 00 03 01 01 F1 11 07", nullptr},
    {"FieldPastTheScreen", "5250", "00 10 12 A0 00 00 04 00 00 03 01 01 F1 11 63 63", "Type your user ID."},
    {"SystemRequest", "5250", "00 0A 12 A0 00 00 04 04 00 00", nullptr},
};

void PrintTo(const BadRecord& bad, std::ostream* out) { *out << bad.name; }

class DemoHostBadRecord : public testing::TestWithParam<BadRecord> {};

TEST_P(DemoHostBadRecord, IsAnsweredWithAScreenAndTheSessionGoesOn) {
    const BadRecord& bad = GetParam();
    // Compared as a std::string because kind is a pointer, and == on two pointers would not
    // compare the text.
    const bool is3270 = std::string(bad.kind) == "3270";
    FakeHost host(FakeHostScript::Demo(bad.kind));
    ASSERT_TRUE(host.Started()) << host.Report();
    TelnetTerminal terminal(host.Port(), is3270 ? Tn3270Terminal() : Tn5250Terminal());
    ASSERT_TRUE(terminal.Connected());
    const auto first = terminal.Start();
    ASSERT_TRUE(first);

    // SendRecord() adds the framing, so the table holds bare record bytes: the FF in
    // AddressPastTheScreen is doubled on the way out, and the empty row sends just a record end.
    ASSERT_TRUE(terminal.SendRecord(FromHex(bad.record)));
    const auto answer = terminal.Next();
    ASSERT_TRUE(answer);
    if (bad.screen)
        EXPECT_TRUE(Contains(*answer, Ebcdic(bad.screen))) << Hex(*answer);
    else
        EXPECT_EQ(Hex(*first), Hex(*answer));

    // A good sign-on still works: user id at row 6, password at row 7, column 40 (0-based).
    const Bytes signOn = is3270 ? Concat({{0x7D, 0xC9, 0xC8, 0x11, 0xC8, 0xC8}, Ebcdic("BOB"), {0x11, 0xC9, 0xD8},
                                          Ebcdic("demo")})
                                : Record5250(Concat({{8, 41, 0xF1, 0x11, 7, 41}, Ebcdic("BOB"), {0x11, 8, 41},
                                                     Ebcdic("DEMO")}));
    // A 3270 address carries six bits in each byte: C8 C8 is 8 * 64 + 8 = 520, which is row 6,
    // column 40 on an 80-column screen, and C9 D8 is 9 * 64 + 24 = 600, row 7, column 40. The 5250
    // form gives row and column directly, counted from 1, hence 7, 41 and 8, 41.
    ASSERT_TRUE(terminal.SendRecord(signOn));
    const auto menu = terminal.Next();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(Contains(*menu, Ebcdic("Signed on as BOB."))) << Hex(*menu);
    terminal.Close();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

INSTANTIATE_TEST_SUITE_P(DemoHost, DemoHostBadRecord, testing::ValuesIn(kBadRecords),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DemoHost, EndlessRecordEndsOnlyItsOwnConnection) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    TelnetTerminal flooding(host.Port(), Tn3270Terminal());
    ASSERT_TRUE(flooding.Connected());
    ASSERT_TRUE(flooding.Start());
    // Connected before the flood begins but not read until it is over, so this shows that a
    // waiting client outlives the other's failure.
    TelnetTerminal next(host.Port(), Tn3270Terminal());
    ASSERT_TRUE(next.Connected());

    // A record that never ends is cut off at the host's limit.
    const Bytes chunk(4096, 0x40);
    bool sent = true;
    // At most 16 * 4096 = 65536 bytes are sent, none of them FF, so no record end can occur. The
    // loop stops early once a send fails, as it may when the host has already closed.
    for (int i = 0; i < 16 && sent; ++i)
        sent = flooding.Send(chunk);
    EXPECT_TRUE(flooding.HostClosed());

    const auto screen = next.Start();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(Contains(*screen, Ebcdic("Sign On"))) << Hex(*screen);
    next.Close();
    // Cutting off the flooding client does not count as a failure of the host itself.
    EXPECT_TRUE(host.Finish()) << host.Report();
}

}  // namespace
}  // namespace orv
