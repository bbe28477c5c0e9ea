// The 3270 interpreter applied to host records: commands, orders, write control
// characters, session records and malformed input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/tn3270/Stream3270Harness.h"

namespace orv {
namespace {

using test::Stream3270Harness;
using D = TOrv3270display;

// One row of the screen table: the records go in order into a fresh stream, and the expectations
// describe the screen after them. In "EW erases first" the first record leaves "AAA" and the
// second leaves only "B", so the nulls after it prove the erase.
struct ScreenCase {
    const char* name;
    const char* hexIn;  // records, separated by "|"
    int from;           // first cell shown
    // The length of this string also sets how many cells are compared, so a trailing "." asserts
    // that nothing was written past the expected text.
    const char* cells;  // "." null, "@" attribute
    // Moved by IC, or by text sent without a command. A plain Write or Erase/Write advances only
    // the buffer address, so most rows that write text still expect 0.
    int cursor;
    // "SYSTEM" is expected while the keyboard stays locked. Bit 0x02 of the write control
    // character restores it, so C2 gives an empty status and C0 does not.
    const char* status;
};

// EBCDIC: C1 "A", C2 "B", C3 "C", 40 blank. Addresses: 40 40 cell 0, 40 C5 cell 5,
// C1 50 cell 80 (12-bit), 00 50 cell 80 (14-bit), 5D 7F cell 1919.
const ScreenCase kScreenCases[] = {
    {"W text, keyboard restored", "F1 C2 C1 C2 C3", 0, "ABC.", 0, ""},
    {"W without restore keeps the status", "F1 C0 C1", 0, "A.", 0, "SYSTEM"},
    {"EW erases first", "F1 C0 C1 C1 C1 | F5 C2 C2", 0, "B...", 0, ""},
    {"EW without restore locks", "F5 C0 C1", 0, "A.", 0, "SYSTEM"},
    {"local command codes", "01 C0 C1 C1 | 05 C2 C2", 0, "B.", 0, ""},
    {"SBA coded address", "F5 C2 11 C1 50 C1", 80, "A.", 0, ""},
    {"SBA binary address", "F5 C2 11 00 50 C1", 80, "A.", 0, ""},
    {"SBA to cell 0", "F5 C2 11 40 C5 11 40 40 C1", 0, "A.", 0, ""},
    {"IC", "F5 C2 11 40 C5 13 C1", 5, "A.", 5, ""},
    {"SF", "F5 C2 1D 60 C1", 0, "@A.", 0, ""},
    {"SFE", "F5 C2 29 02 C0 60 42 F2 C1", 0, "@A.", 0, ""},
    {"SFE without a basic attribute", "F5 C2 29 01 42 F2 C1", 0, "@A.", 0, ""},
    {"SA then text", "F5 C2 28 42 F4 C1 28 00 00 C2", 0, "AB.", 0, ""},
    {"SA field attribute", "F5 C2 28 C0 60 C1", 0, "@A.", 0, ""},
    {"MF with attribute", "F5 C2 1D 40 11 40 40 2C 01 C0 60 C1", 0, "@A.", 0, ""},
    {"MF without attribute only advances", "F5 C2 2C 01 42 F2 C1", 0, ".A", 0, ""},
    {"PT to the next unprotected field", "F5 C2 1D 60 C1 1D 40 C2 11 40 40 05 C3", 0, "@A@C", 0, ""},
    {"PT after text nulls the rest of the field", "F5 C2 1D 40 C1 C1 C1 1D 60 11 40 C1 C2 05 13", 0, "@B..@", 0,
     ""},
    {"PT right after an order nulls nothing", "F5 C2 1D 40 C1 C1 C1 1D 60 11 40 C1 05 13", 0, "@AAA@", 0, ""},
    {"EUA erases unprotected cells", "F5 C2 1D 40 C1 C1 1D 60 C2 C2 1D 40 C3 C3 11 40 40 12 40 C9 13", 0,
     "@..@BB@..", 9, ""},
    {"EUA to the current address erases all", "F5 C2 1D 40 C1 C1 1D 60 C2 C2 11 40 C1 12 40 C1", 0, "@..@BB", 0,
     ""},
    {"RA", "F5 C2 3C 40 C5 C1 13", 0, "AAAAA.", 5, ""},
    {"RA to the current address fills all", "F5 C2 11 40 C5 3C 40 C5 C1", 1917, "AAAAAA", 0, ""},
    {"RA wraps", "F5 C2 11 5D 7E 3C 40 C2 C1", 1917, ".AAAA.", 0, ""},
    {"RA over an attribute removes it", "F5 C2 1D 60 11 40 40 3C 40 C3 C1", 0, "AAA.", 0, ""},
    {"RA with graphic escape, escape off", "F5 C2 3C 40 C2 08 C1", 0, "AA.", 0, ""},
    {"GE, escape off, translates", "F5 C2 08 C1", 0, "A.", 0, ""},
    {"text over an attribute removes it", "F5 C2 1D 60 11 40 40 C1", 0, "A.", 0, ""},
    {"control characters show as blanks", "F5 C2 0C 0D 15 19 FF C1", 0, "     A", 0, ""},
    {"a null byte stays null", "F5 C2 C1 00 C2", 0, "A.B", 0, ""},
    {"control character over an attribute leaves a null", "F5 C2 1D 60 11 40 40 15 C1", 0, ".A", 0, ""},
    {"text without command follows the cursor", "C1 C2 C3", 0, "ABC.", 3, ""},
    {"new line in unformatted text", "C1 15 C2", 79, ".B.", 81, ""},
    {"new line nulls the rest of the row", "F5 C0 C1 C1 C1 C1 C1 | C2 C2 15", 0, "BB....", 80, ""},
    {"new line on the last row goes to cell 0", "F5 C0 11 5D F0 13 | C1 15", 1904, "A.", 0, ""},
    {"command 03 does nothing", "03 C1", 0, "..", 0, "SYSTEM"},
};

// Runs each row on its own harness, so fields, cursor and status cannot leak from one row to the
// next. The row name goes with each failure because the loop reports the same source line for
// every row.
TEST(Stream3270Screen, CommandsAndOrders) {
    for (const auto& c : kScreenCases) {
        Stream3270Harness h;
        EXPECT_EQ(h.Feed(c.hexIn), RecordStatus::Applied) << c.name << ": " << h.stream.LastFault();
        const std::string cells(c.cells);
        // Reading wraps at the end of the buffer. In "RA wraps" the order starts at 5D 7E, cell
        // 1918, and stops before cell 2, so six cells from 1917 are 1917, 1918, 1919, 0, 1 and 2,
        // shown as ".AAAA.".
        EXPECT_EQ(h.Cells(c.from, static_cast<int>(cells.size())), cells) << c.name;
        EXPECT_EQ(h.Screen().CursorPos(), c.cursor) << c.name;
        EXPECT_EQ(h.stream.GetStatusText(), c.status) << c.name;
    }
}

// One row of the malformed-input table. The faulty record is the last one in hexIn; rows with a
// "|" first write the "A" in a good record, because their faulty record cannot carry it itself.
struct StreamFaultCase {
    const char* name;
    const char* hexIn;
    // The exact fault text, without the "Record dropped: " prefix that the log line adds.
    const char* fault;
};

// Each record writes "A" to cell 0 first: what came before the fault stays.
const StreamFaultCase kStreamFaultCases[] = {
    {"SBA without address", "F5 C2 C1 11", "SBA: missing buffer address"},
    {"SBA with half an address", "F5 C2 C1 11 40", "SBA: missing buffer address"},
    {"SBA binary address beyond the buffer", "F5 C2 C1 11 07 80", "SBA: address 1920 outside the buffer of 1920 cells"},
    {"SBA coded address beyond the buffer", "F5 C2 C1 11 7F 7F", "SBA: address 4095 outside the buffer of 1920 cells"},
    {"EUA without address", "F5 C2 C1 12 40", "EUA: missing buffer address"},
    {"EUA beyond the buffer", "F5 C2 C1 12 07 80", "EUA: address 1920 outside the buffer of 1920 cells"},
    {"RA without address", "F5 C2 C1 3C 40", "RA: missing buffer address"},
    {"RA without character", "F5 C2 C1 3C 40 C5", "RA: missing character"},
    {"RA with a graphic escape but no character", "F5 C2 C1 3C 40 C5 08", "RA: missing graphic-escape character"},
    {"RA beyond the buffer", "F5 C2 C1 3C 07 80 C2", "RA: address 1920 outside the buffer of 1920 cells"},
    {"GE without character", "F5 C2 C1 08", "GE: missing character"},
    {"SF without attribute", "F5 C2 C1 1D", "SF: missing attribute"},
    {"SA without value", "F5 C2 C1 28 42", "SA: missing attribute type and value"},
    {"SFE without count", "F5 C2 C1 29", "SFE: missing pair count"},
    {"SFE with pairs cut short", "F5 C2 C1 29 02 C0 60 42", "SFE: missing attribute pairs"},
    {"MF without count", "F5 C2 C1 2C", "MF: missing pair count"},
    {"MF with pairs cut short", "F5 C2 C1 2C 01 C0", "MF: missing attribute pairs"},
    {"W without write control character", "F5 C2 C1 | F1", "Write: missing write control character"},
    {"WSF with two bytes", "F5 C2 C1 | F3 00 05", "WSF too small"},
    {"WSF length below its header", "F5 C2 C1 | F3 00 02 01", "WSF too small"},
    {"WSF length beyond the record", "F5 C2 C1 | F3 00 09 40 00 F5", "WSF length 9 beyond the record (5 bytes)"},
    {"Read Partition too small", "F5 C2 C1 | F3 00 04 01 FF", "WSF-RP too small"},
    {"Read Partition not a query", "F5 C2 C1 | F3 00 05 01 FF 05", "WSF-RP not a query op"},
    {"Read Partition bad partition", "F5 C2 C1 | F3 00 05 01 00 02", "WSF-RP invalid PID"},
    {"Set Reply Mode too small", "F5 C2 C1 | F3 00 04 09 00", "WSF-OBDS too small"},
    {"Set Reply Mode bad partition", "F5 C2 C1 | F3 00 05 09 01 00", "WSF-OBDS invalid PID"},
    {"Outbound 3270DS too small", "F5 C2 C1 | F3 00 04 40 00", "WSF-OBDS too small"},
    {"Outbound 3270DS bad partition", "F5 C2 C1 | F3 00 05 40 01 F5", "WSF-OBDS invalid PID"},
    {"Outbound 3270DS unsupported command", "F5 C2 C1 | F3 00 05 40 00 F2", "WSF-OBDS unsupported"},
    {"Outbound 3270DS with a faulty write", "F5 C2 C1 | F3 00 07 40 00 F1 C2 11", "SBA: missing buffer address"},
};

// A fault ends its own record and nothing more: cells written before it stay, the unread bytes go,
// and the stream accepts the next record.
TEST(Stream3270Screen, MalformedRecordsAreDroppedAndLogged) {
    for (const auto& c : kStreamFaultCases) {
        Stream3270Harness h;
        EXPECT_EQ(h.Feed(c.hexIn), RecordStatus::Dropped) << c.name;
        // The address rows sit on the limit. 07 80 is the 14-bit address 0x780 = 1920, one past
        // the last cell 1919, and the coded 7F 7F gives 63 * 64 + 63 = 4095.
        EXPECT_EQ(h.stream.LastFault(), c.fault) << c.name;
        // Comparing the whole list also proves that a fault is logged once and that nothing else
        // is logged at this level.
        EXPECT_EQ(h.log.At(1), std::vector<std::string>{std::string("Record dropped: ") + c.fault}) << c.name;
        EXPECT_EQ(h.Cells(0, 1), "A") << c.name;
        // Bytes left over from the dropped record would be taken as the start of the next one.
        EXPECT_EQ(h.stream.PendingCount(), 0) << c.name;
        // The session goes on with the next record.
        EXPECT_EQ(h.Feed("F1 C2 C2"), RecordStatus::Applied) << c.name;
        // The faulty records move no cursor, so this Write starts at cell 0 and its "B" replaces
        // the "A".
        EXPECT_EQ(h.Cells(0, 1), "B") << c.name;
        // The fault text belongs to the latest record, so a record that succeeds has to clear it.
        EXPECT_TRUE(h.stream.LastFault().empty()) << c.name;
    }
}

// One record builds two fields: SFE puts an attribute in cell 0, "A" follows in 1, SA type C0 puts
// a second attribute in 2, "B" takes 3, and "C" takes 4 after the SA reset.
TEST(Stream3270Screen, AttributesColoursAndValidation) {
    Stream3270Harness h;
    // SFE: protected field, red, validation 0x20; SA colour then a field attribute through SA.
    h.Feed("F5 C2 29 03 C0 60 42 F2 C1 20 C1 28 42 F4 28 41 F1 28 C0 40 C2 28 00 00 C3");
    EXPECT_EQ(h.Cells(0, 5), "@A@BC");
    // The pairs of the SFE are stored in separate planes of the same cell: C0 as attribute, 42 as
    // colour, C1 as validation.
    EXPECT_EQ(h.PlaneAt(D::kAttrPlane, 0), 0x60);
    EXPECT_EQ(h.PlaneAt(D::kColorPlane, 0), 0xF2);
    EXPECT_EQ(h.PlaneAt(D::kValidationPlane, 0), 0x20);
    EXPECT_EQ(h.PlaneAt(D::kColorPlane, 1), 0);  // SFE leaves no colour for the text after it
    EXPECT_EQ(h.PlaneAt(D::kAttrPlane, 2), 0x40);
    EXPECT_EQ(h.PlaneAt(D::kColorPlane, 2), 0xF4);      // SA field attribute takes the SA colour
    EXPECT_EQ(h.PlaneAt(D::kHighlightPlane, 2), 0xF1);
    EXPECT_EQ(h.PlaneAt(D::kColorPlane, 3), 0xF4);
    EXPECT_EQ(h.PlaneAt(D::kColorPlane, 4), 0);  // after SA reset
    // The colour plane of cell 1 is 0, so the displayed colour falls back to that of the attribute
    // in cell 0. F2 contributes its low bits, 2, which the cell attribute holds from bit 3
    // upwards.
    EXPECT_EQ(h.Screen().GetCellAttr(1), 2 << 3);  // the colour of its field
    // Bit 0x20 is the protected bit of the field attribute 0x60, found here from a text cell
    // inside the field.
    EXPECT_TRUE(h.Screen().GetFieldAttrByte(1) & 0x20);
}

// MF changes only the attribute types it names. The SFE sets attribute 40 and colour F5, then MF
// at cell 0 names C0 and 41, so the colour must survive.
TEST(Stream3270Screen, ModifyFieldKeepsOrReplacesTheAttribute) {
    Stream3270Harness h;
    h.Feed("F5 C2 29 02 C0 40 42 F5 C1 11 40 40 2C 02 C0 61 41 F2");
    EXPECT_EQ(h.PlaneAt(D::kAttrPlane, 0), 0x61);
    EXPECT_EQ(h.PlaneAt(D::kColorPlane, 0), 0xF5);  // kept from the attribute cell
    EXPECT_EQ(h.PlaneAt(D::kHighlightPlane, 0), 0xF2);
    // 0x61 has the modified bit 0x01 set. The query is made on text cell 1, so it must look up the
    // attribute in cell 0.
    EXPECT_TRUE(h.Screen().IsModified(1));
    // MF rewrites the attribute cell alone; the text of the field stays.
    EXPECT_EQ(h.Cells(1, 1), "A");
}

// With graphic escape enabled the host byte is stored untranslated and the GE plane marks it. The
// record reaches this in three ways: the GE order, SA character set F1, and RA with an escaped
// character.
TEST(Stream3270Screen, GraphicEscapeKeepsTheHostByte) {
    Stream3270Harness h;
    // Without this switch the same orders translate the byte as ordinary text, as the GE rows of
    // the screen table expect.
    h.stream.SetEnableGE(true);
    h.Feed("F5 C2 08 AD 28 43 F1 BA 28 43 00 C1 3C 40 C6 08 AE");
    EXPECT_EQ(h.PlaneAt(D::kCharPlane, 0), 0xAD);
    EXPECT_EQ(h.PlaneAt(D::kGePlane, 0), 1);
    EXPECT_EQ(h.PlaneAt(D::kCharPlane, 1), 0xBA);  // character set F1: untranslated
    EXPECT_EQ(h.PlaneAt(D::kGePlane, 1), 1);
    // SA 43 00 ends the character set, so C1 is translated again and its GE mark is 0.
    EXPECT_EQ(h.Cells(2, 1), "A");
    EXPECT_EQ(h.PlaneAt(D::kGePlane, 2), 0);
    // RA starts at cell 3 and stops before cell 6, so cell 4 lies in the middle of the run.
    EXPECT_EQ(h.PlaneAt(D::kCharPlane, 4), 0xAE);
    // The low bit of the cell attribute carries the GE mark to whoever draws the cell.
    EXPECT_EQ(h.Screen().GetCellAttr(0) & 1, 1);
}

// The erase commands choose the size: F5 the default, 7E and its local form 0D the alternate. The
// resize must come before the orders, since address 07 D0 = 2000 is outside 1920 cells but inside
// 27 * 132 = 3564.
TEST(Stream3270Screen, EraseWriteAlternateTakesTheModelSize) {
    Stream3270Harness h(27, 132);
    // The alternate size given to the harness is not used until a command asks for it.
    EXPECT_EQ(h.Screen().GetSize(), 1920);
    h.Feed("7E C2 11 07 D0 C1");
    EXPECT_EQ(h.Screen().Rows(), 27);
    EXPECT_EQ(h.Screen().Cols(), 132);
    EXPECT_EQ(h.Cells(2000, 1), "A");
    h.Feed("F5 C2");
    EXPECT_EQ(h.Screen().Cols(), 80);
    h.Feed("0D C2");
    EXPECT_EQ(h.Screen().GetSize(), 3564);
    EXPECT_EQ(h.Cells(2000, 1), ".");  // nothing of the earlier large screen shows again
}

// Takes the write control bits apart: 0x01 resets modified tags, 0x02 restores the keyboard and
// clears the AID, 0x04 sounds the alarm.
TEST(Stream3270Wcc, ResetMdtAlarmAndRestore) {
    Stream3270Harness h;
    // Attribute 41 has the modified bit set, so there is a tag to reset later.
    h.Feed("F5 C0 1D 41 C1 11 40 C5 1D 60");
    EXPECT_TRUE(h.Screen().IsModified(0));
    h.stream.SetAid(0x7D);
    h.Feed("F1 05");  // reset MDT, alarm, no restore
    EXPECT_FALSE(h.Screen().IsModified(0));
    EXPECT_EQ(h.stream.AlarmCount(), 1);
    // Without the restore bit the operator's key stays recorded; only the next record, with 0x02,
    // puts 0x60, no AID, in its place.
    EXPECT_EQ(h.stream.Aid(), 0x7D);
    EXPECT_EQ(h.stream.GetStatusText(), "SYSTEM");
    h.Feed("F1 02");
    EXPECT_EQ(h.stream.AlarmCount(), 0);  // counted per record
    EXPECT_EQ(h.stream.Aid(), 0x60);
    EXPECT_EQ(h.stream.GetStatusText(), "");
}

// A Write of its control character alone writes no cell: the session's copy of the screen
// is then not compared again. Anything more, or a modified tag to reset, is a write.
TEST(Stream3270Wcc, AWriteOfTheControlCharacterAloneLeavesTheBufferUnwritten) {
    // Only the address matters: it identifies who marked the buffer and who asks about it, and the
    // value is not used.
    const int reader = 0;
    const struct {
        const char* name;
        const char* record;
        // Whether the buffer counts as written, which is wider than whether a cell changed: an
        // address order alone changes no cell and still counts.
        bool writes;
    } cases[] = {
        {"restore and reset", "F1 C3", false},
        {"restore only", "F1 C2", false},
        {"an address order", "F1 C2 11 40 C5", true},
        {"a character", "F1 C2 C1", true},
        {"an erase", "F5 C2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stream3270Harness h;
        // Attributes 60 and 40 have the modified bit clear, so the reset bit in F1 C3 finds
        // nothing to change.
        h.Feed("F5 C2 1D 60 C1 11 40 C5 1D 40");
        // The mark comes after the setup record; otherwise the setup's own writes would count.
        h.Screen().MarkUnwritten(&reader);
        h.Feed(c.record);
        EXPECT_EQ(!c.writes, h.Screen().UnwrittenSince(&reader));
    }
    Stream3270Harness h;
    h.Feed("F5 C2 1D 41 C1");  // a modified field
    h.Screen().MarkUnwritten(&reader);
    h.Feed("F1 C3");
    EXPECT_FALSE(h.Screen().UnwrittenSince(&reader)) << "its modified tag was reset";
}

// Start print, bit 0x08, switches the screen to the print line length and saves the old width. The
// width returns with a write that does not print or with the first order in the text.
TEST(Stream3270Wcc, StartPrintSetsTheLineLengthAndOrdersRestoreIt) {
    struct Case {
        std::uint8_t wcc;
        int cols;
        bool fixed;
    };
    // Bits 0x30 choose the line: 00 gives 132 columns without a fixed length, 10 gives 40, 20
    // gives 64 and 30 gives 80.
    const Case cases[] = {{0x08, 132, false}, {0x18, 40, true}, {0x28, 64, true}, {0x38, 80, true}};
    for (const auto& c : cases) {
        Stream3270Harness h;
        h.Feed(test::Hex(std::vector<std::uint8_t>{0xF1, c.wcc, 0xC1}));
        EXPECT_EQ(h.Screen().Cols(), c.cols) << int{c.wcc};
        // For 0x38 the print width equals the screen width, so the column check alone could not
        // tell that anything was saved; this value can.
        EXPECT_EQ(h.stream.SavedCols(), 80) << int{c.wcc};
        EXPECT_EQ(h.stream.FixedLineLength(), c.fixed) << int{c.wcc};
        EXPECT_TRUE(h.stream.RecordFlag()) << int{c.wcc};
        EXPECT_FALSE(h.stream.FormattedInput()) << int{c.wcc};
        h.Feed("F1 00");  // a write without start print restores the columns
        EXPECT_EQ(h.Screen().Cols(), 80) << int{c.wcc};
        // 0 means that no width is waiting to be restored.
        EXPECT_EQ(h.stream.SavedCols(), 0) << int{c.wcc};
        // Fixed is the resting state, so 0x08, which cleared it, must set it again here.
        EXPECT_TRUE(h.stream.FixedLineLength()) << int{c.wcc};
        EXPECT_FALSE(h.stream.RecordFlag()) << int{c.wcc};

        // A fresh stream, because the first one has already had its width restored. The SBA comes
        // before the text in the same printing write.
        Stream3270Harness o;
        o.Feed(test::Hex(std::vector<std::uint8_t>{0xF1, c.wcc, 0x11, 0x40, 0x40, 0xC1}));
        EXPECT_EQ(o.Screen().Cols(), 80) << int{c.wcc};  // so does the first order
        EXPECT_EQ(o.stream.SavedCols(), 0) << int{c.wcc};
    }
}

// Erase/Write normally returns to the default 24 rows. With start print it must keep the 32 rows
// set by the alternate command; 0x38 asks for 80 columns, so the width does not change either.
TEST(Stream3270Wcc, EraseWriteWithStartPrintKeepsTheSize) {
    Stream3270Harness h;
    h.Feed("7E C2");
    ASSERT_EQ(h.Screen().Rows(), 32);
    h.Feed("F5 38 C1");
    EXPECT_EQ(h.Screen().Rows(), 32);
    EXPECT_EQ(h.Screen().Cols(), 80);
}

// The limit is rows times print columns against the cells of the buffer, here 66 * 132 = 8712. A
// refusal leaves the width as it was and writes a log line.
TEST(Stream3270Wcc, StartPrintBeyondTheBufferIsRefused) {
    Stream3270Harness h(66, 132);
    h.Feed("7E C2");
    ASSERT_EQ(h.Screen().GetSize(), 8712);
    h.Feed("F1 18");  // 40 columns: fits
    EXPECT_EQ(h.Screen().Cols(), 40);
    // F1 00 gives back the width saved by the 40-column print, so the next part starts from the
    // plain alternate size.
    h.Feed("F1 00 | 7E C2");
    // 100 * 80 = 8000 cells still fit, while a 132-column line would need 13200.
    h.Screen().SetSize(100, 80);
    h.Feed("F1 08");  // 100 × 132 would not fit
    EXPECT_EQ(h.Screen().Cols(), 80);
    EXPECT_EQ(h.log.At(1), std::vector<std::string>{"Print line of 132 columns refused: the buffer holds 8712 cells"});
}

// The setup has protected fields at 0 and 6 and unprotected ones at 3 and 8. Only "BB" and "D" may
// go, and the attributes stay.
TEST(Stream3270Commands, EraseAllUnprotected) {
    Stream3270Harness h;
    h.Feed("F5 C2 1D 60 C1 C1 1D 41 C2 C2 1D 60 C3 1D 40 C4 11 40 C5 13");
    h.stream.SetAid(0x7D);
    EXPECT_EQ(h.Feed("6F"), RecordStatus::Applied);
    EXPECT_EQ(h.Cells(0, 10), "@AA@..@C@.");
    // The field began with attribute 41, so the command must also clear modified tags.
    EXPECT_FALSE(h.Screen().IsModified(3));
    // The setup left the cursor at 5; the command moves it to the first unprotected cell, just
    // after the attribute in 3.
    EXPECT_EQ(h.Screen().CursorPos(), 4);
    EXPECT_EQ(h.stream.Aid(), 0x60);
    EXPECT_EQ(h.stream.GetStatusText(), "");
}

// A printer has no operator input to return, so the read commands must produce no reply. The rest
// checks how control characters act in a printing write.
TEST(Stream3270Commands, ReadCommandsAreIgnoredInPrinterMode) {
    struct PrinterStream final : TOrv3270stream {
        PrinterStream() : TOrv3270stream(nullptr, 24, 80, 0) { SetPrinterMode(true); }
        std::vector<std::uint8_t> controls;
        // Records what the stream hands over, so the test can see which characters reach the
        // printer and in which order.
        void ProcessControlChar(std::uint8_t c) override { controls.push_back(c); }
    } printer;
    int sends = 0;
    printer.SetSendProc([&](std::span<const std::uint8_t>) { ++sends; });
    for (const char* hex : {"F2", "F6", "6E"}) {
        printer.AddData(test::FromHex(hex));
        printer.ProcessData();
    }
    EXPECT_EQ(sends, 0);
    // A printing write steers the print with FF, CR, NL and EM.
    printer.AddData(test::FromHex("F1 48 C1 0D 15 C2 0C C3 0D 19 C4"));
    printer.ProcessData();
    // Only FF and EM are handed over. CR and NL are kept in the buffer as bytes instead, as cells
    // 1 and 2 show.
    EXPECT_EQ(printer.controls, (std::vector<std::uint8_t>{0x0C, 0x19}));
    const auto chars = printer.Display3270().Chars();
    // EM sets the address back to the start, so "D" overwrites what was in cell 0.
    EXPECT_EQ(chars[0], 'D');  // after the end of medium, at the start again
    EXPECT_EQ(chars[1], 0x0D);
    EXPECT_EQ(chars[2], 0x15);
    EXPECT_EQ(chars[3], 'B');
    EXPECT_FALSE(printer.RecordFlag());
}

// The print area flag says that the printed data was placed by an address. It is set only when the
// address order comes in a write with the start print bit.
TEST(Stream3270Commands, PrintAreaIsSetByAnAddressInAPrintingWrite) {
    struct PrinterStream final : TOrv3270stream {
        PrinterStream() : TOrv3270stream(nullptr, 24, 80, 0) { SetPrinterMode(true); }
        std::vector<bool> areaAtEm;
        // Samples the flag while EM is being handled, the moment at which printing code would need
        // it.
        void ProcessControlChar(std::uint8_t) override { areaAtEm.push_back(PrintArea()); }
        using TOrv3270stream::ResetPrinterState;
    } printer;
    // The rows share one printer, so the third also shows that the area set by the second does not
    // carry over.
    const struct {
        const char* write;
        bool area;
    } rows[] = {
        {"F1 48 C1 19", false},           // printing from the cursor
        {"F1 48 11 40 C1 C1 19", true},   // placed by address
        {"F1 40 11 40 C1 C1 F1", false},  // an address in a write that does not print
    };
    for (const auto& row : rows) {
        printer.areaAtEm.clear();
        printer.AddData(test::FromHex(row.write));
        printer.ProcessData();
        // The printing row is judged at EM, and the one-element list also proves that EM was
        // handed over once. The other rows are judged after the record, as the last has no EM to
        // sample at.
        if (row.area) {
            EXPECT_EQ(printer.areaAtEm, std::vector<bool>{true}) << row.write;
        } else {
            EXPECT_FALSE(printer.PrintArea()) << row.write;
        }
    }
    // No EM here, so the flag is still set after the record and the reset has something to clear.
    printer.AddData(test::FromHex("F1 48 11 40 C1 C1"));
    printer.ProcessData();
    EXPECT_TRUE(printer.PrintArea());
    printer.ResetPrinterState();
    EXPECT_FALSE(printer.PrintArea());
    EXPECT_EQ(printer.SnaState(), ssNoSession);
    EXPECT_FALSE(printer.HeaderMode());
    EXPECT_EQ(printer.SeqNumber(), 0);
}

// Two records give one event: the state is reported when it changes, not for each record.
TEST(Stream3270Session, FirstRecordStartsTheLuLuSession) {
    Stream3270Harness h;
    EXPECT_EQ(h.stream.SnaState(), ssNoSession);
    h.Feed("F5 C2 | F1 C2");
    EXPECT_EQ(h.stream.SnaState(), ssLuLu);
    EXPECT_EQ(h.events, std::vector<NotificationCode>{ceSessionState});
    // Leaving the state is a change too, so a second event follows.
    h.stream.SetSessionState(ssNoSession);
    EXPECT_EQ(h.events.size(), 2u);
}

// A BIND image: 5 header bytes, then bytes 5 .. 28 with the sizes at 25 to 28.
std::string BindImage(const std::string& sizes) {
    std::string hex = "03 00 00 00 00";
    // Twenty filler bytes, indexes 5 to 24, so that the sizes start at 25.
    for (int i = 5; i < 25; ++i) hex += " 00";
    return hex + " " + sizes;
}

// BIND stores the sizes, clears the screen and starts the session, but leaves the current screen
// size alone. 18 50 1B 84 reads as 24 by 80 and 27 by 132.
TEST(Stream3270Session, BindSetsTheSizesForTheNextEraseWrite) {
    Stream3270Harness h;
    h.stream.SetHeaderMode(true);
    h.Feed("00 00 00 00 00 F5 C2 C1");
    EXPECT_EQ(h.Feed(BindImage("18 50 1B 84")), RecordStatus::Applied);
    EXPECT_EQ(h.stream.DefRows(), 24);
    EXPECT_EQ(h.stream.AltRows(), 27);
    EXPECT_EQ(h.stream.AltCols(), 132);
    EXPECT_EQ(h.Cells(0, 1), ".");
    EXPECT_EQ(h.Screen().Cols(), 80);  // the size changes with the next EW or EWA
    EXPECT_EQ(h.stream.SnaState(), ssLuLu);
    EXPECT_TRUE(h.stream.FormattedInput());
    EXPECT_EQ(h.stream.GetStatusText(), "");
    EXPECT_EQ(h.log.At(4), (std::vector<std::string>{"Processing 3270 Data", "Processing Bind Image"}));
    // The first Erase/Write Alternate after the BIND is what applies the stored alternate size.
    h.Feed("00 00 00 00 01 7E C2");
    EXPECT_EQ(h.Screen().GetSize(), 27 * 132);
}

// Missing or zero sizes fall back, and bad ones are refused as a whole. 64 64 is 100 * 100 = 10000
// cells, over the limit of 8712, so both pairs keep their earlier values, 24 by 80 and 32 by 80.
TEST(Stream3270Session, BindSizeRules) {
    struct Case {
        const char* name;
        const char* sizes;
        int defRows, defCols, altRows, altCols;
        bool refused;
    };
    const Case cases[] = {
        {"default 0 keeps the default", "00 00 1B 84", 24, 80, 27, 132, false},
        {"alternate 0 means the default", "20 50 00 00", 32, 80, 32, 80, false},
        {"record without sizes", "", 24, 80, 24, 80, false},
        {"alternate beyond the buffer", "18 50 64 64", 24, 80, 32, 80, true},
        {"default without columns", "05 00 18 50", 24, 80, 32, 80, true},
        {"largest buffer", "42 84 42 84", 66, 132, 66, 132, false},
    };
    for (const auto& c : cases) {
        Stream3270Harness h;
        h.stream.SetHeaderMode(true);
        // An empty string stands for a record of the header alone. It acts like sizes of 0: the
        // default stays and the alternate becomes the same 24 by 80.
        const std::string record = *c.sizes ? BindImage(c.sizes) : "03 00 00 00 00";
        // Refused sizes do not fail the record: it is applied, logged once, and the session still
        // starts.
        EXPECT_EQ(h.Feed(record), RecordStatus::Applied) << c.name;
        EXPECT_EQ(h.stream.DefRows(), c.defRows) << c.name;
        EXPECT_EQ(h.stream.DefCols(), c.defCols) << c.name;
        EXPECT_EQ(h.stream.AltRows(), c.altRows) << c.name;
        EXPECT_EQ(h.stream.AltCols(), c.altCols) << c.name;
        EXPECT_EQ(h.log.At(1).size(), c.refused ? 1u : 0u) << c.name;
        EXPECT_EQ(h.stream.SnaState(), ssLuLu) << c.name;
    }
}

// UNBIND, data type 04, undoes what the session set up: the 32-row screen goes back to 24 rows and
// is cleared.
TEST(Stream3270Session, UnbindReturnsToTheDefaultScreenAndSscp) {
    Stream3270Harness h;
    h.stream.SetHeaderMode(true);
    h.Feed("00 00 00 00 00 7E C2 C1");
    ASSERT_EQ(h.Screen().Rows(), 32);
    h.Feed("04 00 00 00 00");
    EXPECT_EQ(h.Screen().Rows(), 24);
    EXPECT_EQ(h.Cells(0, 1), ".");
    EXPECT_EQ(h.stream.SnaState(), ssSscpLu);
    EXPECT_EQ(h.stream.DataType(), TOrv3270stream::kSscpLuData);
    EXPECT_EQ(h.stream.GetStatusText(), "");
    // One event for entering the LU-LU session with the first record, one for leaving it.
    EXPECT_EQ(h.events, (std::vector<NotificationCode>{ceSessionState, ceSessionState}));
}

// Text of data type 07 has no command or orders. "AB" takes cells 0 and 1, byte 15 moves to the
// next row at 80, and "C" leaves the cursor at 81.
TEST(Stream3270Session, SscpLuTextIsShownUnformatted) {
    Stream3270Harness h;
    h.stream.SetHeaderMode(true);
    h.Feed("00 00 00 00 00 7E C2");
    EXPECT_EQ(h.Feed("07 00 00 00 00 C1 C2 15 C3"), RecordStatus::Applied);
    EXPECT_EQ(h.Screen().Rows(), 24);
    EXPECT_EQ(h.stream.DefRows(), 24);
    EXPECT_EQ(h.Cells(0, 3), "AB.");
    EXPECT_EQ(h.Cells(80, 2), "C.");
    EXPECT_EQ(h.Screen().CursorPos(), 81);
    EXPECT_EQ(h.stream.SnaState(), ssSscpLu);
    EXPECT_FALSE(h.stream.FormattedInput());
    // Operator input is read from where the host's text ended, so the host's own text is not sent
    // back.
    EXPECT_EQ(h.stream.ReadStart(), 81);
    EXPECT_EQ(h.stream.GetStatusText(), "");
}

// These data types carry nothing for the 3270 screen. Each must still end a pending transfer, and
// their text bytes must write no cell.
TEST(Stream3270Session, ResponseNvtRequestAndPrintEojOnlyEndTheTransfer) {
    Stream3270Harness h;
    h.stream.SetHeaderMode(true);
    for (const char* record : {"02 00 00 00 01 00", "05 00 00 00 00 41", "06 00 00 00 00 01", "08 00 00 00 00",
                               "01 00 00 00 00 C1"}) {
        // Set again before each record, because the one before has cleared it.
        h.stream.SetTransferMode(true);
        EXPECT_EQ(h.Feed(record), RecordStatus::Applied) << record;
        EXPECT_FALSE(h.stream.TransferMode()) << record;
    }
    // Five records but four lines: print end of job, type 08, logs nothing at this level.
    EXPECT_EQ(h.log.At(4), (std::vector<std::string>{"Processing Response", "Processing NVT Data", "Processing Request",
                                                     "Processing SCS Data"}));
    EXPECT_EQ(h.Cells(0, 1), ".");
    EXPECT_EQ(h.stream.DataType(), TOrv3270stream::kScsData);
}

// F5 is above 8 and so cannot be a data type. The stream leaves header mode and reads the record
// from its first byte, which makes F5 the command.
TEST(Stream3270Session, DataTypeAboveEightEndsHeaderMode) {
    Stream3270Harness h;
    h.stream.SetHeaderMode(true);
    EXPECT_EQ(h.Feed("F5 C2 C1"), RecordStatus::Applied);
    EXPECT_FALSE(h.stream.HeaderMode());
    EXPECT_EQ(h.Cells(0, 1), "A");
}

// The first byte is a valid data type, so header mode stays on and the missing two of five header
// bytes are a fault.
TEST(Stream3270Session, ShortHeaderIsDropped) {
    Stream3270Harness h;
    h.stream.SetHeaderMode(true);
    EXPECT_EQ(h.Feed("00 00 00"), RecordStatus::Dropped);
    EXPECT_EQ(h.stream.LastFault(), "TN3270E header too short");
}

TEST(Stream3270Session, DataHookRunsBeforeTheData) {
    Stream3270Harness h;
    std::string seen;
    // The hook runs for each record and overwrites the value, so the "A" was read before the
    // second record wrote its "B".
    h.stream.SetDataHook([&](TOrvStreamBase&) { seen = h.Cells(0, 1); });
    h.Feed("F5 C2 C1 | F1 C2 C2");
    EXPECT_EQ(seen, "A");
}

// An exception from a callback is not turned into a dropped record: it reaches the caller. The
// pending bytes must go even so, or the next record would be added to them.
TEST(Stream3270Session, CallbackExceptionsPassThroughAndTheBufferIsEmptied) {
    Stream3270Harness h;
    h.stream.SetDataHook([](TOrvStreamBase&) { throw std::runtime_error("hook"); });
    h.stream.AddData(test::FromHex("F5 C2 C1"));
    EXPECT_THROW(h.stream.ProcessData(), std::runtime_error);
    EXPECT_EQ(h.stream.PendingCount(), 0);
}

// The records are interleaved so that a shared address, cursor or field state would show up in the
// other stream's screen.
TEST(Stream3270Session, TwoStreamsDoNotShareState) {
    Stream3270Harness a;
    Stream3270Harness b;
    a.Feed("F5 C2 1D 60");
    b.Feed("F5 C2 C1 C2");
    a.Feed("F1 C2 11 40 C1 C3");
    b.Feed("F1 C2 11 40 C5 13");
    EXPECT_EQ(a.Cells(0, 3), "@C.");
    EXPECT_EQ(b.Cells(0, 3), "AB.");
    EXPECT_TRUE(a.Screen().Formatted());
    EXPECT_FALSE(b.Screen().Formatted());
    EXPECT_EQ(b.Screen().CursorPos(), 5);
}

TEST(Stream3270Split, RecordSplitAnywhereGivesTheSameScreen) {
    // Mixes orders with operands of different lengths, so a cut can fall inside an address, a
    // count or a pair. For example RA to C1 60 fills cells 84 to 95 and IC then sets the cursor to
    // 96.
    const auto record = test::FromHex(
        "F5 C3 11 40 40 29 02 C0 60 42 F2 C8 C5 D3 D3 D6 11 C1 50 1D 40 C1 C2 C3 3C C1 60 C4 13 11 C2 60 2C 01 42 F4 "
        "28 41 F2 C5 C6 12 C3 40 05 C7");
    // Covers every plane as well as cursor and status, so a difference in colour or highlighting
    // fails too. Only the cells of the current size are taken from each plane.
    const auto snapshot = [](test::Stream3270Harness& h) {
        std::string text;
        for (int plane = 0; plane < TOrvdisplay::kPlaneCount; ++plane) {
            const auto cells = h.Screen().Plane(plane);
            text.append(cells.begin(), cells.begin() + h.Screen().GetSize());
        }
        return text + "|" + std::to_string(h.Screen().CursorPos()) + "|" + h.stream.GetStatusText();
    };
    test::Stream3270Harness whole;
    whole.stream.AddData(record);
    ASSERT_EQ(whole.stream.ProcessData(), RecordStatus::Applied) << whole.stream.LastFault();
    const std::string expected = snapshot(whole);

    // Both ends are included, so the first or the second piece is empty once.
    for (std::size_t cut = 0; cut <= record.size(); ++cut) {
        test::Stream3270Harness h;
        h.stream.AddData(std::span(record).first(cut));
        h.stream.AddData(std::span(record).subspan(cut));
        // AddData only collects; the record is interpreted here, after both pieces are in.
        h.stream.ProcessData();
        ASSERT_EQ(snapshot(h), expected) << "cut at " << cut;
    }
    test::Stream3270Harness bytes;
    // The extreme split, one byte per call.
    for (const std::uint8_t b : record) bytes.stream.AddData(std::span(&b, 1));
    bytes.stream.ProcessData();
    EXPECT_EQ(snapshot(bytes), expected);
}

}  // namespace
}  // namespace orv
