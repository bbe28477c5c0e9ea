#include "platform/Clock.h"
#include "platform/ThreadId.h"

#include <gtest/gtest.h>

#include <thread>

namespace orv {
namespace {

TEST(Clock, InjectedSourceDrivesNowAndLocalTime) {
    // 2026-12-14 14:03:07.125 local time
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 11;
    tm.tm_mday = 14;
    tm.tm_hour = 14;
    tm.tm_min = 3;
    tm.tm_sec = 7;
    tm.tm_isdst = -1;
    const auto base = std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(125);
    Clock::SetSource([base] { return base; });
    const LocalTime lt = Clock::NowLocal();
    Clock::SetSource({});
    EXPECT_EQ(2026, lt.year);
    EXPECT_EQ(12, lt.month);
    EXPECT_EQ(14, lt.day);
    EXPECT_EQ(14, lt.hour);
    EXPECT_EQ(3, lt.minute);
    EXPECT_EQ(7, lt.second);
    EXPECT_EQ(125, lt.millisecond);
    EXPECT_NE(base, Clock::Now());
}

TEST(ThreadId, DiffersBetweenThreadsAndCanBeInjected) {
    const auto mine = ThreadId::Current();
    std::uint32_t other = 0;
    std::thread([&] { other = ThreadId::Current(); }).join();
    EXPECT_NE(mine, other);
    EXPECT_EQ(mine, ThreadId::Current());

    ThreadId::SetSource([] { return 4212u; });
    EXPECT_EQ(4212u, ThreadId::Current());
    ThreadId::SetSource({});
    EXPECT_EQ(mine, ThreadId::Current());
}

}  // namespace
}  // namespace orv
