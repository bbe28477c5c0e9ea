// orvcom's wait step, run as the program a user types: a negative time is refused at once
// instead of pumping for ever.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolder.h"

#ifndef ORV_ORVCOM
#error "the orvcom test needs ORV_ORVCOM, the path of examples/orvcom"
#endif

namespace orv {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kBound{10000};

TEST(OrvcomWaitTest, ANegativeWaitFailsAtOnceAndAPositiveOneRuns) {
    TestFolder folder("orvcom-wait");
    const std::string registry = folder.Path("registry");
    ChildProcess registering({ORV_ORVCOM, "--registry", registry, "register", ORV_COUNTER_MODULE});
    ASSERT_TRUE(registering.Wait(kBound)) << registering.Describe();
    ASSERT_EQ(0, registering.ExitCode()) << registering.Errors();

    struct Case {
        const char* step;
        int status;
    };
    const Case cases[] = {{"wait(-1)", 1}, {"wait(-60000)", 1}, {"wait(10)", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        ChildProcess run({ORV_ORVCOM, "--registry", registry, "CounterLib.Counter", c.step, "Value"});
        ASSERT_TRUE(run.Wait(milliseconds(5000))) << "still waiting: " << run.Describe();
        EXPECT_EQ(c.status, run.ExitCode()) << run.Errors();
        if (c.status != 0) {
            EXPECT_NE(std::string::npos, run.Errors().find("0 or more milliseconds")) << run.Errors();
        }
    }
}

}  // namespace
}  // namespace orv
