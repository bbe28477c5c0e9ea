// Transfers that end early, against a scripted host: the host takes the transfer (open
// acknowledged) and then goes quiet, goes away, or meets the keep-alive check.
#include "automation/transfer/OrvIndFile.h"
#include "engine/base/OrvConsts.h"
#include "engine/base/OrvExceptions.h"
#include "engine/tn3270/Orv3270E.h"
#include "platform/Clock.h"
#include "platform/Dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "tests/platform/MainThreadTest.h"
#include "tests/support/FakeHost.h"

namespace orv {
namespace {

constexpr int kBoundMs = 10000;

// Plain TN3270, a screen with one input field holding the cursor, the typed command, and the
// host's open of a data transfer, acknowledged.
constexpr const char* kTaken = R"(
    send IAC DO TERMINAL-TYPE
    expect IAC WILL TERMINAL-TYPE
    send IAC SB TERMINAL-TYPE 01 IAC SE
    expect-until IAC SE
    send IAC DO EOR IAC WILL EOR IAC DO BINARY IAC WILL BINARY
    expect IAC WILL EOR IAC DO EOR IAC WILL BINARY IAC DO BINARY
    send F5 C3 11 40 40 1D 60 ebcdic "CMD" 11 40 C5 1D 40 11 C1 C6 1D 60 11 40 C6 13 IAC EOR
    expect-record 7D ...
    send F3 00 23 D0 00 12 01 06 01 01 04 03 0A 0A 00 00 00 00 11 01 01 00 50 05 52 03 F0 03 09 "FT:DATA" IAC EOR
    expect-record 88 00 05 D0 00 09
)";

// A set-cursor request, which builds no reply of its own, answered by the waiting abort.
constexpr const char* kAbortCollected = R"(
    send F3 00 08 D0 45 11 01 00 00 IAC EOR
    expect-record 88 00 09 D0 00 08 69 04 01 00
)";

class IndFileScriptedHostTest : public MainThreadTest {
protected:
    void Start(const std::string& rest) {
        m_host = std::make_unique<FakeHost>(FakeHostScript::Text(std::string(kTaken) + rest));
        ASSERT_TRUE(m_host->Started()) << m_host->Report();
        m_session = TOrvComApi::Make<TOrv3270E>();
        m_session->SetHost("127.0.0.1");
        m_session->SetPort(m_host->Port());
        ASSERT_TRUE(m_session->ConnectAndWait(kBoundMs)) << m_session->LastErrMsg();
        ASSERT_TRUE(m_session->WaitFor("CMD", kBoundMs, false, 0));
        m_file = std::make_unique<TOrvIndFile>();
        m_file->SetShowEditor(false);
        m_file->SetShowDialog(false);
        m_file->SetOrvCom(m_session.get());
        m_file->SetDirection(ftReceive);
        m_file->SetHostFileName("X");
        m_file->SetStream(&m_data);
    }

    void TearDown() override {
        Clock::SetSource({});
        m_file.reset();
        if (m_session) {
            m_session->Disconnect();
            m_session->WaitForDisconnect(kBoundMs);
            m_session.reset();
        }
        MainThreadTest::TearDown();
    }

    // The session's notifications run on this thread, so it keeps running them while the
    // host plays the rest of its script.
    bool FinishHost() {
        std::atomic<bool> finished = false;
        bool done = false;
        std::thread host([&] {
            done = m_host->Finish();
            finished = true;
        });
        while (!finished) Dispatcher::ProcessPending();
        host.join();
        return done;
    }

    std::string RunError() {
        try {
            m_file->Run();
        } catch (const EOrvException& e) {
            return e.what();
        }
        return "no exception";
    }

    std::unique_ptr<FakeHost> m_host;
    std::unique_ptr<TOrv3270E> m_session;
    std::unique_ptr<TOrvIndFile> m_file;
    std::stringstream m_data;
};

TEST_F(IndFileScriptedHostTest, AHostGoneMidTransferEndsItWithSessionDisconnected) {
    Start("close\n");
    EXPECT_EQ("Session disconnected", RunError());
    EXPECT_TRUE(FinishHost()) << m_host->Report();
}

TEST_F(IndFileScriptedHostTest, ARunningTransferWithoutRequestsTimesOut) {
    Start(std::string("sleep 2500\n") + kAbortCollected);
    m_file->SetTimeOut(1);
    EXPECT_EQ("Timeout.", RunError());
    EXPECT_EQ(stAbortSent, m_file->FtState());
    EXPECT_TRUE(FinishHost()) << m_host->Report();
}

TEST_F(IndFileScriptedHostTest, TheKeepAliveAbortsAnIdleTransfer) {
    // The keyboard is given back, the terminal's PA1 tells the host that the check ran.
    Start(std::string("send F1 C3 IAC EOR\nexpect-record 6C\n") + kAbortCollected);
    std::atomic<bool> done = false;
    std::thread check([&] {
        while (m_file->FtState() != stRunning) std::this_thread::yield();
        m_session->WaitForUnlock(kBoundMs);
        const auto now = Clock::Now();
        Clock::SetSource([now] { return now + std::chrono::seconds(31); });
        m_session->NotifyEvent(ceIsAlive);
        m_session->SendAid("PA1");
        done = true;
    });
    EXPECT_EQ("Timeout.", RunError());
    while (!done) Dispatcher::ProcessPending();
    check.join();
    EXPECT_TRUE(FinishHost()) << m_host->Report();
}

}  // namespace
}  // namespace orv
