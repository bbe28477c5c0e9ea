/*
 * Feeds raw Telnet bytes to a TelnetMachine and checks, in order, what it reports to its owner and
 * what it sends back. RecordingMachineHost owns a machine, hands Negotiate and SubNegotiate on to
 * the machine's base answers, and writes callbacks down as short texts that Transcript joins into
 * one string. The rows of kMachineCases serve the transcript, stepping and split-point tests
 * alike, so a new row is also checked under different ways of cutting the input. Separate tests
 * cover option flags, logs and dumps, the gateway answer, the subnegotiation bound and escaping.
 * Two host subclasses at the end show a session that answers one option itself and one whose
 * callbacks throw.
 */
#include "engine/telnet/TelnetMachine.h"

#include "engine/telnet/RecordChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using test::Bytes;

using test::FromHex;
using test::Hex;

// Copies the characters one to one with no terminator, so "A\xFF" gives 41 FF. That lets a test
// put an IAC value into a text setting and expect it doubled on the wire.
Bytes TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// What the host answers when the machine asks about the session. The defaults appear literally in
// expected bytes: 80 by 24 is 00 50 00 18 in a NAWS answer and "VT100" is 56 54 31 30 30, so
// changing one here breaks those rows.
struct Settings {
    std::string location{};
    std::string terminalType = "VT100";
    int cols = 80;
    int rows = 24;
    bool extended = false;
    std::string sessionType = "TN5250";
    std::string host = "mainframe.example";
    int port = 23;
    std::string gatewayIP{};
    bool isHttpGateway = false;
    bool newEnvironAllowed = false;
};

// A session stand-in that owns its machine the way the Telnet session does, forwards option
// handling to the machine's base behaviour and records everything it is told.
class RecordingMachineHost : public ITelnetMachineHost {
public:
    explicit RecordingMachineHost(Settings settings = {}) : settings(std::move(settings)) {}

    void Feed(const Bytes& bytes) { machine.Feed(bytes); }
    // The string is hex text, not raw characters: "FF FD" feeds two bytes.
    void Feed(const std::string& hex) { machine.Feed(FromHex(hex)); }

    std::string Transcript() const {
        std::string text;
        for (const auto& event : events) text += (text.empty() ? "" : "; ") + event;
        return text;
    }

    // The request is noted before the base behaviour runs, because the answer comes back through
    // SendBuffer during that call. This keeps "DO 5" ahead of "SEND FF FC 05" in the transcript.
    void Negotiate(std::uint8_t verb, std::uint8_t option) override {
        events.push_back(std::string(TelnetVerbName(verb)) + " " + std::to_string(option));
        machine.BaseNegotiate(verb, option);
    }
    // The bytes are copied, so a test can still read them after the machine has emptied its
    // buffer. As in Negotiate, the event is written before the base call so that a reply follows
    // its request.
    void SubNegotiate(std::span<const std::uint8_t> bytes) override {
        subnegs.emplace_back(bytes.begin(), bytes.end());
        events.push_back(bytes.empty() ? "SB" : "SB " + Hex(bytes));
        machine.BaseSubNegotiate(bytes);
    }
    // Two views of the same data are kept: runs has one entry per call, while events joins
    // neighbouring calls. For 41 FF FF 42 runs holds "41" and "FF 42", but the transcript reads
    // "DATA 41 FF 42", which is what lets split and unsplit input compare equal.
    void AddData(std::span<const std::uint8_t> bytes) override {
        runs.push_back(Hex(bytes));
        // Runs of data bytes read as one event, wherever the input was split.
        if (!events.empty() && events.back().rfind("DATA", 0) == 0) {
            events.back() += " " + Hex(bytes);
            return;
        }
        events.push_back("DATA " + Hex(bytes));
    }
    void EndOfRecord() override { events.push_back("EOR"); }
    void NotifyEvent(NotificationCode code) override { events.push_back(NotificationName(code)); }
    // Returning the full length tells the machine that the whole buffer was accepted, so partial
    // or failed sends are not simulated here.
    int SendBuffer(std::span<const std::uint8_t> bytes) override {
        events.push_back("SEND " + Hex(bytes));
        sent.emplace_back(bytes.begin(), bytes.end());
        return static_cast<int>(bytes.size());
    }

    std::string Location() const override { return settings.location; }
    std::string GetTerminalTypeName() override { return settings.terminalType; }
    int GetCols() const override { return settings.cols; }
    int GetRows() const override { return settings.rows; }
    bool Extended() const override { return settings.extended; }
    // Only the session type "VT" turns end-of-record off. The machine then refuses option 25,
    // answering DO with WONT and WILL with DONT.
    bool UsesEndOfRecord() const override { return settings.sessionType != "VT"; }
    std::string GetHost() const override { return settings.host; }
    int GetPort() const override { return settings.port; }
    std::string GatewayIP() const override { return settings.gatewayIP; }
    bool IsHTTPGateway() const override { return settings.isHttpGateway; }
    bool NewEnvironAllowed() const override { return settings.newEnvironAllowed; }

    void SetLastErrMsg(const std::string& text) override { events.push_back("ERRMSG " + text); }
    void Close() override { events.push_back("CLOSE"); }

    // Log lines stay out of events, so transcripts do not depend on them. Each entry starts with
    // its level, as in "2 Answer(WILL, TN_EOR)", which lets a test check level and text in one
    // comparison.
    void Log(int level, const std::string& text) override {
        logs.push_back(std::to_string(level) + " " + text);
    }
    void Dump(int level, const std::string& title, std::span<const std::uint8_t> bytes) override {
        dumps.push_back(std::to_string(level) + " " + title + ": " + Hex(bytes));
    }

    Settings settings;
    std::vector<std::string> events;
    std::vector<std::string> logs;
    std::vector<std::string> dumps;
    std::vector<Bytes> subnegs;
    std::vector<Bytes> sent;
    std::vector<std::string> runs;  // one entry per AddData call
    // Declared last, so the settings and the recording vectors exist before the machine is built
    // and outlive it. The machine calls back into the object it was given here, so a host that was
    // copied or moved would have a machine still reporting to the old one.
    TelnetMachine machine{*this};
};

using Setup = void (*)(Settings&);

struct MachineCase {
    const char* name;
    // A plain function pointer, so the lambdas in the case tables must not capture anything.
    Setup setup;
    const char* hexIn;
    const char* events;
};

// Stands for "keep the defaults". The tests call setup without a null check, so a row needs this
// rather than a null pointer.
void NoSetup(Settings&) {}

