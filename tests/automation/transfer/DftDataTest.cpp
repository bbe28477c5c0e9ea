// The DFT requests of a host's IND$FILE program and the component's replies, byte by byte,
// with no session: the handler is fed structured fields as the 3270 data stream passes them.
#include "automation/transfer/DftTables.h"
#include "automation/transfer/OrvIndFile.h"
#include "engine/base/OrvExceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Large enough for the biggest data block: with a buffer size of 16384 a full reply takes 16384
// bytes, its header included.
constexpr std::size_t kReplySize = 16384 + 21;  // the data stream's reply buffer

// The length is big-endian and counts the whole field, its own two bytes included: an empty body
// gives 00 05 D0 and the request code.
Bytes Sf(std::uint16_t request, const Bytes& body) {
    const std::size_t length = 5 + body.size();
    Bytes sf{static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0xD0,
             static_cast<std::uint8_t>(request >> 8), static_cast<std::uint8_t>(request)};
    sf.insert(sf.end(), body.begin(), body.end());
    return sf;
}

Bytes OpenSf(const std::string& name) {
    // The name starts after 23 body bytes, at offset 28 of the field. Their value is filler; a
    // body that ends before the name is ignored as too short.
    Bytes body(23, 0x01);
    for (const char c : name) body.push_back(static_cast<std::uint8_t>(c));
    return Sf(0x0012, body);
}

// A data request; declared, when given, replaces the true data length + 5.
Bytes DataSf(const Bytes& data, int declared = -1) {
    // The declared length covers the five bytes from 0xC0 on as well as the data, so "Hello" is
    // declared as 10. A false value lets a test claim more or less than the record holds.
    const std::size_t field = declared >= 0 ? static_cast<std::size_t>(declared) : data.size() + 5;
    Bytes body{0xC0, 0x80, 0x61, static_cast<std::uint8_t>(field >> 8), static_cast<std::uint8_t>(field)};
    body.insert(body.end(), data.begin(), data.end());
    return Sf(0x4704, body);
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

const Bytes kClose = Sf(0x4112, {});
const Bytes kGet = Sf(0x4611, {});
const Bytes kSetCursor = Sf(0x4511, {0x01, 0x00, 0x00});
const Bytes kInsert = Sf(0x4711, {});

// In the replies the length leaves out the leading 88: five bytes follow it here, and the length
// says 00 05.
constexpr const char* kOpenAck = "88 00 05 D0 00 09";
constexpr const char* kCloseAck = "88 00 05 D0 41 09";
constexpr const char* kEof = "88 00 09 D0 46 08 69 04 22 00";

// Feeds requests straight to DftData and compares its replies as hex text. StartRunning() must
// come before requests that expect a running transfer; Call() then sends one request at a time,
// and m_stream and m_events show what it did to the file and which callbacks ran, in order.
class DftDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_file.SetStream(&m_stream);
        m_file.OnRunning = [this](TOrvIndFile&) { m_events += "running "; };
        m_file.OnComplete = [this](TOrvIndFile&) { m_events += "complete "; };
        m_file.OnAborting = [this](TOrvIndFile&) { m_events += "aborting "; };
        m_file.OnAfterRun = [this](TOrvIndFile&) { m_events += "after "; };
    }

    // The reply to one structured field, as hex; empty for none. The field may be followed
    // by more of the record.
    std::string Call(const Bytes& sf, const Bytes& rest = {}) {
        Bytes record = sf;
        record.insert(record.end(), rest.begin(), rest.end());
        Bytes reply(kReplySize, 0);
        // The length works both ways: it goes in as the size of the structured field and comes
        // back as the size of the reply. Zero means no reply, which turns into an empty string.
        int length = static_cast<int>(sf.size());
        m_file.DftData(record, length, reply);
        return test::Hex(std::span(reply).first(static_cast<std::size_t>(length)));
    }

    // The open is answered only once a transfer is awaited, so the state is set first. A failed
    // assertion in here returns from this helper only, and the calling test goes on.
    void StartRunning() {
        m_file.SetFtState(stAwaitAck);
        ASSERT_EQ(kOpenAck, Call(OpenSf("FT:DATA")));
        ASSERT_EQ(stRunning, m_file.FtState());
    }

    TOrvIndFile m_file;
    std::stringstream m_stream{std::ios::in | std::ios::out | std::ios::binary};
    std::string m_events;
};

