// The socket reader over the scripted transport, with a recording host: the life of a
// connection, how it ends, the keep-alive tick, the lock-indicator refresh and the two
// guards against a loop that makes no progress and a socket that keeps waking. Then the
// slot that keeps a session's readers.
#include "engine/telnet/ThSocketRead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/OrvConsts.h"
#include "engine/telnet/ReaderSlot.h"
#include "platform/Clock.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using namespace std::chrono_literals;
using test::FromHex;
using test::Hex;

constexpr auto kReadBound = 10s;  // upper bound of every wait

// Records every call in order; the reader thread writes, the test waits and reads.
class RecordingReaderHost final : public ISocketReaderHost {
public:
    // What the host answers.
    std::atomic<bool> screenChanges{false};
    std::atomic<bool> timedOut{false};
    std::atomic<bool> recordPending{false};
    std::atomic<int> statusDelayMs{0};
    std::deque<bool> aliveAnswers;  // one per check; true once they run out
    std::function<void(int block)> onBlock;  // runs in FeedBlock, with the block's number

    void Connecting(const ConnectionPath& path) override {
        Note("CONNECTING " + path.host + ":" + std::to_string(path.port));
    }
    void Connected(TThSocketRead&) override { Note("CONNECTED"); }
    void ConnectFailed(TThSocketRead& reader, const TransportError& error) override {
        Note("FAILED " + error.text + (reader.FailReported() ? "" : " (not marked)"));
    }
    bool FeedBlock(std::span<const std::uint8_t> block, const std::atomic<bool>&) override {
        const int number = ++m_blocks;
        if (onBlock) onBlock(number);
        Note("BLOCK " + Hex(block));
        return screenChanges.load();
    }
    void Ended(TThSocketRead& reader) override { Note(reader.Terminated() ? "ENDED terminated" : "ENDED"); }
    void NotifyEvent(std::uint8_t code) override { Note(NotificationName(code)); }
    bool CheckAlive() override {
        bool answer = true;
        {
            std::scoped_lock lock(m_lock);
            if (!aliveAnswers.empty()) {
                answer = aliveAnswers.front();
                aliveAnswers.pop_front();
            }
        }
        Note("ALIVE");
        return answer;
    }
    bool TimedOut() const override { return timedOut.load(); }
    bool RecordPending() const override { return recordPending.load(); }
    int StatusDelayMs() const override { return statusDelayMs.load(); }
    void RefreshStatus() override { Note("REFRESH"); }
    void Log(int level, const std::string& text) override { Note("LOG " + std::to_string(level) + " " + text); }

    // Waits until an event starting with `prefix` was recorded.
    bool WaitFor(const std::string& prefix) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, kReadBound, [&] { return Find(prefix) != m_events.end(); });
    }
    // The events without the blocks' own lines, joined by "; ".
    std::string Transcript(bool withBlocks = true) const {
        std::scoped_lock lock(m_lock);
        std::string text;
        for (const std::string& event : m_events) {
            if (!withBlocks && event.rfind("BLOCK", 0) == 0) continue;
            text += (text.empty() ? "" : "; ") + event;
        }
        return text;
    }
    int Blocks() const { return m_blocks.load(); }

private:
    void Note(std::string event) {
        std::scoped_lock lock(m_lock);
        m_events.push_back(std::move(event));
        m_changed.notify_all();
    }
    std::vector<std::string>::const_iterator Find(const std::string& prefix) const {
        return std::find_if(m_events.begin(), m_events.end(),
                            [&](const std::string& event) { return event.rfind(prefix, 0) == 0; });
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
    std::atomic<int> m_blocks{0};
};

ConnectionPath Path() {
    ConnectionPath path;
    path.host = "host.example";
    path.port = 23;
    return path;
}

// One reader over a fake transport with its own recording host. The test queues what the
// host sends before or after Start; the reader is ended and joined at the latest when the
// run goes.
struct ReaderRun {
    ~ReaderRun() {
        if (!reader) return;
        Stop();
        EXPECT_EQ(WaitResult::Signalled, reader->Join(10000));
    }