// -- Whole transcripts -------------------------------------------------------------------------

const MachineCase kMachineCases[] = {
    // data and commands
    {"plain data", NoSetup, "41 42 43", "DATA 41 42 43"},
    {"escaped IAC in data", NoSetup, "41 FF FF 42", "DATA 41 FF 42"},
    {"IAC IAC alone", NoSetup, "FF FF", "DATA FF"},
    {"NOP ignored", NoSetup, "41 FF F1 42", "DATA 41 42"},
    {"other commands ignored", NoSetup, "FF F0 FF F3 FF F4 FF F5 FF F6 FF F7 FF F8 FF F9 FF 00 FF EE 41",
     "DATA 41"},
    {"data mark unlocks", NoSetup, "FF F2", "ceKbdUnLocked"},
    {"end of record", NoSetup, "41 FF EF 42 FF EF", "DATA 41; EOR; ceEndRecord; DATA 42; EOR; ceEndRecord"},
    {"empty record", NoSetup, "FF EF", "EOR; ceEndRecord"},

    // answer suppression
    {"repeat suppressed", NoSetup, "FF FD 05 FF FD 05",
     "DO 5; SEND FF FC 05; ceNegociateOption; DO 5; ceNegociateOption"},
    {"DONT STATUS after DO STATUS repeats WONT", NoSetup, "FF FD 05 FF FE 05",
     "DO 5; SEND FF FC 05; ceNegociateOption; DONT 5; ceNegociateOption"},
    {"another answer in between re-arms", NoSetup, "FF FD 05 FF FB 05 FF FD 05",
     "DO 5; SEND FF FC 05; ceNegociateOption; WILL 5; SEND FF FE 05; ceNegociateOption; "
     "DO 5; SEND FF FC 05; ceNegociateOption"},
    {"timing mark always answered", NoSetup, "FF FD 06 FF FD 06",
     "DO 6; SEND FF FC 06; ceNegociateOption; DO 6; SEND FF FC 06; ceNegociateOption"},
    {"WILL timing mark", NoSetup, "FF FB 06 FF FB 06",
     "WILL 6; SEND FF FE 06; ceNegociateOption; WILL 6; SEND FF FE 06; ceNegociateOption"},
    {"option byte 255", NoSetup, "FF FD FF", "DO 255; SEND FF FC FF; ceNegociateOption"},

    // NAWS: the answer is suppressed as a repeat, the window size follows every request
    {"NAWS on every verb", NoSetup, "FF FB 1F FF FE 1F",
     "WILL 31; SEND FF FB 1F; SEND FF FA 1F 00 50 00 18 FF F0; ceNegociateOption; "
     "DONT 31; SEND FF FA 1F 00 50 00 18 FF F0; ceNegociateOption"},
    {"NAWS WONT and DO", NoSetup, "FF FC 1F FF FD 1F",
     "WONT 31; SEND FF FB 1F; SEND FF FA 1F 00 50 00 18 FF F0; ceNegociateOption; "
     "DO 31; SEND FF FA 1F 00 50 00 18 FF F0; ceNegociateOption"},
    {"NAWS 132 x 27", [](Settings& s) { s.cols = 132; s.rows = 27; }, "FF FD 1F",
     "DO 31; SEND FF FB 1F; SEND FF FA 1F 00 84 00 1B FF F0; ceNegociateOption"},
    {"NAWS values with 255 doubled", [](Settings& s) { s.cols = 255; s.rows = 0x1FF; }, "FF FD 1F",
     "DO 31; SEND FF FB 1F; SEND FF FA 1F 00 FF FF 01 FF FF FF F0; ceNegociateOption"},
    {"NAWS 65535", [](Settings& s) { s.cols = 0xFFFF; s.rows = 0xFF00; }, "FF FD 1F",
     "DO 31; SEND FF FB 1F; SEND FF FA 1F FF FF FF FF FF FF 00 FF F0; ceNegociateOption"},

    // SEND-LOCATION
    {"DO SEND-LOCATION", [](Settings& s) { s.location = "ROOM 1"; }, "FF FD 17",
     "DO 23; SEND FF FB 17; SEND FF FA 17 52 4F 4F 4D 20 31 FF F0; ceNegociateOption"},
    {"SEND-LOCATION repeated sends the text again", [](Settings& s) { s.location = "R"; }, "FF FD 17 FF FD 17",
     "DO 23; SEND FF FB 17; SEND FF FA 17 52 FF F0; ceNegociateOption; "
     "DO 23; SEND FF FA 17 52 FF F0; ceNegociateOption"},
    {"empty location", NoSetup, "FF FD 17", "DO 23; SEND FF FB 17; SEND FF FA 17 FF F0; ceNegociateOption"},
    {"location with 255 doubled", [](Settings& s) { s.location = "A\xFF"; }, "FF FD 17",
     "DO 23; SEND FF FB 17; SEND FF FA 17 41 FF FF FF F0; ceNegociateOption"},

    // TERMINAL-TYPE
    {"TERMINAL-TYPE SEND", NoSetup, "FF FA 18 01 FF F0",
     "SB 18 01; SEND FF FA 18 00 56 54 31 30 30 FF F0; ceNegociateSubOption"},
    {"third TERMINAL-TYPE SEND closes", [](Settings& s) { s.terminalType = "X"; },
     "FF FA 18 01 FF F0 FF FA 18 01 FF F0 FF FA 18 01 FF F0",
     "SB 18 01; SEND FF FA 18 00 58 FF F0; ceNegociateSubOption; "
     "SB 18 01; SEND FF FA 18 00 58 FF F0; ceNegociateSubOption; "
     "SB 18 01; ERRMSG Invalid Terminal Type or LU Name; CLOSE; ceNegociateSubOption"},
    {"terminal type with 255 doubled", [](Settings& s) { s.terminalType = "X\xFF"; }, "FF FA 18 01 FF F0",
     "SB 18 01; SEND FF FA 18 00 58 FF FF FF F0; ceNegociateSubOption"},
    {"TERMINAL-TYPE IS from the host ignored", NoSetup, "FF FA 18 00 41 FF F0", "SB 18 00 41; ceNegociateSubOption"},
    {"TERMINAL-TYPE without command ignored", NoSetup, "FF FA 18 FF F0", "SB 18; ceNegociateSubOption"},
    {"empty subnegotiation", NoSetup, "FF FA FF F0", "SB; ceNegociateSubOption"},

    // subnegotiation framing
    {"doubled IAC inside SB", NoSetup, "FF FA 63 41 FF FF 42 FF F0 43", "SB 63 41 FF 42; ceNegociateSubOption; DATA 43"},
    {"SE without IAC is a byte of the subnegotiation", NoSetup, "FF FA 63 F0 FF F0", "SB 63 F0; ceNegociateSubOption"},
    {"commands inside SB are bytes", NoSetup, "FF FA 63 FD 05 EF FF F0", "SB 63 FD 05 EF; ceNegociateSubOption"},
    // a stray IAC keeps waiting for its partner: the next IAC pairs with it
    {"stray IAC inside SB", NoSetup, "FF FA 63 FF 41 FF F0 FF F0", "SB 63 41 FF F0; ceNegociateSubOption"},
    {"data resumes after SE", NoSetup, "41 FF FA 63 01 FF F0 42", "DATA 41; SB 63 01; ceNegociateSubOption; DATA 42"},

    // END-OF-RECORD in a "VT" session
    {"DO EOR", NoSetup, "FF FD 19", "DO 25; SEND FF FB 19; ceNegociateOption"},
    {"DO EOR in VT", [](Settings& s) { s.sessionType = "VT"; }, "FF FD 19", "DO 25; SEND FF FC 19; ceNegociateOption"},
    {"WILL EOR in VT", [](Settings& s) { s.sessionType = "VT"; }, "FF FB 19", "WILL 25; SEND FF FE 19; ceNegociateOption"},
    {"WONT EOR in VT", [](Settings& s) { s.sessionType = "VT"; }, "FF FC 19", "WONT 25; ceNegociateOption"},

    // NEW-ENVIRON
    {"DO NEW-ENVIRON refused", NoSetup, "FF FD 27", "DO 39; SEND FF FC 27; ceNegociateOption"},
    {"DO NEW-ENVIRON allowed", [](Settings& s) { s.newEnvironAllowed = true; }, "FF FD 27",
     "DO 39; SEND FF FB 27; ceNegociateOption"},
    {"WILL NEW-ENVIRON", NoSetup, "FF FB 27", "WILL 39; SEND FF FD 27; ceNegociateOption"},

    // TN3270E
    {"DO TN3270E, Extended off", NoSetup, "FF FD 28", "DO 40; SEND FF FC 28; ceNegociateOption"},
    {"WILL TN3270E, Extended off", NoSetup, "FF FB 28", "WILL 40; SEND FF FC 28; ceNegociateOption"},
    {"WONT TN3270E, Extended off", NoSetup, "FF FC 28", "WONT 40; SEND FF FC 28; ceNegociateOption"},
    {"DONT TN3270E, Extended off", NoSetup, "FF FE 28", "DONT 40; SEND FF FC 28; ceNegociateOption"},
    {"DO TN3270E, Extended on", [](Settings& s) { s.extended = true; }, "FF FD 28",
     "DO 40; SEND FF FB 28; ceNegociateOption"},
    {"WILL TN3270E, Extended on", [](Settings& s) { s.extended = true; }, "FF FB 28", "WILL 40; ceNegociateOption"},
    {"DONT TN3270E, Extended on", [](Settings& s) { s.extended = true; }, "FF FE 28", "DONT 40; ceNegociateOption"},

    // the gateway option is answered by subnegotiation only
    {"DO gateway option refused", NoSetup, "FF FD 80", "DO 128; SEND FF FC 80; ceNegociateOption"},
};

