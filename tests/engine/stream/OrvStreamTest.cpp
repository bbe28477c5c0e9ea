/*
 * Checks the screen buffer and the stream base class through two thin subclasses, without a real
 * data stream. The display tests cover size limits, the cursor, change flags and the status
 * callback. The stream tests send records to a collecting send procedure and a recording log, and
 * pass received data through AddData, which gathers a record until ProcessData ends it. The stream
 * keeps its status handler in its display, so replacing the display affects both.
 */
#include "engine/stream/OrvStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/HexBytes.h"
#include "tests/support/RecordingSessionLog.h"

namespace orv {
namespace {

using test::FromHex;
using test::Hex;
using test::Bytes;

// A buffer that uses only what the base gives.
class PlainDisplay final : public TOrvdisplay {
public:
    using TOrvdisplay::TOrvdisplay;
    int clears = 0;
    // Counts and then forwards, so the base still does the real clearing.
    void Clear() override {
        ++clears;
        TOrvdisplay::Clear();
    }
};

// A stream with the base behaviour only; the abstract steps do nothing.
class PlainStream final : public TOrvStream {
public:
    // The display comes from Create and not from a plain constructor, so it has been cleared
    // through the subclass before the stream gets it.
    PlainStream(int rows, int cols) : TOrvStream(rows, cols, 0) { SetDisplay(TOrvdisplay::Create<PlainDisplay>(rows, cols)); }
    void EraseUnprotected(int, int) override {}
    void SendInput() override {}
    void ResetMDT() override {}
    using TOrvStream::HideInDump;
    using TOrvStream::ShiftDumpMask;
};

// A virtual call made inside the base constructor would not reach PlainDisplay::Clear, so a count
// of 1 shows that Create clears the finished object.
TEST(OrvDisplay, CreateClearsThroughTheSubclass) {
    const auto display = TOrvdisplay::Create<PlainDisplay>(24, 80);
    EXPECT_EQ(display->clears, 1);
    EXPECT_EQ(display->GetSize(), 1920);
    EXPECT_EQ(display->CursorPos(), 0);
    EXPECT_FALSE(display->Formatted());
    EXPECT_TRUE(display->StatusText().empty());
    EXPECT_TRUE(std::all_of(display->Flags().begin(), display->Flags().begin() + 1920,
                            [](std::uint8_t f) { return f == TOrvdisplay::kChangedFlag; }));
}

TEST(OrvDisplay, RefusesSizesBeyondTheBuffer) {
    EXPECT_THROW(PlainDisplay(0, 80), std::invalid_argument);
    // 67 by 132 is 8844 cells, one row more than the 8712 of 66 by 132, which is the largest size
    // taken here.
    EXPECT_THROW(PlainDisplay(67, 132), std::invalid_argument);
    PlainDisplay display(66, 132);
    EXPECT_EQ(display.GetSize(), TOrvdisplay::kMaxCells);
    // Unlike the constructor, SetSize refuses by returning false, and the old size stays in force.
    EXPECT_FALSE(display.SetSize(100, 100));
    EXPECT_FALSE(display.SetSize(24, 0));
    EXPECT_EQ(display.Rows(), 66);
    EXPECT_EQ(display.Cols(), 132);
}

TEST(OrvDisplay, SetCursorPutsPositionsOutsideTheScreenAtZero) {
    struct Case {
        int pos, expected, row, col;
    };
    // Positions count from 0, rows and columns from 1: 1919 / 80 is 23 with 79 left over, so row
    // 24, column 80. 1920 is the first position past the end and goes to 0, as does -1.
    const Case cases[] = {{-1, 0, 1, 1}, {1920, 0, 1, 1}, {80, 80, 2, 1}, {1919, 1919, 24, 80}, {81, 81, 2, 2}};
    PlainDisplay display(24, 80);
    for (const auto& c : cases) {
        display.SetCursor(c.pos);
        EXPECT_EQ(display.CursorPos(), c.expected) << c.pos;
        EXPECT_EQ(display.CursorRow(), c.row) << c.pos;
        EXPECT_EQ(display.CursorCol(), c.col) << c.pos;
    }
}

TEST(OrvDisplay, StatusCallbackOnlyOnChange) {
    PlainDisplay display(24, 80);
    std::vector<std::string> seen;
    display.SetOnStatusChange([&](TOrvdisplay& sender) { seen.push_back(sender.StatusText()); });
    // The status text of a new display is already empty, so this is no change and the handler
    // stays quiet.
    display.SetStatusText("");
    display.SetStatusText("SYSTEM");
    display.SetStatusText("SYSTEM");
    display.ClearStatus();
    display.ClearStatus();
    EXPECT_EQ(seen, (std::vector<std::string>{"SYSTEM", ""}));
}

TEST(OrvDisplay, CommitChangesClearsEveryChangedBit) {
    PlainDisplay display(24, 80);
    auto flags = display.Flags();
    // Bit 0x08 marks a changed cell and must be the one bit that goes: 0x0B becomes 0x03, 0x09
    // becomes 0x01, and 0x04 has nothing to lose.
    flags[5] = 0x0B;  // changed, run 3
    flags[6] = 0x09;  // changed, another run
    flags[100] = 0x04;
    display.CommitChanges();
    EXPECT_TRUE(display.Changed());
    EXPECT_TRUE(std::none_of(flags.begin(), flags.begin() + 1920, [](std::uint8_t f) { return f & 0x08; }));
    EXPECT_EQ(flags[5], 0x03);
    EXPECT_EQ(flags[6], 0x01);
    EXPECT_EQ(flags[100], 0x04);
}

// Cell 3000 lies inside 27 by 132 (3564 cells) but outside 24 by 80 (1920). Shrinking therefore
// moves the cursor to 0, and the old X must not come back when the larger size uncovers the cell
// again.
TEST(OrvDisplay, GrowingUncoversClearedCellsAndKeepsTheCursorInside) {
    PlainDisplay display(27, 132);
    display.Chars()[3000] = 'X';
    display.Flags()[3000] = 0x10;
    display.SetCursor(3000);
    ASSERT_TRUE(display.SetSize(24, 80));
    EXPECT_EQ(display.CursorPos(), 0);
    display.Clear();
    ASSERT_TRUE(display.SetSize(27, 132));
    EXPECT_EQ(display.Chars()[3000], 0);
    EXPECT_EQ(display.Flags()[3000], TOrvdisplay::kChangedFlag);
}

TEST(OrvDisplay, HoldsItsOwnSizeAndGrowsKeepingEveryPlane) {
    PlainDisplay display(24, 80);
    EXPECT_EQ(display.Capacity(), 1920);
    EXPECT_EQ(display.Plane(TOrvdisplay::kPlaneCount - 1).size(), 1921u);  // one spare cell
    // A different nonzero value in each plane, so a plane that is lost or swapped while growing
    // shows.
    for (int plane = 0; plane < TOrvdisplay::kPlaneCount; ++plane) display.Plane(plane)[100] = static_cast<std::uint8_t>(plane + 1);
    display.SetCursor(100);
    // A refused size must not grow the storage either.
    EXPECT_FALSE(display.SetSize(67, 132));
    EXPECT_EQ(display.Capacity(), 1920);
    ASSERT_TRUE(display.SetSize(66, 132));
    EXPECT_EQ(display.Capacity(), TOrvdisplay::kMaxCells);
    for (int plane = 0; plane < TOrvdisplay::kPlaneCount; ++plane) {
        EXPECT_EQ(display.Plane(plane).size(), static_cast<std::size_t>(TOrvdisplay::kPlaneSize)) << plane;
        EXPECT_EQ(display.Plane(plane)[100], plane + 1) << plane;
        // The cells gained by growing are zero except in the flag plane, where they count as
        // changed.
        EXPECT_EQ(display.Plane(plane)[TOrvdisplay::kMaxCells - 1], plane == TOrvdisplay::kFlagPlane ? TOrvdisplay::kChangedFlag : 0) << plane;
    }
    EXPECT_EQ(display.CursorPos(), 100);
    EXPECT_THROW(display.Plane(TOrvdisplay::kPlaneCount), std::out_of_range);
}

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        stream.SetSessionLog(&log);
        // The span is just a view, so the bytes are copied to outlast the call.
        stream.SetSendProc([this](std::span<const std::uint8_t> record) { sent.emplace_back(record.begin(), record.end()); });
    }

