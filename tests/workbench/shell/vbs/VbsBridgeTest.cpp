#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/workbench/shell/ScriptTestNode.h"
#include "tests/workbench/shell/vbs/VbsFakes.h"
#include "workbench/shell/script/ActiveScript.h"

namespace orv::script::vbs::test {
namespace {

using orv::script::test::TTestNode;

class VbsBridgeTest : public ::testing::Test {
protected:
    VbsBridgeTest() {
        RegisterVBScriptEngine();
        orv::script::test::TestNodeClass();
        host.SetScriptType(stVBScript);
        host.AddNamedItem("OrvSync", Unknown(sync), false);
        host.AddNamedItem("Orv5250", Unknown(session), false);
        host.AddNamedItem("Telnet", Unknown(session), false);
        session->fields["R3C10"] = "1234";
    }

    static com::ComPtr<com::IUnknown> Unknown(const com::ComPtr<FakeHost>& object) {
        return com::ComPtr<com::IUnknown>(static_cast<com::IDispatch*>(object.Get()));
    }

    std::string Failure(const std::string& script) {
        try {
            host.Execute(script);
        } catch (const EScriptError& error) {
            return error.what();
        }
        return "no failure";
    }

    com::ComPtr<FakeHost> sync = com::New<FakeHost>();
    com::ComPtr<FakeHost> session = com::New<FakeHost>();
    TActiveScript host;
};

TEST_F(VbsBridgeTest, CallsReachTheObjectWithTheirKindAndArguments) {
    host.Execute(
        "Set OrvSync.TelnetControl = Orv5250\n"
        "OrvSync.SendKeys \"x@E\"\n"
        "orvsync.SENDKEYS(\"y\")\n"
        "Call OrvSync.SendKeys(\"z\" & 1, 2)\n"
        "OrvSync.SendKeys (\"p\"), 3\n"
        "b = OrvSync.WaitFor(\"READY\", 5000)\n"
        "If b <> True Or Not OrvSync.WaitFor(\"READY\", 1) Then OrvSync.SendKeys \"wrong\"\n"
        "If OrvSync.WaitFor(\"NOT\", 1) Then OrvSync.SendKeys \"wrong\"\n"
        "If Not OrvSync.TelnetControl Is Telnet Then OrvSync.SendKeys \"not the same\"\n"
        "OrvSync.Data = Telnet.HostFields(\"R3C10\").Data * 2 + 1\n"
        "OrvSync.SendKeys Telnet.HostFields(\"R3C10\") & \"!\"\n");
    const std::vector<std::string> expected = {
        "3:8 =<object>",                // put by reference
        "1:1 \"x@E\"",                  // a call without parentheses
        "1:1 \"y\"",
        "1:1 \"z1\" 2",
        "1:1 \"p\" 3",
        "2:3 \"READY\" 5000",           // a call in an expression also gets
        "2:3 \"READY\" 1",
        "2:3 \"NOT\" 1",
        "3:3",
        "4:4 =2469",                    // a plain put
        "1:1 \"1234!\"",
    };
    EXPECT_EQ(sync->calls, expected);
    EXPECT_EQ(sync->control.Raw().pdispVal, static_cast<com::IDispatch*>(session.Get()));
    // The field's text times a number is a Double.
    EXPECT_EQ(sync->data.Type(), com::VT_R8);
    EXPECT_EQ(sync->data.R8(), 2469.0);
}

TEST_F(VbsBridgeTest, ReachesTheBridgeOfPlainObjects) {
    TTestNode node;
    node.title = "abc";
    auto* child = new TTestNode(&node);
    child->SetName("Child");
    child->count = 5;
    host.AddObject("Node", ScriptRef::Of(&node), false);
    host.Execute(
        "node.COUNT = Node.child.count + 1\n"
        "Node.Mode = \"mdOn\"\n"
        "Node.Title = Node.Join(1, \"x\") & \"/\" & Node.Shout & \"/\" & Node.ClassNameIs(\"TTestNode\")\n");
    EXPECT_EQ(node.count, 6);
    EXPECT_EQ(node.mode, 1);
    EXPECT_EQ(node.title, "x,1/ABC/True");
}

TEST_F(VbsBridgeTest, FailuresReachTheHostWithTheirLineAndPosition) {
    struct Case {
        const char* script;
        const char* text;
    };
    const Case cases[] = {
        // A member's own description stays.
        {"x = 1\n  OrvSync.Fail", "Script Error \r\nHost said no\r\nLine: 2, position: 11"},
        {"x = OrvSync.Nope", "Script Error \r\nObject doesn't support this property or method\r\nLine: 1, position: 13"},
        {"Option Explicit\nOrvSyn.SendKeys 1", "Script Error \r\nVariable is undefined: 'OrvSyn'\r\nLine: 2, position: 1"},
        {"OrvSync = 1", "Script Error \r\nIllegal assignment\r\nLine: 1, position: 1"},
        {"OrvSync.TelnetControl = Orv5250",
         "Script Error \r\nObject doesn't support this property or method\r\nLine: 1, position: 9"},
        {"x = 1 +\n", "Script Error \r\nExpected expression\r\nLine: 1, position: 8"},
    };
    for (const auto& c : cases) EXPECT_EQ(Failure(c.script), c.text) << c.script;
    // The default member of a field is its data; the whole text parsed before the error ran.
    EXPECT_EQ(Failure("Telnet.Data = 7\nx = 1 / (Telnet - 7)"), "Script Error \r\nDivision by zero\r\nLine: 2, position: 7");
}

TEST_F(VbsBridgeTest, AnAbortFromAHostCallEndsTheRunAtTheNextCheck) {
    sync->onPoke = [&] { host.Reset(); };
    const std::string text = Failure("OrvSync.Poke\nDo\n  OrvSync.SendKeys \"again\"\nLoop");
    EXPECT_NE(text.find("86664004"), std::string::npos) << text;
    EXPECT_EQ(sync->calls, std::vector<std::string>{"7:1"});
    // The fresh engine runs without the old items.
    EXPECT_NE(Failure("Option Explicit\nOrvSync.SendKeys 1").find("Variable is undefined"), std::string::npos);
}

TEST_F(VbsBridgeTest, AnAbortFromAnotherThreadEndsALoop) {
    FakeSite site;
    VbsEngine engine(site);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        engine.Abort();
    });
    EXPECT_EQ(engine.ParseScriptText("Do\n  i = i + 1\nLoop"), kScriptAborted);
    stopper.join();
    EXPECT_FALSE(engine.LastError());
    EXPECT_EQ(engine.ParseScriptText("x = 1"), kScriptAborted);
}

}  // namespace
}  // namespace orv::script::vbs::test
