#include "workbench/shell/TraceSocketRead.h"

#include "engine/log/OrvIntfLogg.h"
#include "platform/Dispatcher.h"
#include "tests/support/TestFolder.h"
#include "tests/workbench/shell/trace/TraceTestSupport.h"
#include "workbench/shell/TraceSessionList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace orv {
namespace {

using test::kBoundMs;
using test::PeerBody;
using test::RecordingTraceListener;
using test::RunQueueUntil;
using test::TracePeer;
using Clock = std::chrono::steady_clock;

class TraceSocketReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dispatcher::Reset();
        Dispatcher::SetMainThread();
        Dispatcher::SetWaker([this] { ++m_wakes; });
    }
    void TearDown() override { Dispatcher::Reset(); }

    std::atomic<int> m_wakes{0};
};


TEST_F(TraceSocketReadTest, AnswersTheListAndReadsAMessageLongerThanTheBufferWhole) {
    TracePeer peer({"list:Other,Demo", "expect:Demo", "message:8193", "expect:OK", "close"});
    ASSERT_NE(peer.Port(), 0);
    RecordingTraceListener listener;
    TTraceSocketRead reader("127.0.0.1", peer.Port(), listener);
    listener.onMessage = [&](const std::vector<std::uint8_t>& message) {
        if (IsTraceSessionList(message)) {
            const auto sessions = ReadTraceSessionList(message);
            ASSERT_EQ(sessions.size(), 2u);
            EXPECT_TRUE(reader.Send(sessions[1].name));
        } else {
            EXPECT_TRUE(reader.Send("OK"));
        }
    };
    ASSERT_TRUE(RunQueueUntil([&] { return listener.closed.has_value(); }));
    EXPECT_EQ(listener.connected, 1);
    EXPECT_EQ(*listener.closed, TraceCloseReason::PeerClosed);
    ASSERT_EQ(listener.messages.size(), 2u);
    EXPECT_EQ(listener.messages[1], PeerBody(8193));
    EXPECT_EQ(peer.Line(), "GOT Demo");
    EXPECT_EQ(peer.Line(), "GOT OK");
    EXPECT_FALSE(reader.IsConnected());
    EXPECT_FALSE(reader.Send("OK"));
}

TEST_F(TraceSocketReadTest, TakesAnEmptyMessageAndOneOfTheFullCap) {
    TracePeer peer({"message:0", "message:16777216", "close"});
    ASSERT_NE(peer.Port(), 0);
    RecordingTraceListener listener;
    TTraceSocketRead reader("127.0.0.1", peer.Port(), listener);
    ASSERT_TRUE(RunQueueUntil([&] { return listener.closed.has_value(); }));
    EXPECT_EQ(*listener.closed, TraceCloseReason::PeerClosed);
    ASSERT_EQ(listener.messages.size(), 2u);
    EXPECT_TRUE(listener.messages[0].empty());
    EXPECT_EQ(listener.messages[1].size(), kMaxTraceMessageBytes);
}

TEST_F(TraceSocketReadTest, ACloseInTheMiddleOfAMessageHandsNothingOver) {
    TracePeer peer({"half:5000"});
    ASSERT_NE(peer.Port(), 0);
    RecordingTraceListener listener;
    TTraceSocketRead reader("127.0.0.1", peer.Port(), listener);
    ASSERT_TRUE(RunQueueUntil([&] { return listener.closed.has_value(); }));
    EXPECT_EQ(*listener.closed, TraceCloseReason::PeerClosed);
    EXPECT_EQ(listener.connected, 1);
    EXPECT_TRUE(listener.messages.empty());
}

TEST_F(TraceSocketReadTest, ALengthAboveTheCapClosesTheConnectionWithALogLine) {
    TestFolder folder("orv-trace-log");
    {
        std::ofstream ini(folder.Path() / "Telnet.ini");
        ini << "[tracelog]\r\nLogLevel=1\r\nLogDir=" << folder.Path().string() << "/\r\n";
    }
    StartProcessLog((folder.Path() / "Telnet.ini").string(), "tracelog");
    for (const char* length : {"2147483648", "4294967295", "16777217"}) {
        SCOPED_TRACE(length);
        TracePeer peer({std::string("length:") + length, "wait"});
        ASSERT_NE(peer.Port(), 0);
        RecordingTraceListener listener;
        TTraceSocketRead reader("127.0.0.1", peer.Port(), listener);
        ASSERT_TRUE(RunQueueUntil([&] { return listener.closed.has_value(); }));
        EXPECT_EQ(*listener.closed, TraceCloseReason::MessageTooLong);
        EXPECT_NE(listener.closedText.find(length), std::string::npos) << listener.closedText;
        EXPECT_TRUE(listener.messages.empty());
        EXPECT_EQ(peer.Line(), "CLIENT CLOSED");
    }
    SetLogLevel(0);
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        if (entry.path().extension() != ".LOG") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    EXPECT_NE(log.find("sent a message of 4294967295 bytes; at most 16777216 are taken"), std::string::npos) << log;
}

