// Unity builds compile this file alone: the other printer session's test names its script pieces alike.
// The 3812 printer session against the scripted fake host: NEW-ENVIRON on the wire, the
// option answers, spooled files with their replies, start-up responses, a disconnect in
// the middle of a document; the connection string and the profile without a connection.
#include "printing/tn3812/Orv3812.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/profiles/ConnectionXml.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TelnetTestSupport.h"
#include "tests/support/Tn3270eScripts.h"

namespace orv {
namespace {

using test::NotificationLog;
using test::Script;

// The IS the default printer PRT01 sends, between its option byte and IAC SE.
constexpr const char* kDefaultIs =
    R"(00 03 "IBMRSEED" 01 03 "DEVNAME" 01 "PRT01" 03 "IBMMSGQNAME" 01 "QSYSOPR" 03 "IBMMSGQLIB" 01 "*LIBL" )"
    R"(03 "IBMFONT" 01 "011" 03 "IBMFORMFEED" 01 "A" 03 "IBMBUFFERSIZE" 01 "768" 03 "IBMTRANSFORM" 01 "0")";

std::string Negotiation(const std::string& is = kDefaultIs) {
    return Script({R"(
        send IAC DO NEW-ENVIRON
        expect IAC WILL NEW-ENVIRON
        send IAC SB NEW-ENVIRON 01 IAC SE
        expect IAC SB NEW-ENVIRON )",
                   is, " IAC SE\n", test::PlainTelnetStart("IBM-3812-1")});
}

// A start-up response with its code in EBCDIC at bytes 16 to 19.
std::string Startup(const char* codeHex) {
    return std::string("send 00 14 12 A0 90 00 04 60 00 00 00 00 00 00 00 00 ") + codeHex + " IAC EOR\n";
}

constexpr const char* kReply = "expect 00 0A 12 A0 01 02 04 00 00 01 IAC EOR\n";
constexpr const char* kSettled = "send IAC DO TIMING-MARK\nexpect IAC WILL TIMING-MARK\n";

// A spooled file of three records, each acknowledged.
std::string SpooledFile() {
    return Script({"send 00 0D 12 A0 01 01 04 10 00 01 C1 C2 15 IAC EOR\n", kReply,
                   "send 00 0D 12 A0 01 01 04 00 00 01 C3 C4 15 IAC EOR\n", kReply,
                   "send 00 0C 12 A0 01 01 04 08 00 01 C5 C6 IAC EOR\n", kReply});
}

class Session3812Test : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        session = TOrvComApi::Make<TOrv3812>();
    }
    void TearDown() override {
        session.reset();
        log.reset();
        MainThreadTest::TearDown();
    }
    void Connect(const FakeHost& host) {
        ASSERT_TRUE(host.Started()) << host.Report();
        log = std::make_unique<NotificationLog>(*session, false);
        session->SetHost("127.0.0.1");
        session->SetPort(host.Port());
        session->SetDeviceName("PRT01");
        session->Connect();
    }
    // Plays the script (the host closes at its end) and waits for the disconnect.
    void Run(const std::string& script) {
        FakeHost host(FakeHostScript::Text(script + "close\n"));
        Connect(host);
        ASSERT_TRUE(log->WaitFor(ceSessionDisconnected)) << host.Report();
        EXPECT_TRUE(host.Finish()) << host.Report();
    }

    std::unique_ptr<TOrv3812> session;
    std::unique_ptr<NotificationLog> log;
};

TEST_F(Session3812Test, Defaults) {
    EXPECT_EQ(session->GetSessionType(), "TN3812");
    EXPECT_EQ(session->GetTerminalTypeName(), "IBM-3812-1");
    EXPECT_EQ(session->FormFeed(), OrvFormFeed::ffAutoCut);
    EXPECT_EQ(session->MsgQueueName(), "QSYSOPR");
    EXPECT_EQ(session->MsgQueueLib(), "*LIBL");
    EXPECT_EQ(session->HostFont(), "11");
    EXPECT_FALSE(session->IBMTransform());
    EXPECT_EQ(session->Paper(), "*NONE");
}

