/*
 * Drives a StreamFeed with raw Telnet bytes and checks what reaches the stream and the log. Feed
 * hands a block to FeedBlock; the feed's machine calls back into FeedHost, which picks the stream
 * or the text side by the machine's binary mode, and EndOfRecord completes the record on the side
 * the same test picks. The fixture puts in a recording stream and turns binary mode on, so the
 * tests start on the stream side.
 */
#include "engine/session/StreamFeed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/OrvConsts.h"
#include "engine/telnet/TelnetCodes.h"
#include "tests/support/HexBytes.h"
#include "tests/support/TelnetTestSupport.h"

namespace orv {
namespace {

using test::FromHex;
using test::Hex;

// Routes the machine's data as the Telnet session does and records the feed's log lines.
class FeedHost final : public ITelnetMachineHost, public IOrvSessionLog {
public:
    // Built before lines and from a host still under construction, so the feed's constructor may
    // keep the two references but must not log through them.
    StreamFeed feed{*this, *this};
    std::vector<std::string> lines;

    void AddData(std::span<const std::uint8_t> bytes) override {
        if (feed.Machine().BinaryMode()) {
            feed.PassToStream(bytes);
        } else {
            feed.AddText(bytes);
        }
    }
    void EndOfRecord() override {
        if (!feed.Machine().BinaryMode()) {
            feed.ShowNvtText(feed.TakeText());
        } else {
            feed.ProcessRecord();
        }
    }

    void Negotiate(std::uint8_t verb, std::uint8_t option) override { feed.Machine().BaseNegotiate(verb, option); }
    void SubNegotiate(std::span<const std::uint8_t> bytes) override { feed.Machine().BaseSubNegotiate(bytes); }
    void NotifyEvent(NotificationCode) override {}
    // Reports the whole buffer as sent, so the machine sees no short write.
    int SendBuffer(std::span<const std::uint8_t> bytes) override { return static_cast<int>(bytes.size()); }
    std::string Location() const override { return {}; }
    std::string GetTerminalTypeName() override { return "VT100"; }
    int GetCols() const override { return 80; }
    int GetRows() const override { return 24; }
    bool Extended() const override { return false; }
    bool UsesEndOfRecord() const override { return true; }
    std::string GetHost() const override { return {}; }
    int GetPort() const override { return 23; }
    std::string GatewayIP() const override { return {}; }
    bool IsHTTPGateway() const override { return false; }
    bool NewEnvironAllowed() const override { return false; }
    void SetLastErrMsg(const std::string&) override {}
    void Close() override {}
    void Log(int, const std::string&) override {}
    void Dump(int, const std::string&, std::span<const std::uint8_t>) override {}
    void WriteLog(int level, std::string_view text) override {
        // Higher levels are left out, so the exact line counts in the tests do not depend on more
        // talkative messages.
        if (level <= 1) lines.emplace_back(text);
    }
    void LogDataArr(int, std::string_view, bool, std::span<const std::uint8_t>) override {}
};

class StreamFeedTest : public ::testing::Test {
protected:
    StreamFeedTest() {
        host.feed.SetStream(std::make_unique<test::TRecordingStream>());
        // Without binary mode AddData would collect the bytes as text and no record would reach
        // the stream.
        host.feed.Machine().SetBinaryMode(true);
    }
    // Needs the recording stream still in place; the lock test does not call it after setting a
    // null stream.
    test::TRecordingStream& Stream() { return *dynamic_cast<test::TRecordingStream*>(host.feed.Stream()); }
    bool Feed(std::string_view hex, bool stop = false) {
        // The flag is fixed before the block starts, so a stop in the middle of a block is not
        // covered here.
        const std::atomic<bool> stopFlag{stop};
        return host.feed.FeedBlock(FromHex(hex), stopFlag);
    }

    FeedHost host;
};

// FF EF ends a record. The first one fails at its end mark, whose EF is byte 3 counted from 0,
// hence "Index = 3" in the last line. FeedBlock still returns true: a bad record does not end the
// feed.
TEST_F(StreamFeedTest, ARecordThatRaisesIsDroppedAtItsByteAndTheNextOneIsProcessed) {
    // EE raises in the stream; 03 writes a row and changes the screen.
    EXPECT_TRUE(Feed("EE 01 FF EF 03 41 42 FF EF"));
    ASSERT_EQ(1u, Stream().Records().size());
    EXPECT_EQ("03 41 42", Hex(Stream().Records()[0]));
    EXPECT_FALSE(Stream().Display()->Changed());
    ASSERT_EQ(4u, host.lines.size());
    EXPECT_EQ("Exception in TOrvTelnet.NewData. ERROR: bad record", host.lines[0]);
    EXPECT_EQ("Exception in TOrvTelnet.NewData. aBuffer.Index = 3", host.lines[3]);
}

// The same bytes are fed twice, yet one record arrives: the stopped block left nothing behind that
// could show up later.
TEST_F(StreamFeedTest, NothingIsProcessedOnceTheReaderWasAskedToStop) {
    EXPECT_FALSE(Feed("03 41 FF EF", true));
    EXPECT_TRUE(Stream().Records().empty());
    EXPECT_TRUE(Feed("03 41 FF EF"));
    EXPECT_EQ(1u, Stream().Records().size());
}

TEST_F(StreamFeedTest, TheLockNotificationFollowsTheStatusTextAndTheLockedFlag) {
    struct Case {
        const char* record;
        bool locked;
        std::optional<std::uint8_t> expected;
    };
    // locked is the state the caller already knows. Record 01 answers ceKbdLocked if that state
    // was unlocked and nothing if it was locked; record 02 works the other way round.
    const Case cases[] = {
        {"01 FF EF", false, ceKbdLocked},   {"01 FF EF", true, std::nullopt},
        {"02 FF EF", true, ceKbdUnLocked},  {"02 FF EF", false, std::nullopt},
    };
    for (const Case& c : cases) {
        Feed(c.record);
        host.feed.RefreshStatus();
        EXPECT_EQ(c.expected, host.feed.KeyboardLockChange(c.locked)) << c.record << (c.locked ? " locked" : "");
    }
    host.feed.SetStream(nullptr);
    EXPECT_EQ(std::nullopt, host.feed.KeyboardLockChange(false));
}

TEST_F(StreamFeedTest, NvtTextPastTheBoundIsLoggedOncePerRecord) {
    host.feed.Machine().SetBinaryMode(false);
    // One byte over the bound, so the first call already drops a byte and logs; the second call is
    // wholly over the bound and must stay silent.
    const std::vector<std::uint8_t> text(RecordChannel::kMaxText + 1, 0x41);
    host.feed.AddText(text);
    host.feed.AddText(text);
    EXPECT_EQ(std::vector<std::string>{"NVT text longer than 16384 bytes: the rest is dropped."}, host.lines);
    EXPECT_EQ(RecordChannel::kMaxText, host.feed.TakeText().size());
}

}  // namespace
}  // namespace orv
