// The Telnet session over the scripted fault-injection transport, and its byte path fed
// directly: records, NVT text, hostile records, the reader's life, the notification
// hand-off and its deadlock cases, keep-alive, the loop guard, logs and settings.
#include "engine/session/OrvTelnet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include <pugixml.hpp>

#include "engine/profiles/ConnectionXml.h"
#include "engine/codepage/OrvTables.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Thread.h"
#include "tests/support/TelnetTestSupport.h"
#include "tests/support/FakeTransport.h"

namespace orv {
namespace {

using namespace std::chrono_literals;
using test::B;
using test::Bytes;
using test::Hex;
using test::NotificationLog;
using test::TTestTelnet;

// WILL BINARY, DO BINARY, WILL EOR, DO EOR: the session then takes records in binary mode.
constexpr const char* kBinary = "FF FB 00 FF FD 00 FF FB 19 FF FD 19";
// One answer per option in the order asked: DO BINARY for WILL BINARY, WILL BINARY for DO BINARY,
// then the same pair for EOR. Each is three bytes, so a wait for 12 written bytes waits for all
// four.
constexpr const char* kBinaryAnswers = "FF FD 00 FF FB 00 FF FD 19 FF FB 19";
// Serves as a probe as well as an option. The session reads in order, so once the three-byte
// refusal or its ceNegociateOption shows up, everything queued before the mark has been handled.
constexpr const char* kTimingMark = "FF FD 06";      // DO TIMING-MARK
constexpr const char* kTimingAnswer = "FF FC 06";    // WONT TIMING-MARK
constexpr int kLogBoundMs = NotificationLog::kBoundMs;

// ---- The byte path, fed directly --------------------------------------------------------

class TelnetFeedTest : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        session = TOrvComApi::Make<TTestTelnet>();
    }
    // Reverses SetUp: the session is destroyed while the base fixture is still set up.
    void TearDown() override {
        session.reset();
        MainThreadTest::TearDown();
    }
    // The result is NewData's own: true when the bytes changed the screen and the session itself
    // leaves the announcement to the caller. FeedBytes drops it, for tests that only look at the
    // effects.
    bool Feed(std::string_view hex) { return session->NewData(B(hex)); }
    void FeedBytes(const Bytes& bytes) { session->NewData(bytes); }

    std::unique_ptr<TTestTelnet> session;
};

// The wire bytes hold an escaped data byte: FF FF inside the first record stands for one FF, so 03
// C1 FF FF C2 arrives as 03 C1 FF C2, while FF EF ends a record. A cut may fall inside either pair
// or inside a negotiation command, so the parser has to carry its state from one feed to the next.
TEST_F(TelnetFeedTest, ARecordReachesTheStreamHoweverTheBytesAreSplit) {
    const Bytes wire = B(std::string(kBinary) + " 03 C1 FF FF C2 FF EF 41 42 FF EF");
    const std::vector<Bytes> expected{B("03 C1 FF C2"), B("41 42")};
    std::vector<std::vector<Bytes>> splits;
    // Both ends are included, so a cut at 0 and one at the full size also feed an empty block,
    // which must change nothing.
    for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
        // A new session for each cut, because the negotiated options and the records already taken
        // would otherwise carry over from the cut before.
        session = TOrvComApi::Make<TTestTelnet>();
        session->NewData({wire.data(), cut});
        session->NewData({wire.data() + cut, wire.size() - cut});
        EXPECT_EQ(expected, session->Recording().Records()) << "cut at " << cut;
    }
    session = TOrvComApi::Make<TTestTelnet>();
    // Makes every possible split at once, so no two bytes of a command or an escape ever arrive
    // together.
    for (const std::uint8_t byte : wire) session->NewData({&byte, 1});
    EXPECT_EQ(expected, session->Recording().Records()) << "byte by byte";
}

// In the test stream a record that starts with 03 writes the bytes after it to the screen from the
// first cell, and one that starts with 41 leaves the screen as it is. The pair shows that the
// result follows the screen, not the mere arrival of a record.
TEST_F(TelnetFeedTest, AScreenChangeIsAnnouncedByTheFeedExceptInA3270Session) {
    Feed(kBinary);
    EXPECT_TRUE(Feed("03 C8 C9 FF EF"));
    // The cell holds the host's byte C8 untranslated.
    EXPECT_EQ(0xC8, session->Screen().Chars()[0]);
    // The feed clears the changed flag when it reports the change. If the flag stayed set, the
    // next record would be announced too, although it touches nothing.
    EXPECT_FALSE(session->Screen().Changed()) << "the session took the change";
    EXPECT_FALSE(Feed("41 FF EF")) << "a record that leaves the screen alone";

    session->SetSessionType("TN3270");
    EXPECT_FALSE(Feed("03 C1 FF EF")) << "the 3270 session announces its screens itself";
}

// 40000 bytes are more than two fills of the 16384-byte data buffer, so the record has to be put
// together over several fills. None of its data bytes is FF, so the length that arrives equals the
// length sent.
TEST_F(TelnetFeedTest, ARecordLongerThanTheDataBufferReachesTheStreamWhole) {
    Feed(kBinary);
    Bytes record(40000, 0x40);
    record[0] = 0x41;
    record.push_back(0xFF);
    record.push_back(0xEF);
    FeedBytes(record);
    const auto records = session->Recording().Records();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(40000u, records[0].size());
}

// The record is one byte over the limit and its FF EF comes only in the next feed. The session
// must therefore go on discarding until that end mark and then start afresh, so that 42 43 comes
// through as a record of its own.
TEST_F(TelnetFeedTest, AnOverLongRecordIsDroppedAndTheNextOneComesThrough) {
    const std::string folder = test::TestFolder("long");
    test::ProcessLogScope logs(folder);
    SetLogLevel(1);
    Feed(kBinary);
    FeedBytes(Bytes(TOrvStream::kMaxRecord + 1, 0x41));
    Feed("FF EF 42 43 FF EF");
    EXPECT_EQ(std::vector<Bytes>{B("42 43")}, session->Recording().Records());
    EXPECT_NE(std::string::npos, test::ReadLogs(folder, ".LOG").find("Record longer than 1048576 bytes dropped"));
    std::filesystem::remove_all(folder);
}

