/*
 * Drives a TcpTransport over loopback sockets and checks what a caller sees when it connects,
 * reads, writes, waits and closes. The far end is a scripted FakeHost, an IPv6 echo thread, or
 * nothing at all in the tests of failed and missing connections. Where there is a peer, it is
 * started and checked first, then the transport connects to the port it reports and bytes are
 * exchanged; a FakeHost's Finish comes last. Peers are declared before the transport so that they
 * are destroyed after it, which the echo thread needs in order to end.
 */
#include "engine/net/TcpTransport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>

#include "tests/support/FakeHost.h"
#include "tests/support/NetPeers.h"

namespace orv {
namespace {

using namespace std::chrono_literals;
using peers::ReceiveCount;
using peers::ReceiveToEnd;
using peers::SendAll;

constexpr auto kConnectLimit = 10s;

// One client on [::1]: every byte it sends comes back, until it closes.
class Ipv6Echo final {
public:
    // A constructor cannot return a failure, so any failing step leaves m_port at 0 and starts no
    // thread; the test checks Port() before it connects.
    Ipv6Echo() {
        m_listener = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        socklen_t length = sizeof address;
        // The address is bound with port 0, so the kernel picks a free one, and getsockname writes
        // that choice back into address.
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 1) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin6_port);
        // The thread starts last because Serve reads m_listener, which must be listening by then.
        m_thread = std::thread([this] { Serve(); });
    }
    // Shutting the listener down wakes a thread still blocked in accept, and only after the join
    // is the descriptor closed, so Serve cannot use a closed or reused one. A client that is still
    // connected would keep Serve in recv and block the join.
    ~Ipv6Echo() {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable()) m_thread.join();
        if (m_listener >= 0) ::close(m_listener);
    }
    Ipv6Echo(const Ipv6Echo&) = delete;
    Ipv6Echo& operator=(const Ipv6Echo&) = delete;
    int Port() const { return m_port; }

private:
    void Serve() {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0) return;
        char buffer[256];
        for (;;) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            // Zero from recv is the client's orderly end. MSG_NOSIGNAL turns a write to a closed
            // client into an error instead of a SIGPIPE that would kill the test process.
            if (n <= 0 || ::send(client, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) break;
        }
        ::close(client);
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

