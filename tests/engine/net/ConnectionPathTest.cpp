/*
 * Follows a connection from its settings to the first exchanged bytes. ChooseConnectionPath turns
 * host, port, gateway, proxy and TLS flag into a path, MakeTransport builds the matching
 * transport, and Connect is then called with the path's own host and port. The first tests check
 * these steps and the failure messages without a network peer. The later ones run against local
 * peers, where GatewayClient joins a transport to the telnet machine so that a gateway can ask for
 * the real host.
 */
#include "engine/net/ConnectionPath.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <chrono>
#include <string>
#include <vector>

#include "engine/net/HeadlessTlsClientHost.h"
#include "engine/net/SocksTransport.h"
#include "engine/net/TcpTransport.h"
#include "engine/telnet/TelnetMachine.h"
#include "engine/net/TlsTransport.h"
#include "tests/support/FakeHost.h"
#include "tests/support/LoopbackListener.h"
#include "tests/support/NetPeers.h"

namespace orv {
namespace {

// The session's own proxy in these tests. Its name lies in a reserved domain, so a path that used
// it by mistake would fail to connect.
SocksInfo Socks5Proxy() {
    SocksInfo socks;
    socks.Version = SocksVersion::svSocks5;
    socks.Host = "proxy.example";
    socks.Port = 1081;
    socks.Authentication = SocksAuthentication::saUsernamePassword;
    socks.UserName = "user";
    socks.Password = "pw";
    return socks;
}

// The proxy settings expected for an HTTP gateway: a SOCKS 4A agent on this computer, reached at
// the gateway's port. The gateway address itself is not dialled here; it travels to the agent as
// user name and password.
SocksInfo AgentSocks(const std::string& gatewayIP, int port) {
    SocksInfo socks;
    socks.Version = SocksVersion::svSocks4A;
    socks.Host = "localhost";
    socks.Port = port;
    socks.Authentication = SocksAuthentication::saUsernamePassword;
    socks.UserName = gatewayIP;
    socks.Password = gatewayIP;
    return socks;
}

// One row of settings and the path they must give. The gateway is written as address, port text
// and HTTP flag, the expected path as host, port, TLS and proxy.
struct PathCase {
    const char* name;
    int port;
    GatewaySettings gateway;
    bool useSocks;
    bool ssl;
    ConnectionPath expected;
};

TEST(ConnectionPathTest, ChoosesTheWayToTheHostFromTheSettings) {
    const SocksInfo proxy = Socks5Proxy();
    // TLS drops the proxy and the HTTP agent, but keeps a plain gateway's address. An HTTP gateway
    // replaces the session's proxy, while a plain one replaces host and port and keeps it.
    // Unusable port text falls back differently: with "x1" a plain gateway takes the session's
    // port 24, with "abc" the agent gets port 0.
    const PathCase cases[] = {
        {"direct", 23, {}, false, false, {"mainframe.example", 23, false, {}}},
        {"negative port is telnet", -1, {}, false, false, {"mainframe.example", 23, false, {}}},
        {"session socks", 992, {}, true, false, {"mainframe.example", 992, false, proxy}},
        {"tls ignores socks", 992, {}, true, true, {"mainframe.example", 992, true, {}}},
        {"plain gateway", 23, {"gw.example", "2323", false}, false, false, {"gw.example", 2323, false, {}}},
        {"gateway port not a number", 24, {"gw.example", "x1", false}, false, false, {"gw.example", 24, false, {}}},
        {"gateway port zero", 24, {"gw.example", "0", false}, false, false, {"gw.example", 24, false, {}}},
        {"plain gateway keeps socks", 23, {"gw.example", "2323", false}, true, false,
         {"gw.example", 2323, false, proxy}},
        {"plain gateway with tls", 23, {"gw.example", "2323", false}, true, true, {"gw.example", 2323, true, {}}},
        {"http gateway by prefix", 23, {"HTTP://gw.example", "8023", false}, true, false,
         {"mainframe.example", 23, false, AgentSocks("HTTP://gw.example", 8023)}},
        {"http gateway by flag", 23, {"gw.example", "8023", true}, false, false,
         {"mainframe.example", 23, false, AgentSocks("gw.example", 8023)}},
        {"http gateway port not a number", 23, {"http://gw", "abc", false}, false, false,
         {"mainframe.example", 23, false, AgentSocks("http://gw", 0)}},
        {"http gateway with tls", 23, {"http://gw", "8023", false}, true, true, {"mainframe.example", 23, true, {}}},
        // A profile without a gateway loads the flag as true; that must not route through the agent.
        {"flag without gateway address", 23, {"  ", "8023", true}, false, false, {"mainframe.example", 23, false, {}}},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A default SocksInfo stands for having no proxy.
        const ConnectionPath path =
            ChooseConnectionPath("mainframe.example", c.port, c.gateway, c.useSocks ? proxy : SocksInfo{}, c.ssl);
        EXPECT_EQ(path.host, c.expected.host);
        EXPECT_EQ(path.port, c.expected.port);
        EXPECT_EQ(path.tls, c.expected.tls);
        EXPECT_EQ(path.socks, c.expected.socks);
    }
}

TEST(ConnectionPathTest, MakesTheTransportThePathNames) {
    HeadlessTlsClientHost host;
    // The same path gains one setting at a time, which shows the precedence: at the end the proxy
    // is still set, yet TLS decides. Nothing is connected here.
    ConnectionPath path{"h", 23, false, {}};
    EXPECT_NE(dynamic_cast<TcpTransport*>(MakeTransport(path, {}, host).get()), nullptr);
    path.socks = Socks5Proxy();
    EXPECT_NE(dynamic_cast<SocksTransport*>(MakeTransport(path, {}, host).get()), nullptr);
    path.tls = true;
    EXPECT_NE(dynamic_cast<TlsTransport*>(MakeTransport(path, {}, host).get()), nullptr);
}

TEST(ConnectionPathTest, OnlySetUpAndCertificateFailuresShowTheirOwnText) {
    using F = TransportFault;
    // These two faults return their text alone, without the general first sentence that the cases
    // below expect.
    EXPECT_EQ(ConnectFailureMessage({F::TlsSetup, "The SSL method SSL3 is broken"}), "The SSL method SSL3 is broken");
    EXPECT_EQ(ConnectFailureMessage({F::CertificateRefused, "Invalid certificate"}), "Invalid certificate");
    struct Case {
        TransportError error;
        const char* reason;
    };
    // A reason starts with a blank because it follows that first sentence, and an empty text must
    // leave no blank behind. The error number matters for Connect: three values have their own
    // wording, while EACCES falls back to the text given.
    const Case cases[] = {
        {{F::Resolve, "details"}, " The host name was not found."},
        {{F::Connect, "details", ECONNREFUSED}, " The host refused the connection: nothing listens on that port."},
        {{F::Connect, "details", EHOSTUNREACH}, " The host cannot be reached from this computer."},
        {{F::Connect, "details", ENETUNREACH}, " The host cannot be reached from this computer."},
        {{F::Connect, "details", EACCES}, " details"},
        {{F::Timeout, "details"}, " The host did not answer in time."},
        {{F::Proxy, "The SOCKS server refused."}, " The SOCKS server refused."},
        {{F::Tls, "details"}, " details"},
        {{F::Closed, "details"}, " The host closed the connection."},
        {{F::Io, ""}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConnectFailureMessage(c.error), std::string("The connection could not be established.") + c.reason)
            << static_cast<int>(c.error.fault) << " " << c.error.systemError;
    }
}

// A listener whose queue is full: the kernel drops further handshakes, so a connect to it
// can only time out.
class FullListener final {
public:
    FullListener() {
        m_listener = ListenOnLoopback(0, m_port);
        // Without a listener nothing is queued, and the destructor then has no descriptor to
        // close.
        if (m_listener < 0) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The sockets are non-blocking, so connect returns at once and its result is not needed.
        // They stay open in m_queued, and nobody accepts them, which keeps the queue full for the
        // life of the object.
        for (int i = 0; i < 2; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            m_queued.push_back(fd);
        }
    }
    ~FullListener() {
        for (const int fd : m_queued) ::close(fd);
        if (m_listener >= 0) ::close(m_listener);
    }
    // A copy would close the same descriptors a second time.
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;
    int Port() const { return m_port; }

private:
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::vector<int> m_queued;
};

TEST(ConnectionPathTest, ARealConnectFailureNamesItsReason) {
    using namespace std::chrono_literals;
    // Must live until the last case has run, since its open sockets are what makes that connect
    // time out.
    FullListener full;
    ASSERT_NE(0, full.Port());
    struct Case {
        const char* name;
        std::string host;
        int port;
        std::chrono::milliseconds bound;
        const char* reason;
    };
    // The first two fail by themselves, so 10 s is just an upper limit. The last one uses up its
    // whole bound, which is why it is short. Names under "invalid" are reserved and do not
    // resolve.
    const Case cases[] = {
        {"unknown name", "nonexistent.invalid", 23, 10s, "The host name was not found."},
        {"closed port", "127.0.0.1", peers::FreePort(), 10s, "The host refused the connection: nothing listens on that port."},
        {"no answer", "127.0.0.1", full.Port(), 300ms, "The host did not answer in time."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TcpTransport transport;
        ASSERT_FALSE(transport.Connect(c.host, c.port, c.bound));
        EXPECT_EQ(std::string("The connection could not be established. ") + c.reason,
                  ConnectFailureMessage(transport.LastError()))
            << transport.LastError().text;
    }
}

// The session's part of a connection, as small as the gateway needs: the byte machine
// answers option 128 over the transport the path chose.
class GatewayClient final : public ITelnetMachineHost {
public:
    // The transport is held by reference and must outlive the client. Host and port are those of
    // the final host, even when the transport is connected to a gateway.
    GatewayClient(OrvTransport& transport, std::string host, int port, GatewaySettings gateway)
        : m_transport(transport), m_host(std::move(host)), m_port(port), m_gateway(std::move(gateway)) {}

    // Feeds what arrives to the machine until `count` data bytes came or the line ended.
    std::string RunUntilData(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + peers::kIoLimit;
        std::uint8_t buffer[512];
        while (m_data.size() < count && std::chrono::steady_clock::now() < deadline) {
            // Waiting in steps of 200 ms lets the loop check its deadline again. A step that
            // merely runs out is no failure: the read then finds nothing and the loop goes on.
            if (m_transport.Wait(true, 200) == TransportWait::Failed) break;
            const ReadResult got = m_transport.Read(buffer);
            if (got.status == IoStatus::Closed || got.status == IoStatus::Error) break;
            // The machine sorts the bytes and calls back into this class: plain data ends in
            // AddData, negotiation in the overrides below, and replies leave through SendBuffer.
            if (got.status == IoStatus::Ok) m_machine.Feed({buffer, got.count});
        }
        // Can be shorter than asked for after a failure or timeout, so callers compare the text.
        // The data is never cleared, which makes `count` a total over repeated calls.
        return m_data;
    }

    // The machine offers each negotiation to its host first. Handing it straight back selects the
    // machine's standard behaviour, which includes the answer to the gateway.
    void Negotiate(std::uint8_t verb, std::uint8_t option) override { m_machine.BaseNegotiate(verb, option); }
    void SubNegotiate(std::span<const std::uint8_t> bytes) override { m_machine.BaseSubNegotiate(bytes); }
    void AddData(std::span<const std::uint8_t> bytes) override { m_data.append(bytes.begin(), bytes.end()); }
    void EndOfRecord() override {}
    void NotifyEvent(NotificationCode) override {}
    int SendBuffer(std::span<const std::uint8_t> bytes) override {
        // Reports the full size or 0, so a partly sent buffer counts as not sent.
        return m_transport.Write(bytes) ? static_cast<int>(bytes.size()) : 0;
    }
    std::string Location() const override { return {}; }
    std::string GetTerminalTypeName() override { return "VT100"; }
    int GetCols() const override { return 80; }
    int GetRows() const override { return 24; }
    bool Extended() const override { return false; }
    bool UsesEndOfRecord() const override { return false; }
    // Host, port and gateway address are the parts of the answer that the gateway scripts below
    // expect.
    std::string GetHost() const override { return m_host; }
    int GetPort() const override { return m_port; }
    std::string GatewayIP() const override { return m_gateway.GatewayIP; }
    bool IsHTTPGateway() const override { return m_gateway.IsHTTPGateway; }
    bool NewEnvironAllowed() const override { return false; }
    void SetLastErrMsg(const std::string&) override {}
    void Close() override { m_transport.Close(); }
    void Log(int, const std::string&) override {}
    void Dump(int, const std::string&, std::span<const std::uint8_t>) override {}

private:
    OrvTransport& m_transport;
    std::string m_host;
    int m_port;
    GatewaySettings m_gateway;
    TelnetMachine m_machine{*this};
    std::string m_data;
};

constexpr auto kLimit = std::chrono::seconds(10);

// The transport for a path, connected the way the session will connect it; none on failure.
std::unique_ptr<OrvTransport> ConnectPath(const ConnectionPath& path, const TlsSettings& tls = {}) {
    // Static so that it still exists while the returned transport is in use.
    static HeadlessTlsClientHost tlsHost;  // keeps no state
    auto transport = MakeTransport(path, tls, tlsHost);
    if (transport->Connect(path.host, path.port, kLimit)) return transport;
    // Records the reason here and returns null, so a caller must check the pointer before using
    // it.
    ADD_FAILURE() << transport->LastError().text;
    return nullptr;
}

TEST(ConnectionPathTest, APlainGatewayTakesTheConnectionAndLearnsTheHost) {
    // The gateway asks with 01 and the client answers with 00, the host name and the port.
    // "welcome" is sent after that answer has matched, so receiving it proves the exchange.
    FakeHost gatewayHost(FakeHostScript::Text(R"(
        send IAC SB TN_ORV_HOSTNAME 01 IAC SE
        expect IAC SB TN_ORV_HOSTNAME 00 "mainframe.example 23" IAC SE
        send "welcome"
    )"));
    ASSERT_TRUE(gatewayHost.Started()) << gatewayHost.Report();
    // The fake host plays the gateway, so its address and port go here. The mainframe name is
    // never looked up; it just appears in the answer.
    const GatewaySettings gateway{"127.0.0.1", std::to_string(gatewayHost.Port()), false};
    const auto transport = ConnectPath(ChooseConnectionPath("mainframe.example", 23, gateway, {}, false));
    ASSERT_TRUE(transport);
    GatewayClient client(*transport, "mainframe.example", 23, gateway);
    // Seven is the length of "welcome".
    EXPECT_EQ(client.RunUntilData(7), "welcome");
    EXPECT_TRUE(gatewayHost.Finish()) << gatewayHost.Report();
}

TEST(ConnectionPathTest, AnHttpGatewayAgentIsReachedThroughSocks4A) {
    // Compared with a plain gateway, the answer carries the gateway address as a third word.
    FakeHost target(FakeHostScript::Text(R"(
        send IAC SB TN_ORV_HOSTNAME 01 IAC SE
        expect IAC SB TN_ORV_HOSTNAME 00 "mainframe.example 2323 http://gw.example:8080" IAC SE
        send "welcome"
    )"));
    ASSERT_TRUE(target.Started()) << target.Report();
    // The stub connects to its fixed target whatever host is requested, since the requested name
    // cannot be resolved.
    const peers::Peer agent = peers::StartSocksStub({"--target", "127.0.0.1:" + std::to_string(target.Port())});
    ASSERT_TRUE(agent.Started()) << agent.Report();

    const GatewaySettings gateway{"http://gw.example:8080", std::to_string(agent.port), false};
    const auto transport = ConnectPath(ChooseConnectionPath("mainframe.example", 2323, gateway, {}, false));
    ASSERT_TRUE(transport);
    // A missing line becomes an empty string and fails the comparison instead of throwing.
    EXPECT_EQ(agent.process->ReadLine(kLimit).value_or(""),
              "REQUEST SOCKS4A user=http://gw.example:8080 host=mainframe.example port=2323");
    GatewayClient client(*transport, "mainframe.example", 2323, gateway);
    EXPECT_EQ(client.RunUntilData(7), "welcome");
    transport->Close();
    EXPECT_TRUE(target.Finish()) << target.Report();
}

TEST(ConnectionPathTest, TheTlsPathReachesATlsHost) {
    peers::TestPki pki;
    ASSERT_TRUE(pki.Ok()) << pki.Error();
    const auto server = pki.Issue("host.path", "server");
    ASSERT_TRUE(server) << pki.Error();
    const peers::Peer peer = peers::StartTlsServer(server->cert, server->key);
    ASSERT_TRUE(peer.Started()) << peer.Report();
    TlsSettings tls;
    // The server's certificate comes from the test's own authority, which no system store knows,
    // so the client is given that root.
    tls.SSLRootCertFile = pki.CaCert();
    // The proxy is passed on purpose: TLS must ignore it, and using it would make this connect
    // fail.
    const auto transport = ConnectPath(ChooseConnectionPath("127.0.0.1", peer.port, {}, Socks5Proxy(), true), tls);
    ASSERT_TRUE(transport);
    ASSERT_TRUE(peers::SendAll(*transport, "path\n"));
    // The peer sends the line back reversed, so a plain echo would not pass. The count of 5
    // includes the newline.
    EXPECT_EQ(peers::ReceiveCount(*transport, 5), "htap\n");
}

}  // namespace
}  // namespace orv