// Builds a host whose settings are already in place when its machine is constructed.
RecordingMachineHost MakeHost(Setup setup) {
    Settings settings;
    setup(settings);
    // Returning the unnamed object builds it directly in the caller's variable, so the machine's
    // reference to its host stays right. Returning a named local could move the host and leave the
    // machine tied to the dead one.
    return RecordingMachineHost(settings);
}

TEST(TelnetMachine, Transcripts) {
    for (const auto& c : kMachineCases) {
        // Here the settings change after the machine has been built, unlike in MakeHost. The rows
        // therefore pass only if the machine asks its host when it answers, rather than keeping
        // values from construction.
        RecordingMachineHost host(Settings{});
        c.setup(host.settings);
        host.Feed(std::string(c.hexIn));
        // The row with 255 columns and 511 rows shows the window size encoding: high byte first
        // that is 00 FF and 01 FF, and with each FF doubled the wire carries 00 FF FF 01 FF FF
        // before the closing FF F0.
        EXPECT_EQ(c.events, host.Transcript()) << c.name;
    }
}

// Each option of the negotiation table, each verb on a fresh connection: the answer sent, if any.
struct OptionCase {
    int option;
    // These four fields hold the verb byte of the answer as hex text: FB is WILL, FC WONT, FD DO
    // and FE DONT. An empty string means that the request draws no answer.
    const char* onWill;
    const char* onWont;
    const char* onDo;
    const char* onDont;
};

// A plain refusal reads FE, "", FC, "": WILL gets DONT, DO gets WONT, and WONT or DONT get
// silence. Only options 1, 5 and 40 reply to WONT and DONT as well. SEND-LOCATION and NAWS are
// left to the transcripts, because a subnegotiation follows their answer and this table has room
// for a single send.
const OptionCase kOptionCases[] = {
    {0, "FD", "", "FB", ""},            // TRANSMIT-BINARY
    {1, "FD", "FE", "FB", "FC"},        // ECHO
    {2, "FE", "", "FC", ""},            // RECONNECTION: not supported
    {3, "FD", "", "FB", ""},            // SUPPRESS-GO-AHEAD
    {5, "FE", "FE", "FC", "FC"},        // STATUS
    {6, "FE", "", "FC", ""},            // TIMING-MARK
    {24, "", "", "FB", ""},             // TERMINAL-TYPE
    {25, "FD", "", "FB", ""},           // END-OF-RECORD
    {29, "FE", "", "FC", ""},
    {32, "FE", "", "FC", ""},
    {33, "FE", "", "FC", ""},
    {34, "FE", "", "FC", ""},           // LINEMODE: not in the table
    {35, "FE", "", "FC", ""},
    {36, "FE", "", "FC", ""},
    {37, "FE", "", "FC", ""},
    {38, "FE", "", "FC", ""},           // ENCRYPT: not in the table
    {39, "FD", "", "FC", ""},           // NEW-ENVIRON, not allowed
    {40, "FC", "FC", "FC", "FC"},       // TN3270E, Extended off
    {99, "FE", "", "FC", ""},
    {128, "FE", "", "FC", ""},
    {200, "FE", "", "FC", ""},
};

