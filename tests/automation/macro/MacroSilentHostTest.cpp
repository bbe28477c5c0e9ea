// Playing a macro against a host that takes an AID and never answers: playing stops with an
// error after the play time-out, in the component and through hostscreen --play-macro.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "automation/macro/OrvMacro.h"
#include "engine/base/OrvExceptions.h"
#include "engine/tn3270/Orv3270E.h"
#include "tests/automation/macro/MacroTestSupport.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TestFolder.h"
#include "tests/support/Tn3270eScripts.h"
#include "tests/support/WaitBounds.h"

#ifndef ORV_HOSTSCREEN
#error "the silent-host test needs ORV_HOSTSCREEN, the path of examples/hostscreen"
#endif

namespace orv {
namespace {

using std::chrono::milliseconds;

using test::kBoundMs;
constexpr int kPlayTimeoutMs = 1000;
constexpr milliseconds kMargin{2000};  // connecting and the first screen, on a loaded machine
// A sanitized program of its own also needs seconds to start when every core is busy; still
// well below the bound at which a run without the time-out is stopped.
constexpr milliseconds kProgramMargin{5000};

// A screen with one input field, then the AID taken and nothing more.
const std::string kSilentAfterAid = std::string(test::kPlainCommandTyped) + "    sleep 3000\n";

class MacroSilentHostTest : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        ASSERT_TRUE(m_host.Started()) << m_host.Report();
        TTMMacro macro;
        test::AddSendAid(macro, 6, "ENTER");
        macro.SaveToFile(m_macroPath);
    }

    FakeHost m_host{FakeHostScript::Text(kSilentAfterAid)};
    TestFolder m_folder{"macro-silent"};
    const std::string m_macroPath = m_folder.Path("logon.orm");
};

TEST_F(MacroSilentHostTest, PlayingStopsWithAnErrorAfterThePlayTimeout) {
    auto session = TOrvComApi::Make<TOrv3270E>();
    session->SetHost("127.0.0.1");
    session->SetPort(m_host.Port());
    ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
    ASSERT_TRUE(session->WaitFor("CMD", kBoundMs, false, 0));
    ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
    TOrvMacro macro;
    macro.SetOrvCom(session.get());
    macro.SetPlayTimeout(kPlayTimeoutMs);
    int stops = 0;
    macro.OnStopPlaying = [&](TOrvMacro&) { ++stops; };
    // Stops a loop that would never end, so that the test fails instead of hanging.
    std::atomic<bool> played = false;
    std::thread watchdog([&] {
        const auto end = std::chrono::steady_clock::now() + milliseconds(kBoundMs);
        while (!played && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(milliseconds(20));
        if (!played) macro.StopPlaying();
    });
    const auto start = std::chrono::steady_clock::now();
    std::string error = "no error";
    try {
        macro.StartPlaying(m_macroPath);
    } catch (const EOrvException& e) {
        error = e.what();
    }
    const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    played = true;
    watchdog.join();
    EXPECT_NE(std::string::npos, error.find("keyboard locked")) << error;
    EXPECT_LT(took, milliseconds(kPlayTimeoutMs) + kMargin);
    EXPECT_EQ(TMacroState::Stopped, macro.State());
    EXPECT_EQ(1, stops);
    session->Disconnect();
}

TEST_F(MacroSilentHostTest, HostscreenEndsWithTheErrorAfterItsTimeout) {
    const auto start = std::chrono::steady_clock::now();
    ChildProcess run({ORV_HOSTSCREEN, "--timeout", std::to_string(kPlayTimeoutMs), "--play-macro", m_macroPath,
                      "127.0.0.1:" + std::to_string(m_host.Port())});
    ASSERT_TRUE(run.Wait(milliseconds(kBoundMs))) << "still playing: " << run.Describe();
    const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_EQ(1, run.ExitCode());
    EXPECT_NE(std::string::npos, run.Errors().find("keyboard locked")) << run.Errors();
    EXPECT_LT(took, milliseconds(2 * kPlayTimeoutMs) + kProgramMargin) << "the first screen's wait and the macro's";
}

}  // namespace
}  // namespace orv
