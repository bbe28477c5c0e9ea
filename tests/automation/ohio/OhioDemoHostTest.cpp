// Both session kinds against the demo host through the OHIO manager: the relayed events, the
// screen refreshed before its event, signing on with SetString and SendAid, the waits, the
// OIA and the session's own trace.
#include "automation/ohio/OrvOhioManager.h"
#include "engine/base/TextCase.h"
#include "tests/automation/TraceTestSupport.h"
#include "tests/support/FakeHost.h"
#include "tests/support/TelnetTestSupport.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

using test::FileBytes;
using test::TraceFiles;
using test::TraceLines;

constexpr int kWaitMs = 15000;
constexpr int kEnter = 397;

const char* EventName(OhioEvent event) {
    constexpr const char* kNames[] = {"Connect",  "Disconnect", "ConnectionFail", "SessionState",
                                      "SendAid", "ScreenChange", "SystemLock",   "SystemUnLock"};
    return kNames[static_cast<std::size_t>(event)];
}

class OhioDemoHostTest : public MainThreadTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Every event through the session's own handler and the manager's, in the order they ran.
    void Record(TOrvOhioSession& session) {
        for (std::size_t i = 0; i < kOhioEventCount; ++i) {
            const auto event = static_cast<OhioEvent>(i);
            session.SetHandler(event, [this, event](TOrvOhioSession& sender) { Seen(sender, "own", event); });
        }
        m_manager.setOnConnect([this](TOrvOhioSession& s) { Seen(s, "manager", OhioEvent::Connect); });
        m_manager.setOnDisconnect([this](TOrvOhioSession& s) { Seen(s, "manager", OhioEvent::Disconnect); });
        m_manager.setOnConnectionFail([this](TOrvOhioSession& s) { Seen(s, "manager", OhioEvent::ConnectionFail); });
        m_manager.setOnSessionState([this](TOrvOhioSession& s) { Seen(s, "manager", OhioEvent::SessionState); });
        m_manager.setOnSendAid([this](TOrvOhioSession& s) { Seen(s, "manager", OhioEvent::SendAid); });
        m_manager.setOnScreenChange([this](TOrvOhioSession& s) { Seen(s, "manager", OhioEvent::ScreenChange); });
        m_manager.setOnSystemLock([this](TOrvOhioSession& s) { Seen(s, "manager", OhioEvent::SystemLock); });
        m_manager.setOnSystemUnLock([this](TOrvOhioSession& s) { Seen(s, "manager", OhioEvent::SystemUnLock); });
    }

    void Seen(TOrvOhioSession& sender, const char* who, OhioEvent event) {
        EXPECT_EQ(m_session, &sender);
        EXPECT_TRUE(Dispatcher::IsMainThread());
        m_seen.push_back(std::string(who) + ":" + EventName(event));
        if (event == OhioEvent::ScreenChange) {
            // The screen object shows the new screen before anyone hears of it.
            m_refreshedFirst = m_refreshedFirst &&
                               sender.Screen().Fields().Count() == sender.VendorObject().GetHostFields()->Count();
        }
        if (event == OhioEvent::SendAid) m_afterAid = true;
        if (event == OhioEvent::SystemLock && m_afterAid) m_inhibitedAfterAid.push_back(sender.Screen().OIA().InputInhibited());
    }

    TOrvOhioManager m_manager;
    TOrvOhioSession* m_session = nullptr;
    std::vector<std::string> m_seen;
    bool m_refreshedFirst = true;
    bool m_afterAid = false;
    std::vector<int> m_inhibitedAfterAid;
};