TEST(TelnetMachine, NegotiationTable) {
    const struct {
        std::uint8_t verb;
        // A pointer to member selects the column of OptionCase that belongs to the verb, so one
        // loop body serves all four.
        const char* OptionCase::*answer;
    } verbs[] = {
        {telnet::kWill, &OptionCase::onWill},
        {telnet::kWont, &OptionCase::onWont},
        {telnet::kDo, &OptionCase::onDo},
        {telnet::kDont, &OptionCase::onDont},
    };
    for (const auto& c : kOptionCases) {
        for (const auto& v : verbs) {
            // Each pair needs its own connection, since the machine does not repeat its last
            // answer. On a shared one, WILL 5 would be answered FE 05 and the WONT 5 after it,
            // which has the same answer, would look unanswered.
            RecordingMachineHost host;
            host.machine.Feed(Bytes{telnet::kIac, v.verb, static_cast<std::uint8_t>(c.option)});
            const std::string answer = c.*v.answer;
            // Room for two hex digits and the terminator, which is enough as long as the option
            // fits in a byte. The format pads, so option 5 gives "05", matching what Hex writes.
            char optionHex[3];
            std::snprintf(optionHex, sizeof optionHex, "%.2X", c.option);
            std::string expected = std::string(TelnetVerbName(v.verb)) + " " + std::to_string(c.option) + "; ";
            // The send is optional but the closing notification is not. DO 5 expects "DO 5; SEND
            // FF FC 05; ceNegociateOption", while DONT 0 expects just "DONT 0; ceNegociateOption".
            if (!answer.empty()) expected += "SEND FF " + answer + " " + optionHex + "; ";
            expected += "ceNegociateOption";
            EXPECT_EQ(expected, host.Transcript()) << TelnetVerbName(v.verb) << " " << c.option;
        }
    }
}

// -- Option state ------------------------------------------------------------------------------

struct StateCase {
    const char* name;
    Setup setup;
    const char* hexIn;
    // The four flags are the values expected from the machine's getters once all of hexIn has been
    // fed.
    bool binary;
    bool echo;
    bool sga;
    bool tn3270e;
};

// One flag covers both directions of an option: WILL or DO sets it and WONT or DONT clears it,
// even when the pair is mixed, as in DO then WONT ECHO. TN3270E differs. With Extended on, DO sets
// its flag and the binary flag together, WILL sets neither, and a later WONT BINARY clears binary
// while TN3270E stays on.
TEST(TelnetMachine, OptionState) {
    auto extendedOn = [](Settings& s) { s.extended = true; };
    const StateCase cases[] = {
        {"nothing", NoSetup, "", false, false, false, false},
        {"WILL BINARY", NoSetup, "FF FB 00", true, false, false, false},
        {"DO BINARY", NoSetup, "FF FD 00", true, false, false, false},
        {"WILL then WONT BINARY", NoSetup, "FF FB 00 FF FC 00", false, false, false, false},
        {"DO then DONT BINARY", NoSetup, "FF FD 00 FF FE 00", false, false, false, false},
        {"WILL ECHO", NoSetup, "FF FB 01", false, true, false, false},
        {"DO then WONT ECHO", NoSetup, "FF FD 01 FF FC 01", false, false, false, false},
        {"DO SGA", NoSetup, "FF FD 03", false, false, true, false},
        {"WILL then DONT SGA", NoSetup, "FF FB 03 FF FE 03", false, false, false, false},
        {"DO TN3270E, Extended on", extendedOn, "FF FD 28", true, false, false, true},
        {"WILL TN3270E, Extended on", extendedOn, "FF FB 28", false, false, false, false},
        {"DO TN3270E, Extended off", NoSetup, "FF FD 28", false, false, false, false},
        {"WONT BINARY keeps TN3270E", extendedOn, "FF FD 28 FF FC 00", false, false, false, true},
    };
    for (const auto& c : cases) {
        RecordingMachineHost host = MakeHost(c.setup);
        host.Feed(std::string(c.hexIn));
        EXPECT_EQ(c.binary, host.machine.BinaryMode()) << c.name;
        EXPECT_EQ(c.echo, host.machine.EchoOn()) << c.name;
        EXPECT_EQ(c.sga, host.machine.SgaOn()) << c.name;
        EXPECT_EQ(c.tn3270e, host.machine.Tn3270eMode()) << c.name;
    }
}

// Input may stop after any byte, so the half-read command has to survive from one Feed to the
// next. This walks through those resting points one at a time.
TEST(TelnetMachine, ByteStateBetweenFeeds) {
    RecordingMachineHost host;
    EXPECT_FALSE(host.machine.IacSeen());
    host.Feed("FF");
    EXPECT_TRUE(host.machine.IacSeen());
    host.Feed("FD");
    // The verb has used up the IAC and now waits for its option byte, so IacSeen is already false
    // again.
    EXPECT_EQ(telnet::kDo, host.machine.PendingVerb());
    EXPECT_FALSE(host.machine.IacSeen());
    host.Feed("19");
    // Zero means that no verb is waiting. The option byte 19 completed the request.
    EXPECT_EQ(0, host.machine.PendingVerb());
    host.Feed("FF FA 18 01");
    EXPECT_TRUE(host.machine.InSubneg());
    EXPECT_FALSE(host.machine.IacSeen());
    // The buffer holds the option and its payload without the leading FF FA.
    EXPECT_EQ("18 01", Hex(host.machine.SbBuf()));
    host.Feed("FF");
    EXPECT_TRUE(host.machine.InSubneg());
    // A lone FF in a subnegotiation is still undecided: another FF would make it a data byte and
    // F0 would end the subnegotiation. Both flags must therefore be true at once.
    EXPECT_TRUE(host.machine.IacSeen());
    host.Feed("F0");
    EXPECT_FALSE(host.machine.InSubneg());
    EXPECT_FALSE(host.machine.IacSeen());
    // The buffer is emptied once the subnegotiation has been handed over, so the next one cannot
    // begin with old bytes.
    EXPECT_EQ(0u, host.machine.SbLen());
    EXPECT_EQ(1, host.machine.TermTypeCount());
    EXPECT_FALSE(host.machine.EorSeen());
    host.Feed("FF EF");
    EXPECT_TRUE(host.machine.EorSeen());
}