// A record starting with EE makes the test stream raise. The good record behind it is in the same
// feed and must still be taken, which is also why the feed returns true: 03 C1 changed the screen.
TEST_F(TelnetFeedTest, ARecordThatRaisesIsDroppedAndTheSessionGoesOn) {
    const std::string folder = test::TestFolder("raise");
    test::ProcessLogScope logs(folder);
    SetLogLevel(1);
    Feed(kBinary);
    EXPECT_TRUE(Feed("EE 01 02 FF EF 03 C1 FF EF"));
    EXPECT_EQ(std::vector<Bytes>{B("03 C1")}, session->Recording().Records());
    // No byte of the failed record may stay pending, or it would be put in front of the next one.
    EXPECT_EQ(0, session->Recording().PendingCount());
    const std::string log = test::ReadLogs(folder, ".LOG");
    // The feed is nine bytes, hence Count 9. Counting from 0, the bytes are EE 01 02 FF EF, so
    // Index 4 is the EF that completed the bad record and set off the exception.
    for (const char* line : {"Exception in TOrvTelnet.NewData. ERROR: bad record",
                             "Exception in TOrvTelnet.NewData. aBuffer.Length = 16384",
                             "Exception in TOrvTelnet.NewData. aBuffer.Count = 9",
                             "Exception in TOrvTelnet.NewData. aBuffer.Index = 4"}) {
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
    }
    std::filesystem::remove_all(folder);
}

TEST_F(TelnetFeedTest, NvtTextIsShownAfterItsHeaderAndStaysOutOfTheStream) {
    // Before binary mode: five header bytes, two lines, an LF that is skipped.
    Feed("00 00 00 00 00 48 49 0D 0A 4F 4B FF EF");
    // 48 49 is HI, 0D moves to the next row and 0A is skipped, so 4F 4B, which is OK, starts in
    // row 2 and not in row 3. Rows count from 1 here.
    EXPECT_EQ("HI", session->GetRowText(1, false, false).substr(0, 2));
    EXPECT_EQ("OK", session->GetRowText(2, false, false).substr(0, 2));
    EXPECT_TRUE(session->Recording().Records().empty());
    EXPECT_EQ(0, session->Recording().PendingCount());

    // Text without an end of record never leaks into the first binary record.
    Feed("54 45 58 54");
    Feed(kBinary);
    Feed("03 C1 FF EF");
    EXPECT_EQ(std::vector<Bytes>{B("03 C1")}, session->Recording().Records());
}

// The screen has 24 * 80 = 1920 cells and the text has 2020 characters after its five header
// bytes. The last 100 have no cell, so writing must stop at the end of row 24 instead of running
// past the buffer.
TEST_F(TelnetFeedTest, NvtTextLongerThanTheScreenStopsAtItsLastCell) {
    Bytes text(5, 0x00);
    text.insert(text.end(), 24 * 80 + 100, 0x58);
    text.push_back(0xFF);
    text.push_back(0xEF);
    FeedBytes(text);
    EXPECT_EQ(std::string(80, 'X'), session->GetRowText(24, false, false));
}

// The data byte FF is doubled for both types, since the escape belongs to Telnet itself. Only the
// closing FF EF depends on the session type: TN5250 marks the end of a record, VT sends a plain
// byte stream.
TEST_F(TelnetFeedTest, RecordsAreSentWithEndOfRecordExceptInAVtSession) {
    struct Case {
        const char* type;
        const char* sent;
    };
    for (const Case& c : {Case{"TN5250", "7D 41 FF FF FF EF"}, Case{"VT", "7D 41 FF FF"}}) {
        SCOPED_TRACE(c.type);
        auto wire = std::make_shared<FakeTransportControl>();
        session = TOrvComApi::Make<TTestTelnet>();
        NotificationLog log(*session, false);
        session->SetSessionType(c.type);
        session->UseTransport(std::make_unique<FakeTransport>(wire));
        session->Connect();
        ASSERT_TRUE(log.WaitFor(ceSessionConnected));
        session->SendAid("ENTER");
        EXPECT_EQ(c.sent, Hex(wire->Written()));
        // Ends the reader before the log, which it notifies, goes out of scope at the end of this
        // pass.
        session.reset();
    }
}

// ---- Code pages, profile type, TLS host, logs -------------------------------------------

TEST_F(TelnetFeedTest, CodePageSettersReloadTheStreamTables) {
    TranslationTable out500{};
    TranslationTable in500{};
    ASSERT_TRUE(LoadCodePage("CP500", out500, in500));
    TranslationTable out037{};
    TranslationTable in037{};
    ASSERT_TRUE(LoadCodePage("CP037", out037, in037));
    TOrvStreamBase& stream = *session->Stream();
    // A new session starts with CP037. Without this check, the later return to CP037 could not be
    // told from a setter that had done nothing.
    ASSERT_EQ(in037, stream.InboundTable());

    // A display name is accepted too: the page is the part in brackets, here CP500.
    session->SetCodePage("Albania [CP500]");
    EXPECT_EQ(in500, stream.InboundTable());
    EXPECT_EQ(out500, stream.OutboundTable());

    session->SetCodePage("No such page");
    EXPECT_EQ(in500, stream.InboundTable()) << "a name of no page leaves the tables";

    // Now the two directions differ: inbound is CP037 while outbound is still CP500 from the call
    // before.
    session->SetInputCodePage("CP037");
    EXPECT_EQ(in037, stream.InboundTable());
    EXPECT_EQ(out500, stream.OutboundTable());
    session->SetOutputCodePage("CP037");
    EXPECT_EQ(out037, stream.OutboundTable());

    // A bare number is accepted and stored in its full form, so 500 reads back as CP500 and
    // reloads the inbound table that was CP037 a moment ago.
    session->SetCodePage("500");
    EXPECT_EQ("CP500", session->CodePage());
    EXPECT_EQ(in500, stream.InboundTable());
}

