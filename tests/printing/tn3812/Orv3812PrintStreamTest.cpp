// The 3812 print stream fed records directly (an unconnected session raises the events):
// every flag byte, the replies byte for byte, SCS and transform data carried across
// records, start-up responses, malformed records and a printer that fails.
#include "printing/tn3812/Orv3812.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "printing/PrinterObjects.h"
#include "tests/support/HexBytes.h"
#include "tests/support/RecordingPrintDevice.h"
#include "tests/support/TelnetTestSupport.h"

namespace orv {
namespace {

using test::FromHex;
using test::Hex;

// Flag values as the records carry them. They can be combined: 16 | 8 is 24, which the stream
// treats as a start and not as an end.
constexpr std::uint8_t kFirst = 16;
constexpr std::uint8_t kData = 0;
constexpr std::uint8_t kLast = 8;
// Ten bytes, as the leading 00 0A says. The error reply differs from this one at bytes 7 and 8,
// which hold 81 81 in place of 00 00.
constexpr const char* kReply = "00 0A 12 A0 01 02 04 00 00 01";
constexpr const char* kErrorReply = "00 0A 12 A0 01 02 04 81 81 01";

// A printer record: length, record type 12A0, reserved, header length 4, flag, reserved,
// operation code 1, then the data.
std::vector<std::uint8_t> Record(std::uint8_t flag, const std::vector<std::uint8_t>& data) {
    // The length counts the ten header bytes as well as the data and is written high byte first:
    // three data bytes give 13, or 00 0D. It has two bytes, so the data may be at most 65525 bytes
    // long.
    const std::size_t length = 10 + data.size();
    std::vector<std::uint8_t> record(length);
    const std::uint8_t header[] = {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0x12, 0xA0,
                                   0, 0, 4, flag, 0, 1};
    std::copy(std::begin(header), std::end(header), record.begin());
    std::copy(data.begin(), data.end(), record.begin() + 10);
    return record;
}

// An empty string gives a bare ten-byte record, which the tests use to open or close a job without
// data.
std::vector<std::uint8_t> Record(std::uint8_t flag, const char* hex) { return Record(flag, FromHex(hex)); }

// A start-up response with its code (EBCDIC) at bytes 16 to 19.
std::vector<std::uint8_t> Startup(const char* codeHex) {
    // The six zero bytes after the ten-byte header bring the code to byte 16.
    return Record(0x20, FromHex(std::string("00 00 00 00 00 00 ") + codeHex));
}

// Drives the print stream without a host. The send hook collects replies as hex, the data event
// collects the text of each delivery, and the log counts notifications. SetUp makes a session, and
// tests that loop over cases or need another printer call Fresh for a new one.
class PrintStream3812Test : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        Fresh();
    }
    // A new session with its hooks, nothing recorded.
    void Fresh() {
        // The log was built on the old session, so it goes before that session is replaced;
        // TearDown keeps the same order.
        log.reset();
        session = TOrvComApi::Make<TOrv3812>();
        log = std::make_unique<test::NotificationLog>(*session, true);
        // The hooks belong to one session and must be set again on each new one. They capture the
        // fixture, which therefore has to outlive the session.
        Stream().SetSendProc([this](std::span<const std::uint8_t> reply) { replies.push_back(Hex(reply)); });
        // The text is copied at the moment of the event, since a later record changes what Text()
        // returns.
        session->SetOnDataAvailable([this](TOrvComApi&) { texts.push_back(session->Text()); });
        replies.clear();
        texts.clear();
    }
    void TearDown() override {
        log.reset();
        session.reset();
        // The factory outlives a single test, and one test installs a lambda that refers to its
        // own local variable, so it has to be cleared here.
        SetPrintDeviceFactory({});
        MainThreadTest::TearDown();
    }
    TOrv3812PrintStream& Stream() { return session->PrintStream(); }
    // Returns the status of ProcessData alone; a test that cares whether AddData took the bytes
    // calls it directly.
    RecordStatus Feed(const std::vector<std::uint8_t>& record) {
        Stream().AddData(record);
        return Stream().ProcessData();
    }
    // Every record of a job, each split in two AddData calls, as the feed may hand them.
    void FeedAll(const std::vector<std::vector<std::uint8_t>>& records) {
        for (const auto& record : records) {
            // For records under 20 bytes the cut falls inside the ten-byte header: 13 bytes split
            // into 6 and 7. Processing waits until both halves are in.
            const auto half = record.begin() + static_cast<std::ptrdiff_t>(record.size() / 2);
            Stream().AddData({record.begin(), half});
            Stream().AddData({half, record.end()});
            EXPECT_EQ(Stream().ProcessData(), RecordStatus::Applied);
            EXPECT_EQ(Stream().PendingCount(), 0);
        }
    }
    int Count(std::uint8_t code) const { return log->Count(code); }

