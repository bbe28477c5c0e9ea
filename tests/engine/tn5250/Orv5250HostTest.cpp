// The 5250 session against the fake host on 127.0.0.1: the demo application driven through
// the session's base interface (as a screen program drives it), and scripts that check the
// bytes of the negotiation and of the records the session sends.
#include "engine/tn5250/Orv5250.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/tn5250/Orv5250Stream.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/DisplaySession.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestTempPath.h"
#include "tests/support/Tn3270eScripts.h"
#include "tests/support/Tshark.h"
#include "tests/support/WaitBounds.h"

namespace orv {
namespace {

using test::kBoundMs;

class Host5250Test : public MainThreadTest {
protected:
    std::unique_ptr<TOrv5250> NewSession(std::uint16_t port) {
        auto session = TOrvComApi::Make<TOrv5250>();
        session->SetHost("127.0.0.1");
        session->SetPort(port);
        return session;
    }

    static std::string Screen(TOrvComApi& session) { return test::ScreenText(session); }

    static bool WaitForText(TOrvComApi& session, const std::string& text) {
        return session.WaitFor(text, kBoundMs, false, 0);
    }
};

// ------------------------------------------------------------------ the demo application

TEST_F(Host5250Test, DemoSignOnThroughKeyStringsReachesTheMenu) {
    FakeHost host(FakeHostScript::Demo("5250"));
    ASSERT_TRUE(host.Started()) << host.Report();
    auto session = NewSession(host.Port());
    ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
    ASSERT_TRUE(WaitForText(*session, "Sign On")) << Screen(*session);
    ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
    EXPECT_EQ(session->RandomSeed().size(), 16u);
    EXPECT_EQ(session->GetRows(), 24);
    EXPECT_EQ(session->GetCols(), 80);
    ASSERT_GE(session->GetEditFields()->Count(), 2);

    // The cursor starts in the user field; the password field comes after a tab.
    session->SendKeys("qpgmr@Tdemo@E");
    ASSERT_TRUE(WaitForText(*session, "Main Menu")) << Screen(*session);
    EXPECT_NE(Screen(*session).find("User: QPGMR"), std::string::npos) << Screen(*session);
    EXPECT_EQ(session->LastAidKey(), 1);

    // Brace tokens go through the base key strings; PF3 signs off.
    session->WaitForUnlock(kBoundMs);
    session->SendKeys("{PF3}");
    EXPECT_TRUE(WaitForText(*session, "Sign On")) << Screen(*session);
    session->Disconnect();
    EXPECT_TRUE(session->WaitForDisconnect(kBoundMs));
    EXPECT_EQ(session->GetHostFields()->Count(), 0);
    EXPECT_TRUE(session->RandomSeed().empty());
}

TEST_F(Host5250Test, DemoSignsOnWithTheNewEnvironUserAndPassword) {
    FakeHost host(FakeHostScript::Demo("5250"));
    ASSERT_TRUE(host.Started()) << host.Report();
    auto session = NewSession(host.Port());
    session->SetUserId(" qpgmr ");
    session->SetPassword("demo");
    ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
    EXPECT_TRUE(WaitForText(*session, "Main Menu")) << Screen(*session);
    EXPECT_NE(Screen(*session).find("User: QPGMR"), std::string::npos) << Screen(*session);
}

TEST_F(Host5250Test, TwoSessionsOfOneProfileGetDifferentDeviceNameSuffixes) {
    FakeHost host(FakeHostScript::Demo("5250"));
    ASSERT_TRUE(host.Started()) << host.Report();
    std::vector<std::unique_ptr<TOrv5250>> sessions;
    for (int i = 0; i < 2; ++i) {
        sessions.push_back(NewSession(host.Port()));
        sessions.back()->SetProfileId("suffix-test-profile");
        sessions.back()->SetSuffixType(TOrvUniqueType::utDigits);
        sessions.back()->SetDeviceName("dsp");
        ASSERT_TRUE(sessions.back()->ConnectAndWait(kBoundMs)) << sessions.back()->LastErrMsg();
    }
    // The demo shows the device name it was sent on the sign-on screen.
    ASSERT_TRUE(WaitForText(*sessions[0], "DSP1")) << Screen(*sessions[0]);
    ASSERT_TRUE(WaitForText(*sessions[1], "DSP2")) << Screen(*sessions[1]);
    EXPECT_EQ(sessions[0]->DeviceSuffix(), "1");
    EXPECT_EQ(sessions[0]->GetLastLUName(), "DSP1");

    // A suffix given back at disconnect goes to the next session that connects.
    sessions[0]->Disconnect();
    ASSERT_TRUE(sessions[0]->WaitForDisconnect(kBoundMs));
    EXPECT_EQ(sessions[0]->DeviceSuffix(), "");
    auto third = NewSession(host.Port());
    third->SetProfileId("suffix-test-profile");
    third->SetSuffixType(TOrvUniqueType::utDigits);
    third->SetDeviceName("DSP");
    ASSERT_TRUE(third->ConnectAndWait(kBoundMs));
    EXPECT_TRUE(WaitForText(*third, "DSP1")) << Screen(*third);
}

// ------------------------------------------------------------------ scripted records

// The host asks NEW-ENVIRON with the seed 01 .. 08, TERMINAL-TYPE, END-OF-RECORD and BINARY
// and checks the answers byte by byte; then a screen with one monocase input field holding
// "OLDTEXT", a query, a save screen, and a write of "READY" that invites input. After the
// ENTER record it lights the message light and shows "LIGHT", takes a system request and an
// attention, and asks for the input fields.
const std::string kScript = R"(
    send IAC DO NEW-ENVIRON
    expect IAC WILL NEW-ENVIRON
    send IAC SB NEW-ENVIRON 01 03 "IBMRSEED" 0102030405060708 00 03 IAC SE
    expect IAC SB NEW-ENVIRON 00 00 03 "CODEPAGE" 01 "037" 03 "CHARSET" 01 "697" 03 "KBDTYPE" 01 "SPB" 00 "USER" 01 "QPGMR" IAC SE
)" + test::PlainTelnetStart("IBM-3179-2") + R"(

    # clear unit; write to display: header, field at row 2 col 10 (10 long), cursor there
    send 00 30 12 A0 00 00 04 00 00 03  04 40 04 11 00 00 01 07 00 00 00 00 00 00 00
    send 11 02 09 1D 40 20 24 00 0A ebcdic "OLDTEXT" 11 02 14 20  13 02 0A IAC EOR
    # query
    send 00 11 12 A0 00 00 04 00 00 00 04 F3 00 05 D9 70 00 IAC EOR
    expect-record ?? ?? 12 A0 00 00 04 00 00 03 00 00 88 00 40 D9 70 80 ...
    # save screen
    send 00 0C 12 A0 00 00 04 00 00 00 04 02 IAC EOR
    expect-record ?? ?? 12 A0 00 00 04 00 00 04 04 12 ...
    # "READY" in row 1, keyboard unlocked, read MDT fields
    send 00 1B 12 A0 00 00 04 00 00 03 04 11 00 08 11 01 02 20 ebcdic "READY" 04 52 00 00 IAC EOR

    # ENTER: the typed text replaced the whole field, upper-cased
    expect-record 00 13 12 A0 00 00 04 00 00 03 02 0A F1 11 02 0A ebcdic "NEW"

    # message light on, then "LIGHT" with the keyboard unlocked
    send 00 0A 12 A0 00 00 04 00 00 0B IAC EOR
    send 00 1B 12 A0 00 00 04 00 00 03 04 11 00 08 11 01 02 20 ebcdic "LIGHT" 04 52 00 00 IAC EOR

    # system request with its command text, then attention
    expect-record 00 0D 12 A0 00 00 04 04 00 00 ebcdic "ABC"
    expect-record 00 0A 12 A0 00 00 04 40 00 00

    # "AFTER", read input fields: every field, no addresses
    send 00 1B 12 A0 00 00 04 00 00 03 04 11 00 08 11 01 02 20 ebcdic "AFTER" 04 42 00 00 IAC EOR
    expect-record 00 ?? 12 A0 00 00 04 00 00 03 02 0A F1 ebcdic "X" ...
    send IAC DO TIMING-MARK
    expect IAC WONT TIMING-MARK
)";

TEST_F(Host5250Test, ScriptedSessionSendsItsNegotiationAndRecords) {
    FakeHostOptions options;
    options.capturePath = TestTempPath("orv5250", "session.pcap");
    FakeHost host(FakeHostScript::Text(kScript), options);
    ASSERT_TRUE(host.Started()) << host.Report();
    auto session = NewSession(host.Port());
    session->SetUserId("qpgmr");
    std::atomic<int> lightsOn = 0;
    session->OnMessageWaitingOn = [&](TOrvComApi&) { ++lightsOn; };
    ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
    ASSERT_TRUE(WaitForText(*session, "READY")) << Screen(*session);
    ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
    EXPECT_EQ(session->RandomSeed(), "0102030405060708");
    EXPECT_NE(session->GetScreenRow(2).find("OLDTEXT"), std::string::npos) << Screen(*session);

    session->SendKeys("new@E");
    ASSERT_TRUE(WaitForText(*session, "LIGHT")) << Screen(*session);
    EXPECT_EQ(lightsOn.load(), 1);
    EXPECT_TRUE(session->GetStream()->MessageLight());

    EXPECT_TRUE(session->SystemRequest("ABC"));
    EXPECT_FALSE(session->GetIsLocked());
    EXPECT_TRUE(session->SendAid("ATTN"));
    EXPECT_FALSE(session->GetIsLocked());
    ASSERT_TRUE(WaitForText(*session, "AFTER")) << Screen(*session);
    ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
    session->SendKeys("x@E");
    EXPECT_TRUE(host.Finish()) << host.Report();

    // tshark reads every record, ours included, as TN5250 without a malformed packet.
    const CaptureCheck capture = CheckCapture(options.capturePath, "telnet:tn5250");
    EXPECT_TRUE(capture.decoded) << capture.frames;
    EXPECT_FALSE(capture.malformed) << capture.frames;
    EXPECT_TRUE(capture.tcpProblems.empty()) << capture.frames;
    // Our saved screen (operation 4), query reply (AID 0x88), system request (SRQ flag),
    // attention (ATN flag) and ENTER records are among the frames tshark read.
    const std::string fields = Tshark(options.capturePath, {"-Y", "tn5250 && tcp.srcport != " + std::to_string(host.Port()),
                                                            "-T", "fields", "-e", "tn5250.operation_code", "-e",
                                                            "tn5250.aid", "-e", "tn5250.header_flags"});
    for (const char* expected : {"0x04\t", "0x88", "0xf1", "\t0x04\n", "\t0x40\n"}) {
        EXPECT_NE(fields.find(expected), std::string::npos) << expected << " in\n" << fields;
    }
    std::remove(options.capturePath.c_str());
}

}  // namespace
}  // namespace orv
