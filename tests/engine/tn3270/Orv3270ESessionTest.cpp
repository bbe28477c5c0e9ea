// The 3270 session against the scripted fake host: TN3270E negotiation and its refusals,
// typing and key strings over fields, the attention keys with their bytes, SYSREQ, ATTN,
// RESET while locked, Read Modified after typing and device suffixes.
#include "engine/tn3270/Orv3270E.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/tn3270/Orv3270Aid.h"
#include "engine/base/OrvExceptions.h"
#include "engine/session/OrvPool.h"
#include "tests/support/TelnetTestSupport.h"
#include "tests/support/FakeHost.h"
#include "tests/support/Tn3270eScripts.h"

namespace orv {
namespace {

using test::NotificationLog;
using test::kTn3270e;
using test::Script;

// Erase/Write (keyboard restore): "NAME:" and an input field at cells 7 .. 16, "PASS:" and a
// non-display input field at cells 87 .. 94, the cursor at cell 7.
constexpr const char* kFormScreen = R"(
    send 00 00 00 00 01 F5 C3 11 40 40 1D 60 ebcdic "NAME:" 1D 40 11 40 D1 1D 60
    send 11 C1 50 1D 60 ebcdic "PASS:" 1D 4C 11 C1 5F 1D 60 11 40 C7 13 IAC EOR
)";

// A Write that only frees the keyboard.
constexpr const char* kRestore = "send 00 00 00 00 02 F1 C2 IAC EOR\n";

// Holds one session and one notification log for each test. The session exists from SetUp on, so a
// test can change its settings before it connects; the log is null until Connect makes it. A test
// that needs notifications without a host makes the log itself.
class Session3270Test : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        session = TOrvComApi::Make<TOrv3270E>();
    }
    // The session goes before the log, so the log is still there for whatever the session
    // announces while it is destroyed. Left to the members' own destructors the order would be the
    // reverse, since the log is declared last. Resetting an empty log, as in tests that never
    // connect, does nothing.
    void TearDown() override {
        session.reset();
        log.reset();
        MainThreadTest::TearDown();
    }
    // The log is attached before the session connects, so the counts include the first
    // notifications. Settings that shape the negotiation, such as the device name, must be made
    // before this call. It does not wait for a screen: callers wait on the log, mostly through
    // AwaitForm.
    void Connect(const FakeHost& host) {
        log = std::make_unique<NotificationLog>(*session, false);
        session->SetHost("127.0.0.1");
        session->SetPort(host.Port());
        session->Connect();
    }
    // Connected and the form shown.
    void AwaitForm() {
        // The wait for the connection comes first so that a failed one is reported with the
        // session's own error text rather than as a missing screen.
        ASSERT_TRUE(log->WaitFor(ceSessionConnected)) << session->LastErrMsg();
        ASSERT_TRUE(log->WaitFor(ceScreenChanged));
        // Two, because only the cells after "NAME:" and "PASS:" are unprotected in kFormScreen. A
        // test that shows another screen waits for ceScreenChanged itself instead of calling
        // AwaitForm.
        ASSERT_EQ(2, session->GetEditFields()->Count());
        EXPECT_FALSE(session->GetIsLocked()) << "a screen is announced with its keyboard state";
    }
    // Rows count from 1, so Row(1) starts at cell 0 and Row(2) at cell 80.
    std::string Row(int row) { return session->GetRowText(row, false, false); }

    std::unique_ptr<TOrv3270E> session;
    std::unique_ptr<NotificationLog> log;
};