TEST_F(Session3812Test, NewEnvironOnTheWire) {
    struct Case {
        const char* name;
        void (*set)(TOrv3812&);
        const char* is;
    };
    const Case kCases[] = {
        {"defaults", [](TOrv3812&) {}, kDefaultIs},
        {"transform",
         [](TOrv3812& s) {
             s.SetIBMTransform(true);
             s.SetHostFont("5");
             s.SetPaper("*a4");
             s.SetPaper2("*LETTER");
             s.SetMsgQueueName("*none");
         },
         R"(00 03 "IBMRSEED" 01 03 "DEVNAME" 01 "PRT01" 03 "IBMMSGQNAME" 01 FF FF 03 "IBMMSGQLIB" 01 "*LIBL" )"
         R"(03 "IBMFONT" 01 "005" 03 "IBMFORMFEED" 01 "A" 03 "IBMBUFFERSIZE" 01 "768" 03 "IBMTRANSFORM" 01 "1" )"
         R"(03 "IBMMFRTYPMDL" 01 "*NONE" 03 "IBMPPRSRC1" 01 04 03 "IBMPPRSRC2" 01 02 01 03 "IBMENVELOPE" 01 FF FF )"
         R"(03 "IBMWSCSTNAME" 01 03 "IBMWSCSTLIB" 01 03 "IBMASCII899" 01 "0")"},
        {"font 1234", [](TOrv3812& s) { s.SetHostFont("1234"); },
         R"(00 03 "IBMRSEED" 01 03 "DEVNAME" 01 "PRT01" 03 "IBMMSGQNAME" 01 "QSYSOPR" 03 "IBMMSGQLIB" 01 "*LIBL" )"
         R"(03 "IBMFONT" 01 "234" 03 "IBMFORMFEED" 01 "A" 03 "IBMBUFFERSIZE" 01 "768" 03 "IBMTRANSFORM" 01 "0")"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        session = TOrvComApi::Make<TOrv3812>();
        c.set(*session);
        Run(Negotiation(c.is));
    }
}

TEST_F(Session3812Test, OptionAnswersAndTheNoRepeatRule) {
    Run(R"(
        send IAC DO BINARY
        send IAC DO BINARY
        send IAC DO TIMING-MARK
        send IAC DO TIMING-MARK
        expect IAC WILL BINARY IAC WILL TIMING-MARK IAC WILL TIMING-MARK
        send IAC WILL SGA
        expect IAC DO SGA
        send IAC WILL 2A
        expect IAC DONT 2A
        send IAC DO 2A
        expect IAC WONT 2A
        send IAC DO ECHO
        expect IAC WONT ECHO
        send IAC DO TN3270E
        expect IAC WONT TN3270E
        send IAC DONT SGA
        send IAC WONT BINARY
        send IAC DO SEND-LOCATION
        expect IAC WILL SEND-LOCATION IAC SB SEND-LOCATION IAC SE
    )");
    EXPECT_FALSE(session->BinaryMode()) << "WONT BINARY turns the record mode off";
}

TEST_F(Session3812Test, SpooledFileWithItsReplies) {
    std::vector<std::string> texts;
    session->SetOnDataAvailable([&texts](TOrvComApi& s) { texts.push_back(static_cast<TOrv3812&>(s).Text()); });
    Run(Script({Negotiation(), Startup("C9 F9 F0 F2"), SpooledFile(), kSettled}));
    EXPECT_EQ(texts, (std::vector<std::string>{"AB\r\n", "CD\r\n", "EF"}));
    EXPECT_EQ(session->Text(), "AB\r\nCD\r\nEF");
    EXPECT_EQ(session->LastErrMsg(), "") << "I902 sets nothing";
    EXPECT_EQ(log->Count(ceStartDocument), 1);
    EXPECT_EQ(log->Count(ceEndDocument), 1);
}

TEST_F(Session3812Test, StartupErrorSetsLastErrMsg) {
    Run(Script({Negotiation(), Startup("F8 F9 F0 F2"), kSettled}));
    EXPECT_EQ(session->LastErrMsg(), "8902 - Device not available.");
}

TEST_F(Session3812Test, InvalidFlagGetsNoReply) {
    // The timing mark's answer is the next thing the host reads.
    Run(Script({Negotiation(), "send 00 0B 12 A0 01 01 04 28 00 01 C1 IAC EOR\n", kSettled}));
    EXPECT_EQ(log->Count(ceStartDocument), 0);
}

TEST_F(Session3812Test, DisconnectEndsTheDocument) {
    Run(Script({Negotiation(), "send 00 0C 12 A0 01 01 04 10 00 01 C1 15 IAC EOR\n", kReply}));
    ASSERT_TRUE(log->WaitFor(ceEndDocument));
    EXPECT_EQ(log->Codes({ceStartDocument, ceSessionDisconnected, ceEndDocument}),
              (std::vector<int>{ceStartDocument, ceSessionDisconnected, ceEndDocument}));
    EXPECT_EQ(session->Text(), "A\r\n");
}

TEST_F(Session3812Test, DemoHostPrintsItsSpooledFile) {
    for (const bool transform : {false, true}) {
        SCOPED_TRACE(transform ? "transform" : "SCS");
        session = TOrvComApi::Make<TOrv3812>();
        session->SetIBMTransform(transform);
        FakeHostOptions options;
        if (transform) options.demoArgs = {"--transform"};
        FakeHost host(FakeHostScript::Demo("3812"), options);
        std::string text;
        session->SetOnDataAvailable([&text](TOrvComApi& s) { text += static_cast<TOrv3812&>(s).Text(); });
        Connect(host);
        ASSERT_TRUE(log->WaitFor(ceEndDocument)) << host.Report();
        ASSERT_TRUE(log->WaitFor(ceSessionDisconnected)) << "the demo host closes after its file";
        EXPECT_TRUE(host.Finish()) << host.Report();
        EXPECT_EQ("", host.Errors()) << "every reply was right";
        EXPECT_NE(text.find("DEMO COMPANY"), std::string::npos) << text;
        EXPECT_NE(text.find("END OF REPORT"), std::string::npos) << text;
        log.reset();
    }
}

// ---- settings ----

TEST_F(Session3812Test, ConnectionStringWithTheDefaults) {
    session->SetHost("as400");
    EXPECT_EQ(session->GetConnectionString(),
              "as400;KA=N;EXT=N;MSGQNAME=QSYSOPR;MSGQLIB=*LIBL;MFRTYPMDL=*NONE;PPRSRC1=*NONE;ENVELOPE=*NONE");
}

TEST_F(Session3812Test, ConnectionStringParsedAndBuilt) {
    session->SetConnectionString(
        "h1;port=2323;DEV= PRT9 ;msgqname=MYQ;MSGQLIB=QGPL;WSCSTLIB=W;MFRTYPMDL=*HP4;PPRSRC1=*A4;ENVELOPE=*DL;"
        "KA=Y;EXT=Y;FOO=1");
    EXPECT_EQ(session->GetHost(), "h1");
    EXPECT_EQ(session->GetPort(), 2323);
    EXPECT_EQ(session->GetDeviceName(), "PRT9");
    EXPECT_EQ(session->MsgQueueName(), "MYQ");
    EXPECT_EQ(session->MsgQueueLib(), "QGPL");
    EXPECT_EQ(session->WSCSTLib(), "W");
    EXPECT_EQ(session->Model(), "*HP4");
    EXPECT_EQ(session->Paper(), "*A4");
    EXPECT_EQ(session->Envelope(), "*DL");
    EXPECT_FALSE(session->KeepAlive()) << "the parser ignores KA";
    EXPECT_EQ(session->GetConnectionString(),
              "h1;PORT=2323;DEV=PRT9;KA=N;EXT=N;MSGQNAME=MYQ;MSGQLIB=QGPL;WSCSTLIB=W;MFRTYPMDL=*HP4;PPRSRC1=*A4;"
              "ENVELOPE=*DL");
    session->SetConnectionString("h2");
    EXPECT_EQ(session->GetPort(), 23);
    EXPECT_EQ(session->GetDeviceName(), "");
}

TEST_F(Session3812Test, ProfileRoundTrip) {
    struct Case {
        const char* name;
        void (*set)(TOrv3812&);
        const char* present;  // in the Printer element
        const char* absent;
    };
    const Case kCases[] = {
        {"automatic cut", [](TOrv3812&) {}, "<Printer", "FormsMode"},
        {"continuous", [](TOrv3812& s) { s.SetFormFeed(OrvFormFeed::ffContinuous); }, "FormsMode=\"C\"",
         "IBMTransform"},
        {"cut, transform",
         [](TOrv3812& s) {
             s.SetFormFeed(OrvFormFeed::ffCut);
             s.SetIBMTransform(true);
             s.SetPaper("*A4");
             s.SetAscii889(true);
         },
         "Paper1=\"*A4\"", "Paper2"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto written = TOrvComApi::Make<TOrv3812>();
        c.set(*written);
        TXMLConnectionType xml = NewConnection();
        written->SaveToXml(xml);
        const std::string text = ConnectionText(xml);
        EXPECT_NE(text.find(c.present), std::string::npos) << text;
        const std::string printer = text.substr(text.find("<Printer"));
        EXPECT_EQ(printer.substr(0, printer.find('>')).find(c.absent), std::string::npos) << text;
        auto read = TOrvComApi::Make<TOrv3812>();
        read->SetPaper("*B4");  // a value of an earlier profile must not survive
        read->LoadFromXml(ParseConnection(text));
        EXPECT_EQ(read->PrinterProfile(), written->PrinterProfile());
    }
}

}  // namespace
}  // namespace orv