    void Start(TThSocketRead::Timing timing = {}) {
        reader = std::make_shared<TThSocketRead>(host, std::make_shared<FakeTransport>(wire), Path(), timing, 1,
                                                 std::vector<std::shared_ptr<TThSocketRead>>{});
        reader->Start();
    }
    // What a session's Close does.
    void Stop() {
        reader->Terminate();
        reader->CloseTransport();
    }
    // Waits for the reader's thread to end by itself.
    void Finish() {
        ASSERT_EQ(WaitResult::Signalled, reader->Join(10000));
        EXPECT_TRUE(reader->Finished());
    }

    std::shared_ptr<FakeTransportControl> wire = std::make_shared<FakeTransportControl>();
    RecordingReaderHost host;
    std::shared_ptr<TThSocketRead> reader;
};

TEST(ThSocketRead, BlocksAreFedInOrderUntilTheHostEndsTheConnection) {
    struct Case {
        const char* name;
        std::function<void(FakeTransportControl&)> end;
    };
    const Case cases[] = {
        {"end of connection", [](FakeTransportControl& w) { w.QueueEof(); }},
        {"read error", [](FakeTransportControl& w) { w.QueueReadError("Connection reset by peer"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRun run;
        run.host.screenChanges = true;
        run.wire->QueueData(FromHex("41 42"));
        run.wire->QueueData(FromHex("FF EF"));
        c.end(*run.wire);
        run.Start();
        run.Finish();
        EXPECT_EQ("CONNECTING host.example:23; CONNECTED; BLOCK 41 42; ceScreenChanged; BLOCK FF EF; ceScreenChanged; "
                  "LOG 9 TThSocketRead.Execute. Break: 4; ENDED terminated",
                  run.host.Transcript());
        EXPECT_EQ("host.example", run.wire->ConnectedHost());
        EXPECT_TRUE(run.wire->CloseCalled());
    }
}

TEST(ThSocketRead, AFailedConnectIsReportedOnceAndNothingElseFollows) {
    ReaderRun run;
    run.wire->FailConnect("Connection refused");
    run.Start();
    run.Finish();
    EXPECT_EQ("CONNECTING host.example:23; FAILED Connection refused", run.host.Transcript());
    EXPECT_TRUE(run.reader->FailReported());
    EXPECT_TRUE(run.wire->CloseCalled());
}

TEST(ThSocketRead, ATerminateBeforeTheConnectCancelsIt) {
    ReaderRun run;
    run.reader = std::make_shared<TThSocketRead>(run.host, std::make_shared<FakeTransport>(run.wire), Path(),
                                                 TThSocketRead::Timing{}, 1,
                                                 std::vector<std::shared_ptr<TThSocketRead>>{});
    run.reader->Terminate();
    run.reader->Start();
    run.Finish();
    EXPECT_EQ("CONNECTING host.example:23; FAILED The connection was closed while connecting.",
              run.host.Transcript());
    EXPECT_EQ("", run.wire->ConnectedHost()) << "no connect was tried";
}

TEST(ThSocketRead, ATerminateWithACloseEndsAWaitingReaderQuietly) {
    ReaderRun run;
    run.Start();
    ASSERT_TRUE(run.host.WaitFor("CONNECTED"));
    run.Stop();
    run.Finish();
    EXPECT_EQ("CONNECTING host.example:23; CONNECTED; ENDED terminated", run.host.Transcript());
}

TEST(ThSocketRead, AQuietLineIsCheckedAfterTheKeepAliveTime) {
    struct Case {
        const char* name;
        std::deque<bool> alive;
        bool timedOut;
        const char* transcript;
    };
    const Case cases[] = {
        {"the second check fails", {true, false}, false,
         "CONNECTING host.example:23; CONNECTED; ALIVE; ALIVE; LOG 9 TThSocketRead.Execute. Break: 9; ENDED"},
        {"the inactivity limit is reached", {}, true,
         "CONNECTING host.example:23; CONNECTED; ALIVE; LOG 9 TThSocketRead.Execute. Break: 10; ENDED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReaderRun run;
        run.host.aliveAnswers = c.alive;
        run.host.timedOut = c.timedOut;
        run.Start({1000, 20});
        run.Finish();
        EXPECT_EQ(c.transcript, run.host.Transcript());
    }
}

TEST(ThSocketRead, TheLockIndicatorIsRefreshedOnceABurstEndedAndNoRecordIsOpen) {
    for (const bool pending : {false, true}) {
        SCOPED_TRACE(pending ? "a record is open" : "no record open");
        ReaderRun run;
        run.host.recordPending = pending;
        run.wire->QueueData(FromHex("41"));
        run.wire->QueueData(FromHex("42"));
        run.Start();
        ASSERT_TRUE(run.host.WaitFor(pending ? "BLOCK 42" : "REFRESH"));
        run.Stop();
        run.Finish();
        EXPECT_EQ(pending ? "CONNECTING host.example:23; CONNECTED; BLOCK 41; BLOCK 42; ENDED terminated"
                          : "CONNECTING host.example:23; CONNECTED; BLOCK 41; BLOCK 42; REFRESH; ENDED terminated",
                  run.host.Transcript());
    }
}

// More than ten wakes without data, each sooner than 250 ms, end the reader; data in
// between starts the count again.
TEST(ThSocketRead, QuickWakesWithoutDataEndTheReader) {
    ReaderRun run;
    run.host.statusDelayMs = 60000;  // the wait for more data ends only with the next step
    for (int i = 0; i < TThSocketRead::kMaxQuickWakes; ++i) run.wire->QueueWouldBlock();
    run.wire->QueueData(FromHex("41"));
    for (int i = 0; i < TThSocketRead::kMaxQuickWakes; ++i) run.wire->QueueWouldBlock();
    run.wire->QueueData(FromHex("42"));
    run.Start();
    ASSERT_TRUE(run.host.WaitFor("BLOCK 42"));
    for (int i = 0; i <= TThSocketRead::kMaxQuickWakes; ++i) run.wire->QueueWouldBlock();
    run.Finish();
    EXPECT_EQ("CONNECTING host.example:23; CONNECTED; BLOCK 41; BLOCK 42; LOG 9 TThSocketRead.Execute. Break: 8; ENDED",
              run.host.Transcript());
}

// The reader's clock for one scope; the real one again at its end, however the test ends.
class ClockSource final {
public:
    explicit ClockSource(std::function<SystemTimePoint()> source) { Clock::SetSource(std::move(source)); }
    ~ClockSource() { Clock::SetSource({}); }
    ClockSource(const ClockSource&) = delete;
    ClockSource& operator=(const ClockSource&) = delete;
};

// A host that keeps sending is never cut off, however many reads its data takes: every
// block reaches the session in order, all within one window of the (stopped) clock.
TEST(ThSocketRead, DataOnFarMoreReadsThanTheLoopLimitWithinOneWindowKeepsTheConnection) {
    constexpr int kBlocks = 5 * TThSocketRead::kLoopLimit;
    const SystemTimePoint frozen = Clock::Now();
    const ClockSource clock([frozen] { return frozen; });
    {
        ReaderRun run;
        run.host.statusDelayMs = 60000;
        std::string sent;
        for (int block = 0; block < kBlocks; ++block) {
            const std::uint8_t bytes[] = {static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block)};
            run.wire->QueueData(bytes);
            sent += (sent.empty() ? "BLOCK " : "; BLOCK ") + Hex(bytes);
        }
        run.wire->QueueEof();
        run.Start();
        run.Finish();
        EXPECT_EQ(kBlocks, run.host.Blocks());
        EXPECT_EQ("CONNECTING host.example:23; CONNECTED; " + sent + "; LOG 9 TThSocketRead.Execute. Break: 4; ENDED terminated",
                  run.host.Transcript());
    }
}

// The loop guard counts turns that made no progress (a wake that read nothing, a block that
// failed) within a window of the injected clock; the thousandth ends the connection.
TEST(ThSocketRead, TheThousandthTurnWithoutProgressWithinOneWindowEndsTheConnection) {
    constexpr int kWakeGroups = TThSocketRead::kLoopLimit / TThSocketRead::kMaxQuickWakes;
    constexpr const char* kLoopEnd =
        "LOG 1 Receive error(loop).; LOG 9 TThSocketRead.Execute. Break: 5; ENDED terminated";
    struct Case {
        const char* name;
        bool failingBlocks;  // every block's processing throws; otherwise empty wakes between blocks
        bool windowPasses;   // the clock moves on by the window while block 1000 is fed
        int blocks;          // blocks fed before the end
    };
    const Case cases[] = {
        // Never more quick wakes in a row than that guard allows: data comes between them.
        {"wakes that read nothing", false, false, kWakeGroups - 1},
        {"blocks that fail", true, false, TThSocketRead::kLoopLimit},
        {"blocks that fail, a new window", true, true, TThSocketRead::kLoopLimit + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<SystemTimePoint> now{Clock::Now()};
        const ClockSource clock([&now] { return now.load(); });
        {
            ReaderRun run;
            run.host.statusDelayMs = 60000;
            run.host.onBlock = [&](int block) {
                if (c.windowPasses && block == TThSocketRead::kLoopLimit) now = now.load() + 5000ms;
                if (c.failingBlocks && block <= TThSocketRead::kLoopLimit) throw std::runtime_error("bad block");
            };
            if (c.failingBlocks) {
                for (int block = 0; block < TThSocketRead::kLoopLimit; ++block) run.wire->QueueData(FromHex("41"));
            } else {
                for (int group = 0; group < kWakeGroups; ++group) {
                    for (int i = 0; i < TThSocketRead::kMaxQuickWakes; ++i) run.wire->QueueWouldBlock();
                    run.wire->QueueData(FromHex("41"));
                }
            }
            run.wire->QueueData(FromHex("42"));
            run.Start();
            if (c.windowPasses) {
                ASSERT_TRUE(run.host.WaitFor("BLOCK 42"));
                run.Stop();
            }
            run.Finish();
            EXPECT_EQ(c.blocks, run.host.Blocks());
            const std::string transcript = run.host.Transcript(false);
            const std::string tail = transcript.substr(transcript.size() - std::min<std::size_t>(transcript.size(), 200));
            EXPECT_EQ(!c.windowPasses, transcript.ends_with(kLoopEnd)) << tail;
            EXPECT_TRUE(transcript.ends_with("ENDED terminated")) << tail;
        }
    }
}

// ---- The slot ----------------------------------------------------------------------------

TEST(ReaderSlot, AReaderLearnsWhetherALaterConnectionSupersededIt) {
    ReaderSlot slot;
    RecordingReaderHost firstHost;
    RecordingReaderHost secondHost;
    const auto firstWire = std::make_shared<FakeTransport>(std::make_shared<FakeTransportControl>());
    const auto secondWire = std::make_shared<FakeTransport>(std::make_shared<FakeTransportControl>());
    const auto first = slot.Start(firstHost, firstWire, Path(), {});
    ASSERT_TRUE(firstHost.WaitFor("CONNECTED"));
    EXPECT_EQ(first, slot.Current());
    EXPECT_EQ(firstWire, slot.Transport());
    EXPECT_TRUE(slot.IsConnected());

    // Closed from a thread that cannot wait: retired, and a second connection begins.
    ASSERT_EQ(first, slot.Take());
    first->Terminate();
    slot.Retire(first);
    const auto second = slot.Start(secondHost, secondWire, Path(), {});
    first->CloseTransport();
    ASSERT_TRUE(secondHost.WaitFor("CONNECTED")) << "the second begins once the first ended";
    EXPECT_TRUE(firstHost.WaitFor("ENDED terminated"));
    EXPECT_FALSE(slot.Detach(*first)) << "superseded";
    EXPECT_EQ(second, slot.Current());
    EXPECT_EQ(secondWire, slot.Transport()) << "the later connection keeps its transport";

    const auto joinable = slot.TakeJoinable(true);
    ASSERT_EQ(1u, joinable.size());
    EXPECT_EQ(first, joinable[0]);
    EXPECT_EQ(WaitResult::Signalled, first->Join(10000));

    second->Terminate();
    second->CloseTransport();
    ASSERT_TRUE(secondHost.WaitFor("ENDED"));
    EXPECT_TRUE(slot.Detach(*second)) << "the current connection's reader";
    EXPECT_EQ(nullptr, slot.Current());
    EXPECT_EQ(nullptr, slot.Transport());
    EXPECT_FALSE(slot.IsConnected());
    const auto all = slot.TakeAll();
    ASSERT_EQ(1u, all.size()) << "a detached reader waits in the slot to be joined";
    EXPECT_EQ(second, all[0]);
    EXPECT_EQ(WaitResult::Signalled, second->Join(10000));
    EXPECT_TRUE(slot.TakeAll().empty());
}

}  // namespace
}  // namespace orv