TEST(TelnetMachine, ResetStartsAFreshConnection) {
    RecordingMachineHost host(Settings{.extended = true});
    // The input moves each piece of state off its starting value. FF FD 28 turns on TN3270E and
    // binary, FF FB 01 echo and FF FD 03 SGA; FF EF marks an end of record, 18 01 counts one
    // terminal type request, 80 01 uses up the gateway answer, FF FD 05 leaves a last answer, and
    // FF FA 63 41 leaves a subnegotiation open.
    host.Feed("FF FD 28 FF FB 01 FF FD 03 FF EF FF FA 18 01 FF F0 FF FA 80 01 FF F0 FF FD 05 FF FA 63 41");
    // These are assertions because the checks after Reset would prove nothing if the state had
    // never been set.
    ASSERT_TRUE(host.machine.Tn3270eMode());
    ASSERT_TRUE(host.machine.InSubneg());

    host.machine.Reset();
    EXPECT_EQ(0, host.machine.PendingVerb());
    EXPECT_FALSE(host.machine.IacSeen());
    EXPECT_FALSE(host.machine.InSubneg());
    EXPECT_EQ(0u, host.machine.SbLen());
    EXPECT_FALSE(host.machine.LastAnswer().has_value());
    EXPECT_FALSE(host.machine.BinaryMode());
    EXPECT_FALSE(host.machine.EchoOn());
    EXPECT_FALSE(host.machine.SgaOn());
    EXPECT_FALSE(host.machine.Tn3270eMode());
    EXPECT_EQ(0, host.machine.TermTypeCount());
    // True is the starting value: the one gateway answer is available again.
    EXPECT_TRUE(host.machine.GatewayPending());
    EXPECT_FALSE(host.machine.EorSeen());

    // The last answer is forgotten and the subnegotiation in progress dropped.
    host.events.clear();
    // The leading FF F0 would close the old subnegotiation and report SB 63 41 if it were still
    // open; outside one it is ignored. DO 5 was the last request answered before the reset, so a
    // new send shows that the answer to it was forgotten.
    host.Feed("FF F0 FF FD 05 FF FA 80 01 FF F0");
    EXPECT_EQ(
        "DO 5; SEND FF FC 05; ceNegociateOption; SB 80 01; "
        "SEND FF FA 80 00 " + Hex(TextBytes("mainframe.example 23")) + " FF F0; ceNegociateSubOption",
        host.Transcript());
}

TEST(TelnetMachine, LastAnswerIsVerbAndOption) {
    RecordingMachineHost host;
    host.Feed("FF FD 19");
    ASSERT_TRUE(host.machine.LastAnswer().has_value());
    // Just the verb and the option are kept, without the IAC. The next answer has to match both to
    // count as a repeat.
    EXPECT_EQ("FB 19", Hex(*host.machine.LastAnswer()));
}

// -- Log lines and dumps -----------------------------------------------------------------------

TEST(TelnetMachine, AnswerIsLoggedAndDumped) {
    RecordingMachineHost host;
    host.Feed("FF FD 19 FF FD 19");
    // The request came twice but there is one log line and one dump: a suppressed repeat leaves no
    // trace in either.
    EXPECT_EQ(std::vector<std::string>{"2 Answer(WILL, TN_EOR)"}, host.logs);
    EXPECT_EQ(std::vector<std::string>{"6 TN STREAM SENT (ASCII): 3 BYTES: FF FB 19"}, host.dumps);
}

TEST(TelnetMachine, UnknownOptionWarnsBeforeTheAnswer) {
    RecordingMachineHost host;
    // Hex 63 and AB are options the machine does not know. WILL gets the warning and then a DONT,
    // while WONT gets the warning alone because it needs no answer.
    host.Feed("FF FB 63 FF FC AB");
    EXPECT_EQ((std::vector<std::string>{
                  "1 WARNING: Negociate option is ignored: $63.",
                  "2 Answer(DONT, [Unknown])",
                  "1 WARNING: Negociate option is ignored: $AB.",
              }),
              host.logs);
}

TEST(TelnetMachine, SubnegotiationDumps) {
    // The FF in the location checks that the dump counts wire bytes: the text 4C FF grows to 4C FF
    // FF, and with FF FA 17 in front and FF F0 behind it makes 8. The terminal type has 10
    // characters, and 6 bytes of framing bring it to 16.
    Settings settings{.location = "L\xFF", .terminalType = "IBM-3179-2", .cols = 255};
    RecordingMachineHost host(settings);
    host.Feed("FF FD 17 FF FD 1F FF FA 18 01 FF F0");
    EXPECT_EQ((std::vector<std::string>{
                  "6 TN STREAM SENT (ASCII): 3 BYTES: FF FB 17",
                  // the count is that of the bytes on the wire, doubled IAC included
                  "6 TN STREAM SENT (ASCII): 8 BYTES: FF FA 17 4C FF FF FF F0",
                  "6 TN STREAM SENT (ASCII): 3 BYTES: FF FB 1F",
                  // NAWS goes without a dump
                  "6 TN STREAM SENT (ASCII): 16 BYTES: FF FA 18 00 " + Hex(TextBytes("IBM-3179-2")) + " FF F0",
              }),
              host.dumps);
}

TEST(TelnetMachine, TerminalTypeFailureIsLogged) {
    RecordingMachineHost host;
    // The first two requests are answered and the third and fourth fail, which explains two sends
    // and two log lines. The counter goes on rising after the failure, so it ends at 4.
    for (int i = 0; i < 4; ++i) host.Feed("FF FA 18 01 FF F0");
    EXPECT_EQ((std::vector<std::string>{
                  "1 TN_ERROR: Invalid Terminal Type or LU Name.",
                  "1 TN_ERROR: Invalid Terminal Type or LU Name.",
              }),
              host.logs);
    EXPECT_EQ(2u, host.sent.size());
    EXPECT_EQ(4, host.machine.TermTypeCount());
}

// -- Gateway option 128 ------------------------------------------------------------------------