TEST_P(OhioDemoHostTest, SignsOnThroughTheManager) {
    const std::string kind = GetParam();
    FakeHost host(FakeHostScript::Demo(kind));
    ASSERT_TRUE(host.Started()) << host.Report();
    TestFolder traces("ohiotrace");

    m_session = m_manager.OpenSession("127.0.0.1;TYPE=" + kind + ";PORT=" + std::to_string(host.Port()), "");
    ASSERT_NE(nullptr, m_session);
    EXPECT_EQ("Session 1", m_session->sessionName());
    EXPECT_EQ(kind == "3270" ? 0 : 1, m_session->SessionType());
    Record(*m_session);
    m_session->Trace().SetDirectory(traces.Path().string());
    m_session->Trace().SetActive(true);

    m_session->Connect();
    ASSERT_TRUE(m_session->WaitForConnect(kWaitMs)) << m_session->VendorObject().LastErrMsg();
    EXPECT_TRUE(m_session->IsConnected());
    TOrvOhioScreen& screen = m_session->Screen();
    ASSERT_TRUE(screen.WaitFor("User ID", kWaitMs, false));
    ASSERT_TRUE(screen.Wait(kWaitMs));
    EXPECT_EQ(24, screen.Rows());
    EXPECT_EQ(80, screen.Columns());
    EXPECT_NE(3, screen.OIA().Owner());
    EXPECT_EQ(0, screen.OIA().InputInhibited());

    const auto user = TOrvOhio::createOhioPosition(7, 41);
    const auto password = TOrvOhio::createOhioPosition(8, 41);
    ASSERT_NE(nullptr, screen.FindString("User ID", TOrvOhio::createOhioPosition(1, 1), 1919, 0, false));
    EXPECT_EQ(7, screen.CursorObj().Row());
    screen.SetString("joe", user);
    screen.SetString("demo", password);
    const auto userField = screen.Fields().FindByPosition(user);
    ASSERT_NE(nullptr, userField);
    // A 5250 field may be monocase.
    EXPECT_EQ("JOE", UpperAscii(userField->String().substr(0, 3)));
    screen.SendAid(kEnter);
    ASSERT_TRUE(screen.WaitFor("Signed on as JOE", kWaitMs, false));
    ASSERT_TRUE(screen.WaitForUnlock(kWaitMs));
    EXPECT_EQ(0, screen.OIA().InputInhibited());
    EXPECT_EQ(0, screen.WaitForAny(std::vector<std::string>{"Main Menu", "Sign On"}, kWaitMs, false));
    // An attention code without a name sends nothing.
    const auto screensBefore = m_session->VendorObject().ScreenCounter();
    screen.SendAid(410);
    // Time for an answer to come, counted by the reader. Not a new-screen wait: under load the
    // late notification of the menu screen can end one.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(screensBefore, m_session->VendorObject().ScreenCounter());

    m_session->Disconnect();
    ASSERT_TRUE(m_session->VendorObject().WaitForDisconnect(kWaitMs));
    EXPECT_FALSE(m_session->IsConnected());
    EXPECT_EQ(3, screen.OIA().Owner());

    // Each event went to the session's own handler, then to the manager's.
    ASSERT_FALSE(m_seen.empty());
    ASSERT_EQ(0u, m_seen.size() % 2);
    for (std::size_t i = 0; i < m_seen.size(); i += 2) {
        ASSERT_EQ("own:", m_seen[i].substr(0, 4)) << i;
        EXPECT_EQ("manager:" + m_seen[i].substr(4), m_seen[i + 1]) << i;
    }
    EXPECT_EQ("own:Connect", m_seen.front());
    for (const char* name : {"own:ScreenChange", "own:SendAid", "own:SystemUnLock", "own:Disconnect"}) {
        EXPECT_NE(m_seen.end(), std::find(m_seen.begin(), m_seen.end(), name)) << name;
    }
    EXPECT_TRUE(m_refreshedFirst);
    // The keyboard locks with the AID and stays locked until the host frees it.
    ASSERT_FALSE(m_inhibitedAfterAid.empty());
    for (int value : m_inhibitedAfterAid) EXPECT_EQ(1, value);

    // The session's own trace holds the session.
    const auto files = TraceFiles(traces.Path());
    ASSERT_FALSE(files.empty());
    std::string all;
    for (const auto& file : files) {
        for (const auto& line : TraceLines(FileBytes(file))) all += line + "\n";
    }
    EXPECT_NE(std::string::npos, all.find("OnConnect")) << all;
    EXPECT_NE(std::string::npos, all.find("OnDisconnect")) << all;
    EXPECT_TRUE(host.Finish()) << host.Report();
}

INSTANTIATE_TEST_SUITE_P(BothKinds, OhioDemoHostTest, ::testing::Values("3270", "5250"));

}  // namespace
}  // namespace orv
