// orvcom run as the program a user types against the test module: a negative wait is refused
// at once instead of pumping for ever; several objects in one process: names made and
// addressed, objects and their members passed as values, the events of each named object
// under its name, and how bytes and texts print.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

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

class OrvcomStepsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChildProcess registering({ORV_ORVCOM, "--registry", m_registry, "register", ORV_COUNTER_MODULE});
        ASSERT_TRUE(registering.Wait(kBound)) << registering.Describe();
        ASSERT_EQ(0, registering.ExitCode()) << registering.Errors();
    }

    struct Run {
        int status;
        std::string out;
        std::string err;
    };
    Run Orvcom(const std::vector<std::string>& args) const {
        std::vector<std::string> argv{ORV_ORVCOM, "--registry", m_registry};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess child(argv);
        EXPECT_TRUE(child.Wait(kBound)) << child.Describe();
        return {child.ExitCode(), child.Output(), child.Errors()};
    }

    TestFolder m_folder{"orvcom-steps"};
    const std::string m_registry = m_folder.Path("registry");
};

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
};

TEST_F(OrvcomStepsTest, NamedObjectsAreMadeAddressedAndPassedAndTheirEventsCarryTheirNames) {
    const Case cases[] = {
        {"two counters, one passed to the other as an object",
         {"--events", "a:=CounterLib.Counter", "b:=CounterLib.Counter", "a.Value=5", "b.Add(2)", "b.AddCounter(a)",
          "b.Value", "a.Value"},
         "b.Changed(2)\n2\nb.Changed(7)\n7\n7\n5\n"},
        {"the command line's object keeps its unnamed events beside a named one",
         {"--events", "CounterLib.Counter", "Add(1)", "c:=CounterLib.Counter", "c.Add(2)", "Value"},
         "Changed(1)\n1\nc.Changed(2)\n2\n1\n"},
        {"a name's member as a value",
         {"a:=CounterLib.Counter", "b:=CounterLib.Counter", "a.Value=9", "b.Value=a.Value", "b.Value"},
         "9\n"},
        {"a name for what a chain answers, on a name and on the command line's object",
         {"CounterLib.Counter", "c:=CounterLib.Counter", "g:=c.Greeter", "h:=Greeter", "g.Greet(\"Ann\")",
          "h.Item(\"k\")"},
         "Hello, Ann\nitem k\n"},
        {"a CLSID in braces", {"c:={3B7A1C54-8E2D-4F6A-9C1B-5D4E3F2A1B60}", "c.Add(4)"}, "4\n"},
        {"byte arrays with their bounds, in upper-case hexadecimal",
         {"c:=CounterLib.Counter", "c.Bytes(\"Az\xff\")", "c.Bytes(\"\")"},
         "bytes 1..3 417AFF\nbytes 1..0\n"},
        {"a zero byte inside a text", {"c:=CounterLib.Counter", "c.Join(\"ab\",\"cd\")", "c.Join(\"\",\"\")"},
         "ab\\0cd\n\\0\n"},
        {"a wait needs no command line object", {"c:=CounterLib.Counter", "wait(1)", "c.Value"}, "0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Run run = Orvcom(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

TEST_F(OrvcomStepsTest, ALongTextPrintsWhole) {
    const std::string name(20000, 'x');
    const Run run = Orvcom({"CounterLib.Counter", "Greeter.Greet(\"" + name + "\")"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Hello, " + name + "\n");
}

TEST_F(OrvcomStepsTest, StepsThatCannotRunFailWithTheirReasonAndMalformedOnesBeforeAnyRuns) {
    struct Failing {
        const char* name;
        std::vector<std::string> args;
        const char* error;
        const char* out;
    };
    const Failing cases[] = {
        {"an unnamed step with no PROGID",
         {"c:=CounterLib.Counter", "Value"},
         "Value is no name made by an earlier step, and no PROGID was given for unnamed steps at position 1",
         ""},
        {"a malformed third step stops the first two",
         {"--events", "c:=CounterLib.Counter", "c.Add(1)", "c.Add("},
         "a value (integer, true, false, \"text\" or a name made by an earlier step) is expected at position 7 of "
         "step c.Add(",
         ""},
        {"a chain that answers no object cannot be named",
         {"c:=CounterLib.Counter", "c.Add(1)", "v:=c.Value"},
         "Value did not return an object",
         "1\n"},
        {"a name made of an unknown ProgID", {"c:=CounterLib.Nothing", "c.Value"}, "Invalid class string", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Run run = Orvcom(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

}  // namespace
}  // namespace orv
