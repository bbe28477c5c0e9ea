// The time-out of the session's activity clock, decided tick by tick from times the test gives.
#include "engine/session/SessionActivity.h"

#include <gtest/gtest.h>

#include <chrono>

namespace orv {
namespace {

using std::chrono::milliseconds;

TEST(SessionActivity, EachTickDecidesTheTimeOutAnewWhileOneIsSet) {
    const SystemTimePoint start{};
    SessionActivity activity;
    activity.Connected(start);
    EXPECT_EQ(start, activity.ConnectTime());

    activity.Tick(start + milliseconds(10 * 60000));
    EXPECT_FALSE(activity.TimedOut());  // no time-out set

    activity.SetInactivityTimeout(1);
    activity.Tick(start + milliseconds(59990));
    EXPECT_FALSE(activity.TimedOut());
    activity.Tick(start + milliseconds(59991));
    EXPECT_TRUE(activity.TimedOut());

    activity.SetInactivityTimeout(0);
    activity.Tick(start + milliseconds(59992));
    EXPECT_TRUE(activity.TimedOut());  // switching it off decides nothing

    activity.SetInactivityTimeout(1);
    activity.AidSent(start + milliseconds(60000));
    EXPECT_EQ(start, activity.ConnectTime());
    activity.Tick(start + milliseconds(60001));
    EXPECT_FALSE(activity.TimedOut());  // a new AID starts the count again

    activity.Tick(start + milliseconds(180000));
    activity.ClearTimedOut();
    EXPECT_FALSE(activity.TimedOut());
}

}  // namespace
}  // namespace orv
