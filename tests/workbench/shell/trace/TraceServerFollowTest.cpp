// The workbench's trace client against the trace server of hostscreen, which runs a session
// on the demo host.
#include "workbench/shell/TraceSocketRead.h"

#include "automation/TraceRecord.h"
#include "platform/Dispatcher.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestFolder.h"
#include "tests/workbench/shell/trace/TraceTestSupport.h"
#include "workbench/shell/TraceSessionList.h"

#include <gtest/gtest.h>

#include <algorithm>

#ifndef ORV_HOSTSCREEN
#error "the follow test needs ORV_HOSTSCREEN, the path of examples/hostscreen"
#endif

namespace orv {
namespace {

using test::RecordingTraceListener;
using test::RunQueueUntil;

class TraceServerFollowTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dispatcher::Reset();
        Dispatcher::SetMainThread();
    }
    void TearDown() override { Dispatcher::Reset(); }
};

TEST_F(TraceServerFollowTest, ListsTheSessionAndReceivesItsRecordsEachAnsweredOk) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    TestFolder folder("orv-follow");
    const int port = test::UnusedPort();
    ChildProcess hostscreen({ORV_HOSTSCREEN, "--timeout", "30000", "--trace", folder.Path().string(), "--trace-port",
                             std::to_string(port), "--keys", "joe{TAB}demo{ENTER}",
                             "127.0.0.1:" + std::to_string(host.Port())});
    ChildProcess first({"python3", ORV_SOURCE_DIR "/tests/support/traceclient.py", "--port", std::to_string(port),
                        "--retry", "40", "--first", "--show"});

    // The first client ends hostscreen's wait, so the session is being traced once it listed.
    const auto listed = first.ReadLine(std::chrono::seconds(40));
    ASSERT_TRUE(listed && listed->starts_with("LIST")) << first.Errors() << hostscreen.Errors();

    // Connects once the server listens; until the session is listed, asks for the list again.
    RecordingTraceListener listener;
    std::unique_ptr<TTraceSocketRead> reader;
    std::string chosen;
    std::vector<std::vector<std::uint8_t>> records;
    listener.onMessage = [&](const std::vector<std::uint8_t>& message) {
        if (!chosen.empty()) {
            records.push_back(message);
            EXPECT_TRUE(reader->Send("OK"));
            return;
        }
        const auto sessions = ReadTraceSessionList(message);
        if (sessions.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_TRUE(reader->Send(kTraceListAgain));
            return;
        }
        chosen = sessions.front().name;
        EXPECT_TRUE(reader->Send(chosen));
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (listener.connected == 0 && std::chrono::steady_clock::now() < deadline) {
        listener.closed.reset();
        reader = std::make_unique<TTraceSocketRead>("127.0.0.1", port, listener);
        ASSERT_TRUE(RunQueueUntil([&] { return listener.connected > 0 || listener.closed.has_value(); }));
        if (listener.connected == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(listener.connected, 1);
    ASSERT_TRUE(RunQueueUntil([&] { return listener.closed.has_value(); }, 60000));
    EXPECT_EQ(*listener.closed, TraceCloseReason::PeerClosed);
    EXPECT_FALSE(chosen.empty());
    EXPECT_TRUE(hostscreen.Wait(std::chrono::seconds(40))) << hostscreen.Describe() << hostscreen.Errors();
    EXPECT_TRUE(first.Wait(std::chrono::seconds(10))) << first.Output() << first.Errors();

    // Both clients were sent the whole trace, record by record.
    std::size_t firstRecords = 0;
    std::string line;
    for (auto next = first.ReadLine(std::chrono::seconds(1)); next; next = first.ReadLine(std::chrono::seconds(1))) {
        if (next->starts_with("RECORD")) ++firstRecords;
        line = *next;
    }
    EXPECT_EQ(line, "CLOSED");
    EXPECT_EQ(records.size(), firstRecords);
    std::vector<int> types;
    std::vector<std::string> texts;
    for (const auto& record : records) {
        const TraceRecord read = ReadTraceRecord(record);
        types.push_back(read.head.recordType);
        texts.push_back(read.text);
    }
    EXPECT_NE(std::find(types.begin(), types.end(), 9), types.end()) << "no screen record";
    EXPECT_NE(std::find(texts.begin(), texts.end(), "127.0.0.1"), texts.end()) << "no host record";
    EXPECT_NE(std::find(texts.begin(), texts.end(), "ENTER"), texts.end()) << "no AID record";
}

}  // namespace
}  // namespace orv
