// A Stop while a script waits on a live session: the view's Run pressed again, as a call
// queued for the main thread that the wait runs. An interrupt from another thread of a
// script that never waits.
#include "workbench/shell/script/ActiveScript.h"

#include <gtest/gtest.h>


#include <chrono>
#include <thread>

#include "engine/session/OrvSync.h"
#include "engine/tn3270/Orv3270E.h"
#include "platform/Dispatcher.h"
#include "tests/support/FakeHost.h"
#include "tests/workbench/shell/ScriptQtApp.h"
#include "tests/workbench/shell/ScriptRun.h"
#include "workbench/shell/script/qt/JScriptEngine.h"
#include "workbench/shell/script/ScriptMembers.h"
#include "workbench/shell/script/vbs/VbsEngine.h"

namespace orv::script::test {
namespace {

class ScriptStopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureQtApplication();
        RegisterScriptMembers();
        RegisterJScriptEngine();
        vbs::RegisterVBScriptEngine();
    }
};

TEST_F(ScriptStopTest, AnInterruptFromAnotherThreadEndsALoopThatNeverWaits) {
    struct Case {
        TScriptType type;
        const char* loop;
    };
    const Case cases[] = {
        {stJavaScript, "var n = 0;\nwhile (true) { n++; }"},
        {stVBScript, "n = 0\nDo\n n = n + 1\nLoop"},
    };
    for (const auto& c : cases) {
        TActiveScript host;
        host.SetScriptType(c.type);
        host.Execute(c.type == stJavaScript ? "var ready = 1;" : "ready = 1");  // the engine is made here
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            host.Interrupt();
        });
        const auto start = std::chrono::steady_clock::now();
        const std::string text = RunFailure(host, c.loop);
        stopper.join();
        EXPECT_NE(text.find("86664004"), std::string::npos) << c.loop << ": " << text;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.loop;
        // The engine stays aborted: a later run ends at once, until a reset.
        EXPECT_NE(RunFailure(host, c.type == stJavaScript ? "var x = 1;" : "x = 1").find("86664004"), std::string::npos);
        host.Reset();
        EXPECT_EQ(RunFailure(host, c.type == stJavaScript ? "var x = 1;" : "x = 1"), "no failure");
    }
}

TEST_F(ScriptStopTest, AStopQueuedDuringWaitForEndsTheRunWithTheAbortCode) {
    FakeHost demo(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(demo.Started()) << demo.Report();
    Dispatcher::ClaimMainThread();
    auto session = TOrvComApi::Make<TOrv3270E>();
    session->SetHost("127.0.0.1");
    session->SetPort(demo.Port());
    ASSERT_TRUE(session->ConnectAndWait(10000)) << session->LastErrMsg();
    TOrvSync sync;
    sync.SetOrvCom(session.get());
    // The settle wait may end on the host's first, empty screen.
    ASSERT_TRUE(sync.WaitFor("Sign On", 10000, false, 0));

    TActiveScript host;
    host.SetScriptType(stJavaScript);
    host.AddObject("OrvSync", ScriptRef::Of(&sync), false);
    host.AddObject("Telnet", ScriptRef::Of(sync.OrvCom()), false);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Dispatcher::Post([&] {
            sync.Cancel();
            host.Reset();
        });
    });
    const auto start = std::chrono::steady_clock::now();
    std::string text = "no failure";
    try {
        host.Execute(
            "if (Telnet.ScreenRow(1).indexOf('Sign On') < 0) throw new Error('no sign-on screen');\n"
            "OrvSync.WaitFor('never shown', 20000);\n"
            "Telnet.SendKeys('late{ENTER}');\n");
    } catch (const EScriptError& error) {
        text = error.what();
    }
    stopper.join();
    EXPECT_NE(text.find("86664004"), std::string::npos) << text;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The statement after the wait never ran.
    EXPECT_EQ(session->GetHostFields()->Items("R7C41")->GetData().find("LATE"), std::string::npos);
    sync.SetOrvCom(nullptr);
    session->Disconnect();
    session->WaitForDisconnect(5000);
    EXPECT_TRUE(demo.Finish()) << demo.Report();
}

}  // namespace
}  // namespace orv::script::test
