// Write to Display orders and the commands of the 5250 interpreter, as transcripts: a put/get
// record in, the level-1 log lines, the records sent and one screen row out.
#include <gtest/gtest.h>

#include "tests/engine/tn5250/Stream5250Fixture.h"

namespace orv {
namespace {

using test::FromHex;
using test::StationRecord;

struct OrdersCase {
    const char* name;
    const char* data;    // record data, hex
    const char* errors;  // level-1 log lines, " | " between them
    const char* sent;    // records sent, " | " between them
    int row;             // row to look at, 0 for none
    const char* text;    // that row: '.' null, '@' attribute
};

constexpr const char* kNegativeHeaderLength = "00 0E 12 A0 00 00 04 80 00 00 10 05 01 2B";
constexpr const char* kNegativeUnknownOrder = "00 0E 12 A0 00 00 04 80 00 00 10 03 01 01";

const OrdersCase kOrders[] = {
    {"data bytes", "04 11 00 00 11 01 01 C8 C5 D3 D3 D6", "", "", 1, "HELLO"},
    {"attribute bytes among data", "04 11 00 00 11 01 03 22 C1 20", "", "", 1, "..@A@"},
    {"SBA to row 2", "04 11 00 00 11 02 05 C1", "", "", 2, "....A"},
    {"RA to an address", "04 11 00 00 11 01 02 02 01 06 C1", "", "", 1, ".AAAAA"},
    {"RA FF fills to the end with nulls", "04 11 00 00 11 01 01 C1 C1 C1 11 01 02 02 FF", "", "", 1, "A"},
    {"RA wraps to a target before the write address", "04 11 00 00 11 18 50 02 01 02 C1", "", "", 1, "AA"},
    {"EA erases through the target", "04 11 00 00 11 01 01 C1 C2 C3 C4 11 01 02 03 01 03 02 00", "", "", 1, "A..D"},
    {"EA with all types erases", "04 11 00 00 11 01 01 C1 C2 C3 11 01 01 03 01 02 03 01 FF", "", "", 1, "..C"},
    {"EA of extended types only moves", "04 11 00 00 11 01 01 C1 C2 C3 C4 11 01 02 03 01 03 02 01 C5", "", "", 1,
     "ABCE"},
    {"EA before the write address does nothing", "04 11 00 00 11 01 05 03 01 02 02 00 C1", "", "", 1, "....A"},
    {"SBA 1,0 before SF puts the attribute in cell 0", "04 11 00 00 11 01 00 1D 24 00 03 C1", "", "", 1, "@A..@"},
    {"IC moves the write address", "04 11 00 00 13 01 04 C1", "", "", 1, "...A"},
    {"MC moves the write address", "04 11 00 00 14 01 02 C1", "", "", 1, ".A"},
    {"DUP, SO and SI are written as nulls", "04 11 00 00 11 01 01 C1 1C C2 0E C3 0F C4", "", "", 1, "A.B.C.D"},
    {"escape ends the orders", "04 11 00 00 11 01 01 C1 04 11 00 00 C2", "", "", 1, "B"},
    {"SOH then data", "04 11 00 00 01 07 00 00 00 00 00 00 00 11 01 01 C1", "", "", 1, "A"},

    // One row per truncated or out-of-range order.
    {"WTD without control characters", "04 11 00", "ERROR:-> Command $11 is incomplete.", "", 0, ""},
    {"SOH without length", "04 11 00 00 01", "ERROR:-> WTD Order $01 is incomplete.", "", 0, ""},
    {"SOH cut short", "04 11 00 00 01 07 00 00", "ERROR:-> WTD Order $01 is incomplete.", "", 0, ""},
    {"SOH length 0", "04 11 00 00 01 00",
     "ERROR:-> Sending negative response (processing error). Packet.BufPos=5", kNegativeHeaderLength, 0, ""},
    {"SOH length 8", "04 11 00 00 01 08 00 00 00 00 00 00 00 00",
     "ERROR:-> Sending negative response (processing error). Packet.BufPos=5", kNegativeHeaderLength, 0, ""},
    {"RA without row", "04 11 00 00 02", "ERROR:-> WTD Order $02 is incomplete.", "", 0, ""},
    {"RA cut short", "04 11 00 00 02 01 05", "ERROR:-> WTD Order $02 is incomplete.", "", 1, ""},
    {"RA row 0", "04 11 00 00 02 00 05 C1 C2", "ERROR:-> WTD RA indicates an invalid address. Row:0; Col:5", "", 1,
     "B"},
    {"RA column 0", "04 11 00 00 02 01 00 C1", "ERROR:-> WTD RA indicates an invalid address. Row:1; Col:0", "", 1,
     ""},
    {"RA row past the screen", "04 11 00 00 02 19 01 C1",
     "ERROR:-> WTD RA indicates an invalid address. Row:25; Col:1", "", 1, ""},
    {"RA column past the row", "04 11 00 00 02 01 51 C1",
     "ERROR:-> WTD RA indicates an invalid address. Row:1; Col:81", "", 1, ""},
    {"EA cut short", "04 11 00 00 03 01 05", "ERROR:-> WTD Order $03 is incomplete.", "", 0, ""},
    {"EA types cut short", "04 11 00 00 03 01 05 03 00", "ERROR:-> WTD Order $03 is incomplete.", "", 0, ""},
    {"EA length 0", "04 11 00 00 03 01 05 00 C1", "ERROR:-> WTD EA indicates an invalid length. Length:0", "", 1,
     "A"},
    {"EA row 0", "04 11 00 00 03 00 05 02 00", "ERROR:-> WTD EA indicates an invalid address. Row:0; Col:5", "", 0,
     ""},
    {"EA past the screen", "04 11 00 00 03 19 01 02 00",
     "ERROR:-> WTD EA indicates an invalid address. Row:25; Col:1", "", 0, ""},
    {"SBA cut short", "04 11 00 00 11 01", "ERROR:-> WTD Order $11 is incomplete.", "", 0, ""},
    {"SBA row 0", "04 11 00 00 11 00 05 C1",
     "ERROR:-> WTD SBA indicates an invalid cursor position. Row:0; Col:5; Addr:-76", "", 1, "A"},
    {"SBA column 0 without SF", "04 11 00 00 11 02 00 C1",
     "ERROR:-> WTD SBA indicates an invalid cursor position. Row:2; Col:0; Addr:79", "", 1, "A"},
    {"SBA row past the screen", "04 11 00 00 11 19 01",
     "ERROR:-> WTD SBA indicates an invalid cursor position. Row:25; Col:1; Addr:1920", "", 0, ""},
    {"SBA column past the row", "04 11 00 00 11 01 51",
     "ERROR:-> WTD SBA indicates an invalid cursor position. Row:1; Col:81; Addr:80", "", 0, ""},
    {"IC cut short", "04 11 00 00 13 01", "ERROR:-> WTD Order $13 is incomplete.", "", 0, ""},
    {"IC row 0", "04 11 00 00 13 00 01",
     "ERROR:-> WTD IC indicates an invalid cursor position. Row:0; Col:1; Addr:-80", "", 0, ""},
    {"IC past the screen", "04 11 00 00 13 19 01",
     "ERROR:-> WTD IC indicates an invalid cursor position. Row:25; Col:1; Addr:1920", "", 0, ""},
    {"MC cut short", "04 11 00 00 14 05", "ERROR:-> WTD Order $14 is incomplete.", "", 0, ""},
    {"SF without attribute", "04 11 00 00 1D", "ERROR:-> WTD Order $1D is incomplete.", "", 0, ""},
    {"SF with FFW cut short", "04 11 00 00 1D 40", "ERROR:-> WTD Order $1D is incomplete.", "", 0, ""},
    {"SF with FCW cut short", "04 11 00 00 1D 40 00 88", "ERROR:-> WTD Order $1D is incomplete.", "", 0, ""},
    {"SF with a further FCW cut short", "04 11 00 00 1D 40 00 88 01 81", "ERROR:-> WTD Order $1D is incomplete.",
     "", 0, ""},
    {"SF with length cut short", "04 11 00 00 1D 24 00", "ERROR:-> WTD Order $1D is incomplete.", "", 0, ""},
    {"SF length beyond the screen", "04 11 00 00 1D 24 07 81",
     "ERROR:-> WTD SF indicates an invalid field length. Length:1921", "", 1, ""},
    {"SF running past the last cell", "04 11 00 00 11 18 4F 1D 24 00 02",
     "ERROR:-> WTD SF indicates an invalid field length. Length:2", "", 24, ""},
    {"unknown order", "04 11 00 00 C1 07 C2", "ERROR:-> Unknown WTD Order: $07 in TOrv5250stream.writeToDisplay",
     kNegativeUnknownOrder, 1, "A"},
    {"unknown order drops the rest of the record", "04 11 00 00 FF 04 11 00 00 C2",
     "ERROR:-> Unknown WTD Order: $FF in TOrv5250stream.writeToDisplay", kNegativeUnknownOrder, 1, ""},

    {"unknown command", "04 99", "ERROR:-> Unknown Command: $99 in TOrv5250stream.ProcessData", "", 0, ""},
    {"copy to printer", "04 16", "$ERROR:-> Command 0x16 is not implemented", "", 0, ""},
    {"write error code to window", "04 22", "ERROR:-> Command $22 is not implemented", "", 0, ""},
    {"read screen with extended attributes", "04 64", "$ERROR:-> Command $64 is not implemented", "", 0, ""},
    {"clear unit alternate cut short", "04 20", "ERROR:-> Command $20 is incomplete.", "", 0, ""},
    {"roll cut short", "04 23 01 01", "ERROR:-> Command $23 is incomplete.", "", 0, ""},
    {"roll area upside down", "04 23 01 05 02", "ERROR:-> Roll indicates an invalid area. Top:5; Bottom:2", "", 0,
     ""},
    {"roll area past the screen", "04 23 01 01 19", "ERROR:-> Roll indicates an invalid area. Top:1; Bottom:25", "",
     0, ""},
    {"read input fields cut short", "04 42 00", "ERROR:-> Command $42 is incomplete.", "", 0, ""},
    {"read MDT fields cut short", "04 52 00", "ERROR:-> Command $52 is incomplete.", "", 0, ""},
    {"read MDT alternate cut short", "04 82", "ERROR:-> Command $82 is incomplete.", "", 0, ""},
    {"WSF cut short", "04 F3 00 05 D9", "ERROR:-> Command $F3 is incomplete.", "", 0, ""},
    {"WSSF cut short", "04 F4 00", "ERROR:-> Command $F4 is incomplete.", "", 0, ""},
    {"save partial screen cut short", "04 03 00 01 01", "ERROR:-> Command $03 is incomplete.", "", 0, ""},
    {"save partial screen outside the screen", "04 03 00 18 00 01 01",
     "ERROR:-> Save Partial Screen indicates an invalid window. Top:24; Left:0", "", 0, ""},
    {"restore cut inside the header", "04 12 FF 18 50 00", "ERROR:-> Command $12 is incomplete.", "", 0, ""},
    {"restore of a size beyond 27x132", "04 12 FF 1C 50 00 00 00 00 1B 4F 18",
     "ERROR:-> Restore indicates an invalid screen. Rows:28; Cols:80; Left:0; Top:0; Bottom:27; Right:79", "", 0,
     ""},
    {"restore of a window beyond the screen", "04 12 00 00 00 00 18 4F 18",
     "ERROR:-> Restore indicates an invalid screen. Rows:24; Cols:80; Left:0; Top:0; Bottom:24; Right:79", "", 0,
     ""},
};

class OrdersTest : public test::Stream5250Fixture {};

TEST_F(OrdersTest, Transcripts) {
    for (const auto& c : kOrders) {
        SCOPED_TRACE(c.name);
        log.lines.clear();
        sent.clear();
        Screen().Clear();
        stream.AddData(test::HostRecord(0x03, c.data));
        EXPECT_EQ(RecordStatus::Applied, stream.ProcessData());
        EXPECT_EQ(c.errors, Errors());
        EXPECT_EQ(c.sent, Sent());
        if (c.row > 0) {
            EXPECT_EQ(c.text, Row(c.row));
        }
    }
}

TEST_F(OrdersTest, FeedingInPiecesGivesTheSameResult) {
    const auto record = test::HostRecord(
        0x03, "04 11 20 08 01 03 00 00 01 11 01 05 1D 40 00 24 00 05 C1 C2 13 01 06 11 02 01 22 C8 C9 20 04 72");
    const auto run = [&](const std::vector<std::size_t>& cuts) {
        TOrv5250stream fresh(&log, 24, 80, 0);
        std::vector<std::string> out;
        fresh.SetSendProc([&](std::span<const std::uint8_t> r) { out.push_back(test::Hex(r)); });
        std::size_t from = 0;
        for (const std::size_t cut : cuts) {
            fresh.AddData(std::span(record).subspan(from, cut - from));
            from = cut;
        }
        fresh.AddData(std::span(record).subspan(from));
        fresh.ProcessData();
        const auto& d = fresh.Display5250();
        std::string state(d.Chars().begin(), d.Chars().begin() + d.GetSize());
        state.append(d.Flags().begin(), d.Flags().begin() + d.GetSize());
        state += std::to_string(d.CursorPos()) + fresh.GetStatusText();
        for (const auto& r : out) state += "|" + r;
        return state;
    };
    const std::string whole = run({});
    std::vector<std::size_t> bytes;
    for (std::size_t i = 1; i < record.size(); ++i) bytes.push_back(i);
    EXPECT_EQ(whole, run(bytes));
    for (std::size_t i = 1; i < record.size(); ++i) EXPECT_EQ(whole, run({i})) << "cut at " << i;
}

TEST_F(OrdersTest, InvalidCharactersBecomeNullsWhenAsked) {
    stream.SetReplInvalidCharWithNull(true);
    Host("04 11 00 00 C1 07 C2 10 C3 12 C4 15 C5");
    EXPECT_EQ("A.B.C.D.E", Row(1));
    EXPECT_EQ("ERROR:-> Invalid character found $07. It will be replaced with null. | "
              "ERROR:-> WTD Order $10 is not implemented. | ERROR:-> WTD Order $12 is not implemented. | "
              "ERROR:-> WTD Order $15 is not implemented.",
              Errors());
    EXPECT_TRUE(sent.empty());
}

TEST_F(OrdersTest, StartOfFieldMakesAFormatEntry) {
    // SOH with resequence 0; SF at row 3 column 10 with FFW, a cursor-progression FCW, a
    // further FCW and a 6-cell field.
    Host("04 11 00 00 01 03 00 00 00 11 03 0A 1D 48 07 88 05 81 00 2C 00 06");
    const auto& d = Screen();
    ASSERT_EQ(1, d.FieldCount());
    const auto* e = d.Field(1);
    EXPECT_EQ(0x48, e->FFW[0]);
    EXPECT_EQ(0x07, e->FFW[1]);
    EXPECT_EQ(0x88, e->FCW[0]);
    EXPECT_EQ(0x05, e->FCW[1]);
    EXPECT_EQ(4, e->Progression);
    EXPECT_EQ(0x2C, e->Attribute);
    EXPECT_EQ(3, e->Row);
    EXPECT_EQ(11, e->Col);
    EXPECT_EQ(3, e->EndRow);
    EXPECT_EQ(17, e->EndCol);
    EXPECT_EQ(1, e->RowCount);
    EXPECT_EQ(6, e->Length);
    EXPECT_EQ(1, e->Modified);  // FFW byte 1 has 0x08
    EXPECT_EQ(d.AttributeCell(*e), 2 * 80 + 9);
    EXPECT_EQ(TOrv5250stream::kStatusWaiting, stream.GetStatusText());
}

TEST_F(OrdersTest, ResequencedHeaderDropsTheCursorProgression) {
    Host("04 11 00 00 01 03 00 00 01 11 03 0A 1D 40 00 88 05 24 00 06");
    const auto* e = Screen().Field(1);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(0, e->FCW[0]);
    EXPECT_EQ(0, e->Progression);
}

TEST_F(OrdersTest, FieldAtTheLastColumnStartsOnTheNextRow) {
    Host("04 11 00 00 11 02 50 1D 24 00 05");
    const auto* e = Screen().Field(1);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(3, e->Row);
    EXPECT_EQ(1, e->Col);
}

TEST_F(OrdersTest, FieldSpanningRowsCountsItsRows) {
    Host("04 11 00 00 11 01 4B 1D 24 00 0A");
    const auto* e = Screen().Field(1);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(1, e->Row);
    EXPECT_EQ(76, e->Col);
    EXPECT_EQ(2, e->EndRow);
    EXPECT_EQ(6, e->EndCol);
    EXPECT_EQ(2, e->RowCount);
}

TEST_F(OrdersTest, StartOfHeaderSetsHeaderBytesErrorRowAndClearsTheTable) {
    Host("04 11 00 00 11 01 05 1D 24 00 03 13 01 01");
    ASSERT_EQ(1, Screen().FieldCount());
    Host("04 11 00 00 01 07 00 00 00 14 01 02 04");
    EXPECT_EQ(0, Screen().FieldCount());
    EXPECT_FALSE(stream.InsertCursorSet());
    EXPECT_EQ(20, stream.ErrorRow());
    EXPECT_EQ((std::array<std::uint8_t, 7>{0, 0, 0, 0x14, 0x01, 0x02, 0x04}), stream.HeaderBytes());
    Host("04 11 00 00 01 01 00");
    EXPECT_EQ(25, stream.ErrorRow());  // below the screen
    stream.SetMessageLineBelow(false);
    Host("04 11 00 00 01 01 00");
    EXPECT_EQ(24, stream.ErrorRow());
}

TEST_F(OrdersTest, UnlockPutsTheCursorAtTheInsertCursorOrTheFirstInputField) {
    // A bypass field first, then an input field at row 2 column 5.
    const char* fields = "04 11 00 00 11 01 02 1D 60 00 24 00 03 11 02 04 1D 40 00 24 00 03";
    Host(std::string(fields) + " 13 05 06");
    EXPECT_EQ(0, Screen().CursorPos());  // CC2 without 0x08: the cursor stays
    EXPECT_TRUE(stream.InsertCursorSet());
    EXPECT_EQ(4 * 80 + 5, stream.InsertCursor());
    Host(std::string("04 11 00 08 13 05 06"));
    EXPECT_EQ(4 * 80 + 5, Screen().CursorPos());
    EXPECT_FALSE(stream.InsertCursorSet());
    EXPECT_TRUE(stream.GetStatusText().empty());
    Host("04 11 00 08");
    EXPECT_EQ(80 + 4, Screen().CursorPos());  // first data cell of the first non-bypass field
    Host("04 11 00 48 13 03 03");
    EXPECT_EQ(80 + 4, Screen().CursorPos());  // 0x40: the cursor stays
}

TEST_F(OrdersTest, ResetRulesOfTheFirstControlCharacter) {
    struct OrdersCase {
        std::uint8_t cc1;
        bool inputMdt;
        bool bypassMdt;
        bool inputNulled;
    };
    // An input and a bypass field, both modified and holding text.
    const OrdersCase cases[] = {
        {0x00, true, true, false}, {0x20, true, true, false},  {0x40, false, true, false},
        {0x60, false, false, false}, {0x80, true, true, true}, {0xA0, false, true, true},
        {0xC0, false, true, true},   {0xE0, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "CC1 0x" << std::hex << int{c.cc1});
        Host("04 11 00 00 01 01 00 11 01 02 1D 48 00 24 00 03 C1 C2 C3 11 02 02 1D 68 00 24 00 03 C4 C5 C6");
        const auto cc1 = test::Hex(std::vector<std::uint8_t>{c.cc1});
        Host("04 11 " + cc1 + " 00");
        EXPECT_EQ(c.inputMdt, Screen().Field(1)->Modified != 0);
        EXPECT_EQ(c.bypassMdt, Screen().Field(2)->Modified != 0);
        EXPECT_EQ(c.inputNulled ? ".@...@" : ".@ABC@", Row(1));
        EXPECT_EQ(".@DEF@", Row(2));  // a bypass field is never nulled
    }
}

TEST_F(OrdersTest, NullingOnlyTouchesFieldsWhoseMdtWasOn) {
    Host("04 11 00 00 11 01 02 1D 40 00 24 00 03 C1 C2 C3");
    EXPECT_EQ(0, Screen().Field(1)->Modified);
    Host("04 11 C0 00");  // MDT off: not nulled
    EXPECT_EQ(".@ABC@", Row(1));
    EXPECT_EQ("ABC", Screen().Field(1)->Data.substr(0, 3));
}

TEST_F(OrdersTest, SecondControlCharacterLightAlarmAndBlink) {
    int on = 0;
    int off = 0;
    stream.SetOnMessageOn([&](TOrv5250stream&) { ++on; });
    stream.SetOnMessageOff([&](TOrv5250stream&) { ++off; });
    Host("04 11 00 15");
    EXPECT_TRUE(stream.MessageLight());
    EXPECT_TRUE(stream.BlinkCursor());
    EXPECT_EQ(1, stream.AlarmCount());
    Host("04 11 00 02");
    EXPECT_FALSE(stream.MessageLight());
    EXPECT_FALSE(stream.BlinkCursor());
    EXPECT_EQ(0, stream.AlarmCount());
    Host("04 11 00 03");
    EXPECT_TRUE(stream.MessageLight());
    EXPECT_EQ(2, on);
    EXPECT_EQ(1, off);
}

TEST_F(OrdersTest, FieldDataFollowsTheScreenAfterEveryWrite) {
    Host("04 11 00 00 11 01 02 1D 40 00 24 00 04 C1 C2");
    auto* e = Screen().Field(1);
    EXPECT_EQ(std::string("AB\0\0\0\0", 6), e->Data);
    e->Data[2] = 'z';  // typed, the screen cell still null
    Host("04 11 00 00 11 01 04 C3");
    EXPECT_EQ(std::string("ACz\0\0\0", 6), Screen().Field(1)->Data);
}

// A record that changes nothing must leave the buffer unwritten, or the session compares the
// whole screen after it; anything it does change counts.
TEST_F(OrdersTest, AWriteOfItsControlCharactersAloneLeavesTheBufferUnwritten) {
    struct Case {
        const char* name;
        const char* hex;
        bool writes;
    };
    const Case cases[] = {
        {"unlock, the cursor where it was", "04 11 20 08", false},
        {"no unlock", "04 11 00 00", false},
        {"unlock to an insert cursor elsewhere", "04 11 00 08 13 05 06", true},
        {"a cell", "04 11 00 08 11 03 02 C1", true},
        {"a reset that nulls the modified field", "04 11 80 08", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host("04 11 00 08 11 01 02 1D 48 00 24 00 03 C1 C2 C3");
        Host("04 11 00 08");
        const std::uint64_t before = Screen().Writes();
        Host(c.hex);
        EXPECT_EQ(c.writes, Screen().Writes() != before);
    }
}

// Cells written between two writes (here directly, as a roll or a restore does) reach the
// field's data at the next write, even one that writes nothing itself.
TEST_F(OrdersTest, FieldDataFollowsCellsWrittenSinceTheLastWrite) {
    Host("04 11 00 08 11 01 02 1D 40 00 24 00 04 C1 C2");
    Host("04 11 00 08");
    Screen().Chars()[4] = 'Q';  // the third data cell, null until now
    Host("04 11 00 08");
    EXPECT_EQ(std::string("ABQ\0\0\0", 6), Screen().Field(1)->Data);
}

TEST_F(OrdersTest, RollMovesTheLinesOfTheArea) {
    Host("04 11 00 00 11 02 01 C1 11 03 01 C2 11 04 01 C3 11 05 01 C4");
    Host("04 23 01 02 04");  // up one line within rows 2..4
    EXPECT_EQ("B", Row(2));
    EXPECT_EQ("C", Row(3));
    EXPECT_EQ("", Row(4));
    EXPECT_EQ("D", Row(5));
    Host("04 23 82 02 04");  // down two lines
    EXPECT_EQ("", Row(2));
    EXPECT_EQ("", Row(3));
    EXPECT_EQ("B", Row(4));
    Host("04 23 3F 01 18");  // more lines than the area: all cleared
    EXPECT_EQ("", Row(5));
}

TEST_F(OrdersTest, ClearCommands) {
    Host("04 11 00 00 11 01 02 1D 40 00 24 00 03 C1 13 01 03");
    stream.SetMessageText("old");
    Host("04 50");  // clear format table: the screen stays
    EXPECT_EQ(0, Screen().FieldCount());
    EXPECT_EQ(".@A..@", Row(1));
    EXPECT_TRUE(stream.MessageText().empty());
    EXPECT_FALSE(stream.InsertCursorSet());

    TOrv5250stream wide(&log, 27, 132, 0);
    EXPECT_EQ(24, wide.Display5250().Rows());
    wide.AddData(test::HostRecord(0x03, "04 20 00 04 11 00 00 C1"));
    wide.ProcessData();
    EXPECT_EQ(27, wide.Display5250().Rows());
    EXPECT_EQ(132, wide.Display5250().Cols());
    wide.AddData(test::HostRecord(0x03, "04 40"));
    wide.ProcessData();
    EXPECT_EQ(24, wide.Display5250().Rows());
    EXPECT_EQ(0, wide.Display5250().Chars()[0]);
    EXPECT_EQ(TOrv5250stream::kStatusWaiting, wide.GetStatusText());
    EXPECT_EQ(TOrv5250stream::kStatusWaiting, wide.Display5250().StatusText());
}

TEST_F(OrdersTest, WriteErrorCodeToTheMessageLine) {
    // Attributes are skipped, IC moves the cursor, a null reads as a blank, and an escape
    // ends the text and starts the next command.
    Host("04 21 22 C5 99 99 F0 F0 F0 F5 40 20 13 03 04 00 C9 95 A5 81 93 89 84 40 04 11 00 00 C1");
    EXPECT_EQ("Err0005  Invalid", stream.MessageText());
    EXPECT_TRUE(stream.ErrorState());
    EXPECT_TRUE(stream.GetStatusText().empty());
    EXPECT_EQ("...A", Row(3));  // the WTD after it writes at the cursor IC set
    EXPECT_EQ("", Row(25 - 1));
}

TEST_F(OrdersTest, WriteErrorCodeKeepsOneLineOfText) {
    std::string data = "04 21";
    for (int i = 0; i < 100; ++i) data += " 82";  // lower-case b, also a command code
    Host(data);
    EXPECT_EQ(std::string(80, 'b'), stream.MessageText());
    EXPECT_EQ("", Errors());
}

TEST_F(OrdersTest, WriteErrorCodeToTheErrorRow) {
    stream.SetMessageLineBelow(false);
    Host("04 11 00 00 01 04 00 00 00 05");  // error row 5
    Host("04 21 22 C5 99 13 02 02 C1 04 11 00 00");
    EXPECT_EQ("AEr", Row(5));  // IC restarted the text at column 1
    EXPECT_EQ(80 + 1, Screen().CursorPos());
    EXPECT_TRUE(stream.MessageText().empty());
}

TEST_F(OrdersTest, WriteErrorCodeInAnOutputOnlyRecordKeepsTheLock) {
    Host("04 21 C5", 0x02);
    EXPECT_EQ(TOrv5250stream::kStatusWaiting, stream.GetStatusText());
    EXPECT_EQ("E", stream.MessageText());
}

}  // namespace
}  // namespace orv
