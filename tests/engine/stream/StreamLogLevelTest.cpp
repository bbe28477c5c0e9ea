// A stream asks its log whether a level is on before it makes a dump title or a line.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/log/IOrvSessionLog.h"
#include "engine/log/OrvLogg.h"
#include "engine/tn3270/Orv3270Stream.h"

namespace orv {
namespace {

// A session log at a level that counts what reaches it and how often it was asked.
class LevelledLog final : public IOrvSessionLog {
public:
    explicit LevelledLog(int level) : m_level(level) {}

    bool LogOn(int level) const override {
        ++asked;
        return LevelTakes(m_level, level);
    }
    // Lines that are made for the call alone; fixed texts may come and be dropped here.
    void WriteLog(int, std::string_view text) override {
        if (text.starts_with("Record dropped")) ++lines;
    }
    void LogDataArr(int, std::string_view, bool, std::span<const std::uint8_t>) override { ++dumps; }

    mutable int asked = 0;
    int lines = 0;
    int dumps = 0;

private:
    int m_level;
};

TEST(StreamLogLevel, DumpsAndLinesAreMadeOnlyWhenTheLevelTakesThem) {
    struct Case {
        int level;
        int dumps;  // the two records received and the reply sent
        int lines;  // the dropped record's reason
    };
    const Case kCases[] = {{0, 0, 0}, {1, 0, 1}, {5, 0, 1}, {6, 3, 1}, {9, 3, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.level);
        LevelledLog log(c.level);
        TOrv3270stream stream(&log, 24, 80, 0);
        stream.SetSendProc([](std::span<const std::uint8_t>) {});
        const std::uint8_t readBuffer[] = {0xF2};  // answered with a reply
        stream.AddData(readBuffer);
        stream.ProcessData();
        const std::uint8_t shortOrder[] = {0xF5, 0xC2, 0xC1, 0x11};  // SBA without address: dropped
        stream.AddData(shortOrder);
        stream.ProcessData();
        EXPECT_EQ(c.dumps, log.dumps);
        EXPECT_EQ(c.lines, log.lines);
        EXPECT_GT(log.asked, 0);
    }
}

}  // namespace
}  // namespace orv