TEST(TelnetMachine, GatewayText) {
    // The text is the host name, a space and the port. The gateway address is added after another
    // space when the flag is set or when the address begins with "http" in upper or lower case.
    // With the flag set and no address, the added space still goes out, so the text ends in a
    // blank.
    const struct {
        const char* gatewayIP;
        bool isHttpGateway;
        const char* text;
    } cases[] = {
        {"", false, "mf.example 992"},
        {"10.1.1.1", false, "mf.example 992"},
        {"http://agent.example", false, "mf.example 992 http://agent.example"},
        {"HTTPS://agent.example", false, "mf.example 992 HTTPS://agent.example"},
        {"10.1.1.1", true, "mf.example 992 10.1.1.1"},
        {"", true, "mf.example 992 "},
        {"xhttp", false, "mf.example 992"},
    };
    for (const auto& c : cases) {
        RecordingMachineHost host(Settings{.host = "mf.example", .port = 992, .gatewayIP = c.gatewayIP,
                                    .isHttpGateway = c.isHttpGateway});
        host.Feed("FF FA 80 01 FF F0");
        // The expected frame is built by hand, without the machine's own escaping, which works
        // because none of these texts holds an FF. "mf.example 992" has 14 characters, so its
        // frame is 20 bytes long, the count the dump must show.
        const Bytes expected = Concat({FromHex("FF FA 80 00"), TextBytes(c.text), FromHex("FF F0")});
        ASSERT_EQ(1u, host.sent.size()) << c.gatewayIP;
        EXPECT_EQ(Hex(expected), Hex(host.sent[0])) << c.gatewayIP;
        EXPECT_EQ("6 GATEWAY SENT (ASCII): " + std::to_string(expected.size()) + " BYTES: " + Hex(expected),
                  host.dumps.at(0))
            << c.gatewayIP;
        // Answering uses up the single gateway reply of the connection.
        EXPECT_FALSE(host.machine.GatewayPending());
    }
}

TEST(TelnetMachine, GatewayTextDoublesIac) {
    // The host name is the bytes 68 FF, so the text on the wire is 68 FF FF, then 20 for the space
    // and 31 for port 1.
    RecordingMachineHost host(Settings{.host = "h\xFF", .port = 1});
    host.Feed("FF FA 80 01 FF F0");
    ASSERT_EQ(1u, host.sent.size());
    EXPECT_EQ("FF FA 80 00 68 FF FF 20 31 FF F0", Hex(host.sent[0]));
}

TEST(TelnetMachine, SecondGatewayRequestFails) {
    RecordingMachineHost host(Settings{.host = "h", .port = 1});
    // The second request takes the same path as a third terminal type request: error message,
    // close and a log line, with nothing sent. The notification still follows the close.
    host.Feed("FF FA 80 01 FF F0 FF FA 80 01 FF F0");
    EXPECT_EQ(
        "SB 80 01; SEND FF FA 80 00 68 20 31 FF F0; ceNegociateSubOption; "
        "SB 80 01; ERRMSG Invalid Terminal Type or LU Name; CLOSE; ceNegociateSubOption",
        host.Transcript());
    EXPECT_EQ(std::vector<std::string>{"1 TN_ERROR: Invalid Terminal Type or LU Name."}, host.logs);
}

TEST(TelnetMachine, GatewayIsOnlyAnsweredToSend) {
    RecordingMachineHost host;
    // One request carries command 00 and the other no command at all. Neither is a SEND, so the
    // reply must remain unused for a real one.
    host.Feed("FF FA 80 00 FF F0 FF FA 80 FF F0");
    EXPECT_TRUE(host.sent.empty());
    EXPECT_TRUE(host.machine.GatewayPending());
}

TEST(TelnetMachine, UsesHttpGateway) {
    // The comparison looks only at the first four characters and ignores case. "htt" is too short
    // and a leading blank spoils the match, while the flag decides on its own even for an empty
    // address.
    EXPECT_TRUE(TelnetMachine::UsesHttpGateway("http://x", false));
    EXPECT_TRUE(TelnetMachine::UsesHttpGateway("HtTp", false));
    EXPECT_TRUE(TelnetMachine::UsesHttpGateway("", true));
    EXPECT_FALSE(TelnetMachine::UsesHttpGateway("", false));
    EXPECT_FALSE(TelnetMachine::UsesHttpGateway("htt", false));
    EXPECT_FALSE(TelnetMachine::UsesHttpGateway(" http", false));
    EXPECT_FALSE(TelnetMachine::UsesHttpGateway("10.0.0.1", false));
}

// -- Hostile subnegotiations -------------------------------------------------------------------

TEST(TelnetMachine, LongSubnegotiationKeepsItsFirstBytes) {
    constexpr std::size_t kPayload = 70000;
    Bytes payload;
    // The remainder of a division by 255 is at most 254, so the payload holds no FF. Nothing in it
    // needs doubling or could end the subnegotiation early.
    for (std::size_t i = 0; i < kPayload; ++i) payload.push_back(static_cast<std::uint8_t>(i % 255));
    RecordingMachineHost host;
    // A data byte and a DO follow the closing FF F0, so bytes dropped past the bound would show up
    // in the transcript if they were taken for data or commands.
    host.Feed(Concat({FromHex("FF FA 63"), payload, FromHex("FF F0 41 FF FD 05")}));

    ASSERT_EQ(1u, host.subnegs.size());
    ASSERT_EQ(TelnetMachine::kMaxSubnegotiation, host.subnegs[0].size());
    // The bound of 4096 counts the option byte, which leaves room for 4095 bytes of payload.
    const Bytes expected = Concat({Bytes{0x63}, Bytes(payload.begin(), payload.begin() + 4095)});
    EXPECT_EQ(expected, host.subnegs[0]);
    EXPECT_EQ((std::vector<std::string>{"1 Subnegotiation longer than 4096 bytes: the rest is dropped.",
                                        "2 Answer(WONT, TN_STATUS)"}),
              host.logs);
    // In step again after the subnegotiation.
    host.events.erase(host.events.begin());
    EXPECT_EQ("ceNegociateSubOption; DATA 41; DO 5; SEND FF FC 05; ceNegociateOption", host.Transcript());
}

TEST(TelnetMachine, LongSubnegotiationOfDoubledIacs) {
    // 40000 doubled IACs are 40000 bytes of subnegotiation: the first 4095 after the option stay.
    Bytes input = FromHex("FF FA 18");
    for (int i = 0; i < 40000; ++i) {
        input.push_back(0xFF);
        input.push_back(0xFF);
    }
    // Pairing has to go on while bytes are being dropped. If the machine lost count of the FFs
    // after the bound, this last FF could be taken for half of a pair and the F0 would not end the
    // subnegotiation.
    input.push_back(0xFF);
    input.push_back(0xF0);
    RecordingMachineHost host;
    host.Feed(input);
    ASSERT_EQ(1u, host.subnegs.size());
    EXPECT_EQ(TelnetMachine::kMaxSubnegotiation, host.subnegs[0].size());
    EXPECT_EQ(0x18, host.subnegs[0][0]);
    EXPECT_EQ(0xFF, host.subnegs[0].back());
    EXPECT_FALSE(host.machine.InSubneg());
    // The command byte here is FF rather than SEND, so nothing is answered and the length warning
    // is the only log line.
    EXPECT_EQ(1u, host.logs.size());

    // The next long subnegotiation is reported again.
    host.Feed(input);
    EXPECT_EQ(2u, host.logs.size());
}

