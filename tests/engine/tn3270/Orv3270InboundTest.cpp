// What the 3270 interpreter sends: query replies, reads, TN3270E headers and file-transfer
// replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/tn3270/Stream3270Harness.h"

namespace orv {
namespace {

using test::Stream3270Harness;

// Records as SendProc receives them: every FF doubled.
// Replies for a 32 × 80 model with the default 24 × 80 size and code page 37.
const std::string kUsableArea = "00 17 81 81 01 00 00 50 00 20 00 00 02 00 89 00 02 00 85 09 10 0A 00";
// Each reply field starts with its own length in two bytes, counted with them: 00 08 for eight
// bytes here. 0A 00 is 2560, the cells of a 32 × 80 screen.
const std::string kAlphaPartitions = "00 08 81 84 00 0A 00 04";
// The last four bytes follow the code page: 697 and 37 for 02 B9 00 25. The graphic escape form
// below keeps them in place and appends 14 bytes, so its length rises from 20 to 34.
const std::string kCharsets = "00 14 81 85 02 00 09 10 00 00 00 00 07 00 00 00 02 B9 00 25";
const std::string kCharsetsGE =
    "00 22 81 85 F2 40 09 10 60 00 00 00 07 00 00 00 02 B9 00 25 01 80 F1 01 7E 01 16 02 80 00 00 00 00 00";
const std::string kColour = "00 16 81 86 00 08 00 F4 F1 F1 F2 F2 F3 F3 F4 F4 F5 F5 F6 F6 F7 F7";
const std::string kHighlight = "00 0D 81 87 04 00 F0 F1 F1 F2 F2 F4 F4";
const std::string kReplyModes = "00 07 81 88 00 01 02";
// 20 00 twice is 8192, the transfer buffer size while SetFtBufferSize has not been called. The
// field goes out only when a handler is set.
const std::string kDdm = "00 0C 81 95 00 00 20 00 20 00 01 01";
const std::string kImplicitPartition = "00 11 81 A6 00 00 0B 01 00 00 50 00 18 00 50 00 20";
const std::string kSummaryWithDdm = "00 15 81 80 80 81 85 86 87 88 96 99 A6 95 A8 B0 B1 B2 B3 B4 B6";

// A single 88 opens the record and the fields follow without separators. With no transfer handler
// the DDM and summary replies are left out, not sent empty.
TEST(Stream3270Query, QueryWithoutTransferOrGraphicEscape) {
    Stream3270Harness h;
    EXPECT_EQ(h.Feed("F3 00 05 01 FF 02"), RecordStatus::Applied);
    ASSERT_EQ(h.sent.size(), 1u);
    EXPECT_EQ(h.sent[0], "88 " + kUsableArea + " " + kAlphaPartitions + " " + kCharsets + " " + kColour + " " +
                             kHighlight + " " + kReplyModes + " " + kImplicitPartition);
}

TEST(Stream3270Query, QueryWithTransferHandlerAndGraphicEscape) {
    Stream3270Harness h;
    h.stream.SetEnableGE(true);
    h.stream.SetFtHandler([](std::span<const std::uint8_t>, int& length, std::span<std::uint8_t>) { length = 0; });
    h.Feed("F3 00 05 01 FF 02");
    EXPECT_EQ(h.LastSent(), "88 " + kUsableArea + " " + kAlphaPartitions + " " + kCharsetsGE + " " + kColour + " " +
                                kHighlight + " " + kReplyModes + " " + kDdm + " " + kImplicitPartition + " " +
                                kSummaryWithDdm);
}

TEST(Stream3270Query, QueryLists) {
    struct Case {
        const char* name;
        const char* hexIn;
        std::string reply;
    };
    // The codes select replies but do not order them: 86 81 still answers 81 first. A code without
    // a reply adds nothing and leaves the bare 88, while an empty explicit list gets the four-byte
    // field 00 04 81 FF, its FF doubled on the wire.
    const Case cases[] = {
        {"explicit list without codes", "F3 00 06 01 FF 03 00", "88 00 04 81 FF FF"},
        {"explicit list, codes in any order", "F3 00 08 01 FF 03 00 86 81", "88 " + kUsableArea + " " + kColour},
        {"codes without a reply", "F3 00 08 01 FF 03 00 95 80", "88"},
        {"equivalent list without codes", "F3 00 06 01 FF 03 01", "88"},
        {"all", "F3 00 06 01 FF 03 02",
         "88 " + kUsableArea + " " + kAlphaPartitions + " " + kCharsets + " " + kColour + " " + kHighlight + " " +
             kReplyModes + " " + kImplicitPartition},
        {"query list without request type", "F3 00 05 01 FF 03", "88 00 04 81 FF FF"},
    };
    for (const auto& c : cases) {
        Stream3270Harness h;
        EXPECT_EQ(h.Feed(c.hexIn), RecordStatus::Applied) << c.name;
        EXPECT_EQ(h.LastSent(), c.reply) << c.name;
    }
}

TEST(Stream3270Query, CharacterSetOfTheCodePage) {
    struct Case {
        int page;
        const char* ids;  // GCSGID, CPGID
    };
    // The page number goes out in binary, 273 as 01 11 and 9999 as 27 0F. 875 is the exception
    // here: it is announced as 13 6B, which is 4971, so the number cannot simply be copied into
    // the reply.
    const Case cases[] = {{37, "02 B9 00 25"}, {875, "05 5B 13 6B"}, {273, "02 B9 01 11"}, {9999, "02 B9 27 0F"}};
    for (const auto& c : cases) {
        Stream3270Harness h;
        h.stream.SetCodePageNumber(c.page);
        h.Feed("F3 00 07 01 FF 03 00 85");
        EXPECT_EQ(h.LastSent(), std::string("88 00 14 81 85 02 00 09 10 00 00 00 00 07 00 00 00 ") + c.ids) << c.page;
    }
}

TEST(Stream3270Query, TransferBufferSizeIsAnnounced) {
    Stream3270Harness h;
    h.stream.SetFtHandler([](std::span<const std::uint8_t>, int& length, std::span<std::uint8_t>) { length = 0; });
    h.stream.SetFtBufferSize(16384);
    h.Feed("F3 00 07 01 FF 03 00 95");
    EXPECT_EQ(h.LastSent(), "88 00 0C 81 95 00 00 40 00 40 00 01 01");
}

TEST(Stream3270Query, AnswerGoesBehindATn3270eHeader) {
    Stream3270Harness h;
    h.stream.SetHeaderMode(true);
    // The replies are numbered 1 and 2 by the session's own counter although the requests carry 0
    // and 1.
    h.Feed("00 00 00 00 00 F3 00 06 01 FF 03 00 | 00 00 00 00 01 F3 00 06 01 FF 03 00");
    EXPECT_EQ(h.sent, (std::vector<std::string>{"00 00 00 00 01 88 00 04 81 FF FF", "00 00 00 00 02 88 00 04 81 FF FF"}));
}

TEST(Stream3270Wsf, StructuredFieldsFollowOneAnother) {
    Stream3270Harness h;
    // Unknown field skipped, Set Reply Mode, Outbound 3270DS with an EW.
    EXPECT_EQ(h.Feed("F3 00 04 77 00 00 05 09 00 01 00 07 40 00 F5 C2 C1"), RecordStatus::Applied);
    // Each length includes its own two bytes, so 4, 5 and 7 step exactly from field to field. A
    // wrong step would lose the reply mode or the A.
    EXPECT_EQ(h.stream.ReplyMode(), 1);
    EXPECT_EQ(h.Cells(0, 2), "A.");
    // A length of 0 runs to the end of the record.
    h.Feed("F3 00 00 F1 C2 11 40 C1 C2");
    // F1 follows the zero length directly, without the 40 00 used above. 11 40 C1 moves to cell 1,
    // so the B lands behind the A that this write leaves alone.
    EXPECT_EQ(h.Cells(0, 2), "AB");
    h.Feed("F3 00 00 F2 C2 C3");  // not a write: ignored
    EXPECT_EQ(h.Cells(0, 2), "AB");
}

TEST(Stream3270Wsf, EraseResetPicksTheSize) {
    Stream3270Harness h;
    // Text in cell 0 and the cursor at 5 give the erase something to undo. The flag byte then
    // picks the size, 80 for 32 rows and 00 for 24.
    h.Feed("F5 C0 C1 11 40 C5 13");
    h.Feed("F3 00 04 03 80");
    EXPECT_EQ(h.Screen().Rows(), 32);
    EXPECT_EQ(h.Cells(0, 1), ".");
    EXPECT_EQ(h.Screen().CursorPos(), 0);
    EXPECT_EQ(h.stream.GetStatusText(), "");
    h.Feed("F3 00 04 03 00");
    EXPECT_EQ(h.Screen().Rows(), 24);
    h.Feed("F3 00 03 03");  // no flag byte: the default size
    EXPECT_EQ(h.Screen().Rows(), 24);
}

TEST(Stream3270Transfer, HandlerSeesTheFieldAndItsReplyIsSent) {
    Stream3270Harness h;
    std::vector<std::string> calls;
    // The length comes in as the field's own and goes out as the size of the reply, 0 for none.
    // The data runs on to the end of the record, 11 bytes here, so only the length of 6 tells
    // where the field ends.
    h.stream.SetFtHandler([&](std::span<const std::uint8_t> data, int& length, std::span<std::uint8_t> reply) {
        calls.push_back(test::Hex(data) + " / " + std::to_string(length));
        EXPECT_EQ(reply.size(), TOrv3270stream::kFtReplySize);
        length = 0;
        // Read Modified calls with no data; returning with the length still 0 keeps the count of
        // sent records at one.
        if (data.empty()) return;
        reply[0] = 0x88;
        reply[1] = 0xFF;
        length = 2;
    });
    EXPECT_EQ(h.Feed("F3 00 06 D0 00 12 01 00 05 09 00 00"), RecordStatus::Applied);
    EXPECT_TRUE(h.stream.TransferMode());
    EXPECT_FALSE(h.Screen().Changed());
    EXPECT_EQ(calls, std::vector<std::string>{"00 06 D0 00 12 01 00 05 09 00 00 / 6"});
    EXPECT_EQ(h.sent, std::vector<std::string>{"88 FF FF"});
    ASSERT_EQ(h.log.dumps.size(), 2u);
    EXPECT_FALSE(h.log.dumps[1].ebcdic);  // transfer data is dumped untranslated

    // A Read Modified during the transfer goes to the handler with no data.
    h.Feed("F6");
    EXPECT_EQ(calls.back(), " / 0");
    EXPECT_EQ(h.sent.size(), 1u);
    EXPECT_TRUE(h.stream.TransferMode());
    h.Feed("F5 C2");
    EXPECT_FALSE(h.stream.TransferMode());
}

// The field is stepped over by its length of 6, so the Set Reply Mode behind it still takes
// effect.
TEST(Stream3270Transfer, WithoutHandlerTheFieldIsSkipped) {
    Stream3270Harness h;
    EXPECT_EQ(h.Feed("F3 00 06 D0 00 12 01 00 05 09 00 01"), RecordStatus::Applied);
    EXPECT_FALSE(h.stream.TransferMode());
    EXPECT_EQ(h.stream.ReplyMode(), 1);
}

TEST(Stream3270Transfer, OverlongReplyIsCut) {
    Stream3270Harness h;
    h.stream.SetFtHandler([](std::span<const std::uint8_t>, int& length, std::span<std::uint8_t>) { length = 1 << 20; });
    h.Feed("F3 00 04 D0 00");
    ASSERT_EQ(h.sent.size(), 1u);
    // Hex text takes three characters a byte less the last blank: 16405 × 3 - 1 = 49214. This
    // holds only while the reply contains no FF, which would be doubled.
    EXPECT_EQ(h.sent[0].size(), TOrv3270stream::kFtReplySize * 3 - 1);
    EXPECT_EQ(h.log.At(1), std::vector<std::string>{"File-transfer reply of 1048576 bytes cut to 16405"});
}

// Addresses in the setup record take six bits from each byte, so 40 CA is 10 and C0 54 is 0 × 64 +
// 20. The tests rely on no field being modified at the start and on the cursor at 4, which replies
// show as 40 C4.
class ReadTest : public ::testing::Test {
protected:
    // Fields: 0 protected "AB", 3 unprotected (cells 4 .. 9), 10 protected, 20 unprotected
    // nondisplay (cells 21 .. 1919); cursor at 4.
    void SetUp() override { h.Feed("F5 C2 1D 60 C1 C2 1D 40 11 40 CA 1D 60 11 C0 54 1D 4C 11 40 C4 13"); }

