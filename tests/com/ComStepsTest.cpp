// The steps of orvcom and comhost as parsed: each form read into what it means, and each
// malformed one refused with the position of its fault, before any step runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "examples/ComSteps.h"

namespace orv::examples {
namespace {

using com::VT_BOOL;
using com::VT_BSTR;
using com::VT_I4;

std::string Describe(const std::vector<StepCall>& chain);

std::string Describe(const StepValue& value) {
    switch (value.kind) {
        case StepValue::Kind::Object: return "@" + value.name;
        case StepValue::Kind::Member: return "@" + value.name + "." + Describe(value.chain);
        case StepValue::Kind::Literal: break;
    }
    switch (value.literal.Type()) {
        case VT_I4: return std::to_string(value.literal.I4());
        case VT_BOOL: return value.literal.Bool() ? "true" : "false";
        case VT_BSTR: return "\"" + value.literal.Ansi() + "\"";
        default: return "?";
    }
}

std::string Describe(const std::vector<StepCall>& chain) {
    std::string text;
    for (const auto& call : chain) {
        text += (text.empty() ? "" : ".") + call.name;
        if (call.args.empty()) continue;
        text += "(";
        for (std::size_t i = 0; i < call.args.size(); ++i) text += (i ? ", " : "") + Describe(call.args[i]);
        text += ")";
    }
    return text;
}

std::string Describe(const Step& step) {
    const std::string start = step.target.empty() ? "" : step.target + ".";
    switch (step.kind) {
        case Step::Kind::Wait: return "wait " + std::to_string(step.waitMs);
        case Step::Kind::Create: return "create " + step.name + " = " + step.progId;
        case Step::Kind::Name: return "name " + step.name + " = " + start + Describe(step.chain);
        case Step::Kind::Put: return "put " + start + Describe(step.chain) + " = " + Describe(step.assigned);
        case Step::Kind::Call: break;
    }
    return "call " + start + Describe(step.chain);
}

struct Good {
    std::vector<std::string> steps;
    bool hasProgId;
    const char* last;  // the last step as read
};

const Good kGood[] = {
    {{"Value"}, true, "call Value"},
    {{"Greeter.Greet(\"Ann\")"}, true, "call Greeter.Greet(\"Ann\")"},
    {{"Value=-5"}, true, "put Value = -5"},
    {{"Item(\"a\\\"b\",2)=true"}, true, "put Item(\"a\"b\", 2) = true"},
    {{"wait(10)"}, false, "wait 10"},
    {{"c:=CounterLib.Counter"}, false, "create c = CounterLib.Counter"},
    {{"c:=Lib.Thing.2"}, false, "create c = Lib.Thing.2"},
    {{"c:={3B7A1C54-8E2D-4F6A-9C1B-5D4E3F2A1B60}"}, false, "create c = {3B7A1C54-8E2D-4F6A-9C1B-5D4E3F2A1B60}"},
    {{"c:=CounterLib.Counter", "g:=c.Greeter"}, false, "name g = c.Greeter"},
    {{"m:=Lib.Manager", "x:=m.OpenSession(1,\"A\")"}, false, "name x = m.OpenSession(1, \"A\")"},
    // A name shadows a ProgID that begins with the same word.
    {{"CounterLib:=Lib.Other", "x:=CounterLib.Counter"}, false, "name x = CounterLib.Counter"},
    // With no name in front and no ProgID shape, the chain starts at the command line's object.
    {{"g:=Greeter"}, true, "name g = Greeter"},
    {{"g:=Greeter.Item(\"k\")"}, true, "name g = Greeter.Item(\"k\")"},
    {{"g:=Greeter().Sub"}, true, "name g = Greeter.Sub"},
    {{"a:=X.A", "b:=X.B", "b.AddCounter(a)"}, false, "call b.AddCounter(@a)"},
    {{"p:=X.P", "q:=X.Q", "q.PrinterCfg=p.PrinterCfg"}, false, "put q.PrinterCfg = @p.PrinterCfg"},
    {{"p:=X.P", "p.Add(p.Item(\"x\").Count,p)"}, false, "call p.Add(@p.Item(\"x\").Count, @p)"},
    // A word that is no name addresses a member of the command line's object.
    {{"c:=X.Y", "d.Value"}, true, "call d.Value"},
    {{"c:=X.Y", "Value=c"}, true, "put Value = @c"},
};

TEST(ComStepsTest, EachFormIsReadAsWhatItMeans) {
    for (const auto& c : kGood) {
        SCOPED_TRACE(c.steps.back());
        const auto steps = ParseSteps(c.steps, c.hasProgId);
        ASSERT_EQ(steps.size(), c.steps.size());
        EXPECT_EQ(Describe(steps.back()), c.last);
    }
}

struct Bad {
    std::vector<std::string> steps;
    bool hasProgId;
    std::size_t position;
    const char* fault;
};

const Bad kBad[] = {
    {{"Value"}, false, 1, "no PROGID was given"},
    {{"x:=Lib.Thing(1)"}, false, 4, "Lib is no name made by an earlier step"},
    {{"c:CounterLib.Counter"}, false, 2, "\":=\" is expected"},
    {{"c:="}, false, 4, "a ProgID, a {CLSID} or a member chain is expected"},
    {{"c:={3B7A1C54-8E2D}"}, false, 4, "a CLSID in braces is expected"},
    {{"wait:=X.Y"}, false, 1, "wait is a word of the steps"},
    {{"true:=X.Y"}, false, 1, "true is a word of the steps"},
    {{"c:=X.Y", "c:=X.Z"}, false, 1, "c is already named"},
    {{"c:=X.Y", "c"}, false, 2, "c names an object: a point and one of its members are expected"},
    {{"c:=X.Y", "c(1)"}, false, 2, "c names an object"},
    {{"c:=X.Y", "c."}, false, 3, "a member name is expected"},
    {{"c:=X.Y", "x:=c"}, false, 5, "c names an object"},
    {{"c:=X.Y", "x:=c.Open(1"}, false, 12, "\")\" is expected"},
    {{"c:=X.Y", "c.Value=d"}, false, 9, "a value (integer, true, false, \"text\" or a name"},
    {{"c:=X.Y", "c.Value=c.Item("}, false, 16, "a value"},
    {{"Value=banana"}, true, 7, "a value"},
    {{"Value=trueish"}, true, 7, "a value"},
    {{"Value=4 "}, true, 8, "unexpected text"},
    {{"Add(1"}, true, 6, "\")\" is expected"},
    {{"Greet(\"Ann)"}, true, 7, "a text is not closed"},
    {{"Add(2147483648)"}, true, 5, "an integer out of range"},
    {{"Add(-)"}, true, 6, "digits are expected"},
    {{".Value"}, true, 1, "a member name is expected"},
    {{"wait(-1)"}, false, 6, "wait needs 0 or more milliseconds, not -1"},
    {{"wait(\"x\")"}, false, 6, "wait needs one integer"},
    {{"wait(1,2)"}, false, 7, "then \")\""},
    {{"wait(10)x"}, false, 9, "unexpected text"},
    // A fault in a later step stops the whole run before its first step.
    {{"c:=X.Y", "c.Add(1)", "c.Add("}, false, 7, "a value"},
};

TEST(ComStepsTest, AMalformedStepIsRefusedWithThePositionOfItsFault) {
    for (const auto& c : kBad) {
        SCOPED_TRACE(c.steps.back());
        try {
            ParseSteps(c.steps, c.hasProgId);
            ADD_FAILURE() << "accepted";
        } catch (const StepError& error) {
            EXPECT_EQ(error.Position(), c.position) << error.what();
            const std::string text = error.what();
            EXPECT_NE(text.find(c.fault), std::string::npos) << text;
            EXPECT_NE(text.find(" at position " + std::to_string(c.position) + " of step " + c.steps.back()),
                      std::string::npos)
                << text;
        }
    }
}

TEST(ComStepsTest, TheFirstArgumentIsTheProgIdUnlessItMakesAName) {
    EXPECT_TRUE(IsProgIdArgument("CounterLib.Counter"));
    EXPECT_TRUE(IsProgIdArgument("{3B7A1C54-8E2D-4F6A-9C1B-5D4E3F2A1B60}"));
    EXPECT_FALSE(IsProgIdArgument("c:=CounterLib.Counter"));
    EXPECT_FALSE(IsProgIdArgument("c:={3B7A1C54-8E2D-4F6A-9C1B-5D4E3F2A1B60}"));
}

}  // namespace
}  // namespace orv::examples
