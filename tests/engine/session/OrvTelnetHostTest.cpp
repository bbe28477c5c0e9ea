// The Telnet session against the scripted fake host on 127.0.0.1, directly, through a
// gateway, through TLS (openssl s_server in front of the host), through SOCKS 5
// (microsocks), and a capture of the negotiation decoded by tshark.
#include "engine/session/OrvTelnet.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Before the test support, which declares orv::testing.
#include "tests/support/TestTempPath.h"

#include "tests/support/TelnetTestSupport.h"
#include "tests/support/FakeHost.h"
#include "tests/support/NetPeers.h"
#include "tests/support/Tn3270eScripts.h"
#include "tests/support/Tshark.h"

// Declared outside the namespaces so that it names the C library's variable. It hands the test's
// own environment on to the spawned openssl.
extern char** environ;

namespace orv {
namespace {

using namespace std::chrono_literals;
using test::B;
using test::Bytes;
using test::NotificationLog;
using test::Script;
using test::TTestTelnet;

// TERMINAL-TYPE, END-OF-RECORD and BINARY both ways, as a TN5250 host starts.
const std::string kNegotiation = test::PlainTelnetStart("VT100");
// Has to match the requests in kNegotiation: AwaitFirstRecord() adds one for the timing mark and
// waits for that total.
constexpr int kNegotiationOptions = 5;  // option requests in kNegotiation

// The first host record (the stream writes C8 C5 D3 D3 D6 into row 1), then a timing mark
// that the session answers before the test sends anything.
constexpr const char* kFirstRecord = R"(
    send 03 C8 C5 D3 D3 D6 IAC EOR
    send IAC DO TIMING-MARK
    expect IAC WONT TIMING-MARK
)";

// Owns a Telnet session and the log that listens to it. A test scripts a host, calls Connect()
// with its port, waits for notifications through the log and at the end asks the host whether its
// script was met.
class TelnetHostTest : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        session = TOrvComApi::Make<TTestTelnet>();
    }
    void TearDown() override {
        // The session goes first: the log was built on it and is still there for anything the
        // session may notify while it is destroyed.
        session.reset();
        log.reset();
        MainThreadTest::TearDown();
    }
    // The log is attached before connecting, so that it also sees ceConnecting. The sync flag is
    // handed to the log, which lets the same test run with both ways of delivering events.
    void Connect(std::uint16_t port, bool sync) {
        log = std::make_unique<NotificationLog>(*session, sync);
        session->SetHost("127.0.0.1");
        session->SetPort(port);
        session->Connect();
    }
    // The first record arrived and the timing mark after it was answered.
    void AwaitFirstRecord() {
        // The checks go in the order of the script. An ASSERT that fails here leaves just this
        // helper, not the test that called it.
        ASSERT_TRUE(log->WaitFor(ceSessionConnected)) << session->LastErrMsg();
        ASSERT_TRUE(log->WaitFor(ceScreenChanged));
        // 5 + 1 = 6 option notifications: the sixth is the timing mark, which the host sends after
        // the record, so by then the record has been taken in.
        ASSERT_TRUE(log->WaitFor(ceNegociateOption, kNegotiationOptions + 1));
        // One record, holding the bytes between the negotiation and IAC EOR; the end mark itself
        // is not part of it.
        EXPECT_EQ(std::vector<Bytes>{B("03 C8 C5 D3 D3 D6")}, session->Recording().Records());
    }

    std::unique_ptr<TTestTelnet> session;
    std::unique_ptr<NotificationLog> log;
};

// Runs its tests twice, with SynchronizeEvents off and on, since the order of notifications has to
// be the same in both.
class TelnetHostSyncTest : public TelnetHostTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(SynchronizeEvents, TelnetHostSyncTest, ::testing::Bool(), test::SyncName);