TEST_F(DftDataTest, OpenIsAcknowledgedAndStartsTheTransfer) {
    StartRunning();
    EXPECT_EQ("running ", m_events);
    EXPECT_EQ(kCloseAck, Call(kClose));
}

TEST_F(DftDataTest, NothingIsAnsweredBeforeATransferStarted) {
    // The state is still stNone, so even an open is passed over and does not start anything.
    EXPECT_EQ("", Call(OpenSf("FT:DATA")));
    EXPECT_EQ("", Call(kGet));
    EXPECT_EQ(stNone, m_file.FtState());
}

TEST_F(DftDataTest, SetCursorAndInsertRequestGetNoReply) {
    StartRunning();
    EXPECT_EQ("", Call(kSetCursor));
    EXPECT_EQ("", Call(kInsert));
}

TEST_F(DftDataTest, UnsupportedRequestRaisesWithItsCode) {
    StartRunning();
    // Caught by hand because the text is compared too: it must carry the request code in hex.
    try {
        Call(Sf(0x4512, {}));
        FAIL() << "no exception";
    } catch (const EOrvException& e) {
        EXPECT_STREQ("Unsupported(0x4512)", e.what());
    }
}

TEST_F(DftDataTest, DataBlocksCarryRecordNumbersFromOne) {
    m_stream.str("ABCDE");
    StartRunning();
    // Length 0x15 is 21: 5 for the header, 6 for the record number part, 5 for the data header and
    // 5 data bytes. The inner length 0x0A is those 5 data bytes plus 5.
    EXPECT_EQ("88 00 15 D0 46 05 63 06 00 00 00 01 C0 80 61 00 0A 41 42 43 44 45", Call(kGet));
    // The first block came out shorter than the buffer allows, so the end is already known and no
    // empty block is sent in between.
    EXPECT_EQ(kEof, Call(kGet));
    EXPECT_EQ(5, m_file.Bytes());
}

TEST_F(DftDataTest, AFileOfOneFullBlockEndsWithAnEmptyBlockThenEndOfFile) {
    m_file.SetBufSize(1024);
    // The headers take 17 bytes of the buffer size, which leaves 1007 for data: exactly one full
    // block.
    m_stream.str(std::string(1024 - 17, 'x'));
    StartRunning();
    const std::string full = Call(kGet);
    // 0x03FF is 1023, the 1024 bytes without the leading 88, and 0x03F4 is 1012, the data plus 5.
    // Seventeen bytes of hex with blanks between them are 50 characters.
    EXPECT_EQ("88 03 FF D0 46 05 63 06 00 00 00 01 C0 80 61 03 F4", full.substr(0, 50));
    EXPECT_EQ((1024 * 3) - 1, static_cast<int>(full.size()));
    // A full block does not tell that the file is at its end. The next read finds nothing and
    // still goes out as block 2, and only then does the end of file follow.
    EXPECT_EQ("88 00 10 D0 46 05 63 06 00 00 00 02 C0 80 61 00 05", Call(kGet));
    EXPECT_EQ(kEof, Call(kGet));
}

TEST_F(DftDataTest, AnEmptyFileSendsAnEmptyBlockThenEndOfFile) {
    StartRunning();
    EXPECT_EQ("88 00 10 D0 46 05 63 06 00 00 00 01 C0 80 61 00 05", Call(kGet));
    EXPECT_EQ(kEof, Call(kGet));
}