TEST(TelnetMachine, SubnegotiationAtTheBoundIsNotReported) {
    Bytes input = FromHex("FF FA 63");
    // Three bytes of header and 4095 of payload: with the option byte, the subnegotiation is
    // exactly 4096 long. Nothing is lost, so nothing may be reported.
    input.resize(3 + TelnetMachine::kMaxSubnegotiation - 1, 0x41);
    input.push_back(0xFF);
    input.push_back(0xF0);
    RecordingMachineHost host;
    host.Feed(input);
    ASSERT_EQ(1u, host.subnegs.size());
    EXPECT_EQ(TelnetMachine::kMaxSubnegotiation, host.subnegs[0].size());
    EXPECT_TRUE(host.logs.empty());
}

// -- Data runs ---------------------------------------------------------------------------------

// Data reaches the host a run at a time: every stretch between two commands is one call.
TEST(TelnetMachine, DataArrivesInRunsBetweenCommands) {
    // A run stops in front of an FF. When a second FF follows, that byte is itself the data and
    // opens the next run, so 41 FF FF 42 43 arrives as "41" and "FF 42 43", and two doubled FFs
    // arrive as two runs. Commands and subnegotiation bytes never appear in a run.
    const struct {
        const char* hexIn;
        std::vector<std::string> runs;
    } cases[] = {
        {"41 42 43", {"41 42 43"}},
        {"41 FF FF 42 43", {"41", "FF 42 43"}},
        {"FF FF FF FF", {"FF", "FF"}},
        {"41 FF EF 42 43 FF EF", {"41", "42 43"}},
        {"41 FF FD 05 42", {"41", "42"}},
        {"41 FF FA 18 01 41 FF F0 42", {"41", "42"}},
        {"FF F1 FF EF", {}},
    };
    for (const auto& c : cases) {
        RecordingMachineHost host;
        host.Feed(std::string(c.hexIn));
        EXPECT_EQ(c.runs, host.runs) << c.hexIn;
    }
}

// A caller that feeds step by step, to know where a fault happened, sees what Feed shows.
TEST(TelnetMachine, SteppingTellsTheSameStory) {
    for (const auto& c : kMachineCases) {
        RecordingMachineHost whole = MakeHost(c.setup);
        whole.Feed(std::string(c.hexIn));
        RecordingMachineHost stepped = MakeHost(c.setup);
        const Bytes input = FromHex(c.hexIn);
        for (std::span<const std::uint8_t> rest(input); !rest.empty();) {
            // StepLength says how many of the remaining bytes make up the next step. Feeding just
            // those and asking again must add up to the same transcript as a single Feed.
            const std::size_t length = stepped.machine.StepLength(rest);
            // A length of zero would leave rest unchanged and the loop would never end, so the
            // test stops here instead.
            ASSERT_GT(length, 0u) << c.name;
            stepped.machine.Feed(rest.first(length));
            rest = rest.subspan(length);
        }
        EXPECT_EQ(whole.Transcript(), stepped.Transcript()) << c.name;
    }
}

// -- IAC doubling ------------------------------------------------------------------------------

TEST(TelnetMachine, FramedRecordReadsBackAsTheRecord) {
    Bytes record;
    for (int b = 0; b < 256; ++b) record.push_back(static_cast<std::uint8_t>(b));
    // Together with the 255 that ends the loop, the record now closes with three FFs. Escaped they
    // are six, and the end mark makes a seventh, so the machine must pair them correctly to find
    // FF EF.
    record.push_back(0xFF);
    record.push_back(0xFF);
    Bytes escaped;
    telnet::AppendEscaped(escaped, record);
    RecordingMachineHost host;
    host.Feed(RecordChannel::Frame(escaped, true));
    EXPECT_EQ("DATA " + Hex(record) + "; EOR; ceEndRecord", host.Transcript());
}

TEST(TelnetMachine, SendSubnegotiationDoublesIac) {
    RecordingMachineHost host;
    const Bytes payload = FromHex("02 07 FF 41");
    host.machine.SendSubnegotiation(telnet::kOptTn3270e, payload);
    // An option equal to IAC must be doubled just like the payload, giving FF FA FF FF. This send
    // asks for no dump, which is why two sends leave one dump entry.
    host.machine.SendSubnegotiation(telnet::kIac, payload, TelnetMachine::SendDump::None);
    ASSERT_EQ(2u, host.sent.size());
    EXPECT_EQ("FF FA 28 02 07 FF FF 41 FF F0", Hex(host.sent[0]));
    EXPECT_EQ("FF FA FF FF 02 07 FF FF 41 FF F0", Hex(host.sent[1]));
    EXPECT_EQ(std::vector<std::string>{"6 TN STREAM SENT (ASCII): 10 BYTES: FF FA 28 02 07 FF FF 41 FF F0"},
              host.dumps);
}

// -- Split points ------------------------------------------------------------------------------

std::string RunWhole(Setup setup, const Bytes& input) {
    RecordingMachineHost host = MakeHost(setup);
    host.Feed(input);
    // The transcript holds no log lines, so their number is added. A split that made a warning
    // appear twice or not at all would otherwise go unnoticed.
    return host.Transcript() + " | " + std::to_string(host.logs.size()) + " logs";
}

// Compares one uninterrupted Feed with the same input given byte by byte and then cut in two at
// each position. Each run gets a new host, since repeats are suppressed and requests are counted
// per connection.
void ExpectSameAtEverySplit(const char* name, Setup setup, const Bytes& input) {
    const std::string whole = RunWhole(setup, input);
    {
        RecordingMachineHost host = MakeHost(setup);
        for (const std::uint8_t b : input) host.machine.Feed({&b, 1});
        EXPECT_EQ(whole, host.Transcript() + " | " + std::to_string(host.logs.size()) + " logs")
            << name << ": byte by byte";
    }
    // The range includes 0 and the full size, so Feed also gets an empty span before and after the
    // whole input.
    for (std::size_t split = 0; split <= input.size(); ++split) {
        RecordingMachineHost host = MakeHost(setup);
        const std::span<const std::uint8_t> all(input);
        host.machine.Feed(all.first(split));
        host.machine.Feed(all.subspan(split));
        EXPECT_EQ(whole, host.Transcript() + " | " + std::to_string(host.logs.size()) + " logs")
            << name << ": split at " << split;
    }
}