TEST_P(TelnetHostSyncTest, NegotiatesReceivesARecordSendsOneAndSeesTheHostClose) {
    FakeHost host(FakeHostScript::Text(Script({kNegotiation, kFirstRecord, "expect-record 7D 41 FF FF\n"})));
    ASSERT_TRUE(host.Started()) << host.Report();
    Connect(host.Port(), GetParam());
    AwaitFirstRecord();
    // The row is read back as the bytes the host sent, without translation; the leading 03 of the
    // record is not part of the row text.
    EXPECT_EQ("\xC8\xC5\xD3\xD3\xD6", session->GetRowText(1, false, false).substr(0, 5));
    EXPECT_TRUE(session->BinaryMode());
    // The host's script ends with the record this sends. The host then closes, and that is what
    // brings the disconnect awaited next.
    session->SendAid("ENTER");
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    EXPECT_FALSE(session->IsConnected());
    EXPECT_TRUE(host.Finish()) << host.Report();
    // The listed codes are compared in order and number; others, such as the option notifications,
    // are left out of the comparison.
    EXPECT_EQ((std::vector<int>{ceConnecting, ceSessionConnected, ceScreenChanged, ceSessionDisconnected}),
              log->Codes({ceConnecting, ceSessionConnected, ceScreenChanged, ceSessionDisconnected}));
}

TEST_P(TelnetHostSyncTest, TheClientDisconnects) {
    // With wait-close at the end the host stays open until the client closes, so the disconnect
    // can be put down to the session.
    FakeHost host(FakeHostScript::Text(Script({kNegotiation, kFirstRecord, "wait-close\n"})));
    ASSERT_TRUE(host.Started()) << host.Report();
    Connect(host.Port(), GetParam());
    AwaitFirstRecord();
    session->Disconnect();
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    EXPECT_TRUE(host.Finish()) << host.Report();
    // A disconnect asked for by the client is announced by ceDisconnecting before the connection
    // is reported gone.
    EXPECT_EQ((std::vector<int>{ceDisconnecting, ceSessionDisconnected}),
              log->Codes({ceDisconnecting, ceSessionDisconnected}));
}

TEST_P(TelnetHostSyncTest, NobodyListeningFailsTheConnect) {
    // The helper supplies a port that nobody listens on, so loopback refuses the connection at
    // once.
    Connect(peers::FreePort(), GetParam());
    ASSERT_TRUE(log->WaitFor(ceSessionConnectFail));
    EXPECT_EQ("The connection could not be established. The host refused the connection: nothing listens on that port.",
              session->LastErrMsg());
    EXPECT_FALSE(session->IsConnected());
    // More codes are asked for than are expected, so the comparison also fails if one of the
    // others was raised.
    EXPECT_EQ((std::vector<int>{ceConnecting, ceSessionConnectFail}), log->Codes({0, 1, 2, 10}));
}