TEST_F(TelnetFeedTest, AConversionTableIsLoadedIntoTheStream) {
    const std::string path = test::TestFolder("table") + ".ini";
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before the session reads it. Entries are hexadecimal: 41=C2 puts C2 at index 41 of the
    // outbound table, and the other section does the reverse for the inbound one.
    std::ofstream(path, std::ios::binary) << "[Ascii-To-Ebcdic]\r\n41=C2\r\n[Ebcdic-To-Ascii]\r\nC2=41\r\n";
    session->SetConversionTable(path);
    EXPECT_EQ(path, session->GetConversionTable());
    EXPECT_EQ(0xC2, session->Stream()->OutboundTable()[0x41]);
    EXPECT_EQ(0x41, session->Stream()->InboundTable()[0xC2]);
    std::filesystem::remove(path);
}

// One session loads all four profiles in turn, so a type that slipped through would also show in
// the cases after it. A type that matches, or none at all, is taken silently. Only a different one
// is logged as ignored.
TEST_F(TelnetFeedTest, AProfileNeverTurnsTheSessionIntoAnotherKind) {
    const std::string folder = test::TestFolder("type");
    test::ProcessLogScope logs(folder);
    SetLogLevel(1);
    struct Case {
        const char* xml;
        const char* type;
    };
    for (const Case& c : {Case{R"(<Connection Type="3270"/>)", "TN5250"}, Case{R"(<Connection Type="5250"/>)", "TN5250"},
                          Case{R"(<Connection Type="VT"/>)", "TN5250"}, Case{R"(<Connection/>)", "TN5250"}}) {
        SCOPED_TRACE(c.xml);
        session->LoadFromXml(ParseConnection(c.xml));
        EXPECT_EQ(c.type, session->GetSessionType());
    }
    const std::string log = test::ReadLogs(folder, ".LOG");
    EXPECT_NE(std::string::npos, log.find("Session type 3270 of the profile ignored: this session is of type TN5250"));
    EXPECT_NE(std::string::npos, log.find("Session type VT of the profile ignored"));
    // The matching profile must leave no line, or each normal load would look like a conflict in
    // the log.
    EXPECT_EQ(std::string::npos, log.find("Session type 5250"));
    std::filesystem::remove_all(folder);
}

TEST_F(TelnetFeedTest, CertificateAndPasswordFormsRunOnTheMainThreadForTheReader) {
    TlsResults results;
    results.SSLCertificateSubject = "/CN=host";
    results.CertErrors.push_back({"certificate has expired", false, 10, 0});
    results.CertErrorCount = 1;
    results.CipherText = "SSL negotiation finished successfully\r\n";

    // Without forms: the headless decisions.
    EXPECT_FALSE(session->AcceptCertificate(results));
    EXPECT_EQ(std::nullopt, session->AskPassword());
    EXPECT_EQ("/CN=host", session->SSLCertificateSubject());
    EXPECT_EQ(1, session->CertErrorCount());
    ASSERT_EQ(1u, session->CertErrors().size());
    EXPECT_EQ("certificate has expired", session->CertErrors()[0].text);

    bool formOnMain = false;
    // The form gets only the session, not the results. AcceptCertificate therefore has to store
    // them before it calls the form, or the count read here would be stale.
    session->SetCertificateForm([&](TOrvTelnet& s) {
        formOnMain = Dispatcher::IsMainThread();
        return s.CertErrorCount() == 1;  // the form reads what the check found
    });
    session->SetPasswordForm([](TOrvTelnet&) { return std::optional<std::string>("typed"); });
    bool accepted = false;
    std::optional<std::string> typed;
    // Stands in for the reader: both questions are asked off the main thread, and each call blocks
    // until its form has been answered there.
    Thread reader([&] {
        accepted = session->AcceptCertificate(results);
        typed = session->AskPassword();
    });
    // This Join must keep running the calls queued for the main thread. A wait that ran nothing
    // would deadlock, as the thread is itself waiting for the main thread to run its forms.
    ASSERT_EQ(WaitResult::Signalled, reader.Join(kLogBoundMs));  // runs the forms meanwhile
    EXPECT_TRUE(accepted);
    EXPECT_TRUE(formOnMain);
    EXPECT_EQ("typed", typed.value_or(""));
}

class TelnetLogTest : public TelnetFeedTest {
protected:
    void SetUp() override {
        TelnetFeedTest::SetUp();
        folder = test::TestFolder("log");
        logs = std::make_unique<test::ProcessLogScope>(folder);
    }
    // The order matters: the session goes first and closes its debug files, then the process log
    // scope ends, and only then is the folder holding those files deleted.
    void TearDown() override {
        TelnetFeedTest::TearDown();
        logs.reset();
        std::filesystem::remove_all(folder);
    }
    std::vector<std::string> LogNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // Only names that begin with TN are counted. Directory order is unspecified, hence the
            // sort, which puts a DAT file before the LOG file of the same name.
            if (name.starts_with("TN")) names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Today() {
        const LocalTime now = Clock::NowLocal();
        // Two digits each for year, month and day: 5 March 2031 gives 310305.
        return Format("%02d%02d%02d", now.year % 100, now.month, now.day);
    }

    std::string folder;
    std::unique_ptr<test::ProcessLogScope> logs;
};

