// The record channel: outbound framing through the one escaping routine, and the bounded
// NVT text of an inbound record.
#include "engine/telnet/RecordChannel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/telnet/TelnetCodes.h"
#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using test::FromHex;
using test::Hex;
using test::Bytes;

// Escaping comes first and the end mark second, because escaping a framed record would double the
// FF of FF EF too. The record 01 FF 02 becomes 01 FF FF 02 and then gains FF EF. An empty record
// still yields FF EF, unless withEor is false, when nothing goes out.
TEST(RecordChannel, OutboundRecordsAreEscapedThenEndedWithEor) {
    const struct {
        const char* record;
        bool withEor;
        const char* wire;
    } cases[] = {
        {"", true, "FF EF"},
        {"01 FF 02", true, "01 FF FF 02 FF EF"},
        {"FF FF", true, "FF FF FF FF FF EF"},
        {"FF 01", true, "FF FF 01 FF EF"},
        {"F5 C3 11 40 40", true, "F5 C3 11 40 40 FF EF"},
        {"01 FF 02", false, "01 FF FF 02"},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        Bytes escaped;
        telnet::AppendEscaped(escaped, FromHex(c.record));
        EXPECT_EQ(c.wire, Hex(RecordChannel::Frame(escaped, c.withEor))) << c.record;
    }
}

TEST(RecordChannel, EscapingAppendsToWhatIsThere) {
    // The FF already in the buffer must stay single: just the bytes being appended are doubled, so
    // a frame header can be written before its payload.
    Bytes out = FromHex("FF FA");
    telnet::AppendEscaped(out, FromHex("FF 18 FF"));
    EXPECT_EQ("FF FA FF FF 18 FF FF", Hex(out));
}

TEST(RecordChannel, TextIsKeptUpToItsBoundAndTheLossIsToldOncePerRecord) {
    RecordChannel channel;
    // Two bytes of room are left, so of 42 43 44 the first two are kept and 44 is lost.
    const Bytes most(RecordChannel::kMaxText - 2, 0x41);
    EXPECT_TRUE(channel.AddText(most));
    EXPECT_FALSE(channel.AddText(FromHex("42 43 44"))) << "the first loss is told";
    EXPECT_TRUE(channel.AddText(FromHex("45"))) << "and only once";
    const Bytes text = channel.TakeText();
    ASSERT_EQ(RecordChannel::kMaxText, text.size());
    EXPECT_EQ("41 42 43", Hex(std::span(text).last(3)));
    EXPECT_EQ(0u, channel.TextSize()) << "the next record starts empty";

    // Filling the text exactly to the bound loses nothing, so this still returns true.
    EXPECT_TRUE(channel.AddText(Bytes(RecordChannel::kMaxText, 0x41)));
    EXPECT_FALSE(channel.AddText(FromHex("42"))) << "a new record tells its own loss";
    channel.DiscardText();
    EXPECT_EQ(0u, channel.TextSize());
    EXPECT_TRUE(channel.AddText(FromHex("0D 0A")));
    EXPECT_EQ("0D 0A", Hex(channel.TakeText()));
}

}  // namespace
}  // namespace orv