TEST_F(TelnetHostTest, KeepAliveSendsNopOnAQuietLine) {
    // The script has no first record: after the negotiation the line falls quiet, and the NOP is
    // the one thing the host still waits for.
    FakeHost host(FakeHostScript::Text(Script({kNegotiation, "expect IAC NOP\n"})));
    ASSERT_TRUE(host.Started()) << host.Report();
    // Both settings are made before connecting; 50 is short enough for a quiet spell to pass
    // quickly in a test.
    session->SetKeepAlive(true);
    session->SetKeepAliveTime(50);
    Connect(host.Port(), true);
    // The host closes when its script is over. Finish() below tells whether that happened because
    // the NOP arrived.
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    EXPECT_GE(log->Count(ceIsAlive), 1);
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(TelnetHostTest, WithoutKeepAliveTheTicksSendNothing) {
    FakeHost host(FakeHostScript::Text(Script({kNegotiation, kFirstRecord, "expect-record 7D 41 FF FF\n"})));
    ASSERT_TRUE(host.Started()) << host.Report();
    // Just the interval is set and keep-alive stays off, so ceIsAlive still arrives while nothing
    // may go out on the line.
    session->SetKeepAliveTime(20);
    Connect(host.Port(), true);
    AwaitFirstRecord();
    // Two ticks have to pass before ENTER is sent, which gives a wrongly sent NOP the time to
    // reach the host ahead of the record.
    ASSERT_TRUE(log->WaitFor(ceIsAlive, 2));
    session->SendAid("ENTER");  // the host would see a NOP before it
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(TelnetHostTest, AGatewayLearnsTheRealHost) {
    // The host asks for the name with 01; the session answers with 00 followed by the real host
    // and port, parted by a space. The script stands in for the gateway, so no further negotiation
    // is needed.
    FakeHost host(FakeHostScript::Text(R"(
        send IAC SB TN_ORV_HOSTNAME 01 IAC SE
        expect IAC SB TN_ORV_HOSTNAME 00 "mainframe.example 992" IAC SE
    )"));
    ASSERT_TRUE(host.Started()) << host.Report();
    // The Connect() helper would set the host to 127.0.0.1. Here the host is a name that is merely
    // passed on, while the connection itself goes to the gateway address.
    log = std::make_unique<NotificationLog>(*session, true);
    session->SetHost("mainframe.example");
    session->SetPort(992);
    session->SetGatewayIP("127.0.0.1");
    session->SetGatewayPort(std::to_string(host.Port()));
    session->Connect();
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected)) << session->LastErrMsg();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(TelnetHostTest, Socks5WithUserNameAndPasswordReachesTheHost) {
    FakeHost host(FakeHostScript::Text(Script({kNegotiation, kFirstRecord})));
    ASSERT_TRUE(host.Started()) << host.Report();
    const peers::Peer proxy = peers::StartMicrosocks("orv", "socks-pw");
    ASSERT_TRUE(proxy.Started()) << proxy.Report();
    // A reference into the session, so the values below take effect in place; they have to be set
    // before Connect(). Name and password are the ones the proxy was started with.
    SocksInfo& socks = session->GetSocksInfo();
    socks.Version = SocksVersion::svSocks5;
    socks.Host = "127.0.0.1";
    socks.Port = proxy.port;
    socks.Authentication = SocksAuthentication::saUsernamePassword;
    socks.UserName = "orv";
    socks.Password = "socks-pw";
    // The port is still the host's own: the session asks the proxy to connect there. The script
    // ends after the timing mark, so the host closes without waiting for a record.
    Connect(host.Port(), true);
    AwaitFirstRecord();
    ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST_F(TelnetHostTest, TheNegotiationDecodesCleanlyInTshark) {
    FakeHostOptions options;
    options.capturePath = TestTempPath("telnet", "capture.pcap");
    {
        // The block destroys the host before the capture is read, so that nothing is writing to
        // the file any more.
        FakeHost host(FakeHostScript::Text(Script({kNegotiation, kFirstRecord, "expect-record 7D 41 FF FF\n"})),
                      options);
        ASSERT_TRUE(host.Started()) << host.Report();
        Connect(host.Port(), false);
        AwaitFirstRecord();
        session->SendAid("ENTER");
        ASSERT_TRUE(log->WaitFor(ceSessionDisconnected));
        ASSERT_TRUE(host.Finish()) << host.Report();
    }
    // Three separate findings: tshark recognised the protocol, found no malformed packet, and saw
    // no trouble at the TCP level. The frames are printed with any failure.
    const CaptureCheck capture = CheckCapture(options.capturePath, "telnet");
    EXPECT_TRUE(capture.decoded) << capture.frames;
    EXPECT_FALSE(capture.malformed) << capture.frames;
    EXPECT_TRUE(capture.tcpProblems.empty()) << capture.frames;
    std::filesystem::remove(options.capturePath);
}

// ---- TLS --------------------------------------------------------------------------------

// openssl s_server in front of the fake host: its stdin and stdout are a connection to the
// host, so what the session sends through TLS reaches the host and back.
class TlsFront final {
public:
    // The connection to the host is made first, because its descriptor becomes the child's stdin
    // and stdout; the host must therefore be listening already. If a step fails, the object stays
    // usable but Started() answers false.
    TlsFront(std::uint16_t hostPort, const std::string& cert, const std::string& key) {
        m_hostFd = ConnectTo(hostPort);
        m_port = peers::FreePort();
        if (m_hostFd < 0 || m_port == 0) return;
        const std::string accept = "127.0.0.1:" + std::to_string(m_port);
        // Whatever s_server prints on stdout would reach the host as data, so -quiet is needed.
        // With -naccept 1 it serves a single connection and ends.
        std::vector<std::string> args{"openssl", "s_server", "-quiet", "-naccept", "1", "-accept", accept,
                                      "-cert",   cert,       "-key",   key};
        // The pointers lead into the strings of args, which must not change until the spawn is
        // done. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copies on 0 and 1 stay open in the child, while the original descriptor is
        // close-on-exec and disappears there. Stderr goes to /dev/null.
        posix_spawn_file_actions_adddup2(&actions, m_hostFd, 0);
        posix_spawn_file_actions_adddup2(&actions, m_hostFd, 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // The call returns an error number and may leave the pid undefined, so it is set back to
        // -1 for Started() and the destructor.
        if (posix_spawnp(&m_pid, "openssl", &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // A process that does not get to listen is reported through port 0; its pid is kept so
        // that the destructor still ends it.
        if (m_pid > 0 && !AwaitListening()) m_port = 0;
    }
    ~TlsFront() {
        // The check matters: kill() with -1 would signal every process the user may signal. If
        // s_server has already ended, its pid stays reserved until waitpid() collects it, so the
        // signal cannot hit another process.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_hostFd >= 0) ::close(m_hostFd);
    }
    // A copy would end the same process and close the same descriptor a second time.
    TlsFront(const TlsFront&) = delete;
    TlsFront& operator=(const TlsFront&) = delete;

    bool Started() const { return m_pid > 0 && m_port != 0; }
    std::uint16_t Port() const { return m_port; }

private:
    static int ConnectTo(std::uint16_t port) {
        // Close-on-exec keeps the descriptor out of spawned programs except where it is handed
        // over on purpose. On failure the socket is closed and -1 returned.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
        if (fd >= 0) ::close(fd);
        return -1;
    }
    // Watches the kernel's socket table: a trial connection would be the one s_server serves.
    bool AwaitListening() const {
        char wanted[32];
        std::snprintf(wanted, sizeof wanted, "0100007F:%04X", m_port);
        const auto deadline = std::chrono::steady_clock::now() + peers::kStartLimit;
        while (std::chrono::steady_clock::now() < deadline) {
            // Opened anew in each round, since every reading of the table shows the state at that
            // time.
            std::ifstream table("/proc/net/tcp");
            for (std::string line; std::getline(table, line);) {
                std::istringstream fields(line);
                std::string slot, local, remote, state;
                fields >> slot >> local >> remote >> state;
                // 0A is the kernel's code for a listening socket. The heading line of the table
                // passes through the same test and does not match.
                if (local == wanted && state == "0A") return true;
            }
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    int m_hostFd = -1;
    pid_t m_pid = -1;
    std::uint16_t m_port = 0;
};

class TelnetTlsTest : public TelnetHostTest {
protected:
    void SetUp() override {
        TelnetHostTest::SetUp();
        // A fatal failure in SetUp() makes gtest skip the test body, so no test runs without a
        // certificate.
        ASSERT_TRUE(pki.Ok()) << pki.Error();
        // The certificate is issued by a CA made for the test and names tn.host, while the session
        // connects to 127.0.0.1.
        const auto pair = pki.Issue("tn.host", "server");
        ASSERT_TRUE(pair) << pki.Error();
        server = *pair;
        session->SetSSL(true);
    }

    peers::TestPki pki;
    peers::TestPki::Pair server;
};

TEST_F(TelnetTlsTest, AnAcceptedFaultLetsTheSessionReachItsFirstRecord) {
    FakeHost host(FakeHostScript::Text(Script({kNegotiation, kFirstRecord, "expect-record 7D 41 FF FF\n"})));
    ASSERT_TRUE(host.Started()) << host.Report();
    // Created after the host, to which it connects at once; the session then talks to the front's
    // port, not the host's.
    TlsFront front(host.Port(), server.cert, server.key);
    ASSERT_TRUE(front.Started());
    const std::string folder = test::TestFolder("tls");
    test::ProcessLogScope logs(folder);
    session->SetDebugLevel(4);
    // Starts at a value the checks refuse, so a form that is not called makes the test fail.
    int faultsShown = -1;
    bool formOnMain = false;
    // The form decides about the faults found: true lets the connect go on. It notes the thread it
    // runs on, because it must be called on the main thread.
    session->SetCertificateForm([&](TOrvTelnet& s) {
        faultsShown = s.CertErrorCount();
        formOnMain = Dispatcher::IsMainThread();
        return true;  // "Proceed"
    });
    Connect(front.Port(), true);
    AwaitFirstRecord();
    EXPECT_GE(faultsShown, 1) << "the CA is not trusted";
    EXPECT_EQ(faultsShown, session->CertErrorCount());
    EXPECT_TRUE(formOnMain);
    EXPECT_FALSE(session->CipherText().empty());
    EXPECT_TRUE(session->SSLCipherInfo().has_value());
    EXPECT_EQ("/O=Orv Test/CN=tn.host", session->SSLCertificateSubject());
    EXPECT_EQ("/O=Orv Test/CN=Orv Test CA", session->SSLCertificateIssuer());
    EXPECT_TRUE(session->SSLCertificateValidFrom().has_value());
    ASSERT_FALSE(session->CertErrors().empty());
    // Proceeding in the form lets the connection through but leaves the fault itself marked as not
    // accepted.
    EXPECT_FALSE(session->CertErrors()[0].accepted);
    EXPECT_NE(std::string::npos, session->CertErrors()[0].text.find("local issuer"))
        << session->CertErrors()[0].text;
    session->SendAid("ENTER");
    EXPECT_TRUE(host.Finish()) << host.Report();
    session->Disconnect();
    // The session is gone before the logs are read, so its last lines are in them. The reset in
    // TearDown() then finds an empty pointer, which does no harm.
    session.reset();
    const std::string text = test::ReadLogs(folder, ".LOG");
    for (const char* line : {"TThSocketRead.Execute. SSLMethod: SSL23", "TThSocketRead.Execute. RootCertFile: ",
                             "TOrvTelnet.SSLssbCertificateValidate: Subject=/O=Orv Test/CN=tn.host",
                             "Notify event ceSessionConnected"}) {
        EXPECT_NE(std::string::npos, text.find(line)) << line;
    }
    const std::size_t ssl = text.find("SSLData: ");
    ASSERT_NE(std::string::npos, ssl) << text;
    // The status lines joined on one log line.
    const std::string data = text.substr(ssl, text.find("\r\n", ssl) - ssl);
    EXPECT_NE(std::string::npos, data.find(" | ")) << data;
    std::filesystem::remove_all(folder);
}

TEST_F(TelnetTlsTest, ACertificateFaultNotAcceptedFailsTheConnect) {
    // The handshake is meant to fail, so a plain TLS server without a Telnet host behind it is
    // enough. No certificate form is set, so nobody accepts the fault.
    const peers::Peer peer = peers::StartTlsServer(server.cert, server.key);
    ASSERT_TRUE(peer.Started()) << peer.Report();
    Connect(peer.port, true);
    ASSERT_TRUE(log->WaitFor(ceSessionConnectFail));
    EXPECT_EQ("Invalid certificate", session->LastErrMsg());
    EXPECT_GE(session->CertErrorCount(), 1);
    // The count and the list have to agree even after a failed connect, so that the faults can
    // still be shown.
    EXPECT_EQ(static_cast<std::size_t>(session->CertErrorCount()), session->CertErrors().size());
    EXPECT_FALSE(session->IsConnected());
    // The fault has to stop the connect before the session is ever reported as connected.
    EXPECT_EQ(0, log->Count(ceSessionConnected));
}

}  // namespace
}  // namespace orv