TEST_F(DftDataTest, DataIsWrittenAndAcknowledgedWithRecordNumbers) {
    StartRunning();
    EXPECT_EQ("88 00 0B D0 47 05 63 06 00 00 00 01", Call(DataSf(Text("Hello"))));
    // The acknowledgement repeats no data, only the record number, which goes up by one with each
    // block written.
    EXPECT_EQ("88 00 0B D0 47 05 63 06 00 00 00 02", Call(DataSf(Text(" world"))));
    EXPECT_EQ("Hello world", m_stream.str());
    EXPECT_EQ(11, m_file.Bytes());
}

TEST_F(DftDataTest, AFinalEndOfFileByteIsDroppedOnlyInAsciiMode) {
    StartRunning();
    // The first 0x1A stands inside the block and is kept; only the last byte is dropped.
    Call(DataSf({0x41, 0x1A, 0x42, 0x1A}));
    EXPECT_EQ(test::Hex(Bytes{0x41, 0x1A, 0x42}), test::Hex(m_stream.str()));
    m_file.SetBinary(true);
    Call(DataSf({0xFF, 0x1A}));
    EXPECT_EQ(test::Hex(Bytes{0x41, 0x1A, 0x42, 0xFF, 0x1A}), test::Hex(m_stream.str()));
}

// Lengths that do not fit the record are never read; such a request gets no reply.
struct ShortCase {
    const char* name;
    Bytes record;
    // -1 stands for the true size of the record.
    int length;  // the structured field's length as the stream passes it
};