    PlainStream stream{24, 80};
    test::RecordingSessionLog log;
    std::vector<Bytes> sent;
};

TEST_F(StreamTest, NewStreamAnswersItsBufferSize) {
    EXPECT_EQ(stream.GetRows(), 24);
    EXPECT_EQ(stream.GetCols(), 80);
    EXPECT_EQ(stream.PendingCount(), 0);
    EXPECT_EQ(stream.GetStatusText(), "WAITING");
    EXPECT_EQ(stream.DefRows(), 24);
    EXPECT_EQ(stream.AltCols(), 80);
    // A new stream has a working pair of tables before a conversion file is loaded.
    EXPECT_EQ(stream.InboundTable()[0xC1], 'A');
    EXPECT_EQ(stream.OutboundTable()['A'], 0xC1);
}

TEST_F(StreamTest, RefusesSizesThatDoNotFitAByteOrTheBuffer) {
    // 24 by 256 is 6144 cells and would fit the buffer, so it is the width that is refused. 255 by
    // 255 is the reverse: both numbers fit a byte, but 65025 cells do not fit.
    EXPECT_THROW(PlainStream(24, 256), std::invalid_argument);
    EXPECT_THROW(PlainStream(0, 80), std::invalid_argument);
    EXPECT_THROW(PlainStream(255, 255), std::invalid_argument);
}

