/*
 * Runs a ConnectionRunner over a fake transport and checks which events it reports to its host,
 * and in what order. The wire control plays the far end: a test queues data or a failure on it
 * before Start and can later read what was written. The recording host appends each event to a
 * list under a lock, whether it comes from the reader's thread or from a call the test makes.
 * Connecting and reading happen on the reader's thread, so a test first waits for an event and
 * then compares the transcript.
 */
#include "engine/session/ConnectionRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/OrvConsts.h"
#include "engine/log/LogLevels.h"
#include "engine/net/HeadlessTlsClientHost.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using namespace std::chrono_literals;

constexpr auto kBound = 10s;  // upper bound of every wait

// Records what the runner passes on, in order; the reader's thread writes, the test waits.
class RecordingRunnerHost final : public IConnectionRunnerHost {
public:
    std::function<void()> onBlock;  // runs inside FeedBlock, on the reader's thread
    std::atomic<bool> stopped{false};

    void NotifyEvent(std::uint8_t code) override { Note(NotificationName(code)); }
    void SetLastErrMsg(const std::string& text) override { Note("ERRMSG " + text); }
    void Log(int level, const std::string& text) override {
        // More detailed levels are left out, so the exact transcripts below do not depend on them.
        if (level <= kLogConnect) Note("LOG " + text);
    }
    bool LogOn(int) const override { return true; }
    void FlushLog() override {}
    bool DispatchStopped() const override { return stopped.load(); }
    void ResetStream() override { Note("RESET"); }
    bool FeedBlock(std::span<const std::uint8_t> block, const std::atomic<bool>&) override {
        Note("BLOCK " + test::Hex(block));
        // Called after Note has released its lock. The callback may close the runner, and events
        // noted on this same thread would otherwise block on the mutex.
        if (onBlock) onBlock();
        return false;
    }
    bool CheckAlive() override { return true; }
    bool TimedOut() const override { return false; }
    bool RecordPending() const override { return false; }
    int StatusDelayMs() const override { return 0; }
    void RefreshStatus() override {}

    bool WaitFor(const std::string& event) {
        std::unique_lock lock(m_lock);
        // The predicate searches the whole list before waiting, so an event that came before this
        // call is found too. False means it did not appear within kBound.
        return m_changed.wait_for(lock, kBound,
                                  [&] { return std::find(m_events.begin(), m_events.end(), event) != m_events.end(); });
    }
    std::string Transcript() const {
        std::scoped_lock lock(m_lock);
        std::string text;
        for (const std::string& event : m_events) text += (text.empty() ? "" : "; ") + event;
        return text;
    }

private:
    void Note(std::string event) {
        std::scoped_lock lock(m_lock);
        m_events.push_back(std::move(event));
        m_changed.notify_all();
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

class ConnectionRunnerTest : public ::testing::Test {
protected:
    // Stops the readers while the host and the other members they use still exist.
    ~ConnectionRunnerTest() override { runner.StopAll(); }

    void Start() {
        ConnectionPath path;
        path.host = "host.example";
        path.port = 23;
        // Handed over before BuildTransport is called, so that the runner connects through the
        // fake and not through a real socket.
        runner.UseTransport(std::make_unique<FakeTransport>(wire));
        runner.Start(runner.BuildTransport(path), path, 60000);
    }

    std::shared_ptr<FakeTransportControl> wire = std::make_shared<FakeTransportControl>();
    RecordingRunnerHost host;
    NotificationHandoff handoff;
    HeadlessTlsClientHost tlsClient;
    TlsSettings tls;
    TlsResultsStore tlsResults;
    // Declared last and so destroyed first, because it is constructed on references to the members
    // above.
    ConnectionRunner runner{host, handoff, tlsClient, tls, tlsResults};
};

TEST_F(ConnectionRunnerTest, AClosedConnectionSendsUntilItEndsThenResetsTheStreamOnce) {
    wire->QueueData(test::FromHex("41"));
    Start();
    ASSERT_TRUE(host.WaitFor("BLOCK 41"));
    EXPECT_TRUE(runner.IsConnected());
    EXPECT_EQ(2, runner.Send(test::FromHex("42 43")));
    EXPECT_EQ("42 43", test::Hex(wire->Written()));

    runner.Close();  // waits for the reader
    EXPECT_FALSE(runner.HasReader());
    // A second Close adds nothing: the transcript below holds a single RESET and a single
    // disconnect. Send after it returns 0 and logs no error.
    runner.Close();
    EXPECT_EQ(0, runner.Send(test::FromHex("44")));
    EXPECT_EQ("ceConnecting; ceSessionConnected; BLOCK 41; RESET; ceSessionDisconnected", host.Transcript());
}

TEST_F(ConnectionRunnerTest, AFailedConnectSetsTheMessageBeforeItIsReportedAndLeavesNoReader) {
    wire->FailConnect("refused");
    Start();
    // Waits for the last of the expected events, so the transcript taken afterwards already holds
    // the earlier ones.
    ASSERT_TRUE(host.WaitFor("LOG TThSocketRead.Execute. ERROR: refused"));
    EXPECT_FALSE(runner.HasReader());
    const std::string transcript = host.Transcript();
    // rfind with start 0 tests the beginning only. It fixes that the message is set straight after
    // ceConnecting, without fixing its wording.
    EXPECT_EQ(0u, transcript.rfind("ceConnecting; ERRMSG ", 0)) << transcript;
    EXPECT_NE(std::string::npos, transcript.find("; ceSessionConnectFail; LOG TThSocketRead.Execute. ERROR: refused"))
        << transcript;
}

TEST_F(ConnectionRunnerTest, AFailedWriteEndsTheConnection) {
    wire->FailWritesAfter(0, "broken pipe");
    Start();
    ASSERT_TRUE(host.WaitFor("ceSessionConnected"));
    // The first write already fails. Send returns 0 and has closed the transport by then, which in
    // turn ends the reader and brings the disconnect event.
    EXPECT_EQ(0, runner.Send(test::FromHex("41")));
    EXPECT_TRUE(wire->CloseCalled());
    ASSERT_TRUE(host.WaitFor("ceSessionDisconnected"));
    EXPECT_NE(std::string::npos, host.Transcript().find("LOG TOrvTelnet.SendBuffer. ERROR: broken pipe"));
}

// A Close made by the reader itself cannot wait for the reader: it ends once the call
// returns and is joined later.
TEST_F(ConnectionRunnerTest, ACloseFromTheReadersOwnCallEndsItWithoutWaiting) {
    // Set before Start, because the reader's thread reads it without a lock.
    host.onBlock = [this] { runner.Close(); };
    wire->QueueData(test::FromHex("41"));
    Start();
    ASSERT_TRUE(host.WaitFor("ceSessionDisconnected"));
    EXPECT_FALSE(runner.HasReader());
    runner.Prune();
    // The same transcript as for a Close from outside, so the stream is reset once here too, and
    // before the disconnect is reported.
    EXPECT_EQ("ceConnecting; ceSessionConnected; BLOCK 41; RESET; ceSessionDisconnected", host.Transcript());
}

TEST_F(ConnectionRunnerTest, AReaderEndingWhileTheSessionGoesRaisesNothing) {
    Start();
    ASSERT_TRUE(host.WaitFor("ceSessionConnected"));
    // Set before StopAll, so the ending reader finds dispatching stopped and reports neither RESET
    // nor ceSessionDisconnected.
    host.stopped = true;
    runner.StopAll();
    EXPECT_EQ("ceConnecting; ceSessionConnected", host.Transcript());
}

}  // namespace
}  // namespace orv