TEST(TelnetMachine, SplitPointSweepOverTheCases) {
    for (const auto& c : kMachineCases) ExpectSameAtEverySplit(c.name, c.setup, FromHex(c.hexIn));
}

TEST(TelnetMachine, SplitPointSweepOverASession) {
    // Chains many requests on one connection, so cuts are also tried with options and counters
    // already changed. In the last line the FF before 03 waits and pairs with the next FF, which
    // makes the subnegotiation 63 01 FF 02 03 FF. The FF F0 after it then stands outside and is
    // ignored, and 11 22 is data.
    const Bytes session = Concat({
        FromHex("FF FD 18 FF FD 19 FF FB 19 FF FD 00 FF FB 00 FF FD 27 FF FD 1F FF FD 17"),
        FromHex("FF FA 27 01 00 FF F0 FF FA 18 01 FF F0 FF FA 80 01 FF F0"),
        FromHex("04 F3 00 05 D9 70 00 FF FF 41 FF EF FF F1 FF F2 FF FD 06 FF FD 06"),
        FromHex("FF FA 63 01 FF FF 02 FF 03 FF FF F0 FF F0 11 22 FF EF"),
    });
    ExpectSameAtEverySplit("session", [](Settings& s) { s.location = "X"; s.newEnvironAllowed = true; }, session);
}

TEST(TelnetMachine, TwoMachinesFedInterleavedStayApart) {
    const Bytes a = FromHex("FF FD 19 41 FF FA 18 01 FF F0 42 FF EF");
    const Bytes b = FromHex("FF FA 63 FF FF FF F0 FF FD 05 43 FF FF FF EF");
    RecordingMachineHost soloA;
    soloA.Feed(a);
    RecordingMachineHost soloB;
    soloB.Feed(b);

    RecordingMachineHost hostA;
    RecordingMachineHost hostB;
    // The inputs have 13 and 15 bytes, so each index is checked against its own length. After two
    // bytes one machine waits for an option while the other is inside a subnegotiation, so state
    // shared between them would change a transcript.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size()) hostA.machine.ProcessByte(a[i]);
        if (i < b.size()) hostB.machine.ProcessByte(b[i]);
    }
    EXPECT_EQ(soloA.Transcript(), hostA.Transcript());
    EXPECT_EQ(soloB.Transcript(), hostB.Transcript());
}

// -- How a session class plugs in --------------------------------------------------------------

// Answers TN3270E itself, the way the 3270 session does, and leaves every other option to the
// base behaviour.
class Tn3270Host final : public RecordingMachineHost {
public:
    Tn3270Host() : RecordingMachineHost(Settings{.extended = true}) {}

    void Negotiate(std::uint8_t verb, std::uint8_t option) override {
        // Other options go through the recording host, so they are noted and answered as usual.
        // TN3270E never reaches the base behaviour, which with Extended on would leave a WILL
        // unanswered.
        if (option != telnet::kOptTn3270e) {
            RecordingMachineHost::Negotiate(verb, option);
            return;
        }
        events.push_back("3270 " + std::string(TelnetVerbName(verb)));
        if (verb == telnet::kWill || verb == telnet::kDo) {
            // The answer mirrors the request: WILL gets DO and DO gets WILL. WONT and DONT are
            // only noted, with no send and no change of mode.
            machine.Answer(verb == telnet::kWill ? telnet::kDo : telnet::kWill, option);
            machine.SetTn3270eMode(true);
            machine.SetBinaryMode(true);
        }
    }
    void SubNegotiate(std::span<const std::uint8_t> bytes) override {
        // The base call comes first so that "SB 28 08 02" is in the transcript before the reply
        // sent below.
        RecordingMachineHost::SubNegotiate(bytes);
        // The size is checked before the bytes are read, because indexing a span past its end is
        // undefined.
        if (bytes.size() >= 3 && bytes[0] == telnet::kOptTn3270e && bytes[1] == 8 && bytes[2] == 2) {
            // The escape \x07 ends at the I, which is no hex digit. A name starting with A to F
            // would be swallowed by it and the literal would have to be split.
            machine.SendSubnegotiation(telnet::kOptTn3270e, TextBytes("\x02\x07IBM-3278-2-E"));
        }
    }
};

TEST(TelnetMachine, SessionClassOverridesOneOption) {
    Tn3270Host host;
    host.Feed("FF FB 28 FF FD 18 FF FA 28 08 02 FF F0 FF FA 18 01 FF F0");
    EXPECT_EQ(
        "3270 WILL; SEND FF FD 28; ceNegociateOption; "
        "DO 24; SEND FF FB 18; ceNegociateOption; "
        "SB 28 08 02; SEND FF FA 28 02 07 " + Hex(TextBytes("IBM-3278-2-E")) + " FF F0; ceNegociateSubOption; "
        "SB 18 01; SEND FF FA 18 00 56 54 31 30 30 FF F0; ceNegociateSubOption",
        host.Transcript());
    EXPECT_TRUE(host.machine.Tn3270eMode());
    EXPECT_TRUE(host.machine.BinaryMode());
}

// A handler that raises leaves the machine in step for the next bytes.
class RaisingHost final : public RecordingMachineHost {
public:
    void Negotiate(std::uint8_t verb, std::uint8_t option) override {
        // Throws before anything is noted, so a failed request is missing from the transcript
        // altogether. Decimal 99 is the 63 in the hex input.
        if (option == 99) throw std::runtime_error("negotiation failed");
        RecordingMachineHost::Negotiate(verb, option);
    }
    void SubNegotiate(std::span<const std::uint8_t> bytes) override {
        if (!bytes.empty() && bytes[0] == 99) throw std::runtime_error("subnegotiation failed");
        RecordingMachineHost::SubNegotiate(bytes);
    }
};

TEST(TelnetMachine, RaisingHandlerLeavesTheMachineInStep) {
    RaisingHost host;
    EXPECT_THROW(host.Feed("FF FD 63"), std::runtime_error);
    // The pending verb must be gone after the first exception. Otherwise the FF that opens this
    // input would be read as the option of the old DO.
    EXPECT_THROW(host.Feed("FF FA 63 01 FF F0"), std::runtime_error);
    // Reading 41 as data shows that the second exception did not leave the machine inside the
    // subnegotiation, and the terminal type reply shows that negotiation still works.
    host.Feed("41 FF FA 18 01 FF F0");
    EXPECT_EQ("DATA 41; SB 18 01; SEND FF FA 18 00 56 54 31 30 30 FF F0; ceNegociateSubOption", host.Transcript());
}

}  // namespace
}  // namespace orv