    Stream3270Harness h;
};

TEST_F(ReadTest, NoModifiedFieldSendsAidAndCursor) {
    h.Attention(0x7D);
    EXPECT_EQ(h.LastSent(), "7D 40 C4");
    EXPECT_EQ(h.stream.GetStatusText(), "SENDING");
    EXPECT_EQ(h.Screen().StatusText(), "SENDING");
}

TEST_F(ReadTest, ShortReads) {
    // These keys send the AID alone, without cursor or data, even though the field at 4 has just
    // been modified.
    for (const std::uint8_t aid : {0x6C, 0x6E, 0x6B}) {
        h.Screen().WriteFieldText(4, 6, "XY");
        h.Attention(aid);
        EXPECT_EQ(h.LastSent(), test::Hex(std::vector<std::uint8_t>{aid}));
    }
    h.Attention(0x6D);
    EXPECT_EQ(h.LastSent(), "6D");
    EXPECT_EQ(h.Cells(0, 3), "...");  // CLEAR clears the screen first
    EXPECT_EQ(h.stream.GetStatusText(), "");
}

TEST_F(ReadTest, ModifiedFieldsInAddressOrder) {
    // The later field is written first, so the order on the wire must come from the cells. PW
    // fills two of the three cells given and only those two are sent.
    h.Screen().WriteFieldText(21, 3, "PW");
    h.Screen().WriteFieldText(4, 6, "X\x1c" "Z");
    h.Attention(0x7D);
    EXPECT_EQ(h.LastSent(), "7D 40 C4 11 40 C4 E7 1C E9 11 40 D5 D7 E6");
    // The password is masked in the dump, not on the wire.
    ASSERT_FALSE(h.log.dumps.empty());
    EXPECT_EQ(test::Hex(h.log.dumps.back().bytes), "7D 40 C4 11 40 C4 E7 1C E9 11 40 D5 5C 5C");
    EXPECT_EQ(h.log.dumps.back().title, "DATA STREAM SENT (EBCDIC): 14 BYTES");
}

TEST_F(ReadTest, SelectorPenSendsAddressesOnly) {
    h.Screen().WriteFieldText(4, 6, "X");
    h.Attention(0x7E);
    EXPECT_EQ(h.LastSent(), "7E 40 C4 11 40 C4");
}

TEST_F(ReadTest, FieldAfterTheLastCellWrapsToCellZero) {
    // 11 5D 7F is 29 × 64 + 63 = 1919, the last cell, so the data of that field starts at cell 0.
    h.Feed("F1 C2 11 5D 7F 1D 40");
    h.Screen().SetFieldMDT(1919, true);
    h.Attention(0x7D);
    // The field from cell 0 up to the first attribute (cell 0 itself): no data.
    EXPECT_EQ(h.LastSent(), "7D 40 C4 11 40 40");
}

TEST_F(ReadTest, HostReadModifiedUsesTheSessionAid) {
    h.stream.SetAid(0xF1);
    h.Screen().WriteFieldText(4, 6, "Q");
    h.Feed("F6");
    EXPECT_EQ(h.LastSent(), "F1 40 C4 11 40 C4 D8");
}

TEST_F(ReadTest, ReadModifiedAllSendsFieldsEvenForPaKeys) {
    // As a pressed key 6C drops the fields, but the host command 6E sends them anyway. The same
    // byte 6E is an AID in ShortReads, so the two uses must be kept apart.
    h.stream.SetAid(0x6C);
    h.Screen().WriteFieldText(4, 6, "Q");
    h.Feed("6E");
    EXPECT_EQ(h.LastSent(), "6C 40 C4 11 40 C4 D8");
}

TEST_F(ReadTest, ReadBufferSendsEveryCell) {
    h.Screen().WriteFieldText(21, 2, "PW");
    h.Feed("F2");
    const std::string reply = h.LastSent();
    EXPECT_EQ(reply.substr(0, 3 * 16 - 1), "60 40 C4 1D 60 C1 C2 1D 40 00 00 00 00 00 00 1D");
    // Three bytes of AID and cursor, one for each cell and one more for each of the four
    // attributes, which go out as 1D and a value: 1927 bytes.
    EXPECT_EQ(reply.size(), (3 + 1920 + 4) * 3 - 1);
    EXPECT_NE(reply.find("1D 4D D7 E6 00"), std::string::npos);  // nondisplay field, modified
    EXPECT_NE(test::Hex(h.log.dumps.back().bytes).find("1D 4D 5C 5C 5C"), std::string::npos);

    // In reply mode 1 the attribute 1D 60 becomes 29 01 C0 60, a count of one and then a type and
    // value pair.
    h.Feed("F3 00 05 09 00 01 | F2");
    EXPECT_EQ(h.LastSent().substr(0, 3 * 9 - 1), "60 40 C4 29 01 C0 60 C1 C2");
}

TEST(Stream3270Read, GraphicEscapeCellsInReadBuffer) {
    Stream3270Harness h;
    h.stream.SetEnableGE(true);
    h.Feed("F5 C2 08 AD C1 13 | F2");
    // The escaped character fills one cell but takes two bytes in the reply, so byte offsets and
    // cell numbers drift apart behind it.
    EXPECT_EQ(h.LastSent().substr(0, 3 * 7 - 1), "60 40 C2 08 AD C1 00");
}

TEST(Stream3270Read, UnformattedScreenSendsItsText) {
    Stream3270Harness h;
    h.Feed("F5 C2 C1 40 C2 11 40 C5 13");
    h.Attention(0x7D);
    // Without fields no 11 and address are sent, only the text. The blank 40 inside it is kept,
    // the empty cells behind the B are not.
    EXPECT_EQ(h.LastSent(), "7D 40 C5 C1 40 C2");
}

TEST(Stream3270Read, SscpTextFromTheEndOfTheLastWrite) {
    Stream3270Harness h;
    h.stream.SetHeaderMode(true);
    h.Feed("07 00 00 00 00 C1 C2 15");
    // The 15 ends the first row, so input is read from cell 80 and the host's own AB is not sent
    // back.
    ASSERT_EQ(h.stream.ReadStart(), 80);
    h.Screen().WriteFieldText(80, 5, "LOGON");
    h.Attention(0x7D);
    EXPECT_EQ(h.LastSent(), "07 00 00 00 01 D3 D6 C7 D6 D5");
    // CLEAR in SSCP text mode clears and sends nothing.
    h.Attention(0x6D);
    EXPECT_EQ(h.sent.size(), 1u);
    EXPECT_EQ(h.Cells(80, 1), ".");
}

TEST(Stream3270Read, LargeBufferAddressesUseTheBinaryForm) {
    Stream3270Harness h(62, 132);
    // Six bits a byte reach only 4095, too few for 62 × 132 = 8184 cells, so 5000 travels as plain
    // 13 88.
    h.Feed("7E C2 11 13 88 13");  // cursor at 5000
    h.Attention(0x7D);
    EXPECT_EQ(h.LastSent(), "7D 13 88");
}

TEST(Stream3270Header, PositiveResponseGoesOutBeforeTheScreenChanges) {
    Stream3270Harness h;
    h.stream.SetHeaderMode(true);
    std::string screenAtResponse;
    // This sender takes the place of the one set before, so it has to fill h.sent itself. Reading
    // cell 0 during the send proves the order.
    h.stream.SetSendProc([&](std::span<const std::uint8_t> record) {
        h.sent.push_back(test::Hex(record));
        screenAtResponse = h.Cells(0, 1);
    });
    h.Feed("00 00 02 12 34 F5 C2 C1");
    EXPECT_EQ(h.sent, std::vector<std::string>{"02 00 00 12 34 00"});
    EXPECT_EQ(screenAtResponse, ".");
    EXPECT_EQ(h.Cells(0, 1), "A");
    EXPECT_EQ(h.stream.DataType(), TOrv3270stream::kData3270);
}

TEST(Stream3270Header, SequenceNumbersCountAndResponseFlagIsSentOnce) {
    Stream3270Harness h;
    h.stream.SetHeaderMode(true);
    h.Feed("00 00 00 00 00 F5 C2 1D 40");
    // The flag shows in the third header byte of the next record only, while the counter runs on
    // to 2.
    h.stream.SetResponseFlag(1);
    h.Attention(0x7D);
    h.stream.SendInput();
    EXPECT_EQ(h.sent, (std::vector<std::string>{"00 00 01 00 01 7D 40 40", "00 00 00 00 02 7D 40 40"}));
    EXPECT_EQ(h.stream.SeqNumber(), 2);
}

TEST(Stream3270Header, ScsDataRepliesGoOutAsResponses) {
    Stream3270Harness h;
    h.stream.SetHeaderMode(true);
    h.Feed("01 00 00 00 09 C1");
    h.stream.SendData(test::FromHex("00"));
    EXPECT_EQ(h.LastSent(), "02 00 00 02 00 00");
}

TEST(Stream3270Header, EscapedHeaderBytes) {
    Stream3270Harness h;
    h.stream.SetHeaderMode(true);
    // The number 00 FF is echoed in the response, and doubling covers header bytes too, so six
    // bytes become seven on the wire.
    h.Feed("00 00 02 00 FF F5 C2");
    EXPECT_EQ(h.LastSent(), "02 00 00 00 FF FF 00");
}

}  // namespace
}  // namespace orv
