// The printer session against the scripted fake host: the device and function negotiation
// on the wire, rejects, responses, SCS and 3270 jobs with their document events, and the
// printing through the session's own printer.
#include "printing/tn3287/Orv3287.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "printing/PrinterObjects.h"
#include "tests/support/FakeHost.h"
#include "tests/printing/PrinterSessionTest.h"
#include "tests/support/RecordingPrintDevice.h"
#include "tests/support/TelnetTestSupport.h"
#include "tests/support/TestFolder.h"
#include "tests/support/Tn3270eScripts.h"

namespace orv {
namespace {

using test::NotificationLog;
using test::Script;

// Offers TN3270E and asks for the device type.
constexpr const char* kOffer = R"(
    send IAC DO TN3270E
    expect IAC WILL TN3270E
    send IAC SB TN3270E 08 02 IAC SE
)";

// The device PRT1 connected; the host agrees on BIND-IMAGE and RESPONSES.
constexpr const char* kConnected = R"(
    expect IAC SB TN3270E 02 07 "IBM-3287-1" 01 "PRT1" IAC SE
    send IAC SB TN3270E 02 04 "IBM-3287-1" 01 "PRT1" IAC SE
    expect IAC SB TN3270E 03 07 00 01 02 03 IAC SE
    send IAC SB TN3270E 03 04 00 02 IAC SE
)";

// Everything sent before it was processed once the answer is read; the host then closes.
constexpr const char* kSettled = "send IAC DO TIMING-MARK\nexpect IAC WONT TIMING-MARK\n";

// Two SCS records (the first asks for a response) and the end of the job.
constexpr const char* kScsJob = R"(
    send 01 00 02 00 01 C1 C2 15 IAC EOR
    expect 02 00 00 00 01 00 IAC EOR
    send 01 00 00 00 02 C3 C4 15 IAC EOR
    send 08 00 00 00 03 IAC EOR
)";

// The write goes out as one 3270 data record (type 00) with sequence number 4, followed by the end
// of job (type 08) with number 5. Both ask for no response, so the script needs no expect line.
std::string Job3270(const std::string& writeHex) { return "send 00 00 00 00 04 " + writeHex + " IAC EOR\nsend 08 00 00 00 05 IAC EOR\n"; }

// A test sets up the session first (limits, handlers, printing) and then calls RunJob or Connect,
// which starts the connection. Counts and texts are checked after the disconnect was seen, when no
// further job can add to them.
class Session3287Test : public test::PrinterSessionTest<> {
protected:
    // The session goes first: its handlers capture this fixture and write into its members, so it
    // must be gone before they are.
    void TearDown() override {
        session.reset();
        log.reset();
        // The factory of the print tests captures the fixture too. Left installed, it would push
        // devices into a destroyed vector as soon as a later test made a session.
        SetPrintDeviceFactory({});
        test::PrinterSessionTest<>::TearDown();
    }
    // The log is attached before the session connects, so it holds the notifications from the
    // first one on. The device name is also set before, because the device-type request carries
    // it. Each call replaces the log and with it the counts so far.
    void Connect(const FakeHost& host, const std::string& device = "PRT1") {
        ASSERT_TRUE(host.Started()) << host.Report();
        log = std::make_unique<NotificationLog>(*session, false);
        session->SetHost("127.0.0.1");
        session->SetPort(host.Port());
        session->SetDeviceName(device);
        session->Connect();
    }
    // The handlers belong to the session object, so a test that makes a new session has to call
    // this again. Each delivery adds one entry to texts, which lets a test tell one delivery of
    // two lines from two deliveries of one line.
    void CountHandlers() {
        session->SetOnStartDocument([this](TOrvComApi&) { ++starts; });
        session->SetOnDataAvailable([this](TOrvComApi& s) { texts.push_back(static_cast<TOrv3287&>(s).Text()); });
        session->SetOnEndDocument([this](TOrvComApi&) { ++ends; });
    }
    // Runs the job script on a connected printer until the host closes; its script must pass.
    void RunJob(const std::string& job) {
        // The job has to contain its own end of job (type 08), since the wait below is for the end
        // of a document. Negotiation, timing mark and close are added around it here.
        FakeHost host(FakeHostScript::Text(Script({kOffer, kConnected, job, kSettled, "close\n"})));
        Connect(host);
        ASSERT_TRUE(log->WaitFor(ceEndDocument)) << host.Report();
        ASSERT_TRUE(log->WaitFor(ceSessionDisconnected)) << "the host closes after the job";
        EXPECT_TRUE(host.Finish()) << host.Report();
    }