// Characters that don't suit a file name become underscores, so a/b c turns into a_b_c and host/x
// into host_x. The text log and the data dump share one name and differ in the extension.
TEST_F(TelnetLogTest, DebugFilesAreNamedAfterTheConnectionOrTheHost) {
    session->SetConnectionName("a/b c");
    session->SetDebug(true);
    session->WriteLog(1, "named");
    session->LogDataStr(1, "DUMP", false, "AB");
    // Padded with blanks to five places: session 7 gives four blanks, then 7 and the dot.
    const std::string number = Format("%5d.", session->SessionNumber());
    EXPECT_EQ((std::vector<std::string>{"TNa_b_c_" + Today() + "." + number + "DAT",
                                         "TNa_b_c_" + Today() + "." + number + "LOG"}),
              LogNames());

    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // A name of blanks counts as no name, so the host is used. The number is then part of the
    // prefix and padded with zeros: session 7 gives TNhost_x00007_. Nothing is dumped in this
    // half, so only a LOG file appears.
    session->SetConnectionName("  ");
    session->SetHost("host/x");
    session->SetDebug(true);
    session->WriteLog(1, "unnamed");
    const std::string prefix = Format("TNhost_x%.5d_", session->SessionNumber());
    EXPECT_EQ(std::vector<std::string>{prefix + Today() + ".LOG"}, LogNames());
}

// The session's debug switch is the process log level: on sets it to 9, off to 0. It is thus
// shared state, and a session that is destroyed must not reset it for the rest of the process.
TEST_F(TelnetLogTest, DebugReadsTheProcessLevelAndDestroyingLeavesTheProcessLogAlone) {
    session->SetDebug(true);
    EXPECT_TRUE(session->Debug());
    EXPECT_EQ(9, LogLevel());
    session->SetDebug(false);
    EXPECT_FALSE(session->Debug());
    EXPECT_EQ(0, LogLevel());

    session->SetDebug(true);
    session.reset();
    EXPECT_EQ(9, LogLevel()) << "the session's files close, the process log stays";
    LogText(1, "after the session");
    EXPECT_NE(std::string::npos, test::ReadLogs(folder, ".LOG").find("after the session"));
}

// ---- The reader over the fault-injection transport --------------------------------------

class TelnetReaderTest : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        session = TOrvComApi::Make<TTestTelnet>();
        wire = std::make_shared<FakeTransportControl>();
    }
    // The session goes first, since its reader may still be notifying the log. The clock source is
    // put back to the real one here, so that a test which froze the time and failed early cannot
    // affect the next.
    void TearDown() override {
        session.reset();
        log.reset();
        Clock::SetSource({});
        MainThreadTest::TearDown();
    }

    // Subscribes (synchronous subscribers turn SynchronizeEvents on) and connects over the
    // fake transport.
    void Start(bool sync) {
        // Subscribed before Connect, or the first notifications would be missed. The session owns
        // the transport, while the test steers it and looks into it through the shared wire.
        log = std::make_unique<NotificationLog>(*session, sync);
        session->UseTransport(std::make_unique<FakeTransport>(wire));
        session->Connect();
        ASSERT_TRUE(log->WaitFor(ceSessionConnected));
    }
    // Everything queued so far was processed: the answer to a timing mark came back.
    void Settle() {
        const int before = log->Count(ceNegociateOption);
        wire->QueueData(B(kTimingMark));
        ASSERT_TRUE(log->WaitFor(ceNegociateOption, before + 1));
    }
    // Blocks, running nothing, until the reader queued a call for the main thread.
    bool AwaitHandOff(int wakesBefore) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The count has to be read before the data is queued, or the hand-off could come first and
        // never be noticed. The wait gives up after ten seconds and returns false, so a lost wake
        // fails the test instead of hanging it.
        while (m_wakes.load() == wakesBefore) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::unique_ptr<TTestTelnet> session;
    std::shared_ptr<FakeTransportControl> wire;
    std::unique_ptr<NotificationLog> log;
};

// Runs each test twice: with handlers called in the reader's thread, and with the reader handing
// them to the main thread and waiting.
class TelnetSyncTest : public TelnetReaderTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(SynchronizeEvents, TelnetSyncTest, ::testing::Bool(), test::SyncName);

TEST_P(TelnetSyncTest, ALifeFromConnectToDisconnect) {
    const bool sync = GetParam();
    Start(sync);
    EXPECT_EQ(sync, session->SynchronizeEvents());
    EXPECT_TRUE(session->IsConnected());
    EXPECT_EQ(ssLuLu, session->GetSessionState());
    wire->QueueData(B(std::string(kBinary) + " 03 C1 C2 FF EF"));
    // The screen change is announced after the answers were sent and the record was taken, so both
    // can be checked next without another wait.
    ASSERT_TRUE(log->WaitFor(ceScreenChanged));
    EXPECT_EQ(kBinaryAnswers, Hex(wire->Written()));
    EXPECT_EQ(std::vector<Bytes>{B("03 C1 C2")}, session->Recording().Records());

    session->Disconnect();
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    EXPECT_FALSE(session->IsConnected());
    EXPECT_EQ(ssNoSession, session->GetSessionState());
    EXPECT_TRUE(wire->CloseCalled());
    // Codes filters the log to the listed codes and keeps their order, so the option notifications
    // in between don't matter. The record's end comes before the screen change, and
    // ceDisconnecting before the final notification.
    EXPECT_EQ((std::vector<int>{ceConnecting, ceSessionConnected, ceEndRecord, ceScreenChanged, ceDisconnecting,
                                ceSessionDisconnected}),
              log->Codes({ceConnecting, ceSessionConnected, ceEndRecord, ceScreenChanged, ceDisconnecting,
                          ceSessionDisconnected}));
    for (const test::Seen& seen : log->All()) {
        if (seen.code == ceDisconnecting) continue;  // raised by the caller, in its own thread
        EXPECT_EQ(sync, seen.onMainThread) << NotificationName(seen.code);
    }
}