TEST_F(StreamTest, SendDataDoublesIacAndDumpsTheEscapedRecord) {
    stream.SendData(FromHex("01 FF 02"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Hex(sent[0]), "01 FF FF 02");
    ASSERT_EQ(log.dumps.size(), 1u);
    EXPECT_EQ(log.dumps[0].level, 6);
    // The title counts the bytes after doubling, 4 and not 3.
    EXPECT_EQ(log.dumps[0].title, "DATA STREAM SENT (EBCDIC): 4 BYTES");
    EXPECT_TRUE(log.dumps[0].ebcdic);
    EXPECT_EQ(Hex(log.dumps[0].bytes), "01 FF FF 02");
}

TEST_F(StreamTest, SendDataInTransferModeDumpsUntranslated) {
    stream.SetTransferMode(true);
    stream.SendData(FromHex("88"));
    ASSERT_EQ(log.dumps.size(), 1u);
    EXPECT_FALSE(log.dumps[0].ebcdic);
}

TEST_F(StreamTest, SendDataWithoutSendProcDropsSilently) {
    stream.SetSendProc({});
    stream.SendData(FromHex("01 02"));
    // Without a receiver the record is not dumped either, so the log does not show data as sent
    // that went nowhere.
    EXPECT_TRUE(log.dumps.empty());
    EXPECT_TRUE(sent.empty());
}

TEST_F(StreamTest, SendDataOfALargeRecordGrowsItsBuffer) {
    // Each FF is doubled, so this is the worst case: 40000 bytes become 80000.
    const Bytes record(40000, 0xFF);
    stream.SendData(record);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 80000u);
}