    std::unique_ptr<TOrv3812> session;
    std::unique_ptr<test::NotificationLog> log;
    std::vector<std::string> replies;
    std::vector<std::string> texts;
};

TEST_F(PrintStream3812Test, EveryFlagByte) {
    struct Case {
        const char* name;
        std::uint8_t flag;
        RecordStatus status;
        int replies;
        int starts;
        int ends;
    };
    // A plain data record or a last record with nothing before it still opens a document, so
    // starts is 1 in both rows. The last record then closes it too.
    const Case kCases[] = {
        {"data", kData, RecordStatus::Applied, 1, 1, 0},
        {"first of a spooled file", kFirst, RecordStatus::Applied, 1, 1, 0},
        {"first, low bits set", kFirst | 7, RecordStatus::Applied, 1, 1, 0},
        {"24: a start, not a last record", 24, RecordStatus::Applied, 1, 1, 0},
        {"last", kLast, RecordStatus::Applied, 1, 1, 1},
        {"start-up response", 0x40, RecordStatus::Applied, 0, 0, 0},
        {"invalid", 0x28, RecordStatus::Dropped, 0, 0, 0},
        {"invalid high", 0x80, RecordStatus::Dropped, 0, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fresh();
        EXPECT_EQ(Feed(Record(c.flag, "C1 15")), c.status);
        // Comparing with a vector of n copies checks the number of replies and their bytes
        // together.
        EXPECT_EQ(replies, std::vector<std::string>(static_cast<std::size_t>(c.replies), kReply));
        EXPECT_EQ(Count(ceStartDocument), c.starts);
        EXPECT_EQ(Count(ceEndDocument), c.ends);
        EXPECT_EQ(Stream().PendingCount(), 0) << "the receive buffer is emptied all the same";
    }
}

// C1 to C6 are A to F in EBCDIC and 15 is a new line. Each delivery carries just its own record's
// text, while Text() gathers the whole document.
TEST_F(PrintStream3812Test, ScsSpooledFileIsOneDocument) {
    FeedAll({Record(kFirst, "C1 C2 15"), Record(kData, "C3 C4 15"), Record(kLast, "C5 C6")});
    EXPECT_EQ(replies, std::vector<std::string>(3, kReply));
    EXPECT_EQ(texts, (std::vector<std::string>{"AB\r\n", "CD\r\n", "EF"})) << "the last line has no line end";
    EXPECT_EQ(session->Text(), "AB\r\nCD\r\nEF");
    EXPECT_EQ(log->Codes({ceStartDocument, ceScreenChanged, ceEndDocument}),
              (std::vector<int>{ceStartDocument, ceScreenChanged, ceScreenChanged, ceScreenChanged, ceEndDocument}));
}

TEST_F(PrintStream3812Test, LastRecordDropsItsFinalFormFeed) {
    FeedAll({Record(kFirst, "C1 15"), Record(kLast, "C2 15 0C")});
    ASSERT_EQ(texts.size(), 2u);
    // The page's end pads a line end before its form feed; the form feed itself goes.
    EXPECT_EQ(texts[1], "B\r\n\r\n");
    EXPECT_EQ(session->Text(), "A\r\nB\r\n\r\n");
}

// A document holding nothing but line ends is not ended by its last record. The second job
// therefore continues it: one start in total, one end, and a text that begins with the first job's
// line end.
TEST_F(PrintStream3812Test, JobOfLineEndsOnlyKeepsTheDocumentOpen) {
    FeedAll({Record(kFirst, "15"), Record(kLast, "")});
    EXPECT_EQ(Count(ceEndDocument), 0);
    FeedAll({Record(kFirst, "C1 15"), Record(kLast, "")});
    EXPECT_EQ(Count(ceStartDocument), 1);
    EXPECT_EQ(Count(ceEndDocument), 1);
    EXPECT_EQ(session->Text(), "\r\nA\r\n");
}

// A stands in column 1 and the move goes to column 10, so eight blanks separate it from B. Read in
// pieces, the sequence would lose the move or print its bytes as text.
TEST_F(PrintStream3812Test, ControlSequenceCutAtARecordEndIsReadWhole) {
    // PP absolute horizontal to column 10, cut after its first byte and after its second.
    for (const char* cut : {"34", "34 C0"}) {
        SCOPED_TRACE(cut);
        Fresh();
        // Takes what follows the cut; the extra 1 skips the blank between hex pairs. After "34"
        // the rest is "C0 0A C2 15", after "34 C0" it is "0A C2 15".
        const std::string rest = std::string("34 C0 0A C2 15").substr(std::string(cut).size() + 1);
        FeedAll({Record(kFirst, std::string("C1 ").append(cut).c_str()), Record(kLast, rest.c_str())});
        EXPECT_EQ(session->Text(), "A        B\r\n");
    }
}

TEST_F(PrintStream3812Test, SpooledFileCutAnywhereGivesTheSameText) {
    const auto data = FromHex("C1 C2 C3 15 34 C0 0A C4 C5 15 05 C6 2B D2 03 48 00 C7 15 0C C8 C9 15 16 6D 15 D1");
    // The reference text comes from the data in one piece, behind an empty first record.
    FeedAll({Record(kFirst, ""), Record(kLast, data)});
    const std::string whole = session->Text();
    // Without this check, a stream that lost everything would match itself in the loops below.
    ASSERT_FALSE(whole.empty());
    // Two cut points i <= j share the 27 bytes among three records, which makes 406 jobs. Where
    // the cuts meet each other or an end, one of the records is empty. The jobs share one session,
    // so the comparison also shows that a finished document's text does not run into the next.
    for (std::size_t i = 0; i <= data.size(); ++i) {
        for (std::size_t j = i; j <= data.size(); ++j) {
            SCOPED_TRACE(std::to_string(i) + " " + std::to_string(j));
            FeedAll({Record(kFirst, {data.begin(), data.begin() + static_cast<std::ptrdiff_t>(i)}),
                     Record(kData, {data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(j)}),
                     Record(kLast, {data.begin() + static_cast<std::ptrdiff_t>(j), data.end()})});
            ASSERT_EQ(session->Text(), whole);
        }
    }
}

TEST_F(PrintStream3812Test, TransformPiecesAreCarriedAcrossRecords) {
    Stream().SetTransform(true);
    // A piece is 03, a length and that many bytes. This one announces 200 and brings 120, so 80
    // are still owed when the record ends.
    std::vector<std::uint8_t> first{0x03, 200};
    first.insert(first.end(), 120, 'a');
    std::vector<std::uint8_t> second(80, 'b');
    second.push_back('P');  // no piece starts here: the rest is plain data
    second.push_back(0x03);
    // The 80 b's complete the piece. The 03 after P is plain data, so the next record starts a
    // piece of its own: 03 02 and then X and Y. The closing 03 has no length after it and adds
    // nothing to the text.
    FeedAll({Record(kFirst, first), Record(kData, second), Record(kLast, "03 02 58 59 03")});
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], std::string(120, 'a'));
    EXPECT_EQ(texts[1], std::string(80, 'b') + "P\x03");
    EXPECT_EQ(texts[2], "XY");
    EXPECT_EQ(session->Text(), "XY") << "transform: the last delivery stays";
    EXPECT_EQ(Count(ceEndDocument), 1);
}

