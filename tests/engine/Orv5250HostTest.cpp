// The 5250 session against the fake host on 127.0.0.1: the demo application driven through
// the session's base interface (as a screen program drives it), and scripts that check the
// bytes of the negotiation and of the records the session sends.
#include "engine/Orv5250.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "engine/Orv5250Stream.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/FakeHost.h"

namespace orv {
namespace {

constexpr int kBoundMs = 10000;  // upper bound of every wait in these tests

class Host5250Test : public MainThreadTest {
protected:
    std::unique_ptr<TOrv5250> NewSession(std::uint16_t port) {
        auto session = TOrvComApi::Make<TOrv5250>();
        session->SetHost("127.0.0.1");
        session->SetPort(port);
        return session;
    }

    // The whole screen, one line a row.
    static std::string Screen(TOrvComApi& session) {
        std::string text;
        for (int row = 1; row <= session.GetRows(); ++row) text += session.GetScreenRow(row) + "\n";
        return text;
    }

    static bool WaitForText(TOrvComApi& session, const std::string& text) {
        return session.WaitFor(text, kBoundMs, false, 0);
    }
};

// ------------------------------------------------------------------ the demo application

TEST_F(Host5250Test, DemoSignOnThroughKeyStringsReachesTheMenu) {
    FakeHost host(FakeHostScript::Demo("5250"));
    ASSERT_TRUE(host.Started()) << host.Report();
    auto session = NewSession(host.Port());
    ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
    ASSERT_TRUE(WaitForText(*session, "Sign On")) << Screen(*session);
    ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
    EXPECT_EQ(session->RandomSeed().size(), 16u);
    EXPECT_EQ(session->GetRows(), 24);
    EXPECT_EQ(session->GetCols(), 80);
    ASSERT_GE(session->GetEditFields()->Count(), 2);

    // The cursor starts in the user field; the password field comes after a tab.
    session->SendKeys("qpgmr@Tdemo@E");
    ASSERT_TRUE(WaitForText(*session, "Main Menu")) << Screen(*session);
    EXPECT_NE(Screen(*session).find("User: QPGMR"), std::string::npos) << Screen(*session);
    EXPECT_EQ(session->LastAidKey(), 1);

    // Brace tokens go through the base key strings; PF3 signs off.
    session->WaitForUnlock(kBoundMs);
    session->SendKeys("{PF3}");
    EXPECT_TRUE(WaitForText(*session, "Sign On")) << Screen(*session);
    session->Disconnect();
    EXPECT_TRUE(session->WaitForDisconnect(kBoundMs));
    EXPECT_EQ(session->GetHostFields()->Count(), 0);
    EXPECT_TRUE(session->RandomSeed().empty());
}

TEST_F(Host5250Test, DemoSignsOnWithTheNewEnvironUserAndPassword) {
    FakeHost host(FakeHostScript::Demo("5250"));
    ASSERT_TRUE(host.Started()) << host.Report();
    auto session = NewSession(host.Port());
    session->SetUserId(" qpgmr ");
    session->SetPassword("demo");
    ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
    EXPECT_TRUE(WaitForText(*session, "Main Menu")) << Screen(*session);
    EXPECT_NE(Screen(*session).find("User: QPGMR"), std::string::npos) << Screen(*session);
}

TEST_F(Host5250Test, TwoSessionsOfOneProfileGetDifferentDeviceNameSuffixes) {
    FakeHost host(FakeHostScript::Demo("5250"));
    ASSERT_TRUE(host.Started()) << host.Report();
    std::vector<std::unique_ptr<TOrv5250>> sessions;
    for (int i = 0; i < 2; ++i) {
        sessions.push_back(NewSession(host.Port()));
        sessions.back()->SetProfileId("suffix-test-profile");
        sessions.back()->SetSuffixType(TOrvUniqueType::utDigits);
        sessions.back()->SetDeviceName("dsp");
        ASSERT_TRUE(sessions.back()->ConnectAndWait(kBoundMs)) << sessions.back()->LastErrMsg();
    }
    // The demo shows the device name it was sent on the sign-on screen.
    ASSERT_TRUE(WaitForText(*sessions[0], "DSP1")) << Screen(*sessions[0]);
    ASSERT_TRUE(WaitForText(*sessions[1], "DSP2")) << Screen(*sessions[1]);
    EXPECT_EQ(sessions[0]->DeviceSuffix(), "1");
    EXPECT_EQ(sessions[0]->GetLastLUName(), "DSP1");

    // A suffix given back at disconnect goes to the next session that connects.
    sessions[0]->Disconnect();
    ASSERT_TRUE(sessions[0]->WaitForDisconnect(kBoundMs));
    EXPECT_EQ(sessions[0]->DeviceSuffix(), "");
    auto third = NewSession(host.Port());
    third->SetProfileId("suffix-test-profile");
    third->SetSuffixType(TOrvUniqueType::utDigits);
    third->SetDeviceName("DSP");
    ASSERT_TRUE(third->ConnectAndWait(kBoundMs));
    EXPECT_TRUE(WaitForText(*third, "DSP1")) << Screen(*third);
}

}  // namespace
}  // namespace orv