TEST_F(StreamTest, HiddenBytesAreMaskedInTheDumpOnly) {
    // Marks offsets 1 and 2, which the shift moves to 2 and 3, the C1 and the FF. Both copies of
    // the doubled FF are masked, so three 5C appear. The mask counts for one send: the next dump
    // is plain.
    stream.HideInDump(1, 2);
    stream.ShiftDumpMask(1);
    stream.SendData(FromHex("7D 11 C1 FF C2"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Hex(sent[0]), "7D 11 C1 FF FF C2");
    EXPECT_EQ(Hex(log.dumps.at(0).bytes), "7D 11 5C 5C 5C C2");
    stream.SendData(FromHex("C1 C2"));
    EXPECT_EQ(Hex(log.dumps.at(1).bytes), "C1 C2");
}

TEST_F(StreamTest, AddDataGrowsByTheMissingAmountPlusSlack) {
    EXPECT_EQ(stream.RecvCapacity(), 16405u);
    const Bytes block(20000, 0x40);
    EXPECT_TRUE(stream.AddData(block));
    // 20000 bytes are 3595 more than the 16405 there are; with 1024 of slack the buffer becomes
    // 21024, so the next byte fits without growing.
    EXPECT_EQ(stream.RecvCapacity(), 21024u);
    EXPECT_EQ(stream.PendingCount(), 20000);
    EXPECT_TRUE(stream.AddData(FromHex("C1")));
    EXPECT_EQ(stream.RecvCapacity(), 21024u);
    EXPECT_EQ(stream.RecvData().back(), 0xC1);
    EXPECT_EQ(stream.ProcessData(), RecordStatus::Applied);
    EXPECT_EQ(stream.PendingCount(), 0);
}

TEST_F(StreamTest, RecordBeyondTheCapIsDroppedAndTheNextOneIsTaken) {
    // Two halves fill the record exactly to the cap and are still taken; one byte more drops it.
    const Bytes block(TOrvStream::kMaxRecord / 2, 0x40);
    EXPECT_TRUE(stream.AddData(block));
    EXPECT_TRUE(stream.AddData(block));
    EXPECT_FALSE(stream.AddData(FromHex("C1")));
    EXPECT_EQ(stream.PendingCount(), 0);
    // The rest of the dropped record is refused without a second log line, until ProcessData ends
    // it and reports Dropped. Otherwise the tail would pass for a new record.
    EXPECT_FALSE(stream.AddData(FromHex("C2")));
    EXPECT_EQ(log.At(1), (std::vector<std::string>{"Record longer than 1048576 bytes dropped"}));
    EXPECT_EQ(stream.ProcessData(), RecordStatus::Dropped);

    EXPECT_TRUE(stream.AddData(FromHex("C3")));
    EXPECT_EQ(Hex(stream.RecvData()), "C3");
    EXPECT_EQ(stream.ProcessData(), RecordStatus::Applied);
}

TEST_F(StreamTest, ResetForgetsTheRecordAndClearsTheScreen) {
    stream.Display()->Chars()[0] = 'X';
    stream.AddData(FromHex("01 02"));
    stream.Reset();
    EXPECT_EQ(stream.PendingCount(), 0);
    EXPECT_EQ(stream.Display()->Chars()[0], 0);
}

TEST_F(StreamTest, StatusHandlerLivesInTheBuffer) {
    int calls = 0;
    stream.SetStatusHandler([&](TOrvdisplay&) { ++calls; });
    ASSERT_TRUE(stream.GetStatusHandler());
    stream.Display()->SetStatusText("SYSTEM");
    EXPECT_EQ(calls, 1);
    stream.SetDisplay(nullptr);
    EXPECT_FALSE(stream.GetStatusHandler());
    stream.SetStatusHandler([&](TOrvdisplay&) { ++calls; });  // no buffer: nowhere to keep it
    EXPECT_FALSE(stream.GetStatusHandler());
    // The stream still knows its rows without a display.
    EXPECT_EQ(stream.GetRows(), 24);
}

TEST_F(StreamTest, ConversionTableFileLoadsBothTables) {
    // The process id keeps test runs at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("orv_stream_table_" + std::to_string(::getpid()) + ".ini");
    {
        // The block closes the file, so its text is written out before the table is loaded.
        std::ofstream out(path);
        out << "[Ascii-To-Ebcdic]\n41=C2\n[Ebcdic-To-Ascii]\nC2=41\n";
    }
    EXPECT_TRUE(stream.SetConversionTable(path.string()));
    EXPECT_EQ(stream.TableName(), path.string());
    EXPECT_EQ(stream.OutboundTable()['A'], 0xC2);
    EXPECT_EQ(stream.InboundTable()[0xC2], 'A');
    // Loading replaces the built-in table as a whole: C1 gave 'A' before, and now gives itself
    // because the file does not name it.
    EXPECT_EQ(stream.InboundTable()[0xC1], 0xC1);  // the rest is the identity
    std::filesystem::remove(path);
    EXPECT_FALSE(stream.SetConversionTable(path.string()));
}

}  // namespace
}  // namespace orv