// Disconnect may catch the reader before or after the connection is made, so either ending is
// right. The sum must be exactly 1: none would leave a client waiting, and two would report one
// connection's end twice.
TEST_P(TelnetSyncTest, ADisconnectRightAfterConnectEndsTheConnectionOnce) {
    log = std::make_unique<NotificationLog>(*session, GetParam());
    session->UseTransport(std::make_unique<FakeTransport>(wire));
    session->Connect();
    session->Disconnect();  // waits for the reader
    EXPECT_FALSE(session->IsConnected());
    EXPECT_EQ(1, log->Count(ceSessionConnectFail) + log->Count(ceSessionDisconnected));
    // May be 0 or 1, depending on how far the first attempt got. The wait below asks for one more
    // than this, so an earlier success cannot pass for the second connection.
    const int connects = log->Count(ceSessionConnected);
    session->UseTransport(std::make_unique<FakeTransport>(std::make_shared<FakeTransportControl>()));
    session->Connect();
    EXPECT_TRUE(log->WaitFor(ceSessionConnected, connects + 1)) << "connects again";
}

TEST_P(TelnetSyncTest, TheHostClosingOrAFailedReadEndsTheConnection) {
    for (const bool eof : {true, false}) {
        SCOPED_TRACE(eof ? "end of connection" : "read error");
        // Replacing the session destroys the old one first, while the log it notifies still
        // exists. Start then replaces the log.
        session = TOrvComApi::Make<TTestTelnet>();
        wire = std::make_shared<FakeTransportControl>();
        Start(GetParam());
        if (eof) {
            wire->QueueEof();
        } else {
            wire->QueueReadError("Connection reset by peer");
        }
        ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
        EXPECT_FALSE(session->IsConnected());
        // ceDisconnecting belongs to a Disconnect asked for by the caller. An end that comes from
        // the host or the network gives only ceSessionDisconnected.
        EXPECT_EQ(0, log->Count(ceDisconnecting));
    }
}

TEST_P(TelnetSyncTest, AFailedSendEndsTheConnectionAndIsNotReportedAsSent) {
    Start(GetParam());
    // A count of 0 makes the very next write fail. SendBuffer then returns 0 instead of 2, and the
    // connection ends with the usual notification although the failure happened in the caller's
    // send and not in a read.
    wire->FailWritesAfter(0, "Broken pipe");
    EXPECT_EQ(0, session->SendBuffer(B("41 42")));
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    EXPECT_FALSE(session->IsConnected());
    EXPECT_TRUE(wire->Written().empty());
}

TEST_P(TelnetSyncTest, AFailedNegotiationAnswerEndsTheConnection) {
    Start(GetParam());
    wire->FailWritesAfter(0, "Broken pipe");
    // DO TERMINAL-TYPE needs an answer. Here the failing write is the reader's own, and it must
    // end the connection just as a failed send by the caller does.
    wire->QueueData(B("FF FD 18"));
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    EXPECT_TRUE(wire->Written().empty());
}

// In the test stream a record of 01 sets the SYSTEM status, which locks the keyboard, and 02
// clears it. Both notifications are waited for, as the lock is announced only after its delay and
// not when the record arrives.
TEST_P(TelnetSyncTest, TheKeyboardLockFollowsTheStatusAfterTheLockDelay) {
    Start(GetParam());
    wire->QueueData(B(std::string(kBinary) + " 01 FF EF"));
    ASSERT_TRUE(log->WaitFor(ceKbdLocked));
    EXPECT_TRUE(session->GetIsLocked());
    EXPECT_EQ("SYSTEM", session->Screen().StatusText());
    wire->QueueData(B("02 FF EF"));
    ASSERT_TRUE(log->WaitFor(ceKbdUnLocked));
    EXPECT_FALSE(session->GetIsLocked());
}

TEST_P(TelnetSyncTest, KeepAliveTicksAndSendsNopOnlyWhenAsked) {
    for (const bool keepAlive : {true, false}) {
        SCOPED_TRACE(keepAlive ? "KeepAlive on" : "KeepAlive off");
        session = TOrvComApi::Make<TTestTelnet>();
        wire = std::make_shared<FakeTransportControl>();
        // Both settings are made before Start, because Start already connects and sets the reader
        // going.
        session->SetKeepAlive(keepAlive);
        session->SetKeepAliveTime(20);
        Start(GetParam());
        // Ticks are notified whether KeepAlive is on or off, and only the NOP depends on it. Two
        // ticks are awaited so that the silent case has had two chances to send something.
        ASSERT_TRUE(log->WaitFor(ceIsAlive, 2));
        EXPECT_TRUE(session->IsConnected());
        const std::string written = Hex(wire->Written());
        if (keepAlive) {
            ASSERT_TRUE(wire->WaitWritten(4, 10s));
            // Four bytes print as 11 characters with their blanks. The rest is cut off, because
            // further ticks may have added NOPs in the meantime.
            EXPECT_EQ("FF F1 FF F1", Hex(wire->Written()).substr(0, 11));
        } else {
            EXPECT_EQ("", written);
        }
    }
}

TEST_P(TelnetSyncTest, InactivityEndsTheConnectionAtAKeepAliveTick) {
    const std::string folder = test::TestFolder("idle");
    {
        test::ProcessLogScope logs(folder);
        session->SetDebugLevel(9);
        session->SetInactivityTimeout(1);
        session->SetKeepAliveTime(20);
        Start(GetParam());
        // Moves the last activity two minutes back, past the timeout of 1, so the next tick finds
        // the session idle and the test need not wait for real time to pass.
        session->SetLastActivityTime(Clock::Now() - 2min);
        ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
        EXPECT_TRUE(session->TimedOut());
        // Ends the reader before the log is read, so its closing lines, with the reason for
        // leaving the loop, are in the file.
        session.reset();
        EXPECT_NE(std::string::npos, test::ReadLogs(folder, ".LOG").find("TThSocketRead.Execute. Break: 10"));
    }
    std::filesystem::remove_all(folder);
}

