// Records of the 5250 interpreter: header and operation codes, the start-up response, read
// commands and input records, save and restore, query replies, and what the dumps show.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/engine/tn5250/Stream5250Fixture.h"

namespace orv {
namespace {

using test::FromHex;
using test::Hex;
using test::StationRecord;

// Builds on the fixture's stream with helpers that write one screen and type into it. Most tests
// follow the same path: host bytes go in, text is typed, SetAid chooses the key, SendInput builds
// the record, and the record is compared as hex. Cells are counted from 0 across rows of 80, so
// row 1 column 3 is cell 2 and row 2 column 3 is cell 82.
class Stream5250Test : public test::Stream5250Fixture {
protected:
    // The text in EBCDIC, as hex.
    std::string Ebc(std::string_view text) const {
        std::vector<std::uint8_t> bytes;
        // The cast to unsigned char keeps the index from going negative where char is signed and
        // the character is above 0x7F.
        for (const char c : text) bytes.push_back(stream.OutboundTable()[static_cast<unsigned char>(c)]);
        return Hex(bytes);
    }
    // Two input fields: row 1 column 3 (4 cells) and row 2 column 3 (3 cells); header bytes
    // with the command-key switches given; then the read command.
    void InputScreen(std::string_view read, std::string_view switches = "00 00 00") {
        // Each SBA (11) addresses column 2, since the field's attribute byte (24) takes that cell
        // and the input cells begin one further on. The header order 01 07 needs seven bytes, four
        // zeros plus the three switches. The last 04 is the escape of the read command, so callers
        // pass the command from its code on, as in "52 00 08".
        Host("04 11 00 00 01 07 00 00 00 00 " + std::string(switches) +
             " 11 01 02 1D 40 00 24 00 04 11 02 02 1D 40 00 24 00 03 13 01 03 04 " + std::string(read));
    }
    void Type(int cell, std::string_view text) { Screen().PutFieldText(cell, 80, text); }
};

TEST_F(Stream5250Test, NewStream) {
    // The size given is the alternate one. The display still starts at 24 by 80, while AltRows,
    // AltCols and ErrorRow already report the 27 by 132 values.
    TOrv5250stream wide(&log, 27, 132, 1);
    EXPECT_EQ(24, wide.Display5250().Rows());
    EXPECT_EQ(80, wide.Display5250().Cols());
    EXPECT_EQ(27, wide.AltRows());
    EXPECT_EQ(132, wide.AltCols());
    EXPECT_EQ(24, wide.DefRows());
    EXPECT_EQ(27, wide.ErrorRow());
    EXPECT_EQ("IBM-5251-11", wide.TerminalType());
    EXPECT_EQ(TOrv5250stream::kStatusWaiting, wide.GetStatusText());
    EXPECT_TRUE(wide.MessageLineBelow());
    EXPECT_FALSE(wide.Invited());
    EXPECT_EQ(0, wide.PendingCount());
    // The size is checked in the constructor: 28 rows by 80 columns throws before there is a
    // stream to use.
    EXPECT_THROW(TOrv5250stream(&log, 28, 80, 0), std::invalid_argument);
}

TEST_F(Stream5250Test, OperationCodes) {
    std::vector<std::string> bufferTexts;
    // The handler stays set over the first two records, so the list compared further down holds
    // the texts of both, in order, and an extra notification would fail the test.
    stream.SetStatusHandler([&](TOrvdisplay& d) { bufferTexts.push_back(d.StatusText()); });
    Host("", 0x01);
    EXPECT_TRUE(stream.Invited());
    EXPECT_TRUE(stream.GetStatusText().empty());
    EXPECT_TRUE(stream.MaySend());

    Host("", 0x02);
    EXPECT_TRUE(stream.OutputOnly());
    EXPECT_FALSE(stream.MaySend());
    EXPECT_EQ(TOrv5250stream::kStatusWaiting, stream.GetStatusText());
    EXPECT_EQ((std::vector<std::string>{"STATUS_SENDING", "WAITING"}), bufferTexts);

    // The host takes its invitation back with 0x0A. The stream must confirm this itself, without a
    // key: a record with no data that repeats the operation code.
    Host("", 0x0A);
    EXPECT_FALSE(stream.Invited());
    EXPECT_EQ(StationRecord(0x00, 0x00, 0x0A), Sent());

    // The record with 0x03 has to undo both earlier states, since it invites again and clears the
    // output-only mark left by 0x02.
    Host("", 0x03);
    EXPECT_TRUE(stream.Invited());
    EXPECT_FALSE(stream.OutputOnly());
}

TEST_F(Stream5250Test, MessageLightOperations) {
    int on = 0;
    int off = 0;
    stream.SetOnMessageOn([&](TOrv5250stream&) { ++on; });
    stream.SetOnMessageOff([&](TOrv5250stream&) { ++off; });
    // 0x0B lights the message lamp and also counts one alarm, and 0x0C puts the lamp out. Each
    // handler must have run exactly once after the pair.
    Host("", 0x0B);
    EXPECT_TRUE(stream.MessageLight());
    EXPECT_EQ(1, stream.AlarmCount());
    Host("", 0x0C);
    EXPECT_FALSE(stream.MessageLight());
    EXPECT_EQ(1, on);
    EXPECT_EQ(1, off);
}

TEST_F(Stream5250Test, SessionStateIsRaisedOnChangeOnly) {
    Host("", 0x01);
    Host("", 0x01);
    // Two invitations in a row leave the session in the same state, so the second raises nothing.
    // The later change to ssNoSession adds the second event.
    EXPECT_EQ((std::vector<NotificationCode>{ceSessionState}), events);
    EXPECT_EQ(ssLuLu, stream.SessionState());
    stream.SetSessionState(ssNoSession);
    EXPECT_EQ(2u, events.size());
}

TEST_F(Stream5250Test, StartupResponseTexts) {
    struct Case {
        const char* code;
        const char* text;
    };
    const Case cases[] = {
        {"I902", " - Session successfully started."},
        {"I906", " - Automaric sign-on requested, but not allowed. Session still allowed; a sign-on screen will "
                 "be coming."},
        {"8902", " - Device not available."},
        {"8940", " - Automatic configuration failed or not allowed."},
        {"1234", " - ???."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The layout is fixed: six leading bytes, a code of 4 characters, a system name of 8 and a
        // device name of 10, which makes 28 bytes. The system name is therefore padded with blanks
        // to its full width.
        const std::string data = "20 C0 00 3D 00 00 " + Ebc(c.code) + " " + Ebc("SYS1    ") + " " + Ebc("QPADEV0001");
        Feed(test::HostRecord(0x00, data + " 04 11 00 00 C1", 0x90));
        // The message trims the padding of the system name, whereas HostSystem below still returns
        // it with its four blanks.
        EXPECT_EQ(std::string(c.code) + c.text + " System: SYS1 Object: QPADEV0001", stream.MessageText());
        EXPECT_EQ("SYS1    ", stream.HostSystem());
        EXPECT_EQ("QPADEV0001", stream.HostDevice());
        EXPECT_EQ("", Row(1));  // the rest of the record is not read as commands
    }
}

TEST_F(Stream5250Test, StartupResponseOnlyWithOperationCodeZeroAndEnoughData) {
    const std::string data = "20 C0 00 3D 00 00 " + Ebc("I902") + " " + Ebc("SYS1    ") + " " + Ebc("QPADEV0001");
    // The same data under operation code 0x01 is an ordinary record. It invites, and no message
    // text is made from it.
    Feed(test::HostRecord(0x01, data, 0x90));
    EXPECT_TRUE(stream.MessageText().empty());
    EXPECT_TRUE(stream.Invited());
    // With operation code zero the record does count as a start-up response, but 4 bytes cannot
    // hold the code and the names, so it is reported and the message text stays empty.
    Feed(test::HostRecord(0x00, "20 C0 00 3D", 0x90));
    EXPECT_TRUE(stream.MessageText().empty());
    EXPECT_EQ("ERROR:-> Start-up response record is too short: 4 bytes.", Errors());
}

TEST_F(Stream5250Test, ReadInputFieldsSendsEveryFieldWithoutAddresses) {
    // This read applies its control characters 00 08 as it arrives: the status is empty and the
    // cursor stands at the IC address before any input. The 52 read holds them back until its
    // record has gone.
    InputScreen("42 00 08");
    EXPECT_TRUE(stream.Invited());
    EXPECT_TRUE(stream.MaySend());
    EXPECT_EQ(TOrv5250stream::rmInputFields, stream.ReadMode());
    EXPECT_TRUE(stream.GetStatusText().empty());
    EXPECT_EQ(2, Screen().CursorPos());  // IC 1,3
    Type(2, "AB");
    stream.SetAid(0xF1);
    stream.SendInput();
    // The data is the cursor address 01 03, the AID, then the field contents with no SBA in front.
    // Neither the unused cells of the first field nor the empty second field add bytes.
    EXPECT_EQ(StationRecord(0x00, 0x00, 0x03, "01 03 F1 C1 C2"), Sent());
    EXPECT_TRUE(stream.ReplyPending());
    EXPECT_FALSE(stream.MaySend());
    // No control characters are left to apply after this record, so the keyboard stays locked
    // until the host writes again.
    EXPECT_EQ(TOrv5250stream::kStatusWaiting, stream.GetStatusText());
    EXPECT_EQ(TOrv5250stream::kStatusWaiting, Screen().StatusText());
}

TEST_F(Stream5250Test, ReadMdtFieldsSendsModifiedFieldsWithAddresses) {
    InputScreen("52 00 08");
    EXPECT_EQ(TOrv5250stream::rmMdtFields, stream.ReadMode());
    // The explicit length 3 is needed, because a string built from the bare literal would end at
    // the inner null.
    Type(82, std::string("X\0Y", 3));
    stream.SetAid(0xF1);
    stream.SendInput();
    // The untouched first field is left out, and the null between X and Y is dropped. The cursor
    // is still reported as 01 01: the write had CC2 0x00, so the IC address waits for the 08 of
    // this read, which acts after the record is sent.
    EXPECT_EQ(StationRecord(0x00, 0x00, 0x03, "01 01 F1 11 02 03 E7 E8"), Sent());
    // The pending control characters came into force after the record: keyboard free.
    EXPECT_TRUE(stream.GetStatusText().empty());
    EXPECT_EQ(0, stream.PendingCC2());
}

TEST_F(Stream5250Test, ReadMdtFieldsAlternateKeepsInnerNulls) {
    InputScreen("82 00 00");
    EXPECT_EQ(TOrv5250stream::rmMdtFieldsAlternate, stream.ReadMode());
    Type(2, std::string("A\0B", 3));
    stream.SetAid(0xF1);
    stream.SendInput();
    // The alternate read keeps the null between A and B as 00, where the 52 read drops it. The
    // unused fourth cell is a trailing null and is not sent.
    EXPECT_EQ(StationRecord(0x00, 0x00, 0x03, "01 01 F1 11 01 03 C1 00 C2"), Sent());
    EXPECT_EQ(TOrv5250stream::kStatusWaiting, stream.GetStatusText());  // CC2 0x00: stays locked
}

TEST_F(Stream5250Test, PendingControlCharactersResetAndUnlock) {
    // Both control characters wait until the record is out. Were CC1 0x40 applied earlier, the
    // reset would clear the modified mark of the typed field, and this read sends modified fields.
    InputScreen("52 40 08");
    Type(2, "AB");
    stream.SetAid(0xF1);
    stream.SendInput();
    EXPECT_EQ(0, Screen().Field(1)->Modified);  // CC1 0x40: MDT of input fields reset
    EXPECT_TRUE(stream.GetStatusText().empty());
    // The 08 of the read's CC2 frees the keyboard and with it moves the cursor to the IC address,
    // row 1 column 3, which is cell 2.
    EXPECT_EQ(2, Screen().CursorPos());
}

TEST_F(Stream5250Test, ReadImmediateAnswersAtOnce) {
    InputScreen("72");
    Type(2, "AB");
    // The answer to the first 72 was built while the screen was being written, before Type ran, so
    // it shows empty fields. Nulls go out as blanks (40), four and then three, and there is no
    // cursor address or AID in front.
    EXPECT_EQ(StationRecord(0x00, 0x00, 0x08, "11 01 03 40 40 40 40 11 02 03 40 40 40"), sent.at(0));
    // Drops that first answer, so that the next check sees the one made after typing.
    sent.clear();
    Host("04 72");
    EXPECT_EQ(StationRecord(0x00, 0x00, 0x08, "11 01 03 C1 C2 40 40 11 02 03 40 40 40"), Sent());
    EXPECT_TRUE(stream.Invited());
}

TEST_F(Stream5250Test, ReadImmediateAlternateSendsModifiedFieldsWithoutTrailingNulls) {
    // A second write command with no data stands in the place of the read. It leaves the two
    // fields on the screen and asks for no answer, so the 83 read below sends the first record.
    InputScreen("11 00 00");
    Type(82, "Z");
    Host("04 83");
    EXPECT_EQ(StationRecord(0x00, 0x00, 0x08, "11 02 03 E9"), Sent());
}

TEST_F(Stream5250Test, ReadScreenImmediateSendsEveryCell) {
    std::vector<std::string> bufferTexts;
    stream.SetStatusHandler([&](TOrvdisplay& d) { bufferTexts.push_back(d.StatusText()); });
    Host("04 11 00 00 11 01 01 22 C1");
    // The write of C2 behind the read must not run: row 1 still shows the earlier A below, and a
    // single record is sent.
    Host("04 62 04 11 00 00 C2");  // the record ends after the read
    ASSERT_EQ(1u, sent.size());
    const auto record = FromHex(sent[0]);
    // The ten-byte header is followed by one byte for each cell, 24 * 80 = 1920.
    ASSERT_EQ(10u + 1920u, record.size());
    // Attribute bytes go out as they are, here 22, and empty cells stay 00 instead of becoming
    // blanks as they do for the 72 read.
    EXPECT_EQ("22 C1 00 00", Hex(std::vector<std::uint8_t>(record.begin() + 10, record.begin() + 14)));
    EXPECT_EQ(0x08, record[9]);
    EXPECT_EQ("@A", Row(1));
    EXPECT_EQ((std::vector<std::string>{"WAITING", "SENDING"}), bufferTexts);
}

// One key pressed on a screen with a single field that holds "AB", and the complete record it must
// produce, header included.
struct StreamAidCase {
    const char* name;
    std::uint8_t aid;
    const char* message;   // message text before the key
    // Each byte covers eight command keys, the lowest bit being the lowest key: the third byte has
    // keys 1 to 8, the second 9 to 16, the first 17 to 24. PF3 is therefore 04 in the third byte
    // and PF15 is 40 in the second. A key whose bit is set sends no field data.
    const char* switches;  // header bytes 5 to 7
    const char* record;    // sent
    // Whether the message text is still there after the record has gone.
    bool messageKept;
};

TEST_F(Stream5250Test, AidRecordForms) {
    // A named string, because the cases keep the pointer from c_str() and it has to stay valid
    // through the whole loop.
    const std::string enter = StationRecord(0x00, 0x00, 0x03, "01 03 F1 11 01 03 C1 C2");
    // Keys with a header flag of their own differ most. Attention sets 40 and system request 04,
    // both with no data and operation code 00. Help on a message that starts with an error code
    // sets 01 and sends the code as two bytes, so "0005 Text" gives 00 05 and a length of 10 + 2 =
    // 0C. Without such a message, help sends the cursor address and its AID.
    const StreamAidCase cases[] = {
        {"attention", 0x60, "msg", "00 00 00", "00 0A 12 A0 00 00 04 40 00 00", true},
        {"system request", 0x00, "msg", "00 00 00", "00 0A 12 A0 00 00 04 04 00 00", true},
        {"test request", 0x3D, "msg", "00 00 00", "00 13 12 A0 00 00 04 02 80 03 06 01 03 3D 00 00 01 03 3D", true},
        {"help with an error code", 0xF3, "0005 Text", "00 00 00", "00 0C 12 A0 00 00 04 01 00 00 00 05", true},
        {"help without message", 0xF3, "", "00 00 00", "00 0D 12 A0 00 00 04 00 80 03 01 03 F3", true},
        {"print", 0xF6, "msg", "00 00 00", "00 0D 12 A0 00 00 04 00 00 03 01 03 F6", false},
        {"enter", 0xF1, "msg", "00 00 00", enter.c_str(), false},
        {"enter ignores the switches", 0xF1, "", "FF FF FF", enter.c_str(), false},
        {"PF3 with its switch", 0x33, "", "00 00 04", "00 0D 12 A0 00 00 04 00 00 03 01 03 33", false},
        {"PF3 without its switch", 0x33, "", "FF FF FB",
         "00 12 12 A0 00 00 04 00 00 03 01 03 33 11 01 03 C1 C2", false},
        {"PF11 with its switch", 0x3B, "", "00 04 00", "00 0D 12 A0 00 00 04 00 00 03 01 03 3B", false},
        {"PF19 with its switch", 0xB7, "", "04 00 00", "00 0D 12 A0 00 00 04 00 00 03 01 03 B7", false},
        {"PF15 without its switch", 0xB3, "", "FF BF FF",
         "00 12 12 A0 00 00 04 00 00 03 01 03 B3 11 01 03 C1 C2", false},
        {"PA1", 0x6C, "", "FF FF FF", "00 12 12 A0 00 00 04 00 00 03 01 03 6C 11 01 03 C1 C2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new stream, since a sent key leaves a locked keyboard, a changed
        // message and used-up read state behind.
        TOrv5250stream s(&log, 24, 80, 0);
        std::vector<std::string> out;
        s.SetSendProc([&](std::span<const std::uint8_t> r) { out.push_back(Hex(r)); });
        // CC2 is 08 in this write, unlike in InputScreen, so the IC address is in force at once
        // and the records carry the cursor as 01 03.
        s.AddData(test::HostRecord(0x03, std::string("04 11 00 08 01 07 00 00 00 00 ") + c.switches +
                                             " 11 01 02 1D 40 00 24 00 04 13 01 03 04 52 00 00"));
        s.ProcessData();
        s.Display5250().PutFieldText(2, 4, "AB");
        s.SetMessageText(c.message);
        s.SetAid(c.aid);
        s.SendInput();
        ASSERT_EQ(1u, out.size());
        EXPECT_EQ(c.record, out[0]);
        EXPECT_EQ(c.messageKept ? std::string(c.message) : std::string(), s.MessageText());
        // After attention the stream may send again without waiting for the host, whereas the
        // other keys here close it for input.
        EXPECT_EQ(c.aid == 0x60, s.MaySend());
    }
}

TEST_F(Stream5250Test, SignedNumericFieldSendsItsSignAsTheZoneOfTheLastDigit) {
    struct Case {
        const char* typed;
        const char* data;
    };
    // The field is four cells long and its last cell is the sign position, which is never sent as
    // a character. A minus there turns the zone of the digit before it from F to D, so 123- ends
    // in D3. Plus, blank and even a digit in that cell leave F3, and "12" has just its two digits
    // to send.
    const Case cases[] = {
        {"123-", "11 01 03 F1 F2 D3"},
        {"123+", "11 01 03 F1 F2 F3"},
        {"123 ", "11 01 03 F1 F2 F3"},
        {"1239", "11 01 03 F1 F2 F3"},
        {"12", "11 01 03 F1 F2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TOrv5250stream s(&log, 24, 80, 0);
        std::vector<std::string> out;
        s.SetSendProc([&](std::span<const std::uint8_t> r) { out.push_back(Hex(r)); });
        s.AddData(test::HostRecord(0x03, "04 11 00 00 11 01 02 1D 47 00 24 00 04 04 52 00 00"));
        s.ProcessData();
        s.Display5250().PutFieldText(2, 4, c.typed);
        s.SetAid(0xF1);
        s.SendInput();
        ASSERT_EQ(1u, out.size());
        EXPECT_EQ(StationRecord(0x00, 0x00, 0x03, std::string("01 01 F1 ") + c.data), out[0]);
    }
}

TEST_F(Stream5250Test, InputWithoutAnInvitationIsNotSent) {
    // No record has come from the host yet, so SendInput must refuse and log the reason.
    stream.SetAid(0xF1);
    stream.SendInput();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ("ERROR:-> You are not invited to send user data to the server.", Errors());
    Host("", 0x02);  // output only: invited, but no input may go
    stream.SendInput();
    EXPECT_TRUE(sent.empty());
}

TEST_F(Stream5250Test, AttributeCharactersInFieldDataGoOutAsTheirAttributeByte) {
    // Nothing is typed here. The field format word 48 00 already has the modified bit set, so the
    // 52 read returns the host's own contents, including the attribute byte 2C between the two
    // letters.
    Host("04 11 00 00 11 01 02 1D 48 00 24 00 04 C1 2C C2 04 52 00 00");
    stream.SetAid(0xF1);
    stream.SendInput();
    EXPECT_EQ(StationRecord(0x00, 0x00, 0x03, "01 01 F1 11 01 03 C1 2C C2"), Sent());
}

TEST_F(Stream5250Test, SaveAndRestoreGiveBackTheScreen) {
    InputScreen("52 00 00");
    // Adds a third field at row 5 column 3, six cells long, and at row 16 an attribute with text
    // outside any field, so that the comparison covers more than input cells.
    Host("04 11 00 00 11 05 02 1D 40 00 27 00 06 11 10 01 22 C8 C9");  // a non-display field
    Type(2, "AB");
    Type(5 * 80 - 80 + 2, "SECRET");
    Screen().SetCursor(85);
    stream.SetMessageText("kept");
    // This is a reference to the live display, which is cleared and restored below. The planes and
    // the field entries are therefore copied before anything changes.
    const auto& d = Screen();
    const std::string chars(d.Chars().begin(), d.Chars().begin() + 1920);
    const std::string flags(d.Flags().begin(), d.Flags().begin() + 1920);
    const std::string attrs(d.AttrCells().begin(), d.AttrCells().begin() + 1920);
    std::vector<TOrv5250FormatEntry> entries;
    for (int k = 1; k <= 3; ++k) entries.push_back(*d.Field(k));

    Host("", 0x01);  // keyboard free when saved
    Host("04 02");
    ASSERT_EQ(1u, sent.size());
    const auto reply = FromHex(sent[0]);
    EXPECT_EQ(0x04, reply[9]);
    // The last byte holds the keyboard state, 00 for free. SavedLockStateComesBack expects 01 for
    // a locked one.
    EXPECT_EQ(0x00, reply.back());
    // The reply is itself a restore command (04 12). 18 50 is the size, 24 by 80, and 01 05 the
    // cursor counted from 0: 1 * 80 + 5 = 85. 00 00 17 4F bounds the whole screen, rows 0 to 23
    // and columns 0 to 79.
    EXPECT_EQ("04 12 FF 18 50 01 05 00 00 17 4F 19", Hex(std::vector<std::uint8_t>(reply.begin() + 10, reply.begin() + 22)));
    // The record keeps the screen's own characters; its dump hides the non-display field.
    EXPECT_NE(std::string::npos, sent[0].find(Hex(std::string("SECRET"))));
    EXPECT_EQ(std::string::npos, Hex(Dumps("DATA STREAM SENT").at(0)).find(Hex(std::string("SECRET"))));
    // The planes are written as pairs of count and value, so the secret also appears there as runs
    // of one: 01 53 for S, 01 45 for E, 01 43 for C. The dump has to hide this form as well as the
    // plain one.
    EXPECT_EQ(std::string::npos, Hex(Dumps("DATA STREAM SENT").at(0)).find("01 53 01 45 01 43"));

    Host("04 40 04 11 00 00 C1");  // clear unit and write over it
    ASSERT_EQ(0, Screen().FieldCount());
    // Forgets the earlier dumps, so that the check at the end finds the dump of the restore record
    // alone.
    log.dumps.clear();
    // Cuts off the ten header bytes and plays the rest back unchanged, as a host does that returns
    // a saved screen.
    Host(Hex(std::vector<std::uint8_t>(reply.begin() + 10, reply.end())));
    EXPECT_EQ("", Errors());
    EXPECT_EQ(chars, std::string(d.Chars().begin(), d.Chars().begin() + 1920));
    EXPECT_EQ(attrs, std::string(d.AttrCells().begin(), d.AttrCells().begin() + 1920));
    // The restore record's own changes are committed, so compare without the changed bit.
    const auto unchanged = [](std::string f) {
        for (char& c : f) c = static_cast<char>(c & ~TOrvdisplay::kChangedFlag);
        return f;
    };
    EXPECT_EQ(unchanged(flags), unchanged(std::string(d.Flags().begin(), d.Flags().begin() + 1920)));
    EXPECT_EQ(85, d.CursorPos());
    EXPECT_EQ(85, stream.InsertCursor());
    EXPECT_TRUE(stream.InsertCursorSet());
    ASSERT_EQ(3, d.FieldCount());
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const auto* e = d.Field(k);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(entries[k - 1].Data, e->Data);
        EXPECT_EQ(entries[k - 1].Row, e->Row);
        EXPECT_EQ(entries[k - 1].Col, e->Col);
        EXPECT_EQ(entries[k - 1].Length, e->Length);
        EXPECT_EQ(entries[k - 1].Modified, e->Modified);
        EXPECT_EQ(entries[k - 1].Attribute, e->Attribute);
        EXPECT_EQ(entries[k - 1].FFW, e->FFW);
    }
    EXPECT_TRUE(stream.GetStatusText().empty());  // saved unlocked
    const auto received = Dumps("DATA STREAM RECEIVED");
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ(std::string::npos, Hex(received[0]).find(Hex(std::string("SECRET"))));
    // Six asterisks in EBCDIC, one for each character of the hidden field.
    EXPECT_NE(std::string::npos, Hex(received[0]).find("5C 5C 5C 5C 5C 5C"));
}

TEST_F(Stream5250Test, SavedLockStateComesBack) {
    Host("04 11 00 00 11 01 02 C1", 0x02);  // output only: locked, no reply pending
    Host("04 02");
    const auto reply = FromHex(sent.at(0));
    EXPECT_EQ(0x01, reply.back());
    // Frees the keyboard after the save, so that the lock seen at the end can have come from the
    // saved byte alone.
    Host("", 0x01);
    EXPECT_TRUE(stream.GetStatusText().empty());
    Host(Hex(std::vector<std::uint8_t>(reply.begin() + 10, reply.end())));
    EXPECT_EQ(TOrv5250stream::kStatusWaiting, stream.GetStatusText());
}

TEST_F(Stream5250Test, PartialSaveAndRestoreTouchOnlyTheWindow) {
    // Rows 2 and 10 lie outside the window; row 3 with its text and row 5 with its field lie
    // inside.
    Host("04 11 00 00 11 02 01 C1 C1 11 03 01 C2 C2 11 05 02 1D 40 00 24 00 03 11 0A 01 C3");
    Host("04 03 00 02 00 02 4F");  // top 2, left 0, depth 2, width 79 (0-based rows 2..4)
    ASSERT_EQ(1u, sent.size());
    const auto reply = FromHex(sent[0]);
    // The window comes back as bounds, not as depth: the last row is 2 + 2 = 04.
    EXPECT_EQ("04 13 FF 18 50 00 00 00 02 04 4F 18", Hex(std::vector<std::uint8_t>(reply.begin() + 10, reply.begin() + 22)));
    // Changes rows 3 and 4 inside the window and rows 10 and 2 outside it, so both effects of the
    // restore can be seen.
    Host("04 11 00 00 11 03 01 D1 D1 11 04 01 D2 11 0A 01 D3 11 02 01 D4");
    Host(Hex(std::vector<std::uint8_t>(reply.begin() + 10, reply.end())));
    EXPECT_EQ("MA", Row(2));      // outside the window: as written after the save
    EXPECT_EQ("BB", Row(3));      // inside: as saved
    // The K written here after the save is gone, because the empty cells of the window are
    // restored too.
    EXPECT_EQ("", Row(4));
    EXPECT_EQ(".@...@", Row(5));
    EXPECT_EQ("L", Row(10));
    EXPECT_EQ(1, Screen().FieldCount());
}

TEST_F(Stream5250Test, RestoreSkipsFieldsOutsideTheScreen) {
    // A whole-screen restore of blank planes and two fields, the first at row 0.
    std::string planes;
    // A run is a count and a value. F0 is 240, and 8 * 240 = 1920 cells, so 24 runs fill three
    // planes with nulls.
    for (int run = 0; run < 3 * 8; ++run) planes += "F0 00 ";  // 8 runs of 240 cells per plane
    // After the attribute 24 come row 00 and column 05, and 00 02 further on is the length, the
    // three numbers of the error text. The entry is complete, so the reader can step over it and
    // find the good one behind it.
    const std::string bad = "40 00 00 00 24 00 05 00 08 00 02 01 00 FF 01 00 00";
    const std::string good = "40 00 00 00 24 02 05 02 08 00 02 01 00 FF 02 41 42";
    Host("04 12 FF 18 50 00 00 00 00 17 4F 19 " + planes + "02 " + bad + " " + good + " 00");
    EXPECT_EQ("ERROR:-> Restore indicates an invalid field. Row:0; Col:5; Length:2", Errors());
    EXPECT_EQ(1, Screen().FieldCount());
    // The good entry keeps its own number 2. Skipping the first field does not move it up to 1.
    ASSERT_NE(nullptr, Screen().Field(2));
    // The size 4 keeps the two nulls, which are part of the stored field data.
    EXPECT_EQ(std::string("AB\0\0", 4), Screen().Field(2)->Data);
}

TEST_F(Stream5250Test, SaveRefusesAScreenTooLargeForOneRecord) {
    TOrv5250stream wide(&log, 27, 132, 0);
    wide.SetSendProc([&](std::span<const std::uint8_t> r) { sent.push_back(Hex(r)); });
    // 04 20 00 switches to the alternate size, so the save has to cover 27 by 132 cells, and the
    // field is 0B B8 = 3000 cells long.
    std::string data = "04 20 00 04 11 00 00 11 01 00 1D 24 0B B8";
    // An attribute and a letter take turns, so neighbouring cells never match and run coding saves
    // nothing: 2 * 1781 = 3562 cells cost two bytes each in the character plane alone.
    for (int i = 0; i < 1781; ++i) data += " 22 C1";
    wide.AddData(test::HostRecord(0x03, data + " 04 02"));
    wide.ProcessData();
    EXPECT_TRUE(sent.empty());
    ASSERT_FALSE(log.At(1).empty());
    // rfind with position 0 tests for a prefix. The byte count between the two text parts is left
    // open on purpose of the comparison.
    EXPECT_EQ(0u, log.At(1).back().rfind("ERROR:-> Record of ", 0));
    EXPECT_NE(std::string::npos, log.At(1).back().find(" data bytes is too long to send."));
}

TEST_F(Stream5250Test, QueryReplies) {
    struct Case {
        const char* name;
        const char* type;
        int rows;
        int cols;
        int option;
        bool extended;
        const char* reply;
    };
    // Type and model fill seven bytes, so 5251-11 gives F5 F2 F5 F1 40 F1 F1, and of the model C01
    // only C3 is sent, behind two blanks. The extended query changes the length byte (40 against
    // 3A) and a later one (5C against 00).
    const Case cases[] = {
        {"colour 3179, extended", "IBM-3179-2", 24, 80, 0, true,
         "00 00 88 00 40 D9 70 80 06 00 01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 F3 F1 F7 F9 F2 "
         "00 00 02 00 00 00 00 00 00 01 00 00 00 00 00 11 00 00 5C 18 00 00 00 00 00 00 00 00 00"},
        {"monochrome 5251", "IBM-5251-11", 24, 80, 1, false,
         "00 00 88 00 3A D9 70 80 06 00 01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 F5 F2 F5 F1 40 "
         "F1 F1 02 00 00 00 00 00 00 01 00 00 00 00 00 10 00 00 00 18 00 00 00 00 00 00 00 00 00"},
        {"wide 3477", "IBM-3477-FC", 27, 132, 0, true,
         "00 00 88 00 40 D9 70 80 06 00 01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 F3 F4 F7 F7 40 "
         "C6 C3 02 00 00 00 00 00 00 01 00 00 00 00 00 21 00 00 5C 18 00 00 00 00 00 00 00 00 00"},
        {"other length", "IBM-5555-C01", 24, 80, 0, false,
         "00 00 88 00 3A D9 70 80 06 00 01 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 F5 F5 F5 F5 40 "
         "40 C3 02 00 00 00 00 00 00 01 00 00 00 00 00 11 00 00 00 18 00 00 00 00 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TOrv5250stream s(&log, c.rows, c.cols, c.option);
        std::vector<std::string> out;
        s.SetSendProc([&](std::span<const std::uint8_t> r) { out.push_back(Hex(r)); });
        // Type and extended flag must be set before ProcessData, because the reply is built as
        // soon as the query is read.
        s.SetTerminalType(c.type);
        s.SetExtendedQuery(c.extended);
        s.AddData(test::HostRecord(0x00, "04 F3 00 05 D9 70 00"));
        s.ProcessData();
        ASSERT_EQ(1u, out.size());
        EXPECT_EQ(StationRecord(0x00, 0x00, 0x03, c.reply), out[0]);
    }
}

TEST_F(Stream5250Test, StationStateReply) {
    // Unlike a screen read, this query does not end the record: the write behind it still runs and
    // puts the A in row 1.
    Host("04 F3 00 06 D9 72 00 00 04 11 00 00 C1");
    EXPECT_EQ(StationRecord(0x00, 0x00, 0x03, "00 00 88 00 09 D9 72 80 00 03 01 00"), Sent());
    EXPECT_EQ("A", Row(1));
}

TEST_F(Stream5250Test, StructuredFieldsAreSkippedByTheirLength) {
    // The length counts its own two bytes: 00 08 covers D9 50 00 11 22 33, and 00 05 covers 11 22
    // 33. If the skip were wrong, a 11 inside would be taken for an address order.
    Host("04 F3 00 08 D9 50 00 11 22 33 04 11 00 00 C1 04 F4 00 05 11 22 33 04 11 00 00 C2");
    EXPECT_EQ("", Errors());
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ("B", Row(1));
}

TEST_F(Stream5250Test, HostTextAheadOfTheFirstRecord) {
    // Plain ASCII that comes before the record header goes to the screen as it is, and the record
    // behind it must still be recognised.
    auto bytes = FromHex("0D 0A 48 65 6C 6C 6F");
    const auto record = test::HostRecord(0x01, "");
    bytes.insert(bytes.end(), record.begin(), record.end());
    Feed(bytes);
    EXPECT_EQ("\r\nHello", Row(1));
    EXPECT_TRUE(stream.Invited());
    EXPECT_EQ("", Errors());
}

TEST_F(Stream5250Test, RecordWhoseLengthStartsWith0x0DIsARecord) {
    std::string data = "04 11 00 00 C1 C1";
    // Pads with two-byte commands to a total of 0x0D00 = 3328 bytes: 10 of header, 6 of data above
    // and 1656 pairs. The first length byte is then 0D, the same as the carriage return that can
    // begin host text.
    for (int i = 0; i < (0x0D00 - 10 - 6) / 2; ++i) data += " 04 50";
    const auto record = test::HostRecord(0x03, data);
    ASSERT_EQ(0x0D, record[0]);
    Feed(record);
    EXPECT_EQ("AA", Row(1));
    EXPECT_EQ("", Errors());
}

TEST_F(Stream5250Test, MalformedHeaders) {
    Feed(FromHex("00 05 12"));
    EXPECT_EQ("ERROR:-> Record of 3 bytes is shorter than its header.", Errors());
    log.lines.clear();
    // The header states 0x20 = 32 bytes but 15 arrive. The mismatch is logged and the data is
    // still carried out, as the A in row 1 shows.
    Feed(FromHex("00 20 12 A0 00 00 04 00 00 03 04 11 00 00 C1"));
    EXPECT_EQ("ERROR:-> Record length 32 does not match the 15 bytes received.", Errors());
    EXPECT_EQ("A", Row(1));
}

TEST_F(Stream5250Test, ReceivedRecordsAreDumpedBeforeTheirReplies) {
    Host("04 F3 00 06 D9 72 00 00");
    ASSERT_EQ(2u, log.dumps.size());
    // The sizes include the ten-byte header: 10 + 8 for the query, 10 + 12 for the reply. A reply
    // dumped first would swap the two entries.
    EXPECT_EQ("DATA STREAM RECEIVED (EBCDIC): 18 BYTES", log.dumps[0].title);
    EXPECT_TRUE(log.dumps[0].ebcdic);
    EXPECT_EQ(6, log.dumps[0].level);
    EXPECT_EQ("DATA STREAM SENT (EBCDIC): 22 BYTES", log.dumps[1].title);
}

TEST_F(Stream5250Test, InputFromANonDisplayFieldIsHiddenInTheDump) {
    Host("04 11 00 00 11 01 02 1D 40 00 27 00 08 11 02 02 1D 40 00 24 00 04 04 52 00 00");
    Type(2, "PASSW0RD");
    Type(82, "USER");
    stream.SetAid(0xF1);
    stream.SendInput();
    ASSERT_EQ(1u, sent.size());
    // The host must get the real password, so masking may touch the dump's copy and not the
    // record.
    EXPECT_NE(std::string::npos, sent[0].find(Ebc("PASSW0RD")));
    const auto dumps = Dumps("DATA STREAM SENT");
    ASSERT_EQ(1u, dumps.size());
    EXPECT_EQ(std::string::npos, Hex(dumps[0]).find(Ebc("PASSW0RD")));
    // Eight asterisks replace the eight characters, so the following address and the visible field
    // stay at their offsets and remain readable.
    EXPECT_NE(std::string::npos, Hex(dumps[0]).find("5C 5C 5C 5C 5C 5C 5C 5C 11 02 03 " + Ebc("USER")));
}

TEST_F(Stream5250Test, AnExceptionInAHandlerDropsTheRecordAndTheSessionGoesOn) {
    // The exception is raised in the middle of a record. It must not leave the stream, which
    // reports the record as Dropped and keeps no bytes of it pending.
    stream.SetOnMessageOn([](TOrv5250stream&) { throw std::runtime_error("boom"); });
    EXPECT_EQ(RecordStatus::Dropped, Host("04 11 00 00 C1", 0x0B));
    EXPECT_EQ("ERROR:-> Record dropped: boom", Errors());
    EXPECT_EQ(0, stream.PendingCount());
    EXPECT_EQ(RecordStatus::Applied, Host("04 11 00 00 C2"));
    EXPECT_EQ("B", Row(1));
}

TEST_F(Stream5250Test, SendRecordRefusesDataBeyondTheLimit) {
    const std::vector<std::uint8_t> data(TOrv5250stream::kMaxRecordData + 1, 0x40);
    EXPECT_FALSE(stream.SendRecord(data, 0x00, 0x00, 0x03));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ("ERROR:-> Record of 16384 data bytes is too long to send.", Errors());
    const std::vector<std::uint8_t> most(TOrv5250stream::kMaxRecordData, 0xFF);
    EXPECT_TRUE(stream.SendRecord(most, 0x00, 0x00, 0x03));
    ASSERT_EQ(1u, wire.size());
    // The limit counts data bytes before Telnet doubles each FF, so the largest record may grow to
    // 10 + 2 * 16383 = 32776 bytes on the wire.
    EXPECT_EQ(10 + 2 * TOrv5250stream::kMaxRecordData, wire[0].size());
}

TEST_F(Stream5250Test, TwoStreamsFedInTurnDoNotDisturbEachOther) {
    TOrv5250stream other(&log, 24, 80, 0);
    const auto first = test::HostRecord(0x03, "04 11 00 00 11 01 01 C1 C2 C3");
    const auto second = test::HostRecord(0x03, "04 11 00 00 11 02 01 D1 D2");
    // Both streams are cut inside the ten-byte header, at 7 and at 5 bytes, so each must keep its
    // partial record to itself.
    stream.AddData(std::span(first).first(7));
    other.AddData(std::span(second).first(5));
    stream.AddData(std::span(first).subspan(7));
    other.AddData(std::span(second).subspan(5));
    stream.ProcessData();
    other.ProcessData();
    EXPECT_EQ("ABC", Row(1));
    EXPECT_EQ("", Row(2));
    const auto& o = other.Display5250();
    EXPECT_EQ('J', o.Chars()[80]);
    EXPECT_EQ(0, o.Chars()[0]);
}

}  // namespace
}  // namespace orv