TEST(TcpTransportTest, ExchangesBytesWithAHostAndSeesItClose) {
    FakeHost host(FakeHostScript::Text(R"(
        expect "ping"
        send "pong"
    )"));
    ASSERT_TRUE(host.Started()) << host.Report();
    TcpTransport tcp;
    ASSERT_TRUE(tcp.Connect("127.0.0.1", host.Port(), kConnectLimit)) << tcp.LastError().text;
    EXPECT_TRUE(tcp.IsConnected());
    ASSERT_TRUE(SendAll(tcp, "ping"));
    EXPECT_EQ(ReceiveCount(tcp, 4), "pong");
    // The four bytes were taken above, so only the end of the stream is left to read.
    EXPECT_EQ(ReceiveToEnd(tcp), IoStatus::Closed);
    EXPECT_FALSE(tcp.IsConnected());
    EXPECT_EQ(tcp.LastError().fault, TransportFault::Closed);
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST(TcpTransportTest, ReachesAnIPv6Host) {
    Ipv6Echo echo;
    ASSERT_NE(echo.Port(), 0);
    TcpTransport tcp;
    ASSERT_TRUE(tcp.Connect("::1", echo.Port(), kConnectLimit)) << tcp.LastError().text;
    ASSERT_TRUE(SendAll(tcp, "over six"));
    EXPECT_EQ(ReceiveCount(tcp, 8), "over six");
}

TEST(TcpTransportTest, PendingCountsTheBytesWaiting) {
    FakeHost host(FakeHostScript::Text(R"(
        send "hello"
        wait-close
    )"));
    ASSERT_TRUE(host.Started()) << host.Report();
    TcpTransport tcp;
    ASSERT_TRUE(tcp.Connect("127.0.0.1", host.Port(), kConnectLimit)) << tcp.LastError().text;
    ASSERT_EQ(tcp.Wait(true, 10000), TransportWait::Ready);
    EXPECT_EQ(tcp.Pending(), 5u);
    EXPECT_EQ(ReceiveCount(tcp, 5), "hello");
    EXPECT_EQ(tcp.Pending(), 0u);
    std::uint8_t buffer[8];
    // The script holds the connection open, so an empty socket must give WouldBlock here and not
    // Closed.
    EXPECT_EQ(tcp.Read(buffer).status, IoStatus::WouldBlock);
    tcp.Close();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST(TcpTransportTest, RefusedConnectFailsWithItsReason) {
    const std::uint16_t port = peers::FreePort();
    ASSERT_NE(port, 0);
    TcpTransport tcp;
    EXPECT_FALSE(tcp.Connect("127.0.0.1", port, kConnectLimit));
    const TransportError error = tcp.LastError();
    EXPECT_EQ(error.fault, TransportFault::Connect);
    EXPECT_EQ(error.text, "Cannot connect to 127.0.0.1 port " + std::to_string(port) + ": Connection refused");
    EXPECT_FALSE(tcp.IsConnected());
}

TEST(TcpTransportTest, RefusesBadArgumentsBeforeConnecting) {
    struct Case {
        const char* host;
        int port;
        const char* text;
    };
    // 0 and 65536 are the nearest values outside the valid range, one at each end.
    const Case cases[] = {
        {"", 23, "No host name given."},
        {"127.0.0.1", 0, "Port 0 is outside 1 to 65535."},
        {"127.0.0.1", 65536, "Port 65536 is outside 1 to 65535."},
        {"127.0.0.1", -1, "Port -1 is outside 1 to 65535."},
    };
    for (const Case& c : cases) {
        TcpTransport tcp;
        EXPECT_FALSE(tcp.Connect(c.host, c.port, kConnectLimit));
        EXPECT_EQ(tcp.LastError().fault, TransportFault::InvalidArgument);
        EXPECT_EQ(tcp.LastError().text, c.text);
    }
}

TEST(TcpTransportTest, UnconnectedTransportReportsItForEveryCall) {
    TcpTransport tcp;
    std::uint8_t buffer[4];
    // A transport that was not connected gives Error, while one closed after connecting gives
    // Closed, as the test of Close from another thread shows.
    EXPECT_EQ(tcp.Read(buffer).status, IoStatus::Error);
    EXPECT_EQ(tcp.LastError().fault, TransportFault::NotConnected);
    EXPECT_FALSE(SendAll(tcp, "x"));
    EXPECT_EQ(tcp.Wait(true, 0), TransportWait::Failed);
    EXPECT_EQ(tcp.Pending(), 0u);
    EXPECT_FALSE(tcp.IsConnected());
}

TEST(TcpTransportTest, CloseFromAnotherThreadWakesAWaitingReader) {
    FakeHost host(FakeHostScript::Text("wait-close\n"));
    ASSERT_TRUE(host.Started()) << host.Report();
    TcpTransport tcp;
    ASSERT_TRUE(tcp.Connect("127.0.0.1", host.Port(), kConnectLimit)) << tcp.LastError().text;
    // Close may run before or after this thread has entered Wait; the result must be Ready in both
    // orders.
    auto waited = std::async(std::launch::async, [&] { return tcp.Wait(true, 30000); });
    tcp.Close();
    EXPECT_EQ(waited.get(), TransportWait::Ready);
    std::uint8_t buffer[4];
    EXPECT_EQ(tcp.Read(buffer).status, IoStatus::Closed);
    EXPECT_FALSE(SendAll(tcp, "late"));
    EXPECT_EQ(tcp.LastError().fault, TransportFault::NotConnected);
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST(TcpTransportTest, WriteToAClosedPeerFailsAndIsNeverReportedAsSent) {
    FakeHost host(FakeHostScript::Text("close\n"));
    ASSERT_TRUE(host.Started()) << host.Report();
    TcpTransport tcp;
    ASSERT_TRUE(tcp.Connect("127.0.0.1", host.Port(), kConnectLimit)) << tcp.LastError().text;
    ASSERT_EQ(ReceiveToEnd(tcp), IoStatus::Closed);
    // Finishing the host first means that nobody is left to read what the loop below sends.
    ASSERT_TRUE(host.Finish()) << host.Report();
    // The first send may still be taken by the kernel; the peer's reset fails a later one.
    bool failed = false;
    for (int i = 0; i < 1000 && !failed; ++i) failed = !SendAll(tcp, "data after the end");
    EXPECT_TRUE(failed);
    // The end seen by ReceiveToEnd does not turn later writes into NotConnected: they still reach
    // the socket, and its failure is reported as Io.
    EXPECT_EQ(tcp.LastError().fault, TransportFault::Io);
    EXPECT_FALSE(tcp.IsConnected());
}

}  // namespace
}  // namespace orv