// The log lines of one connection, in their order.
TEST_P(TelnetSyncTest, TheLogTellsTheConnectionsLife) {
    const std::string folder = test::TestFolder("life");
    {
        test::ProcessLogScope logs(folder);
        session->SetConnectionName("life");
        session->SetDebugLevel(4);
        Start(GetParam());
        session->Disconnect();
        ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
        session.reset();
        const std::string text = test::ReadLogs(folder, ".LOG");
        std::vector<std::string> lines{"TOrvTelnet.Connect -> Class is TTestTelnet",
                                       "TOrvTelnet.Connect -> I10",
                                       "InactivityTimeout: 0",
                                       "ActivityTimeout: 0"};
        // With synchronous subscribers, each notification passes through a queue and a lock on its
        // way to the main thread and leaves these extra lines. Without them the notification is
        // called directly and the lines are absent.
        if (GetParam()) {
            lines.insert(lines.end(), {"SynchronizeEvents.Queueing ceConnecting",
                                       "SynchronizeEvents.Locker.Aquired - ceConnecting",
                                       "SynchronizeEvents.Synchronizing.D7",
                                       "SynchronizeEvents.Locker.Left - ceConnecting",
                                       "SynchronizeEvents.Processing ceConnecting", "SynchronizeEvents.Exiting"});
        }
        lines.insert(lines.end(), {"Notify event ceSessionConnected", "TOrvTelnet.Disconnect", "TOrvTelnet.Close",
                                   "Notify event ceSessionDisconnected"});
        std::size_t at = 0;
        for (const std::string& line : lines) {
            // Each search starts where the previous match ended. Other lines may stand in between,
            // but a line that comes too early is not found and fails the test.
            const std::size_t found = text.find(line, at);
            ASSERT_NE(std::string::npos, found) << "missing or out of order: " << line << "\n" << text;
            at = found + line.size();
        }
    }
    std::filesystem::remove_all(folder);
}

// With synchronized events, the handler runs on the main thread while the reader waits for it;
// otherwise it runs in the reader itself. In both cases a Disconnect that joined the reader would
// wait for a thread that cannot go on until the handler returns.
TEST_P(TelnetSyncTest, ADisconnectInsideAHandlerTheReaderWaitsOnEndsTheReaderWithoutAJoin) {
    Start(GetParam());
    bool once = false;
    log->SetAction([&](TOrvComApi& sender, std::uint8_t code) {
        if (code != ceNegociateOption || once) return;
        once = true;
        sender.Disconnect();
    });
    test::Watchdog dog(60s);
    wire->QueueData(B(kTimingMark));
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    EXPECT_FALSE(session->IsConnected());
    EXPECT_EQ(1, log->Count(ceDisconnecting));
    session.reset();  // the reader that ended by itself is joined
}

TEST_P(TelnetSyncTest, AHandlerMayConnectAgainWhenTheConnectionEnded) {
    Start(GetParam());
    auto second = std::make_shared<FakeTransportControl>();
    bool once = false;
    // Connecting here means starting a new reader while the old one is still delivering its last
    // notification. The flag limits this to the first end, as otherwise each lost connection would
    // start another.
    log->SetAction([&](TOrvComApi&, std::uint8_t code) {
        if (code != ceSessionDisconnected || once) return;
        once = true;
        session->UseTransport(std::make_unique<FakeTransport>(second));
        session->Connect();
    });
    test::Watchdog dog(60s);
    wire->QueueEof();
    ASSERT_TRUE(log->WaitFor(ceSessionConnected, 2));
    EXPECT_TRUE(session->IsConnected());
    // Being connected is not enough: the answer on the second wire proves that the new reader is
    // running and uses the new transport.
    second->QueueData(B(kTimingMark));
    ASSERT_TRUE(second->WaitWritten(3, 10s));
    EXPECT_EQ(kTimingAnswer, Hex(second->Written()));
}

TEST_F(TelnetReaderTest, SysReqAndAttnGoOutOnlyWhileConnected) {
    // Without a connection both calls are dropped, and the request must not be remembered either,
    // or it would still be pending when the session connects.
    session->SendSysReq();
    session->SendAttn();
    EXPECT_FALSE(session->SysReqPending());
    Start(false);
    session->SendSysReq();
    EXPECT_TRUE(session->SysReqPending());
    session->SendAttn();
    session->SendNop();
    // SysReq goes out as FF F5, Attn as FF F4 and the NOP as FF F1. The bytes are written within
    // the calls, in call order, so no wait is needed.
    EXPECT_EQ("FF F5 FF F4 FF F1", Hex(wire->Written()));
}

// ---- Answers to a run of options ----------------------------------------------------------