    std::unique_ptr<NotificationLog> log;
    std::atomic<int> starts{0};
    std::atomic<int> ends{0};
    std::vector<std::string> texts;
};

TEST_F(Session3287Test, DefaultsOfAPrinterLu) {
    EXPECT_EQ(session->GetSessionType(), "TN3287");
    EXPECT_EQ(session->GetTerminalTypeName(), "IBM-3287-1");
    EXPECT_TRUE(session->Extended());
    EXPECT_TRUE(session->KeepAlive());
    // One bit for each function number: 00, 01, 02 and 03 give 1 + 2 + 4 + 8 = 15, the four
    // functions the session asks for in kConnected.
    EXPECT_EQ(session->Functions(), 15);
    EXPECT_EQ(session->AttachMode(), TOrvAttachMode::amDirect);
    EXPECT_EQ(session->GetRows(), 66);
    EXPECT_EQ(session->GetCols(), 132);
}

// One way to ask for a device: what is set on the session, and the request the host must then
// read.
struct RequestCase {
    const char* name;
    TOrvAttachMode mode;
    const char* device;
    const char* request;  // the host's expect line
};

class Session3287Request : public Session3287Test, public ::testing::WithParamInterface<RequestCase> {};

// The host answers each request with LU9, a name no case asks for. GetLastLUName can therefore
// only pass with the name from the host's answer, not with the one set on the session.
TEST_P(Session3287Request, AsksForTheDevice) {
    const RequestCase& c = GetParam();
    FakeHost host(FakeHostScript::Text(Script({kOffer, c.request, "\n", R"(
        send IAC SB TN3270E 02 04 "IBM-3287-1" 01 "LU9" IAC SE
        expect IAC SB TN3270E 03 07 00 01 02 03 IAC SE
        send IAC SB TN3270E 03 04 00 02 IAC SE
        send 01 00 00 00 01 C1 15 IAC EOR
        send 08 00 00 00 02 IAC EOR
    )", kSettled, "close\n"})));
    // Set before the connection, because the mode decides which byte precedes the name in the
    // device-type request.
    session->SetAttachMode(c.mode);
    Connect(host, c.device);
    // The job comes after FUNCTIONS IS: once it ended, the functions are settled.
    ASSERT_TRUE(log->WaitFor(ceEndDocument)) << host.Report();
    // Functions 00 and 02 are bits 1 and 4, together 5. The 15 asked for at first has been
    // replaced by what the host granted.
    EXPECT_EQ(session->Functions(), 0x05) << "exactly BIND-IMAGE and RESPONSES";
    EXPECT_EQ(session->GetLastLUName(), "LU9");
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected)) << "the host closes after the job";
    EXPECT_TRUE(host.Finish()) << host.Report();
}

// The byte before the name is 01 for a direct connection and 00 for an associated one. Without a
// name both the byte and the name are left out, even though the mode is still amAssociate.
INSTANTIATE_TEST_SUITE_P(
    Modes, Session3287Request,
    ::testing::Values(
        RequestCase{"Direct", TOrvAttachMode::amDirect, "PRT1", R"(expect IAC SB TN3270E 02 07 "IBM-3287-1" 01 "PRT1" IAC SE)"},
        RequestCase{"Associate", TOrvAttachMode::amAssociate, "DISP01",
                    R"(expect IAC SB TN3270E 02 07 "IBM-3287-1" 00 "DISP01" IAC SE)"},
        RequestCase{"NoName", TOrvAttachMode::amAssociate, "", R"(expect IAC SB TN3270E 02 07 "IBM-3287-1" IAC SE)"}),
    [](const auto& info) { return std::string(info.param.name); });

class Session3287Reject : public Session3287Test, public ::testing::WithParamInterface<int> {};

// The host rejects with a reason and then waits for the session to close the connection, so the
// script passes only if the session hangs up by itself.
TEST_P(Session3287Reject, SetsTheReasonAndDisconnects) {
    const int reason = GetParam();
    // The reason code is the index, so the order matters: code 3 must give "Invalid device name".
    // This local array hides the fixture's member of the same name.
    const char* texts[] = {"Connect partner",     "Device in use",   "Invalid associate", "Invalid device name",
                           "Invalid device type", "Type name error", "Unknown error",     "Unsupported request"};
    // Room for two hex digits and the terminating zero; the codes used here are all below 10 and
    // print as 00 to 09.
    char code[4];
    std::snprintf(code, sizeof code, "%02X", reason);
    FakeHost host(FakeHostScript::Text(Script({kOffer, R"(expect IAC SB TN3270E 02 07 "IBM-3287-1" 01 "PRT1" IAC SE
        send IAC SB TN3270E 02 06 05 )", code, " IAC SE\nwait-close\n"})));
    Connect(host);
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    // Code 9 has no entry in the table. The comparison with 8 keeps the index inside the array and
    // expects an empty message for it.
    EXPECT_EQ(session->LastErrMsg(), reason < 8 ? texts[reason] : "");
    EXPECT_EQ(session->GetLastLUName(), "");
    EXPECT_TRUE(host.Finish()) << host.Report();
}

INSTANTIATE_TEST_SUITE_P(Reasons, Session3287Reject, ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 9));

// The host reads the first request with the name, then kMaxRequestsAgain requests without it. It
// sends one reject for each request, and the last reject ends the attempt.
TEST_F(Session3287Test, RejectWithoutReasonIsAskedAgainThenGivenUp) {
    std::string script = Script({kOffer, R"(expect IAC SB TN3270E 02 07 "IBM-3287-1" 01 "PRT1" IAC SE)", "\n"});
    for (int i = 0; i < TOrv3287::kMaxRequestsAgain; ++i) {
        script += "send IAC SB TN3270E 02 06 IAC SE\nexpect IAC SB TN3270E 02 07 \"IBM-3287-1\" IAC SE\n";
    }
    // No request may follow this reject: the next thing the host accepts is the close.
    script += "send IAC SB TN3270E 02 06 IAC SE\nwait-close\n";
    FakeHost host(FakeHostScript::Text(script));
    Connect(host);
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    EXPECT_EQ(session->LastErrMsg(), "Unknown error");
    EXPECT_EQ(session->GetDeviceName(), "") << "asked again without the name";
    EXPECT_TRUE(host.Finish()) << host.Report();
}

// The third header byte is the response flag. The record with flag 2 has the sequence number 01
// 09, with a high byte other than zero, so the answer shows that both bytes are echoed.
TEST_F(Session3287Test, RespondsOnlyWhenAlwaysResponseIsAsked) {
    // Flags 0 and 1 get nothing: the timing mark's answer is the next thing the host reads.
    RunJob(Script({R"(
        send 01 00 00 00 07 C1 15 IAC EOR
        send 01 00 01 00 08 C1 15 IAC EOR
    )", kSettled, R"(
        send 01 00 02 01 09 C1 15 IAC EOR
        expect 02 00 00 01 09 00 IAC EOR
        send 08 00 00 01 0A IAC EOR
    )"}));
}

TEST_F(Session3287Test, AJobOverTheLimitIsRefusedWithNegativeResponsesAndKeepsOnlyWhatWasAcknowledged) {
    // Three bytes fit under a limit of four, the next three do not: that record and the rest
    // of its job are answered NEGATIVE-RESPONSE, INTERVENTION-REQUIRED when an answer is
    // asked for, and never printed; the next job is taken again.
    session->PrintStream().SetMaxJobBytes(4);
    CountHandlers();
    // The first record keeps 3 bytes; the second would make 6, over the limit of 4. C5 alone would
    // still fit (3 + 1 = 4) but is refused because its job already is. It has flag 1 and is
    // answered all the same, as the answer is negative. C6 has flag 0, so it is dropped without an
    // answer.
    RunJob(R"(
        send 01 00 02 00 01 C1 C2 15 IAC EOR
        expect 02 00 00 00 01 00 IAC EOR
        send 01 00 02 00 02 C3 C4 15 IAC EOR
        expect 02 00 01 00 02 01 IAC EOR
        send 01 00 01 00 03 C5 IAC EOR
        expect 02 00 01 00 03 01 IAC EOR
        send 01 00 00 00 04 C6 IAC EOR
        send 08 00 00 00 05 IAC EOR
        send 01 00 02 00 06 C7 15 IAC EOR
        expect 02 00 00 00 06 00 IAC EOR
        send 08 00 00 00 07 IAC EOR
    )");
    EXPECT_EQ(texts, (std::vector<std::string>{"AB\r\n", "G\r\n"}));
    // The refused job still ends its document, with the part that was accepted; the second end
    // belongs to the job with G.
    EXPECT_EQ(ends, 2);
    // The message is still there after the next job was taken without an error.
    EXPECT_NE(session->LastErrMsg().find("Print job over 4 bytes refused"), std::string::npos)
        << session->LastErrMsg();
}

TEST_F(Session3287Test, ScsJobIsOneDocumentWithOneDelivery) {
    CountHandlers();
    RunJob(kScsJob);
    EXPECT_EQ(starts, 1);
    // C1 to C4 are A to D in EBCDIC, and each 15 becomes CR LF. The two records arrive as one
    // string at the end of the job, not as one string each.
    EXPECT_EQ(texts, std::vector<std::string>{"AB\r\nCD\r\n"});
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(session->Text(), "AB\r\nCD\r\n");
    EXPECT_EQ(log->Count(ceStartDocument), 1);
    EXPECT_EQ(log->Count(ceEndDocument), 1);
}

// The log counts what the handlers would have seen: one start, one ceScreenChanged for the text of
// both records, and one end.
TEST_F(Session3287Test, NotificationsComeWithoutHandlers) {
    RunJob(kScsJob);
    EXPECT_EQ(log->Count(ceStartDocument), 1);
    EXPECT_EQ(log->Count(ceScreenChanged), 1);
    EXPECT_EQ(log->Count(ceEndDocument), 1);
    EXPECT_EQ(session->Text(), "AB\r\nCD\r\n");
}

// A 3270 write and the text that its print area must give.
struct PageCase {
    const char* name;
    std::string write;  // the 3270 write after the header
    std::string text;
};

class Session3287Pages : public Session3287Test, public ::testing::WithParamInterface<PageCase> {};

TEST_P(Session3287Pages, RendersThePrintArea) {
    CountHandlers();
    RunJob(Job3270(GetParam().write));
    EXPECT_EQ(session->Text(), GetParam().text);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
}

std::vector<PageCase> PageCases() {
    const std::string eightyFive = []() {
        // 85 times A, each with a space behind it so that the closing 19 can follow directly. At
        // 80 columns this makes one full line and a second one of 85 - 80 = 5 characters.
        std::string hex;
        for (int i = 0; i < 85; ++i) hex += "C1 ";
        return hex;
    }();
    // The second byte selects the line format: 48 lets line ends, form feeds and carriage returns
    // act, 58 breaks at 40 columns and 78 at 80. A carriage return stays in the text alone, so the
    // underscores (6D) overprint AB. In the last case 11 sets the buffer address 0108, which is
    // 264 = 2 x 132, the start of the third row; the two rows above it vanish. Rows made by line
    // ends, as in EmptyLinesKeptFromTheTop, are kept.
    return {
        {"NewLineEndsALine", "F5 48 C1 C2 15 C3 C4 19", "AB\r\nCD\r\n"},
        {"FormFeedEndsAPage", "F5 48 C1 15 0C C2 15 19", "A\r\n\fB\r\n"},
        {"CarriageReturnOverprints", "F5 48 C1 C2 0D 6D 6D 19", "AB\r__\r\n"},
        {"EmptyLinesKeptFromTheTop", "F5 48 15 15 C1 19", "\r\n\r\nA\r\n"},
        // Line length 40: NL is no print control; the line breaks at the column count.
        {"FixedLength40IgnoresNewLine", "F5 58 C1 15 C2 19", "AB\r\n"},
        {"FixedLength80Wraps", "F5 78 " + eightyFive + "19", std::string(80, 'A') + "\r\n" + "AAAAA\r\n"},
        // Placed by address: the rows before it have no character and are dropped.
        {"PrintAreaDropsEmptyRows", "F5 48 11 01 08 C1 C2 19", "AB\r\n"},
    };
}

INSTANTIATE_TEST_SUITE_P(Writes, Session3287Pages, ::testing::ValuesIn(PageCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The first job delivers its lone line end but leaves the document open. The second end of job has
// no data and delivers nothing. The job with A then goes into the same document and ends it, which
// gives one start, one end and two texts.
TEST_F(Session3287Test, JobOfLineEndsOnlyContinuesTheDocument) {
    CountHandlers();
    RunJob(Script({R"(
        send 01 00 00 00 01 15 IAC EOR
        send 08 00 00 00 02 IAC EOR
        send 08 00 00 00 03 IAC EOR
    )", kSettled, R"(
        send 01 00 00 00 04 C1 15 IAC EOR
        send 08 00 00 00 05 IAC EOR
    )"}));
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1) << "an empty end of job ends nothing";
    EXPECT_EQ(texts, (std::vector<std::string>{"\r\n", "A\r\n"}));
}

// ---- printing ----

class Session3287PrintTest : public Session3287Test {
protected:
    // The factory is installed before the base set-up runs, so sessions made from then on get a
    // recording device. Device() depends on that.
    void SetUp() override {
        SetPrintDeviceFactory([this] {
            auto device = std::make_shared<test::RecordingPrintDevice>();
            // The fixture keeps a share of each device, so its record can still be read after the
            // session that printed on it is gone.
            devices.push_back(device);
            return device;
        });
        Session3287Test::SetUp();
    }
    // The cast is to a reference, so a printer with another kind of device throws std::bad_cast
    // here instead of giving a null pointer.
    test::RecordingPrintDevice& Device(TOrv3287& printer) {
        return dynamic_cast<test::RecordingPrintDevice&>(printer.Printer().PrinterObject());
    }
    std::vector<std::shared_ptr<test::RecordingPrintDevice>> devices;
};

// Nothing switches printing on here, so this also checks that it is off by default.
TEST_F(Session3287PrintTest, SendToPrinterOffLeavesTheDeviceAlone) {
    CountHandlers();
    RunJob(kScsJob);
    EXPECT_TRUE(Device(*session).Events().empty());
    EXPECT_EQ(session->Text(), "AB\r\nCD\r\n");
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
}

TEST_F(Session3287PrintTest, PrintsTheJobUnderItsTitle) {
    session->SetSendToPrinter(true);
    RunJob(kScsJob);
    const auto& events = Device(*session).Events();
    ASSERT_FALSE(events.empty());
    // The file name is empty because no output folder was set on the printer.
    EXPECT_EQ(events.front(), "begin Orvane 3287 raw=0 file=");
    EXPECT_EQ(events.back(), "end");
    std::string drawn;
    for (const auto& draw : Device(*session).Draws()) drawn.push_back(draw.ch);
    // Line ends move the position but are not drawn, so just the four letters remain.
    EXPECT_EQ(drawn, "ABCD");
}

// The device fails when its job is ended. The document events and the text belong to the session
// and must come exactly as they do without a printer.
TEST_F(Session3287PrintTest, AFailingPrinterKeepsTextAndEvents) {
    CountHandlers();
    session->SetSendToPrinter(true);
    Device(*session).SetFailEndJob(true);
    RunJob(kScsJob);
    EXPECT_EQ(session->Text(), "AB\r\nCD\r\n");
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(texts.size(), 1u);
}

TEST_F(Session3287PrintTest, LinesPrintAsTheirRecordsComeAndTheJobEndsWithTheRest) {
    // When the text is handed out at the end of the job, the line the first record completed
    // is on the page already; the unfinished line prints with the end of the job.
    std::string drawnAtDelivery;
    session->SetOnDataAvailable([&](TOrvComApi& sender) {
        for (const auto& draw : Device(static_cast<TOrv3287&>(sender)).Draws()) drawnAtDelivery.push_back(draw.ch);
    });
    session->SetSendToPrinter(true);
    // The first record completes the line AB and leaves C open; the second adds D without a line
    // end. At delivery only AB has been drawn, and CD follows as one line although it came in two
    // records.
    RunJob(R"(
        send 01 00 02 00 01 C1 C2 15 C3 IAC EOR
        expect 02 00 00 00 01 00 IAC EOR
        send 01 00 00 00 02 C4 IAC EOR
        send 08 00 00 00 03 IAC EOR
    )");
    EXPECT_EQ(drawnAtDelivery, "AB");
    EXPECT_EQ(session->Text(), "AB\r\nCD");
    std::string drawn;
    for (const auto& draw : Device(*session).Draws()) drawn.push_back(draw.ch);
    EXPECT_EQ(drawn, "ABCD");
    EXPECT_EQ(Device(*session).Events().back(), "end");
}

// A job's SCS bytes as records of piece bytes each (0: one record), then PRINT-EOJ.
std::string ScsJobInRecords(const std::vector<std::uint8_t>& job, std::size_t piece) {
    std::string script;
    int sequence = 1;
    // Type 01 is a record of data and 08 the end of the job. The sequence number takes two bytes,
    // high byte first, and goes up with every header. The flags are zero, so the host has no
    // responses to expect.
    const auto header = [&](int type) {
        char text[32];
        std::snprintf(text, sizeof text, "send %02X 00 00 %02X %02X", type, sequence >> 8, sequence & 0xFF);
        ++sequence;
        return std::string(text);
    };
    // For an empty job the step stays 0, but then the loop below does not run at all and cannot
    // hang.
    if (piece == 0) piece = job.size();
    for (std::size_t at = 0; at < job.size(); at += piece) {
        script += header(1);
        // The last record may be shorter: 37 bytes in pieces of 8 give four full records and one
        // of 5.
        for (std::size_t i = at; i < std::min(job.size(), at + piece); ++i) {
            char byte[4];
            // A space, two digits and the terminating zero fill the four characters exactly.
            std::snprintf(byte, sizeof byte, " %02X", job[i]);
            script += byte;
        }
        script += " IAC EOR\n";
    }
    return script + header(8) + " IAC EOR\n";
}

TEST_F(Session3287PrintTest, WhereTheHostCutsAJobIntoRecordsChangesNothingOnThePage) {
    // Formats, tabs, an overstruck line, a form feed, a page that runs over its length and
    // an unfinished last line; the formats' control sequences are cut too.
    const std::vector<std::uint8_t> job = {
        0x2B, 0xC1, 0x05, 0x28, 0x01, 0x28, 0x0A,  // lines of 40, a tab stop at 10
        0x2B, 0xC2, 0x04, 0x06, 0x01, 0x06,        // pages of 6 lines
        0xC1, 0xC2, 0x05, 0xC3, 0x15,              // AB, a tab, C
        0xC4, 0xC5, 0x0D, 0x6D, 0x6D, 0x15,        // DE overstruck with __
        0x0C, 0xC6, 0x15, 0x15, 0x15, 0x15, 0x15, 0x15, 0x15, 0xC7, 0x15,
        0xC8, 0xC9};
    struct Printed {
        std::string text;
        std::vector<std::string> events;
        std::vector<std::string> draws;
    };
    const auto print = [&](std::size_t piece) {
        // The log goes before the session it was made on; RunJob creates a new one. A fresh
        // session for each run keeps the earlier runs out of the recorded events and draws.
        log.reset();
        session = TOrvComApi::Make<TOrv3287>();
        session->SetSendToPrinter(true);
        RunJob(ScsJobInRecords(job, piece));
        Printed printed{session->Text(), Device(*session).Events(), {}};
        // Page and position go into the string along with the character, so a letter that moves
        // makes the comparison fail even if the order of the letters stays the same.
        for (const auto& d : Device(*session).Draws())
            printed.draws.push_back(std::to_string(d.page) + "@" + std::to_string(d.x) + "," + std::to_string(d.y) + ":" + d.ch);
        return printed;
    };
    const Printed whole = print(0);
    // Guards the comparisons below: two runs that printed nothing would be equal as well.
    ASSERT_GT(whole.draws.size(), 8u);
    ASSERT_GE(std::count(whole.events.begin(), whole.events.end(), "page"), 2) << "the job runs over a page";
    // Sizes 1, 2, 3 and 5 cut the first control sequence, which is 7 bytes long. Size 8 leaves it
    // whole and cuts the second one after its first byte.
    for (const std::size_t piece : {1u, 2u, 3u, 5u, 8u}) {
        const Printed cut = print(piece);
        EXPECT_EQ(cut.text, whole.text) << piece << "-byte records";
        EXPECT_EQ(cut.events, whole.events) << piece << "-byte records";
        EXPECT_EQ(cut.draws, whole.draws) << piece << "-byte records";
    }
}

TEST_F(Session3287PrintTest, AJobCutByALostConnectionIsAbortedAndTheNextJobPrintsInADocumentOfItsOwn) {
    // A job broken off before its end of job. The SCS case has drawn its complete lines but not
    // the open E; the 3270 page is drawn only at the end of the job, so nothing of it is.
    struct Cut {
        const char* name;
        const char* records;  // the job up to where the host drops the connection
        const char* drawn;    // what the printer drew of it before
    };
    const Cut cuts[] = {
        {"SCS lines drawn as they came", R"(
            send 01 00 02 00 01 C1 C2 15 C3 C4 15 C5 IAC EOR
            expect 02 00 00 00 01 00 IAC EOR
        )", "ABCD"},
        {"a 3270 page waiting for the end of the job", "send 00 00 00 00 01 F5 48 C1 C2 19 IAC EOR\n", ""},
    };
    const std::string whole = R"(
        send 01 00 02 00 01 C6 C7 15 IAC EOR
        expect 02 00 00 00 01 00 IAC EOR
        send 08 00 00 00 02 IAC EOR
    )";
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        TestFolder folder("print-3287");
        log.reset();
        session = TOrvComApi::Make<TOrv3287>();
        // Both cuts run in one test, so what the first one collected is cleared, and the handlers
        // are set again on the new session.
        texts.clear();
        starts = 0;
        ends = 0;
        CountHandlers();
        session->SetSendToPrinter(true);
        session->Printer().SetOutputFolder(folder.Path().string());
        // The second time the session asks for the functions the first connection settled on.
        const std::string connectedAgain = R"(
            expect IAC SB TN3270E 02 07 "IBM-3287-1" 01 "PRT1" IAC SE
            send IAC SB TN3270E 02 04 "IBM-3287-1" 01 "PRT1" IAC SE
            expect IAC SB TN3270E 03 07 00 02 IAC SE
            send IAC SB TN3270E 03 04 00 02 IAC SE
        )";
        // One host serves both connections, one after the other. The timing mark behind the cut
        // records makes sure that the session has processed them before the connection drops.
        FakeHost host(FakeHostScript::Text(Script({"accept\n", kOffer, kConnected, cut.records, kSettled, "close\n",
                                                   "accept\n", kOffer, connectedAgain, whole, kSettled, "close\n"})));
        Connect(host);
        ASSERT_TRUE(log->WaitFor(ceSessionDisconnected)) << host.Report();
        const auto& device = Device(*session);
        std::string drawn;
        for (const auto& draw : device.Draws()) drawn.push_back(draw.ch);
        EXPECT_EQ(drawn, cut.drawn);
        // One begin and one abort. This holds for the 3270 page too: its document was begun
        // although nothing was drawn.
        ASSERT_EQ(device.Events().size(), 2u);
        EXPECT_EQ(device.Events().back(), "abort") << "dropped, not printed";
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path())) << "the cut job's file is gone";
        EXPECT_EQ(session->Printer().LastOutputFile(), "");
        // The same device records both connections, so this count marks where the draws of the
        // second job begin.
        const std::size_t cutDraws = device.Draws().size();

        // Called on the session itself: the fixture's Connect would replace the log, and the waits
        // and codes below need the notifications of both connections.
        session->Connect();
        ASSERT_TRUE(log->WaitFor(ceEndDocument)) << host.Report();
        ASSERT_TRUE(log->WaitFor(ceSessionDisconnected, 2)) << host.Report();
        EXPECT_TRUE(host.Finish()) << host.Report();
        const std::string file = session->Printer().LastOutputFile();
        ASSERT_EQ(device.Events().size(), 4u);
        EXPECT_EQ(device.Events()[2], "begin Orvane 3287 raw=0 file=" + file) << "a BeginDoc of its own";
        EXPECT_EQ(device.Events()[3], "end");
        std::vector<std::string> next;
        for (std::size_t i = cutDraws; i < device.Draws().size(); ++i) {
            const auto& draw = device.Draws()[i];
            next.push_back(std::to_string(draw.page) + "@" + std::to_string(draw.y) + ":" + draw.ch);
        }
        // On the first line of a fresh page, where a job alone on the printer starts.
        EXPECT_EQ(next, (std::vector<std::string>{"1@0:F", "1@0:G"}));
        // The folder must hold exactly the file of the second job and nothing left over from the
        // cut one.
        EXPECT_EQ(std::vector<std::string>{file}, [&] {
            std::vector<std::string> files;
            for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) files.push_back(entry.path().string());
            return files;
        }());
        // The cut job started a document but never delivered text or ended it, hence two starts,
        // one end and one text.
        EXPECT_EQ(texts, std::vector<std::string>{"FG\r\n"});
        EXPECT_EQ(starts, 2);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(log->Codes({ceSessionConnected, ceStartDocument, ceEndDocument, ceSessionDisconnected}),
                  (std::vector<int>{ceSessionConnected, ceStartDocument, ceSessionDisconnected, ceSessionConnected,
                                    ceStartDocument, ceEndDocument, ceSessionDisconnected}));
    }
}

TEST_F(Session3287PrintTest, ASessionDestroyedInTheMiddleOfAJobLeavesNoDocumentOfIt) {
    TestFolder folder("print-3287");
    session->SetSendToPrinter(true);
    session->Printer().SetOutputFolder(folder.Path().string());
    FakeHost host(FakeHostScript::Text(Script({kOffer, kConnected, R"(
        send 01 00 02 00 01 C1 C2 15 C3 C4 15 C5 IAC EOR
        expect 02 00 00 00 01 00 IAC EOR
        wait-close
    )"})));
    Connect(host);
    ASSERT_TRUE(log->WaitFor(ceStartDocument)) << host.Report();
    // The page, and with it the file, opens at the first line drawn.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::filesystem::is_empty(folder.Path()) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(std::filesystem::is_empty(folder.Path()));
    // Takes a share of the device while the session still leads to it; after the reset below,
    // Device() has no session to ask. The search finds it because the factory stores each device
    // it makes.
    const auto device = *std::find_if(devices.begin(), devices.end(),
                                      [&](const auto& made) { return made.get() == &Device(*session); });
    // Destroying the session has to close the connection, which is what the host's wait-close is
    // waiting for.
    session.reset();
    EXPECT_TRUE(host.Finish()) << host.Report();
    EXPECT_EQ(device->Events().back(), "abort") << "dropped, not printed";
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST_F(Session3287PrintTest, TwoSessionsPrintAtOnce) {
    auto second = TOrvComApi::Make<TOrv3287>();
    // Both connections run this same script at the same time, so both sessions ask for PRT1 and
    // both get it.
    const std::string each = Script({kOffer, kConnected, kScsJob, kSettled, "close\n"});
    FakeHost host(FakeHostScript::Text("accept 2 parallel\n" + each));
    session->SetSendToPrinter(true);
    second->SetSendToPrinter(true);
    Connect(host);
    // Declared after the second session and therefore destroyed before it.
    NotificationLog secondLog(*second, false);
    second->SetHost("127.0.0.1");
    second->SetPort(host.Port());
    second->SetDeviceName("PRT1");
    second->Connect();
    ASSERT_TRUE(log->WaitFor(ceEndDocument)) << host.Report();
    ASSERT_TRUE(secondLog.WaitFor(ceEndDocument)) << host.Report();
    for (TOrv3287* printer : {session.get(), second.get()}) {
        EXPECT_EQ(printer->Text(), "AB\r\nCD\r\n");
        const auto& events = Device(*printer).Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "end") << "both jobs were printed";
    }
    // Each session has a device of its own; on a shared one the events checked above could come
    // from the other job.
    EXPECT_NE(&Device(*session), &Device(*second));
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    ASSERT_TRUE(secondLog.WaitFor(ceSessionDisconnected));
    EXPECT_TRUE(host.Finish()) << host.Report();
}

}  // namespace
}  // namespace orv