TEST_F(Session3270Test, Tn3270eNegotiationLearnsTheLuNameAndTheFunctionsAndShowsTheScreen) {
    // The script's last step keeps the host's side open until the session disconnects, so the
    // checks below run on a live connection.
    FakeHost host(FakeHostScript::Text(Script({kTn3270e, kFormScreen, "wait-close\n"})));
    ASSERT_TRUE(host.Started()) << host.Report();
    Connect(host);
    AwaitForm();
    EXPECT_TRUE(session->Tn3270eMode());
    EXPECT_EQ("LU0001", session->GetLastLUName());
    EXPECT_EQ(0b101, session->Functions());
    EXPECT_EQ(ssLuLu, session->GetSessionState());
    // The leading blank is the field attribute, which takes up a cell of its own: attribute at
    // cell 0, "NAME:" in cells 1 to 5, then 74 blanks to fill the 80 columns. Row 2 has the same
    // layout, and its non-display input field is blank too.
    EXPECT_EQ(" NAME:" + std::string(74, ' '), Row(1));
    EXPECT_EQ(" PASS:" + std::string(74, ' '), Row(2));
    const auto fields = session->GetEditFields()->Snapshot();
    // Field positions count from 1 while the buffer addresses in the script count from 0. The
    // first input field starts at cell 7 and so reports 8, the second at cell 87 and so reports
    // 88. CursorPos below counts the same way.
    EXPECT_EQ(8, fields[0]->GetPos());
    EXPECT_EQ(10, fields[0]->Len());
    EXPECT_EQ(88, fields[1]->GetPos());
    EXPECT_EQ(8, session->GetEditFields()->CursorPos());
    session->Disconnect();
    // The script, not the test body, judges the bytes the session sent, so a wrong or missing one
    // shows up here, with the host's report to explain it.
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(Session3270Test, TheLastLuNameIsAskedForAgainWhenWanted) {
    // The script ends right after the device request, with no wait for the session to close. The
    // host therefore ends the connection, which is why the test waits for ceSessionDisconnected
    // and does not call Disconnect.
    FakeHost host(FakeHostScript::Text(R"(
        send IAC DO TN3270E
        expect IAC WILL TN3270E
        send IAC SB TN3270E 08 02 IAC SE
        expect IAC SB TN3270E 02 07 "IBM-3278-2-E" 01 "LU0042" IAC SE
    )"));
    ASSERT_TRUE(host.Started()) << host.Report();
    // A device name is set as well, to show which one wins: the request must carry "LU0042" and
    // not the device name.
    session->SetDeviceName(" dev ");
    session->SetLastLUName("LU0042");
    session->SetUseLastLUName(true);
    Connect(host);
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    EXPECT_TRUE(host.Finish()) << host.Report();
}

// Every reason but "Invalid device name" ends the session with the reason's text.
struct RejectCase {
    // Goes into the script as two hex digits, as the last byte of the host's reject.
    int reason;
    const char* text;
};

class RejectTest : public Session3270Test, public ::testing::WithParamInterface<RejectCase> {};

// Reason 3, the invalid device name, is left out because it does not end the session; the fallback
// test below covers it. Reason 9 lies beyond the codes the protocol defines and must give the same
// text as reason 6.
INSTANTIATE_TEST_SUITE_P(Reasons, RejectTest,
                         ::testing::Values(RejectCase{0, "Connect partner"}, RejectCase{1, "Device in use"},
                                           RejectCase{2, "Invalid associate"}, RejectCase{4, "Invalid device type"},
                                           RejectCase{5, "Type name error"}, RejectCase{6, "Unknown error"},
                                           RejectCase{7, "Unsupported request"}, RejectCase{9, "Unknown error"}));

TEST_P(RejectTest, TheSessionEndsWithTheReasonText) {
    // Room for two hex digits and the terminator: reason 4 becomes "04".
    char reason[3];
    std::snprintf(reason, sizeof reason, "%02X", GetParam().reason);
    // The pieces join into one send line, so the reject and the F5 C3 behind it leave the host
    // together. The session must stop at the reject and not take what follows as the start of a
    // screen. What device the session asked for does not matter here, so expect-until skips over
    // it.
    FakeHost host(FakeHostScript::Text(Script({R"(
        send IAC DO TN3270E
        expect IAC WILL TN3270E
        send IAC SB TN3270E 08 02 IAC SE
        expect-until IAC SE
        send IAC SB TN3270E 02 06 05 )",
                                               reason, R"( IAC SE F5 C3
        wait-close
    )"})));
    ASSERT_TRUE(host.Started()) << host.Report();
    // Gives the reject something to clear: the empty name checked below then shows that a refused
    // session forgets its last LU name.
    session->SetLastLUName("OLD");
    Connect(host);
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    EXPECT_EQ(GetParam().text, session->LastErrMsg());
    EXPECT_EQ("", session->GetLastLUName());
    EXPECT_EQ(0, log->Count(ceScreenChanged)) << "the bytes after the reject are dropped";
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(Session3270Test, AnInvalidDeviceNameFallsBackToPlainTn3270WithTheNameInTheTerminalType) {
    // The host refuses only the name. The session answers by giving up TN3270E, and the plain
    // negotiation then carries the same name behind an "@" in the terminal type. The screen that
    // follows has no 5-byte header, unlike kFormScreen, because the connection is now plain
    // TN3270.
    FakeHost host(FakeHostScript::Text(R"(
        send IAC DO TN3270E
        expect IAC WILL TN3270E
        send IAC SB TN3270E 08 02 IAC SE
        expect IAC SB TN3270E 02 07 "IBM-3278-2-E" 01 "DEV" IAC SE
        send IAC SB TN3270E 02 06 05 03 IAC SE
        expect IAC WONT TN3270E
        send IAC DONT TN3270E
    )" + test::PlainTelnetStart("IBM-3278-2-E@DEV") + R"(
        send F5 C3 11 40 40 1D 60 ebcdic "PLAIN" IAC EOR
        wait-close
    )"));
    ASSERT_TRUE(host.Started()) << host.Report();
    // Set in lower case; both the device request and the terminal type must carry it as "DEV".
    session->SetDeviceName("dev");
    Connect(host);
    ASSERT_TRUE(log->WaitFor(ceScreenChanged));
    // The refusal's text stays readable although the session went on and showed a screen.
    EXPECT_EQ("Invalid device name", session->LastErrMsg());
    EXPECT_FALSE(session->Tn3270eMode());
    EXPECT_EQ(" PLAIN", Row(1).substr(0, 6));
    session->Disconnect();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(Session3270Test, StoredSettingsKeepThePlainTerminalTypeOfAPlainTn3270Connection) {
    // No record is ever sent, since the first one would end the state under test. The timing mark
    // only gives the test something to wait for after the refusal.
    FakeHost host(FakeHostScript::Text(R"(
        send IAC DO TN3270E
        expect IAC WILL TN3270E
        send IAC SB TN3270E 08 02 IAC SE
        expect IAC SB TN3270E 02 07 "IBM-3278-2-E" 01 "DEV" IAC SE
        send IAC SB TN3270E 02 06 05 03 IAC SE
        expect IAC WONT TN3270E
        send IAC DO TIMING-MARK
        expect IAC WONT TIMING-MARK
        wait-close
    )"));
    ASSERT_TRUE(host.Started()) << host.Report();
    session->SetDeviceName("dev");
    Connect(host);
    // The second option request comes after the refusal: the session now speaks plain
    // TN3270 and, until the first record, names its terminal type with the device name.
    ASSERT_TRUE(log->WaitFor(ceNegociateOption, 2));
    ASSERT_EQ("Invalid device name", session->LastErrMsg());
    // Makes sure that the name with the device is in force at this moment; without that, the
    // searches for "@" below would pass without proving anything. They cover the whole stored
    // text, so no other setting made here may contain an "@".
    ASSERT_EQ("IBM-3278-2-E@DEV", session->GetTerminalTypeName());
    // Stored as such, "IBM-3278-2-E@DEV" would not read back.
    EXPECT_EQ(std::string::npos, session->GetConnectionString().find('@')) << session->GetConnectionString();
    const std::string xml = session->GetXml();
    EXPECT_NE(std::string::npos, xml.find("\"IBM-3278-2-E\"")) << xml;
    EXPECT_EQ(std::string::npos, xml.find('@')) << xml;
    session->Disconnect();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(Session3270Test, WithoutExtendedTn3270eIsRefused) {
    FakeHost host(FakeHostScript::Text(R"(
        send IAC DO TN3270E
        expect IAC WONT TN3270E
    )"));
    ASSERT_TRUE(host.Started()) << host.Report();
    // Must come before Connect, since the host's first request is already answered by this
    // setting. The script ends after the refusal, so the host closes the connection.
    session->SetExtended(false);
    Connect(host);
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    EXPECT_TRUE(host.Finish()) << host.Report();
}

// ---- Keys -------------------------------------------------------------------------------

// A key string and the Read Modified it sends (after the 5-byte TN3270E header).
struct KeysCase {
    // Becomes part of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    const char* name;
    const char* keys;
    // The AID, the cursor address, then for each changed field an 11 with its address and its
    // text. A field nobody typed in is left out, as in "7D 40 C7".
    const char* record;
};

class KeysTest : public Session3270Test, public ::testing::WithParamInterface<KeysCase> {};

// An address is two bytes whose low six bits count: C1 D9 is 1 * 64 + 25 = cell 89. In the
// overflow case A to J fill cells 7 to 16, K and L go to 87 and 88, and the cursor rests at 89. In
// the wrapping case the eight digits fill cells 87 to 94, X and Y go to 7 and 8, and the cursor
// ends at 40 C9, cell 9. Fields go out in screen order, so "XY" comes before the digits that were
// typed first.
INSTANTIATE_TEST_SUITE_P(
    Strings, KeysTest,
    ::testing::Values(
        // ENTER, the cursor after the text, the field from its start.
        KeysCase{"TypedAtTheCursorThenEnter", "HELLO@E", "7D 40 4C 11 40 C7 ebcdic \"HELLO\""},
        KeysCase{"DoubledAtIsTyped", "A@@B@E", "7D 40 4A 11 40 C7 ebcdic \"A@B\""},
        KeysCase{"TextAfterTheAidIsIgnored", "@EHELLO", "7D 40 C7"},
        // Ten cells fill the first field; the rest goes on in the second.
        KeysCase{"OverflowContinuesInTheNextField", "ABCDEFGHIJKL@E",
                 "7D C1 D9 11 40 C7 ebcdic \"ABCDEFGHIJ\" 11 C1 D7 ebcdic \"KL\""},
        KeysCase{"TabThenPfKey", "@Tsecret@3", "F3 C1 5D 11 C1 D7 ebcdic \"secret\""},
        // From the last field, typing wraps round to the first.
        KeysCase{"OverflowOnTheLastFieldWrapsToTheFirst", "@T12345678XY@E",
                 "7D 40 C9 11 40 C7 ebcdic \"XY\" 11 C1 D7 ebcdic \"12345678\""},
        KeysCase{"BraceTokensGoToTheBase", "JOE{TAB}pw{ENTER}",
                 "7D C1 D9 11 40 C7 ebcdic \"JOE\" 11 C1 D7 ebcdic \"pw\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(KeysTest, TheHostGetsTheFields) {
    // The first three header bytes must be zero; the two after them may have any value.
    FakeHost host(FakeHostScript::Text(
        Script({kTn3270e, kFormScreen, "expect-record 00 00 00 ?? ?? ", GetParam().record, "\nwait-close\n"})));
    ASSERT_TRUE(host.Started()) << host.Report();
    Connect(host);
    AwaitForm();
    session->SendKeys(GetParam().keys);
    // The pass ends with the key string, also when the string threw, as the entry error test below
    // checks.
    EXPECT_FALSE(session->KeysPass());
    ASSERT_TRUE(log->WaitFor(ceKbdLocked)) << "SENDING locks the keyboard";
    session->Disconnect();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(Session3270Test, TypingWithoutACursorFieldIsAnEntryErrorAndClearsThePass) {
    // The one attribute on this screen is protected, so there is no input field at all. AwaitForm
    // would fail on it, hence the plain wait for the screen below.
    FakeHost host(FakeHostScript::Text(Script({kTn3270e, R"(
        send 00 00 00 00 01 F5 C3 11 40 40 1D 60 ebcdic "INFO" IAC EOR
        wait-close
    )"})));
    ASSERT_TRUE(host.Started()) << host.Report();
    Connect(host);
    ASSERT_TRUE(log->WaitFor(ceScreenChanged));
    // The X fails first, so the Enter behind it must not go out either; the script expects no
    // record.
    EXPECT_THROW(session->SendKeys("X@E"), EEntryError);
    EXPECT_FALSE(session->KeysPass());
    // A tab alone fails as well, since there is no input field to go to.
    EXPECT_THROW(session->SendKeys("@T"), EEntryError);
    session->Disconnect();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

// Every attention key with a record, by SendAid name in any case, and what the host gets:
// the AID and the cursor address, or the AID alone for the short reads (CLEAR, PA keys).
std::vector<std::pair<std::string, std::string>> AllAids() {
    // Indexed by the key's number less one: PF1 is entry 0 and sends F1, PF13 is entry 12 and
    // sends C1.
    static const char* const kPf[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "7A", "7B", "7C",
                                      "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "4A", "4B", "4C"};
    // The names vary in case and leading zeros on purpose. No key here moves the cursor from the
    // form's first input cell, so the records that carry an address carry 40 C7.
    std::vector<std::pair<std::string, std::string>> cases = {
        {"ENTER", "7D 40 C7"}, {"PA1", "6C"}, {"PA02", "6E"}, {"pa3", "6B"}, {"SelectorPenAttn", "7E ..."}};
    for (int i = 0; i < 24; ++i) cases.emplace_back("pf" + std::to_string(i + 1), std::string(kPf[i]) + " 40 C7");
    cases.emplace_back("PF01", "F1 40 C7");
    cases.emplace_back("CLEAR", "6D");  // last: it empties the screen
    return cases;
}

TEST_F(Session3270Test, EveryAidSendsItsByte) {
    std::string script = Script({kTn3270e, kFormScreen});
    const auto cases = AllAids();
    // Each record is answered with a Write that frees the keyboard, because a locked one would
    // refuse the next key. That Write does not erase, so the form and its cursor stay as they are
    // for the following case.
    for (const auto& [name, record] : cases) script += "expect-record 00 00 00 ?? ?? " + record + "\n" + kRestore;
    script += "wait-close\n";
    FakeHost host(FakeHostScript::Text(script));
    ASSERT_TRUE(host.Started()) << host.Report();
    Connect(host);
    AwaitForm();
    // Counted from here because showing the form may already have unlocked the keyboard. Waiting
    // for one more unlock per key keeps the loop in step with the script, which was built from the
    // same list in the same order.
    int unlocks = log->Count(ceKbdUnLocked);
    for (const auto& [name, record] : cases) {
        ASSERT_TRUE(session->SendAid(name));
        ASSERT_TRUE(log->WaitFor(ceKbdUnLocked, ++unlocks)) << name;
    }
    EXPECT_EQ(std::string(80, ' '), Row(1)) << "CLEAR empties the screen";
    session->Disconnect();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(Session3270Test, SysReqSendsAbortOutputAndEndsTheLuSession) {
    FakeHost host(FakeHostScript::Text(Script({kTn3270e, kFormScreen, "expect IAC AO\nwait-close\n"})));
    ASSERT_TRUE(host.Started()) << host.Report();
    Connect(host);
    AwaitForm();
    session->SendAid("SYSREQ");
    // Checked without a wait: the host sends nothing back, so the new state and the empty screen
    // are the session's own work, done before SendAid returns.
    EXPECT_EQ(ssSscpLu, session->GetSessionState());
    EXPECT_EQ(std::string(80, ' '), Row(1));
    EXPECT_EQ(24, session->GetEditFields()->Count()) << "an unformatted screen: a field a row";
    // One for the form and one for the screen that SYSREQ emptied.
    EXPECT_EQ(2, log->Count(ceScreenChanged));
    // The request stays pending because this host never answers it.
    EXPECT_TRUE(session->SysReqPending());
    session->Disconnect();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(Session3270Test, AttnSendsInterruptProcessAndLocksTheKeyboard) {
    FakeHost host(FakeHostScript::Text(Script({kTn3270e, kFormScreen, "expect IAC IP\nwait-close\n"})));
    ASSERT_TRUE(host.Started()) << host.Report();
    Connect(host);
    AwaitForm();
    // The key string form of ATTN. It goes out as a Telnet command and not as a 3270 record, yet
    // it locks the keyboard and counts as a sent AID like the others.
    session->SendKeys("@A@Q");
    EXPECT_TRUE(session->GetIsLocked());
    EXPECT_EQ("ATTN", session->GetAidString());
    EXPECT_EQ(1, log->Count(ceSendAid));
    session->Disconnect();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(Session3270Test, ResetWhileLockedUnlocksAndSendsNothing) {
    // The timing mark proves that RESET sends nothing: a record from it ahead of the answer would
    // meet the script where it expects WONT and fail it.
    FakeHost host(FakeHostScript::Text(Script({kTn3270e, kFormScreen, R"(
        expect-record 00 00 00 ?? ?? 7D ...
        send IAC DO TIMING-MARK
        expect IAC WONT TIMING-MARK
        wait-close
    )"})));
    ASSERT_TRUE(host.Started()) << host.Report();
    Connect(host);
    AwaitForm();
    session->SendAid("ENTER");
    ASSERT_TRUE(session->GetIsLocked());
    // Taken while the keyboard is locked, so the one unlock counted below can only be the one
    // RESET made. The host sends no Write that could free it.
    const int unlocks = log->Count(ceKbdUnLocked);
    session->SendAid("RESET");
    EXPECT_EQ(unlocks + 1, log->Count(ceKbdUnLocked));
    EXPECT_FALSE(session->GetIsLocked());
    ASSERT_TRUE(log->WaitFor(ceNegociateOption, 2));  // the timing mark came after nothing else
    session->Disconnect();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(Session3270Test, AKeyWhileLockedIsRefused) {
    FakeHost host(FakeHostScript::Text(Script({kTn3270e, kFormScreen, R"(
        expect-record 00 00 00 ?? ?? 7D ...
        send IAC DO TIMING-MARK
        expect IAC WONT TIMING-MARK
        wait-close
    )"})));
    ASSERT_TRUE(host.Started()) << host.Report();
    Connect(host);
    AwaitForm();
    session->SendAid("ENTER");
    session->SendAid("PF1");  // waits its second for the keyboard, then gives up
    // The one counted is the ENTER; had PF1 gone out there would be two.
    EXPECT_EQ(1, log->Count(ceSendAid));
    ASSERT_TRUE(log->WaitFor(ceNegociateOption, 2));
    session->Disconnect();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(Session3270Test, ReadModifiedSendsWhatWasTypedWithoutAnAid) {
    // ATTN tells the host that the text is typed; the host then reads the fields.
    FakeHost host(FakeHostScript::Text(Script({kTn3270e, kFormScreen, R"(
        expect IAC IP
        send 00 00 00 00 03 F6 IAC EOR
        expect-record 00 00 00 ?? ?? ?? 40 C7 11 40 C7 ebcdic "ABCD" 11 C1 D7 ebcdic "pw"
        send IAC DO TIMING-MARK
        expect IAC WONT TIMING-MARK
        wait-close
    )"})));
    ASSERT_TRUE(host.Started()) << host.Report();
    Connect(host);
    AwaitForm();
    // The last tab goes from the second field round to the first, so the reply names cell 7, 40
    // C7, as the cursor and not cell 89, where "pw" ended.
    session->SendKeys("ABCD@Tpw@T");
    // Typing and tabs alone send nothing; the host learns of the text only through the ATTN that
    // follows.
    ASSERT_EQ(0, log->Count(ceSendAid));
    session->SendKeys("@A@Q");
    ASSERT_TRUE(log->WaitFor(ceNegociateOption, 2));
    // The form is one record and the host's Read Modified the other.
    EXPECT_EQ(2, log->Count(ceReadFields)) << "one for each 3270 data record";
    session->Disconnect();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(Session3270Test, TwoSessionsOfOneProfileGetDifferentSuffixes) {
    // The host only accepts the two connections and negotiates nothing, because the suffix is
    // there as soon as a session is connected.
    FakeHost host(FakeHostScript::Text("accept 2 parallel\nwait-close\n"));
    ASSERT_TRUE(host.Started()) << host.Report();
    auto second = TOrvComApi::Make<TOrv3270E>();
    NotificationLog secondLog(*second, false);
    // Both sessions need the same profile and the same kind of suffix, or they would not compete
    // for the letters.
    for (TOrv3270E* s : {session.get(), second.get()}) {
        s->SetProfileId("suffix-test-profile");
        s->SetSuffixType(TOrvUniqueType::utLetters);
        s->SetHost("127.0.0.1");
        s->SetPort(host.Port());
    }
    Connect(host);
    // The first session must be connected before the second starts, or it would not be certain
    // which of them gets "A".
    ASSERT_TRUE(log->WaitFor(ceSessionConnected));
    second->Connect();
    ASSERT_TRUE(secondLog.WaitFor(ceSessionConnected));
    EXPECT_EQ("A", session->DeviceSuffix());
    EXPECT_EQ("B", second->DeviceSuffix());
    session->Disconnect();
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    // The suffix is given back when the session ends.
    EXPECT_EQ("", session->DeviceSuffix());
    second->Disconnect();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

// ---- Without a host ---------------------------------------------------------------------

// The 3270 session rebuilds and announces each screen at its own end of record; the block's
// NewData leaves the change to it.
TEST_F(Session3270Test, EveryRecordIsRebuiltAndAnnouncedAtItsEnd) {
    log = std::make_unique<NotificationLog>(*session, false);
    // Binary and End of Record, agreed in both directions, put the session into plain TN3270
    // without a connection.
    session->NewData(test::B("FF FB 00 FF FD 00 FF FB 19 FF FD 19"));
    const int screens = session->ScreenCounter();
    // Two whole screens in one block, each erasing the last and writing one letter to cell 0. Both
    // must be counted and announced, though only the "B" remains to be read, and NewData still
    // returns false.
    EXPECT_FALSE(session->NewData(test::B("F5 C3 11 40 40 C1 FF EF F5 C3 11 40 40 C2 FF EF")));
    EXPECT_EQ(screens + 2, session->ScreenCounter());
    EXPECT_EQ(2, log->Count(ceScreenChanged));
    EXPECT_EQ("B", Row(1).substr(0, 1));
}

TEST_F(Session3270Test, StartsAsAModel2EWithItsDefaults) {
    // Other tests lean on these defaults: the scripts expect this terminal type, and the row
    // checks expect the model's 80 columns.
    EXPECT_EQ("TN3270", session->GetSessionType());
    EXPECT_EQ("2E", session->GetModel());
    EXPECT_TRUE(session->KeepAlive());
    EXPECT_TRUE(session->Extended());
    EXPECT_EQ(tn3270e::kDefaultFunctions, session->Functions());
    EXPECT_EQ(37, session->CodePageNumber());
    EXPECT_EQ(ssNoSession, session->GetSessionState());
    EXPECT_EQ("IBM-3278-2-E", session->GetTerminalTypeName());
}

TEST_F(Session3270Test, TerminalTypeNamesSelectTheModelSize) {
    // Blanks around the name and its case do not matter. The larger size is the alternate one, 43
    // rows, while the default size stays at 24.
    session->SetTerminalTypeName("  ibm-3278-4-e ");
    EXPECT_EQ(TOrv3270TerminalType::tt3278m4E, session->TerminalType());
    EXPECT_EQ("4E", session->GetModel());
    EXPECT_EQ(43, session->GetStream()->AltRows());
    EXPECT_EQ(24, session->GetStream()->DefRows());
    EXPECT_THROW(session->SetTerminalTypeName("IBM-3279-9"), EParameterError);
    // A name that is refused leaves the earlier type in place.
    EXPECT_EQ(TOrv3270TerminalType::tt3278m4E, session->TerminalType());
}

// Making a stream is most of what making a session costs; one nothing has used is kept.
TEST_F(Session3270Test, AStreamIsMadeAgainOnlyWhenItsShapeChangesOrItWasUsed) {
    TOrv3270stream* const made = session->GetStream();
    // The type the session already has, and a code page loaded again, must both leave the stream
    // alone.
    session->SetTerminalTypeName("IBM-3278-2-E");
    session->LoadCodePage();
    EXPECT_EQ(made, session->GetStream());
    session->SetTerminalTypeName("IBM-3278-5-E");
    TOrv3270stream* const model5 = session->GetStream();
    EXPECT_NE(made, model5);
    EXPECT_EQ(27, model5->AltRows());
    // Puts an "A" in the first cell, which makes the stream a used one. Setting the same model
    // again must then replace it, where line by line the same call on an unused stream keeps it.
    session->NewData(test::B("FF FB 00 FF FD 00 FF FB 19 FF FD 19 F5 C3 11 40 40 C1 FF EF"));
    session->SetTerminalTypeName("IBM-3278-5-E");
    EXPECT_NE(model5, session->GetStream());
    EXPECT_EQ(' ', session->GetRowText(1, false, false)[0]);  // nothing of the used stream's screen
}

// A page the tables do not know leaves them as a new stream has them, not as the last
// known page left them.
TEST_F(Session3270Test, AKeptStreamHasTheTablesOfANewOne) {
    const auto fresh = TOrvComApi::Make<TOrv3270E>();
    fresh->SetCodePage("CP99999");
    session->SetCodePage("Albania [CP500]");
    // Shows that the known page really changed the tables, without which the comparisons at the
    // end would prove nothing.
    ASSERT_NE(fresh->GetStream()->InboundTable(), session->GetStream()->InboundTable());
    session->SetCodePage("CP99999");
    session->LoadCodePage();
    EXPECT_EQ(fresh->GetStream()->InboundTable(), session->GetStream()->InboundTable());
    EXPECT_EQ(fresh->GetStream()->OutboundTable(), session->GetStream()->OutboundTable());
}

TEST_F(Session3270Test, CodePagesShortNamesAndAidNames) {
    // The number is taken from the "CP273" part; the "/2" behind it does not count. A name without
    // a number, tried next, leaves the page as it was.
    session->SetCodePage("Deutsch [CP273/2]");
    EXPECT_EQ(273, session->CodePageNumber());
    EXPECT_EQ(273, session->GetStream()->CodePageNumber());
    session->SetCodePage("no digits");
    EXPECT_EQ(273, session->CodePageNumber());
    session->SetHllApiPreferredShortName('Q');
    EXPECT_EQ('Q', session->HllApiPreferredShortName());
    session->SetHllApiPreferredShortName('q');
    // A lower-case letter is neither raised to "Q" nor ignored: the short name falls back to "A".
    EXPECT_EQ('A', session->HllApiPreferredShortName());
    // PF24 is the last key, so this one is refused as a bad name, while NOOP is accepted even
    // without a connection.
    EXPECT_THROW(session->SendAid("PF25"), EParameterError);
    EXPECT_TRUE(session->SendAid("NOOP"));
    EXPECT_THROW(session->SetFtBufferSize(100), EOrvException);
    session->SetFtBufferSize(4096);
    EXPECT_EQ(4096, session->GetStream()->FtBufferSize());
}

TEST_F(Session3270Test, APoolGivesTheSameSessionBackByItsId) {
    TOrv3270E* made = TOrv3270E::AcquireFromPool("pool-3270-test", "???", 5);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(5, made->InactivityTimeout());
    EXPECT_EQ(made, TOrv3270E::AcquireFromPool("pool-3270-test", made->SessionId(), 7));
    EXPECT_EQ(7, made->InactivityTimeout());
    // The pool already holds one session, so with this size an id it does not know gets a null
    // pointer instead of a new session.
    PoolList().GetPool("pool-3270-test").SetSize(1);
    EXPECT_EQ(nullptr, TOrv3270E::AcquireFromPool("pool-3270-test", "another", 1)) << "the pool is full";
    // Taken out and freed here: a session left in a pool would be freed at process exit.
    ASSERT_TRUE(PoolList().GetPool("pool-3270-test").Remove(made));
    // Takes ownership only after Remove succeeded: while the pool still held the session, both
    // would own it.
    std::unique_ptr<TOrv3270E> owned(made);
}

}  // namespace
}  // namespace orv
