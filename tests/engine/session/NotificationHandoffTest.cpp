// The hand-off of a reader's calls to the main thread: where they run, what is logged, what
// a raising call leaves behind, and which thread counts as serving a waiting reader.
#include "engine/session/NotificationHandoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/OrvConsts.h"
#include "platform/Thread.h"
#include "tests/platform/MainThreadTest.h"

namespace orv {
namespace {

// Keeps the logged lines for comparison. The reader thread writes while the test's thread may
// read, so both take the lock, and Lines hands out a copy that later writes cannot change.
class LineLog final : public IOrvSessionLog {
public:
    void WriteLog(int /*level*/, std::string_view text) override {
        std::scoped_lock lock(m_lock);
        m_lines.emplace_back(text);
    }
    // Data dumps are dropped, so the line counts below cover WriteLog alone.
    void LogDataArr(int, std::string_view, bool, std::span<const std::uint8_t>) override {}
    std::vector<std::string> Lines() const {
        std::scoped_lock lock(m_lock);
        return m_lines;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_lines;
};

class NotificationHandoffTest : public MainThreadTest {
protected:
    NotificationHandoff handoff;
    LineLog log;
};

// A dispatch that raises stays on the main thread and frees the slot for the next one.
TEST_F(NotificationHandoffTest, NotificationsRunOnTheMainThreadOneAtATime) {
    std::vector<int> seen;
    bool onMain = true;
    bool serving = true;
    Thread reader([&] {
        // The first code's call raises and the second's does not, so the second entry in seen
        // shows that the reader got past the failure.
        for (const std::uint8_t code : {ceScreenChanged, ceKbdLocked}) {
            handoff.Pass(code, log, [&](std::uint8_t handed) {
                seen.push_back(handed);
                onMain = onMain && Dispatcher::IsMainThread();
                serving = serving && handoff.ServesWaitingReader();
                if (handed == ceScreenChanged) throw std::runtime_error("handler failed");
            });
        }
    });
    ASSERT_EQ(WaitResult::Signalled, reader.Join(10000));
    EXPECT_EQ((std::vector<int>{ceScreenChanged, ceKbdLocked}), seen);
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(serving);
    EXPECT_FALSE(handoff.ServesWaitingReader()) << "only while the call runs";
    const std::vector<std::string> lines = log.Lines();
    // Five lines for each of the two notifications. The five compared below belong to the call
    // that raised, so they also show that the lock was left after the exception.
    ASSERT_EQ(10u, lines.size());
    EXPECT_EQ((std::vector<std::string>{"SynchronizeEvents.Queueing ceScreenChanged",
                                        "SynchronizeEvents.Locker.Aquired - ceScreenChanged",
                                        "SynchronizeEvents.Synchronizing.D7",
                                        "SynchronizeEvents.Locker.Left - ceScreenChanged",
                                        "SynchronizeEvents.Exiting"}),
              std::vector<std::string>(lines.begin(), lines.begin() + 5));
}

TEST_F(NotificationHandoffTest, ACallForTheReaderGivesItsResultOrTheFallback) {
    int answer = 0;
    int failed = 0;
    Thread reader([&] {
        // The wrong thread would give -7, which cannot be mistaken for the fallback of -1.
        answer = handoff.Run<int>([] { return Dispatcher::IsMainThread() ? 7 : -7; }, -1, log);
        // The return type is spelled out because a lambda that only throws would otherwise return
        // void.
        failed = handoff.Run<int>([]() -> int { throw std::runtime_error("no form"); }, -1, log);
    });
    ASSERT_EQ(WaitResult::Signalled, reader.Join(10000));
    EXPECT_EQ(7, answer);
    EXPECT_EQ(-1, failed);
    // The comparison covers the whole log, so the call that succeeded must have written nothing,
    // and the failed one a single line ending in the exception's text.
    EXPECT_EQ(std::vector<std::string>{"TOrvTelnet: a form for the socket reader failed: no form"}, log.Lines());
}

}  // namespace
}  // namespace orv