TEST_F(DftDataTest, RequestsLongerThanTheirRecordAreIgnored) {
    StartRunning();
    // The open has 20 body bytes where the name would start after 23, the second field gives a
    // length of 4 for a header of 5, and the third claims 40 bytes in a record of 5. None of them
    // aborts the transfer, unlike a malformed data block.
    const ShortCase cases[] = {
        {"open without its name", Sf(0x0012, Bytes(20, 0)), -1},
        {"field shorter than its header", {0x00, 0x04, 0xD0, 0x47}, -1},
        {"get longer than the record", kGet, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes reply(kReplySize, 0);
        int length = c.length >= 0 ? c.length : static_cast<int>(c.record.size());
        m_file.DftData(c.record, length, reply);
        EXPECT_EQ(0, length);
    }
    EXPECT_EQ("", m_stream.str());
    EXPECT_EQ(stRunning, m_file.FtState());
}

// The same form as the end of file reply, but with 47, the first byte of the data request's code,
// and 01 in place of 22.
constexpr const char* kDataAbort = "88 00 09 D0 47 08 69 04 01 00";

// A data block that does not hold what it declares would leave the file short while the
// host's message still reported success: the host is told with the abort reply, the
// transfer ends with the reason, and the host's success message cannot complete it.
TEST_F(DftDataTest, MalformedDataBlocksAbortTheTransfer) {
    // The first case is one byte over the limit of 16384. The second declares four data bytes and
    // brings three, the third declares less than the five bytes the length itself covers, the
    // fourth ends before the length, and the last claims 40 bytes in a record of 13.
    const ShortCase cases[] = {
        {"16385 data bytes", DataSf(Bytes(16385, 0x41)), -1},
        {"declared beyond the record", DataSf(Text("abc"), 5 + 4), -1},
        {"declared below 5", DataSf(Text("abc"), 4), -1},
        {"data request without its length", Sf(0x4704, {0xC0, 0x80}), -1},
        {"field longer than the record", DataSf(Text("abc")), 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_stream.str({});
        m_file.SetStream(&m_stream);  // an abort lets go of the stream
        // Cleared before the open, so that the list starts with this case's own "running".
        m_events.clear();
        StartRunning();
        // A good block goes first, to show that what was written before the abort stays and
        // nothing of the bad block is added.
        Call(DataSf(Text("head")));
        Bytes reply(kReplySize, 0);
        int length = c.length >= 0 ? c.length : static_cast<int>(c.record.size());
        m_file.DftData(c.record, length, reply);
        EXPECT_EQ(kDataAbort, test::Hex(std::span(reply).first(static_cast<std::size_t>(length))));
        EXPECT_EQ(stAbortSent, m_file.FtState());
        EXPECT_NE("", m_file.AbortString());
        Call(kClose);
        Call(OpenSf("FT:MSG "));
        Call(DataSf(Text("TRANS03 File transfer complete$")));
        EXPECT_NE("", m_file.AbortString());
        // The list holds no "complete": the success text arrived after the abort and could not
        // turn the result round.
        EXPECT_EQ("running aborting aborting after ", m_events);
        EXPECT_EQ("head", m_stream.str());
    }
}

// Only an open transfer takes data: before the host's open and after its close a block is
// refused, so the file holds exactly the bytes counted.
TEST_F(DftDataTest, DataOutsideAnOpenTransferIsRefused) {
    struct Case {
        const char* name;
        std::vector<Bytes> before;
        TFtState ends;
    };
    const Case cases[] = {
        {"before the open", {}, stAbortSent},
        {"after the close", {OpenSf("FT:DATA"), DataSf(Text("ok")), kClose}, stAbortSent},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_stream.str({});
        m_file.SetStream(&m_stream);
        // The first case sends nothing after this, so its data block meets a transfer that is
        // awaited but not yet open.
        m_file.SetFtState(stAwaitAck);
        for (const Bytes& request : c.before) Call(request);
        // Taken before the stray block, so the comparison below shows that the refused bytes
        // reached neither the count nor the file.
        const std::int64_t counted = m_file.Bytes();
        EXPECT_EQ(kDataAbort, Call(DataSf(Text("stray"))));
        EXPECT_EQ(c.ends, m_file.FtState());
        EXPECT_NE("", m_file.AbortString());
        EXPECT_EQ(counted, static_cast<std::int64_t>(m_stream.str().size()));
        EXPECT_EQ(std::string(c.before.empty() ? "" : "ok"), m_stream.str());
    }
}

TEST_F(DftDataTest, MessageTrans03CompletesWithoutAMessage) {
    StartRunning();
    Call(Bytes(DataSf(Text("data"))));
    EXPECT_EQ(kCloseAck, Call(kClose));
    // Sent in lower case: the name that announces a message is recognised in either case, and the
    // data after it is not written to the file.
    EXPECT_EQ(kOpenAck, Call(OpenSf("ft:msg ")));
    // Number 1 again although a data block went before: the count restarts with each open. The
    // text ends at the dollar sign, so "junk" plays no part.
    EXPECT_EQ("88 00 0B D0 47 05 63 06 00 00 00 01", Call(DataSf(Text("TRANS03 File transfer complete$junk"))));
    EXPECT_EQ(stCompleted, m_file.FtState());
    EXPECT_EQ("", m_file.AbortString());
    EXPECT_EQ("running complete after ", m_events);
    EXPECT_EQ("data", m_stream.str());
}

TEST_F(DftDataTest, OtherMessagesEndTheTransferWithTheirText) {
    StartRunning();
    Call(kClose);
    Call(OpenSf("FT:MSG "));
    Call(DataSf(Text("TRANS14 Host file not found $ more")));
    EXPECT_EQ(stCompleted, m_file.FtState());
    // The text is cut at the dollar sign and the blank before it goes too.
    EXPECT_EQ("TRANS14 Host file not found", m_file.AbortString());
    // The state is stCompleted here as well, so the callbacks and AbortString() tell a failed
    // transfer from a good one.
    EXPECT_EQ("running aborting after ", m_events);
}

TEST_F(DftDataTest, UserAbortIsAnsweredAtTheNextGetOrData) {
    struct Case {
        const char* name;
        Bytes request;
        const char* reply;
    };
    const Case cases[] = {
        {"get", kGet, "88 00 09 D0 46 08 69 04 01 00"},
        {"data", DataSf(Text("x")), "88 00 09 D0 47 08 69 04 01 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartRunning();
        // Abort() only marks the wish, since a reply needs a request to answer. The next get or
        // data request carries it out, and the reply's 46 or 47 follows that request.
        m_file.Abort();
        EXPECT_EQ(stAbortWait, m_file.FtState());
        EXPECT_EQ(c.reply, Call(c.request));
        EXPECT_EQ(stAbortSent, m_file.FtState());
        EXPECT_EQ("cancelled by user.", m_file.AbortString());
        // The host's message afterwards keeps our reason.
        Call(OpenSf("FT:MSG "));
        Call(DataSf(Text("TRANS99 Cancelled$")));
        EXPECT_EQ("cancelled by user.", m_file.AbortString());
    }
}

TEST_F(DftDataTest, EmptyDataRestartsTheFileFromItsStart) {
    m_stream.str("AB");
    StartRunning();
    Call(kGet);
    Bytes reply(kReplySize, 0);
    // An empty record with length 0 brings a data block without a get. After the short block above
    // a plain get would have returned the end of file; instead the two bytes come again as record
    // 1.
    int length = 0;
    m_file.DftData({}, length, reply);
    EXPECT_EQ("88 00 12 D0 46 05 63 06 00 00 00 01 C0 80 61 00 07 41 42",
              test::Hex(std::span(reply).first(static_cast<std::size_t>(length))));
}

TEST_F(DftDataTest, RemapCharsetTranslatesThroughTheSessionCodePage) {
    // Display 0xE9 is EBCDIC 0x51 in code page 037, which the standard table makes 0xA9.
    ASSERT_EQ(0x51, m_file.DisplayToEbcdic()[0xE9]);
    // Outward the PC's 0xE9 goes to 0x51 through the session's table and on to 0xA9 through the
    // standard one. Inward 0xA9 takes the same path back to 0xE9.
    ASSERT_EQ(0xA9, EbcdicToAsciiStd[0x51]);
    ASSERT_EQ(0x51, AsciiToEbcdicStd[0xA9]);
    struct Case {
        bool remap;
        const char* sent;      // data block bytes for the PC's "A\xE9\x1F"
        const char* written;   // what the host's "A\xA9" becomes on the PC
    };
    const Case cases[] = {
        {false, "41 E9 1F", "41 A9"},
        {true, "41 A9 1F", "41 E9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remap);
        m_file.SetRemapCharset(c.remap);
        m_stream.str(std::string("A\xE9\x1F"));
        // str() replaces the contents but keeps the state flags, and the case before may have left
        // the end reached. The flags must go before seekg and the reads after it.
        m_stream.clear();
        m_stream.seekg(0);
        StartRunning();
        // Skips the 17 header bytes, three characters each in hex; the three data bytes then take
        // eight. 0x41 and 0x1F come out alike with and without the remap.
        EXPECT_EQ(c.sent, Call(kGet).substr(17 * 3, 8));
        m_stream.str({});
        // The get read up to the end of the stream, and writes would fail while that failure is
        // still set.
        m_stream.clear();
        Call(DataSf({0x41, 0xA9}));
        EXPECT_EQ(c.written, test::Hex(m_stream.str()));
    }
}

TEST_F(DftDataTest, BinaryTransfersAreNeverRemapped) {
    m_file.SetBinary(true);
    // Asked for on purpose: binary mode must win over the remap, so 0xE9 leaves as it is and not
    // as 0xA9.
    m_file.SetRemapCharset(true);
    m_stream.str(std::string("\xE9\xFF", 2));
    StartRunning();
    EXPECT_EQ("E9 FF", Call(kGet).substr(17 * 3, 5));
}

TEST_F(DftDataTest, BufSizeOutsideItsRangeIsRefused) {
    // One below and one above the range of 1024 to 16384; both ends belong to it.
    for (int bad : {1023, 16385}) EXPECT_THROW(m_file.SetBufSize(bad), EOrvException) << bad;
    m_file.SetBufSize(16384);
    EXPECT_EQ(16384, m_file.BufSize());
}

}  // namespace
}  // namespace orv