TEST_F(TraceSocketReadTest, AClosedPortFailsTheConnect) {
    RecordingTraceListener listener;
    TTraceSocketRead reader("127.0.0.1", test::UnusedPort(), listener);
    ASSERT_TRUE(RunQueueUntil([&] { return listener.closed.has_value(); }));
    EXPECT_EQ(*listener.closed, TraceCloseReason::ConnectFailed);
    EXPECT_FALSE(listener.closedText.empty());
    EXPECT_EQ(listener.connected, 0);
}

TEST_F(TraceSocketReadTest, AnUnknownHostNameFailsTheConnect) {
    RecordingTraceListener listener;
    TTraceSocketRead reader("no-such-host.invalid", 1024, listener);
    ASSERT_TRUE(RunQueueUntil([&] { return listener.closed.has_value(); }));
    EXPECT_EQ(*listener.closed, TraceCloseReason::ConnectFailed);
    EXPECT_EQ(listener.connected, 0);
}

TEST_F(TraceSocketReadTest, AServerThatNeverAcceptsEndsTheConnectWithinItsBound) {
    TracePeer peer({"--never-accept"});
    ASSERT_NE(peer.Port(), 0);
    RecordingTraceListener listener;
    const auto start = Clock::now();
    TTraceSocketRead reader("127.0.0.1", peer.Port(), listener);
    // The caller's thread goes on meanwhile.
    bool ran = false;
    Dispatcher::Post([&] { ran = true; });
    ASSERT_TRUE(RunQueueUntil([&] { return ran; }));
    EXPECT_FALSE(listener.closed.has_value());
    ASSERT_TRUE(RunQueueUntil([&] { return listener.closed.has_value(); },
                              static_cast<int>(kTraceConnectTimeout.count()) + kBoundMs));
    const auto took = Clock::now() - start;
    EXPECT_EQ(*listener.closed, TraceCloseReason::ConnectFailed);
    EXPECT_FALSE(listener.closedText.empty());
    EXPECT_GE(took, kTraceConnectTimeout - std::chrono::milliseconds(500));
}

TEST_F(TraceSocketReadTest, DestructionWhileTheReaderWaitsInItsHandOffEndsCleanly) {
    TracePeer peer({"message:10", "wait"});
    ASSERT_NE(peer.Port(), 0);
    RecordingTraceListener listener;
    auto reader = std::make_unique<TTraceSocketRead>("127.0.0.1", peer.Port(), listener);
    ASSERT_TRUE(RunQueueUntil([&] { return listener.connected == 1; }));
    // The message's hand-off (the second queued call) is queued, not run: the reader blocks in it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(kBoundMs);
    while (m_wakes < 2 && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(m_wakes, 2);
    reader.reset();
    Dispatcher::ProcessPending();
    EXPECT_TRUE(listener.messages.empty());
    EXPECT_FALSE(listener.closed.has_value());
    EXPECT_EQ(peer.Line(), "CLIENT CLOSED");
}

TEST_F(TraceSocketReadTest, StopInsideTheHandOffHandsNothingMore) {
    TracePeer peer({"list:Demo", "message:10", "message:20", "wait"});
    ASSERT_NE(peer.Port(), 0);
    RecordingTraceListener listener;
    TTraceSocketRead reader("127.0.0.1", peer.Port(), listener);
    listener.onMessage = [&](const std::vector<std::uint8_t>&) { reader.Stop(); };
    ASSERT_TRUE(RunQueueUntil([&] { return listener.closed.has_value(); }));
    EXPECT_EQ(*listener.closed, TraceCloseReason::Stopped);
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_TRUE(IsTraceSessionList(listener.messages[0]));
    EXPECT_EQ(peer.Line(), "CLIENT CLOSED");
    EXPECT_FALSE(reader.IsConnected());
}

TEST_F(TraceSocketReadTest, TheReaderMayBeDestroyedInsideItsOwnHandOff) {
    TracePeer peer({"message:10", "message:20", "wait"});
    ASSERT_NE(peer.Port(), 0);
    RecordingTraceListener listener;
    auto reader = std::make_unique<TTraceSocketRead>("127.0.0.1", peer.Port(), listener);
    listener.onMessage = [&](const std::vector<std::uint8_t>&) { reader.reset(); };
    ASSERT_TRUE(RunQueueUntil([&] { return !reader; }));
    EXPECT_EQ(peer.Line(), "CLIENT CLOSED");
    Dispatcher::ProcessPending();
    EXPECT_EQ(listener.messages.size(), 1u);
    EXPECT_FALSE(listener.closed.has_value());
}

TEST_F(TraceSocketReadTest, AThrowingListenerEndsTheConnection) {
    TracePeer peer({"message:10", "message:20", "wait"});
    ASSERT_NE(peer.Port(), 0);
    RecordingTraceListener listener;
    TTraceSocketRead reader("127.0.0.1", peer.Port(), listener);
    listener.onMessage = [](const std::vector<std::uint8_t>&) { throw std::runtime_error("unreadable"); };
    ASSERT_TRUE(RunQueueUntil([&] { return listener.closed.has_value(); }));
    EXPECT_EQ(*listener.closed, TraceCloseReason::Failed);
    EXPECT_EQ(listener.closedText, "unreadable");
    EXPECT_EQ(listener.messages.size(), 1u);
    EXPECT_EQ(peer.Line(), "CLIENT CLOSED");
}

}  // namespace
}  // namespace orv
