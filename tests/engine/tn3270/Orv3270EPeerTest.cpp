// The 3270 session beside independent peers: s3270 reads the same host screens and must
// show the same text, and tshark's tn3270 dissector decodes what the session sends.
#include "engine/tn3270/Orv3270E.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestTempPath.h"

#include "tests/support/TelnetTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHost.h"
#include "tests/support/S3270Peer.h"
#include "tests/support/Tn3270eScripts.h"
#include "tests/support/Tshark.h"

namespace orv {
namespace {

using test::NotificationLog;

// A title, a non-display input field with text, a repeated character, an input field with
// nulls inside its text, an intensified protected field, the cursor in the first input.
constexpr const char* kOrdersScreen = R"(
    send F5 C3 11 40 40 1D 60 ebcdic "TITLE" 11 C1 50 1D 4C ebcdic "SECRET" 1D 60 ebcdic "VISIBLE"
    send 11 C2 60 3C C3 C8 E7 11 C3 F0 1D 40 ebcdic "A" 11 C3 7A ebcdic "B" 1D 60
    send 11 C5 40 1D E8 ebcdic "BRIGHT" 11 C1 D1 13 IAC EOR
    wait-close
)";

using test::S3270Rows;

// Our session's rows, non-display fields blank, as a user sees them.
std::vector<std::string> SessionRows(FakeHost& host) {
    auto session = TOrvComApi::Make<TOrv3270E>();
    NotificationLog log(*session, false);
    session->SetHost("127.0.0.1");
    session->SetPort(host.Port());
    session->Connect();
    std::vector<std::string> rows;
    for (int screens = 1; screens < 5 && rows.empty(); ++screens) {
        if (!log.WaitFor(ceScreenChanged, screens)) break;
        if (session->IsScreenEmpty()) continue;
        for (int row = 1; row <= session->GetRows(); ++row) rows.push_back(session->GetScreenRow(row));
        for (const FieldPtr& field : session->GetHostFields()->Snapshot()) {
            if (!field->Attr().Contains(TORVAttrTypes::attNonDisplay)) continue;
            for (int i = 0; i < field->Len(); ++i) {
                const int cell = field->GetPos() - 1 + i;
                rows[static_cast<std::size_t>(cell / 80)][static_cast<std::size_t>(cell % 80)] = ' ';
            }
        }
    }
    session->Disconnect();
    return rows;
}

class S3270ComparisonTest : public MainThreadTest {};

TEST_F(S3270ComparisonTest, TheDemoSignOnScreenReadsTheSame) {
    // A host each, so that both are the demo's first terminal.
    FakeHost peerHost(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(peerHost.Started()) << peerHost.Report();
    const auto theirs = S3270Rows(peerHost.Port());
    EXPECT_TRUE(peerHost.Finish()) << peerHost.Report();
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    const auto ours = SessionRows(host);
    ASSERT_EQ(24u, theirs.size());
    EXPECT_EQ(theirs, ours);
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(S3270ComparisonTest, OrdersNullsAndNonDisplayFieldsReadTheSame) {
    const std::string script = test::PlainTelnetStart() + kOrdersScreen;
    std::vector<std::string> theirs;
    {
        FakeHost host(FakeHostScript::Text(script));
        ASSERT_TRUE(host.Started()) << host.Report();
        theirs = S3270Rows(host.Port());
        EXPECT_TRUE(host.Finish()) << host.Report();
    }
    FakeHost host(FakeHostScript::Text(script));
    ASSERT_TRUE(host.Started()) << host.Report();
    const auto ours = SessionRows(host);
    ASSERT_EQ(24u, theirs.size());
    EXPECT_EQ(theirs, ours);
    EXPECT_EQ(" TITLE" + std::string(74, ' '), ours[0]);
    EXPECT_EQ(std::string(8, ' ') + "VISIBLE", ours[1].substr(0, 15));
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(S3270ComparisonTest, TsharkDecodesQueryRepliesAndReadModified) {
    FakeHostOptions options;
    options.capturePath = TestTempPath("tn3270e", "capture.pcap");
    {
        FakeHost host(FakeHostScript::Text(test::PlainTelnetStart("IBM-3278-2-E") + R"(
            send F3 00 05 01 FF FF 02 IAC EOR
            expect-record 88 ...
            send F5 C3 11 40 40 1D 60 ebcdic "NAME:" 1D 40 11 40 D1 1D 60 11 40 C7 13 IAC EOR
            expect IAC IP
            send F6 IAC EOR
            expect-record ?? 40 C7 11 40 C7 ebcdic "HELLO"
            send IAC DO TIMING-MARK
            expect IAC WONT TIMING-MARK
            wait-close
        )"),
                      options);
        ASSERT_TRUE(host.Started()) << host.Report();
        auto session = TOrvComApi::Make<TOrv3270E>();
        NotificationLog log(*session, false);
        session->SetHost("127.0.0.1");
        session->SetPort(host.Port());
        session->Connect();
        ASSERT_TRUE(log.WaitFor(ceScreenChanged, 2));
        ASSERT_EQ(1, session->GetEditFields()->Count());
        session->GetEditFields()->Snapshot()[0]->SetData("HELLO");
        session->SendAid("ATTN");  // tells the host to read the field
        ASSERT_TRUE(log.WaitFor(ceNegociateOption, 6));  // the timing mark after the reply
        session->Disconnect();
        EXPECT_TRUE(host.Finish()) << host.Report();
    }
    const CaptureCheck capture = CheckCapture(options.capturePath, "tn3270");
    EXPECT_TRUE(capture.decoded) << capture.frames;
    // tshark's dissector reads past the end of the standard 17-byte Implicit Partition query
    // reply (the last of our replies, complete and byte-exact); every other frame, the Read
    // Modified among them, must decode cleanly.
    const std::string aids = Tshark(options.capturePath, {"-Y", "tn3270", "-T", "fields", "-e", "tn3270.aid", "-e",
                                                          "_ws.malformed"});
    std::istringstream lines(aids);
    int readModified = 0;
    for (std::string line; std::getline(lines, line);) {
        const bool malformed = line.find("Malformed") != std::string::npos;
        if (line.rfind("0x60", 0) == 0) ++readModified;
        if (line.rfind("0x88", 0) != 0) {
            EXPECT_FALSE(malformed) << aids;
        }
    }
    EXPECT_EQ(1, readModified) << aids;
    std::filesystem::remove(options.capturePath);
}

}  // namespace
}  // namespace orv