// Counts one notification code, without listening to any other.
class CodeCounter final : public Component {
public:
    CodeCounter(TOrvComApi& session, std::uint8_t code) {
        session.AddNotification(this, code, 0, 0, false, OrvNotifyMethod(this, &CodeCounter::On));
    }
    // May run in the reader's thread while the test waits in its own, so the count is guarded by
    // the lock.
    void On(TOrvComApi&) {
        {
            std::scoped_lock lock(m_lock);
            ++m_count;
        }
        m_changed.notify_all();
    }
    bool WaitFor(int count) {
        std::unique_lock lock(m_lock);
        // The condition is tested before sleeping, so a notification that came before the call
        // still counts. After ten seconds without enough of them the result is false.
        return m_changed.wait_for(lock, 10s, [&] { return m_count >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_count = 0;
};

// Uses CodeCounter instead of NotificationLog, because listening for ceNegociateOption changes
// what is tested: with such a listener each answer must be out before its notification, without
// one the answers to a read are held and sent together.
class TelnetAnswerRunTest : public TelnetReaderTest {
protected:
    void Connect() {
        connected = std::make_unique<CodeCounter>(*session, ceSessionConnected);
        ended = std::make_unique<CodeCounter>(*session, ceSessionDisconnected);
        session->UseTransport(std::make_unique<FakeTransport>(wire));
        session->Connect();
        ASSERT_TRUE(connected->WaitFor(1));
    }
    // The session goes before its two subscribers, so that its last notifications still find them.
    // The base TearDown then meets an empty pointer, which is harmless to reset.
    void TearDown() override {
        session.reset();
        connected.reset();
        ended.reset();
        TelnetReaderTest::TearDown();
    }

    std::unique_ptr<CodeCounter> connected;
    std::unique_ptr<CodeCounter> ended;
};

TEST_F(TelnetAnswerRunTest, TheAnswersToOneReadGoOutInOneWriteBeforeWhatFollows) {
    struct Case {
        const char* name;
        std::string block;
    };
    for (const Case& c : {Case{"options alone", kBinary}, Case{"options, then a record", std::string(kBinary) + " 03 C1 FF EF"}}) {
        SCOPED_TRACE(c.name);
        session = TOrvComApi::Make<TTestTelnet>();
        wire = std::make_shared<FakeTransportControl>();
        Connect();
        wire->QueueData(B(c.block));
        // Four options at three bytes each make 12. Bytes alone would not tell one write from
        // four, hence the count of write calls next.
        ASSERT_TRUE(wire->WaitWritten(12, 10s));
        // What a handler of the record might send comes after the answers.
        EXPECT_EQ(1u, wire->WriteCalls());
        session->SendBuffer(B("41"));
        EXPECT_EQ(std::string(kBinaryAnswers) + " 41", Hex(wire->Written()));
    }
}

// The watcher notes how many bytes were on the wire each time it was called. The values 3, 6, 9,
// 12 mean that the nth option was notified only after its own answer was written; answers held
// back would show up as smaller numbers.
TEST_F(TelnetAnswerRunTest, AHandlerOfAnOptionFindsItsAnswerSent) {
    struct Watcher final : Component {
        std::shared_ptr<FakeTransportControl> wire;
        std::mutex lock;
        std::condition_variable changed;
        std::vector<std::size_t> seen;
        void On(TOrvComApi&) {
            const std::size_t written = wire->Written().size();
            {
                std::scoped_lock held(lock);
                seen.push_back(written);
            }
            changed.notify_all();
        }
        std::vector<std::size_t> WaitFor(std::size_t count) {
            std::unique_lock held(lock);
            changed.wait_for(held, 10s, [&] { return seen.size() >= count; });
            return seen;
        }
    } watcher;
    watcher.wire = wire;
    session->AddNotification(&watcher, ceNegociateOption, 0, 0, false, OrvNotifyMethod(&watcher, &Watcher::On));
    Connect();
    wire->QueueData(B(kBinary));
    EXPECT_EQ((std::vector<std::size_t>{3, 6, 9, 12}), watcher.WaitFor(4));
    session.reset();  // before the watcher goes
}

// Nobody listens for options here, so the four answers are held and sent as one write after the
// read. A failure at that later point must end the connection too, with nothing counted as
// written.
TEST_F(TelnetAnswerRunTest, AFailedWriteOfHeldAnswersEndsTheConnection) {
    Connect();
    wire->FailWritesAfter(0, "Broken pipe");
    wire->QueueData(B(kBinary));
    ASSERT_TRUE(ended->WaitFor(1));
    EXPECT_FALSE(session->IsConnected());
    EXPECT_TRUE(wire->Written().empty());
}

// The main thread closes or destroys the session while the reader waits: for the main
// thread itself (SynchronizeEvents on) or inside a handler it runs (off).
struct BlockedCase {
    bool sync;
    bool destroy;
};

class TelnetBlockedReaderTest : public TelnetReaderTest, public ::testing::WithParamInterface<BlockedCase> {};

INSTANTIATE_TEST_SUITE_P(Cases, TelnetBlockedReaderTest,
                         ::testing::Values(BlockedCase{true, true}, BlockedCase{true, false}, BlockedCase{false, true},
                                           BlockedCase{false, false}),
                         [](const auto& info) {
                             // Gives readable names such as SyncOnDestroy or SyncOffDisconnect in
                             // place of numbers.
                             return std::string(info.param.sync ? "SyncOn" : "SyncOff") +
                                    (info.param.destroy ? "Destroy" : "Disconnect");
                         });

TEST_P(TelnetBlockedReaderTest, TheMainThreadDoesNotDeadlock) {
    const BlockedCase c = GetParam();
    Start(c.sync);
    std::binary_semaphore entered{0};
    // The handler must not go through the unique_ptr: reset empties it on the main thread before
    // the destructor runs, while the handler is still asking the session about its state.
    TTestTelnet* target = session.get();
    if (!c.sync) {
        // The handler runs in the reader and holds it until the main thread acts.
        log->SetAction([&, target](TOrvComApi&, std::uint8_t code) {
            if (code != ceNegociateOption) return;
            entered.release();
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            // The handler lets go once destruction has begun or the session has given up its
            // reader, which are the signs that the main thread acted. The deadline keeps the
            // reader from being held for good if neither happens.
            while (!target->IsBeingDestroyed() && target->HasReader() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(1ms);
            }
        });
    }
    // Read before the mark is queued, as AwaitHandOff looks for a change from this value.
    const int wakes = m_wakes.load();
    wire->QueueData(B(kTimingMark));
    if (c.sync) {
        // At this point the reader is blocked on a call that the main thread has not run. Running
        // the queue here would release it and there would be nothing left to deadlock.
        ASSERT_TRUE(AwaitHandOff(wakes));
    } else {
        ASSERT_TRUE(entered.try_acquire_for(10s));
    }
    test::Watchdog dog(60s);
    if (c.destroy) {
        // Returning from the destructor is the whole check, and there is no session left to ask
        // afterwards.
        session.reset();
        return;
    }
    session->Disconnect();
    EXPECT_FALSE(session->IsConnected());
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
}

// ---- Connection paths and failures ------------------------------------------------------

TEST_F(TelnetReaderTest, HostPortAndGatewayDecideWhereTheConnectionGoes) {
    struct Case {
        const char* name;
        int port;
        const char* gatewayIP;
        const char* gatewayPort;
        bool isHttp;
        const char* host;
        int connectedPort;
    };
    // A plain gateway replaces the host, and its port replaces the session's own if it is a
    // number: 2323 wins over 23, while x leaves 992. An HTTP agent is different: the transport is
    // still given the real host and port as its target.
    const Case cases[] = {
        {"port -1 is 23", -1, "", "", false, "host.example", 23},
        {"plain port", 992, "", "", false, "host.example", 992},
        {"plain gateway with its port", 23, "10.1.1.1", "2323", false, "10.1.1.1", 2323},
        {"plain gateway, port not a number", 992, "10.1.1.1", "x", false, "10.1.1.1", 992},
        {"http agent keeps the host", 992, "http://agent", "8080", false, "host.example", 992},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session = TOrvComApi::Make<TTestTelnet>();
        wire = std::make_shared<FakeTransportControl>();
        session->SetHost("host.example");
        session->SetPort(c.port);
        session->SetGatewayIP(c.gatewayIP);
        session->SetGatewayPort(c.gatewayPort);
        session->SetIsHTTPGateway(c.isHttp);
        Start(false);
        EXPECT_EQ(c.host, wire->ConnectedHost());
        EXPECT_EQ(c.connectedPort, wire->ConnectedPort());
    }
}

TEST_F(TelnetReaderTest, AFailedConnectIsReportedWithItsMessage) {
    struct Case {
        TransportFault fault;
        const char* text;
        const char* message;
    };
    // Connect and handshake failures put a fixed sentence before the transport's text, and a name
    // that cannot be resolved gets wording of its own. TLS setup faults and a refused certificate
    // keep the plain text, as the message already says what is wrong.
    const Case cases[] = {
        {TransportFault::Connect, "Connection refused", "The connection could not be established. Connection refused"},
        {TransportFault::Resolve, "Cannot resolve", "The connection could not be established. The host name was not found."},
        {TransportFault::Tls, "handshake failure", "The connection could not be established. handshake failure"},
        {TransportFault::TlsSetup, "TLS method SSL2 is not available", "TLS method SSL2 is not available"},
        {TransportFault::CertificateRefused, "Invalid certificate", "Invalid certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        session = TOrvComApi::Make<TTestTelnet>();
        wire = std::make_shared<FakeTransportControl>();
        wire->FailConnect(c.text, c.fault);
        log = std::make_unique<NotificationLog>(*session, true);
        session->UseTransport(std::make_unique<FakeTransport>(wire));
        session->Connect();
        ASSERT_TRUE(log->WaitFor(ceSessionConnectFail));
        EXPECT_EQ(c.message, session->LastErrMsg());
        EXPECT_FALSE(session->IsConnected());
        // Ends the reader before the codes are compared, so that a late notification would be
        // seen. A connection that was never made must not report a disconnect as well.
        session.reset();
        EXPECT_EQ((std::vector<int>{ceConnecting, ceSessionConnectFail}), log->Codes({0, 1, 2, 10}));
    }
}

TEST_F(TelnetReaderTest, SecretsAreNeverLogged) {
    const std::string folder = test::TestFolder("secret");
    {
        test::ProcessLogScope logs(folder);
        // The highest level the tests use, so that the most detailed lines are written too. All
        // the passwords are set before connecting, as that is when the settings are used and
        // logged.
        session->SetDebugLevel(9);
        session->SetSSLCertPassword("cert-S3cret");
        session->SetGatewayIP("http://agent");
        session->SetGatewayPort("8080");
        session->SetGatewayUserName("gw-user");
        session->SetGatewayPassword("gw-S3cret");
        session->GetSocksInfo().Password = "socks-S3cret";
        Start(true);
        session->Disconnect();
        ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
        session.reset();
        const std::string text = test::ReadLogs(folder, ".LOG") + test::ReadLogs(folder, ".DAT");
        // Guards the checks below: in an empty log no password would be found either, and the test
        // would pass without showing anything.
        EXPECT_FALSE(text.empty());
        for (const char* secret : {"cert-S3cret", "gw-S3cret", "socks-S3cret"}) {
            EXPECT_EQ(std::string::npos, text.find(secret)) << secret;
        }
    }
    std::filesystem::remove_all(folder);
}

// The loop guard counts turns without progress within a window of the injected clock: a
// host that keeps sending stays connected however many blocks it takes, a socket that
// keeps waking with nothing to read is dropped.
TEST_F(TelnetReaderTest, OnlyTheThousandthTurnWithoutDataWithinFiveSecondsEndsTheConnection) {
    struct Case {
        const char* name;
        int emptyWakesPerBlock;  // never more than the quick-wake guard allows in a row
        bool connectedAfter;
    };
    for (const Case c : {Case{"blocks only", 0, true}, Case{"empty wakes between blocks", 10, false}}) {
        SCOPED_TRACE(c.name);
        const SystemTimePoint now = Clock::Now();
        // The time stands still, so every turn falls into the same window however slowly the
        // machine runs, and the outcome depends on the number of turns alone.
        Clock::SetSource([now] { return now; });
        session = TOrvComApi::Make<TTestTelnet>();
        wire = std::make_shared<FakeTransportControl>();
        Start(false);
        // With ten empty wakes before each block, the thousandth comes in the 100th block, long
        // before the 3000 are through. It also shows that a block of data in between does not set
        // the count back. Without empty wakes, 3000 turns pass and none is counted.
        for (int block = 0; block < 3000; ++block) {
            for (int i = 0; i < c.emptyWakesPerBlock; ++i) wire->QueueWouldBlock();
            wire->QueueData(B("41"));
        }
        // Queued last as a marker: its answer proves that all the blocks were read. When the guard
        // ends the connection first, the mark is never reached and nothing is written.
        wire->QueueData(B(kTimingMark));
        if (c.connectedAfter) {
            ASSERT_TRUE(wire->WaitWritten(3, 10s));
            EXPECT_TRUE(session->IsConnected());
            EXPECT_EQ(0, log->Count(ceSessionDisconnected));
        } else {
            ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
            EXPECT_EQ(0u, wire->Written().size()) << "nothing after the guard tripped";
        }
        // The reader is ended while the clock is still frozen, then the real time is put back, so
        // the next pass takes a fresh starting time.
        session.reset();
        Clock::SetSource({});
    }
}

}  // namespace
}  // namespace orv
