// A connect that fails ends the connect wait at once, with the session's error text; a later
// connect is not ended by the earlier failure.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "engine/session/OrvSync.h"
#include "engine/tn3270/Orv3270E.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/NetPeers.h"

namespace orv {
namespace {

class ConnectWaitTest : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        session = TOrvComApi::Make<TOrv3270E>();
        session->SetHost("127.0.0.1");
    }
    void TearDown() override {
        session.reset();
        MainThreadTest::TearDown();
    }
    std::unique_ptr<TOrv3270E> session;
};

constexpr int kLongWaitMs = 60000;
// Far below the wait: a refusal on loopback is known within milliseconds.
constexpr auto kPromptly = std::chrono::seconds(15);

TEST_F(ConnectWaitTest, ARefusedConnectionEndsTheWaitWithItsError) {
    session->SetPort(peers::FreePort());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(session->ConnectAndWait(kLongWaitMs));
    EXPECT_LT(std::chrono::steady_clock::now() - start, kPromptly);
    EXPECT_FALSE(session->LastErrMsg().empty());
    EXPECT_FALSE(session->IsConnected());
}

TEST_F(ConnectWaitTest, AnEarlierFailureDoesNotEndTheNextConnectsWait) {
    session->SetPort(peers::FreePort());
    ASSERT_FALSE(session->ConnectAndWait(kLongWaitMs));
    InProcessHost host;
    ASSERT_NE(0, host.Port());
    session->SetPort(host.Port());
    session->Connect();
    ASSERT_TRUE(host.WaitForClient(kLongWaitMs));
    const std::uint8_t eraseWriteRestore[] = {0xF5, 0xC2};  // the first screen: its unlock ends the wait
    ASSERT_TRUE(host.SendRecord(eraseWriteRestore));
    EXPECT_TRUE(session->WaitForConnect(kLongWaitMs)) << session->LastErrMsg();
    EXPECT_TRUE(session->IsConnected());
    session->Disconnect();
}

// Takes connections into its backlog and never says a word: a TLS handshake with it stalls.
class SilentListener final {
public:
    SilentListener() { m_socket = ListenOnLoopback(4, m_port); }
    ~SilentListener() {
        if (m_socket >= 0) ::close(m_socket);
    }
    std::uint16_t Port() const { return m_port; }

private:
    int m_socket = -1;
    std::uint16_t m_port = 0;
};

TEST_F(ConnectWaitTest, AWaitThatRunsOutSaysSo) {
    SilentListener host;
    ASSERT_NE(0, host.Port());
    session->SetPort(host.Port());
    session->SetSSL(true);
    EXPECT_FALSE(session->ConnectAndWait(300));
    EXPECT_FALSE(session->IsConnected());
    EXPECT_EQ(kConnectTimedOut, session->LastErrMsg());
    session->Disconnect();
}

}  // namespace
}  // namespace orv