// The first record ends on a 03 that opens a piece, so the 03 at the start of the next is its
// length and not a new opening: three bytes, 42 43 44, belong to it.
TEST_F(PrintStream3812Test, TransformLengthByteMayOpenTheNextRecord) {
    Stream().SetTransform(true);
    FeedAll({Record(kFirst, "03 01 41 03"), Record(kData, "03 42 43 44 45"), Record(kLast, "46")});
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "BCDE", "F"})) << "45 opens no piece: plain data";
}

TEST_F(PrintStream3812Test, StartupResponses) {
    struct Case {
        const char* name;
        const char* codeHex;
        const char* lastErrMsg;
    };
    // The codes are EBCDIC: C9 F9 F0 F2 reads I902 and leaves the last message alone. The other
    // codes here replace it with the code, a dash and the text, which is empty for a code without
    // one.
    const Case kCases[] = {
        {"success", "C9 F9 F0 F2", "before"},
        {"device not available", "F8 F9 F0 F2", "8902 - Device not available."},
        {"other success", "C9 F9 F0 F1", "I901 - Virtual device has less function than source device"},
        {"unknown", "F1 F2 F3 F4", "1234 - "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fresh();
        session->SetLastErrMsg("before");
        EXPECT_EQ(Feed(Startup(c.codeHex)), RecordStatus::Applied);
        EXPECT_EQ(session->LastErrMsg(), c.lastErrMsg);
        EXPECT_TRUE(replies.empty()) << "nothing is sent in answer";
    }
}

TEST_F(PrintStream3812Test, StartupResponseStaysUntilTheDocumentEnds) {
    Feed(Startup("F8 F9 F0 F2"));
    EXPECT_EQ(Stream().StartupCode(), "8902");
    EXPECT_EQ(Stream().StartupText(), "Device not available.");
    FeedAll({Record(kFirst, "C1 15"), Record(kLast, "")});
    EXPECT_EQ(Stream().StartupCode(), "");
    EXPECT_EQ(Stream().StartupText(), "");
}

TEST_F(PrintStream3812Test, MalformedRecordsAreDroppedUnanswered) {
    struct Case {
        const char* name;
        const char* hex;
    };
    // Counting from 0, the header length is byte 6 and the flag byte 7. A header length of 4 ends
    // the header at byte 10, past a nine-byte record, and FF would end it at 261. The start-up row
    // stops before byte 19, where its code should end.
    const Case kCases[] = {
        {"empty", ""},
        {"shorter than the prefix", "00 05 12 A0 00"},
        {"no flag byte", "00 07 12 A0 00 00 04"},
        {"header past the record", "00 09 12 A0 00 00 04 00 00"},
        {"huge header", "00 0A 12 A0 00 00 FF 10 00 01"},
        {"header too short for its flags", "00 09 12 00 00 04 00 00"},
        {"header length 0 on a whole record", "00 0A 12 A0 00 00 00 10 00 01"},
        {"start-up without its code", "00 10 12 A0 00 00 04 20 00 01 00 00 00 00 F8 F9 F0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fresh();
        session->SetLastErrMsg("before");
        Stream().AddData(FromHex(c.hex));
        Stream().ProcessData();
        EXPECT_TRUE(replies.empty());
        EXPECT_EQ(Count(ceStartDocument), 0);
        EXPECT_EQ(session->LastErrMsg(), "before");
    }
}

TEST_F(PrintStream3812Test, FailingPrinterGetsTheErrorReplyAndKeepsTheText) {
    // The session from SetUp was made before this factory was installed, so a new one has to
    // follow it.
    SetPrintDeviceFactory([] { return std::make_shared<test::RecordingPrintDevice>(std::vector<std::string>{}); });
    Fresh();  // a session whose printer has no printer installed
    session->SetSendToPrinter(true);
    FeedAll({Record(kFirst, "C1 15"), Record(kLast, "C2 15")});
    // The printer's failure shows in the replies, one error for each record, but the text, the
    // data events and the document's end come as usual.
    EXPECT_EQ(replies, (std::vector<std::string>{kErrorReply, kErrorReply}));
    EXPECT_EQ(texts, (std::vector<std::string>{"A\r\n", "B\r\n"}));
    EXPECT_EQ(session->Text(), "A\r\nB\r\n");
    EXPECT_EQ(Count(ceEndDocument), 1);
}

TEST_F(PrintStream3812Test, PrintsTheDocumentUnderItsTitle) {
    std::shared_ptr<test::RecordingPrintDevice> device;
    // The assignment inside the return hands the same device to the session and to the test, which
    // reads its record afterwards.
    SetPrintDeviceFactory([&device] { return device = std::make_shared<test::RecordingPrintDevice>(); });
    Fresh();
    session->SetSendToPrinter(true);
    FeedAll({Record(kFirst, "C1 C2 15"), Record(kLast, "C3")});
    ASSERT_TRUE(device);
    ASSERT_FALSE(device->Events().empty());
    EXPECT_EQ(device->Events().front(), "begin Document raw=0 file=");
    EXPECT_EQ(device->Events().back(), "end");
    std::string drawn;
    // Joins the drawn characters in drawing order, so text from both records must reach the page
    // in sequence.
    for (const auto& draw : device->Draws()) drawn.push_back(draw.ch);
    EXPECT_EQ(drawn, "ABC");
    EXPECT_EQ(replies, std::vector<std::string>(2, kReply));
}

TEST_F(PrintStream3812Test, RecordOverTheLimitIsRefused) {
    // Exactly at the limit, so this block is still accepted and the eleven bytes added next are
    // what goes over.
    const std::vector<std::uint8_t> big(TOrvPrintStream::kMaxRecordBytes, 0x40);
    EXPECT_TRUE(Stream().AddData(big));
    EXPECT_FALSE(Stream().AddData(Record(kFirst, "C1")));
    // Processing drops the overfull buffer without a reply, and that leaves room for the record
    // fed below.
    EXPECT_EQ(Stream().ProcessData(), RecordStatus::Dropped);
    EXPECT_TRUE(replies.empty());
    EXPECT_EQ(Feed(Record(kFirst, "C1 15")), RecordStatus::Applied) << "the next record is read again";
}

}  // namespace
}  // namespace orv
