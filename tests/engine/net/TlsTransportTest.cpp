/*
 * Runs a TlsTransport over real TCP against OpenSSL test servers and checks which certificates it
 * accepts, what it reports and logs, and when it asks the session. TestPki makes the certificates,
 * Run starts a server with one of them, connects, exchanges a line and returns a snapshot, and
 * RecordingHost stands in for the session by answering questions and keeping the log. One
 * RecordingHost serves the whole test and keeps counting across runs, so a test that needs fresh
 * counts assigns a new one between them. The setup tests fail before any server is needed.
 */
#include "engine/net/TlsTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/HeadlessTlsClientHost.h"
#include "engine/net/TcpTransport.h"
#include "tests/support/FakeHost.h"
#include "tests/support/NetPeers.h"

namespace orv {
namespace {

using namespace std::chrono_literals;
using F = TOrvSSLVerifyFlags;
using peers::TestPki;

constexpr auto kTlsLimit = 10s;

// The session's side of the TLS layer, recorded: the decision it gives, the password it
// types, and every log line.
class RecordingHost final : public ITlsClientHost {
public:
    // False by default, so a newly assigned RecordingHost refuses any certificate it is asked
    // about.
    bool accept = false;
    std::optional<std::string> typed;  // what the password form returns; none: cancelled

    int decisions = 0;
    // A copy from the latest question. It stays readable after Run has destroyed its transport,
    // and stays empty if nobody was asked.
    TlsResults seen;
    int passwordPrompts = 0;
    std::vector<std::pair<int, std::string>> lines;

    bool AcceptCertificate(const TlsResults& results) override {
        ++decisions;
        seen = results;
        return accept;
    }
    std::optional<std::string> AskPassword() override {
        ++passwordPrompts;
        return typed;
    }
    void WriteLog(int level, const std::string& text) override { lines.emplace_back(level, text); }
    // Flattens the title and values into one searchable line: title "T" with a=1 and b="x" becomes
    // "T a=1 b=x". A value of another kind leaves just its name and the equals sign. The text is
    // copied, so the line does not depend on the caller's views.
    void LogValues(int level, std::string_view title, std::span<const LogParam> values) override {
        std::string line(title);
        for (const LogParam& p : values) {
            line += " " + std::string(p.name) + "=";
            if (const auto* n = std::get_if<std::int64_t>(&p.value)) line += std::to_string(*n);
            if (const auto* t = std::get_if<std::string_view>(&p.value)) line += *t;
        }
        lines.emplace_back(level, line);
    }

    // Needs the exact level and the whole line; AnyLineContains takes a fragment at any level,
    // which suits lines with variable endings and checks that a secret is absent.
    bool Logged(int level, std::string_view text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.first == level && l.second == text; });
    }
    bool AnyLineContains(std::string_view text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.second.find(text) != std::string::npos; });
    }
};

struct Attempt {
    bool connected = false;
    TransportError error;
    TlsResults results;
    std::string echoed;  // the answer to "hello\n"; "olleh\n" when bytes went both ways
};

class TlsTransportTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pki.Ok()) << pki.Error(); }

    // ASSERT macros work only in functions returning void, so a failure is recorded with EXPECT
    // and an empty pair is returned.
    TestPki::Pair Issue(const std::string& name, const std::string& section = "server",
                        const std::vector<std::string>& validity = {"-days", "30"}) {
        const auto pair = pki.Issue(name, section, validity);
        EXPECT_TRUE(pair) << pki.Error();
        return pair.value_or(TestPki::Pair{});
    }

    // Connects to an s_server echo with the pair and exchanges one line.
    Attempt Run(const TestPki::Pair& server, const TlsSettings& settings, const std::vector<std::string>& extra = {},
                const std::string& host = "127.0.0.1") {
        Attempt attempt;
        const peers::Peer peer = peers::StartTlsServer(server.cert, server.key, extra);
        EXPECT_TRUE(peer.Started()) << peer.Report();
        // EXPECT does not stop the function, so this return does; the caller gets an attempt with
        // connected false and nothing else filled in.
        if (!peer.Started()) return attempt;
        TlsTransport tls(std::make_unique<TcpTransport>(), settings, client);
        attempt.connected = tls.Connect(host, peer.port, kTlsLimit);
        // The error and results are copied before Close, so they describe the connection attempt
        // and not the closing.
        attempt.error = tls.LastError();
        attempt.results = tls.Results();
        // The server reverses the line but keeps the newline at its end, so the six bytes sent
        // come back as six.
        if (attempt.connected && peers::SendAll(tls, "hello\n")) attempt.echoed = peers::ReceiveCount(tls, 6);
        tls.Close();
        return attempt;
    }

    // Trusts the test CA and leaves the other settings at their defaults; tests add flags or files
    // to the copy they get.
    TlsSettings Trusting() const {
        TlsSettings settings;
        settings.SSLRootCertFile = pki.CaCert();
        return settings;
    }

    TestPki pki;
    RecordingHost client;
};

TEST_F(TlsTransportTest, AValidChainConnectsWithoutAskingAndFillsTheResults) {
    const TestPki::Pair server = Issue("host.valid");
    // The same certificate has to match an IP address and a host name, which are checked in
    // different ways.
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        const Attempt a = Run(server, Trusting(), {}, host);
        ASSERT_TRUE(a.connected) << a.error.text;
        EXPECT_EQ(a.echoed, "olleh\n");
        EXPECT_EQ(client.decisions, 0);
        EXPECT_TRUE(a.results.CertErrors.empty());
        EXPECT_EQ(a.results.CertErrorCount, 0);
        EXPECT_EQ(a.results.SSLCertificateSubject, "/O=Orv Test/CN=host.valid");
        EXPECT_EQ(a.results.SSLCertificateIssuer, "/O=Orv Test/CN=Orv Test CA");
        ASSERT_TRUE(a.results.SSLCertificateValidFrom && a.results.SSLCertificateValidTo);
        // The difference is exactly the 30 days that Issue asks for by default, whatever the time
        // of the run.
        EXPECT_EQ(*a.results.SSLCertificateValidTo - *a.results.SSLCertificateValidFrom, std::chrono::hours(24 * 30));
        ASSERT_TRUE(a.results.SSLCipherInfo);
        EXPECT_EQ(a.results.SSLCipherInfo->version, "TLSv1.3");
        EXPECT_FALSE(a.results.SSLCipherInfo->name.empty());
        EXPECT_GT(a.results.SSLCipherInfo->bits, 0);
        EXPECT_NE(a.results.CipherText.find("SSL status: \"SSL negotiation finished successfully\"\r\n"),
                  std::string::npos);
        EXPECT_NE(a.results.CipherText.find("SSL cipher: " + a.results.SSLCipherInfo->name), std::string::npos);
    }
    EXPECT_TRUE(client.Logged(3, "TOrvTelnet.SSLssbCiphersNegotiated"));
    EXPECT_TRUE(client.Logged(3, "TOrvTelnet.SSLssbCertificateValidate: Subject=/O=Orv Test/CN=host.valid"));
    EXPECT_TRUE(client.Logged(4, "TOrvTelnet.SSLVerifyPeer --> Error=0 Depth=0 ItsOk=True ErrMsg=ok"));
    EXPECT_TRUE(client.AnyLineContains("TOrvTelnet.SSLStatusInfo --> SSL status: "));
}

// Each fault: listed with its text, refused without its flag (the session is asked and says
// no), accepted with it (nobody is asked).
struct TlsFaultCase {
    const char* name;
    std::vector<int> codes;  // as listed, all for the host's own certificate
    const char* text;        // of the first
    std::optional<F> acceptedBy;  // none: only sslAcceptInvalid
};

// Also expects depth 0, the host's own certificate, for each fault, so a fault reported against an
// issuer fails the test even if its code matches.
std::vector<int> Codes(const TlsResults& results) {
    std::vector<int> codes;
    for (const CertFault& f : results.CertErrors) {
        EXPECT_EQ(f.depth, 0);
        codes.push_back(f.code);
    }
    return codes;
}

// True for an empty list as well, so callers compare Codes first to know that there were faults to
// judge.
bool AllAccepted(const TlsResults& results, bool accepted) {
    return std::all_of(results.CertErrors.begin(), results.CertErrors.end(),
                       [&](const CertFault& f) { return f.accepted == accepted; });
}

// Each setup is run three times: with no flags, with the flags that should not help, and with the
// one that should. The server and trust stay the same, so a changed outcome comes from the flags
// alone.
TEST_F(TlsTransportTest, EachCertificateFaultIsListedAndDecidedByItsFlag) {
    const std::optional<TestPki::Pair> selfSigned = pki.SelfSigned("self.signed");
    ASSERT_TRUE(selfSigned) << pki.Error();
    const std::optional<TestPki::Pair> badSignature = pki.BadSignature("host.forged");
    ASSERT_TRUE(badSignature) << pki.Error();
    struct Setup {
        TlsFaultCase fault;
        TestPki::Pair server;
        bool trustCa;
        std::vector<std::string> serverOptions;
    };
    // An unknown issuer is the one case with two codes, 20 and 21, for a single certificate; its
    // text is that of code 20. It is produced by not trusting the CA, while the other certificates
    // are faulty in themselves.
    const Setup setups[] = {
        {{"self-signed", {18}, "self-signed certificate", F::sslAcceptSelfSigned}, *selfSigned, true, {}},
        {{"expired", {10}, "certificate has expired", F::sslAcceptExpired},
         Issue("host.expired", "server", {"-startdate", "20200101000000Z", "-enddate", "20210101000000Z"}), true, {}},
        {{"not yet valid", {9}, "certificate is not yet valid", F::sslAcceptNotYetValid},
         Issue("host.future", "server", {"-startdate", "20900101000000Z", "-enddate", "20910101000000Z"}), true, {}},
        {{"unknown issuer", {20, 21}, "invalid CA certificate. unable to get local issuer certificate",
          F::sslAcceptInvalidCA},
         Issue("host.unknown"), false, {}},
        {{"wrong host", {64}, "IP address mismatch", std::nullopt}, Issue("host.wrong", "wronghost"), true, {}},
        {{"bad signature", {7}, "certificate signature failure", std::nullopt}, *badSignature, true,
         {"-certform", "DER"}},
    };
    // sslAcceptInvalid is left out because it would accept any of these faults and spoil the
    // second run.
    const F kOthers[] = {F::sslAcceptSelfSigned, F::sslAcceptExpired, F::sslAcceptNotYetValid, F::sslAcceptInvalidCA};
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.fault.name);
        TlsSettings settings = s.trustCa ? Trusting() : TlsSettings{};

        client = RecordingHost{};
        const Attempt refused = Run(s.server, settings, s.serverOptions);
        EXPECT_FALSE(refused.connected);
        EXPECT_EQ(refused.error.fault, TransportFault::CertificateRefused);
        EXPECT_EQ(refused.error.text, "Invalid certificate");
        EXPECT_EQ(client.decisions, 1);
        EXPECT_EQ(Codes(client.seen), s.fault.codes);
        ASSERT_FALSE(client.seen.CertErrors.empty());
        EXPECT_EQ(client.seen.CertErrors.front().text, s.fault.text);
        EXPECT_TRUE(AllAccepted(client.seen, false));
        // No fault is accepted in this run, so the count equals the list's size: 2 for the unknown
        // issuer and 1 for the others.
        EXPECT_EQ(client.seen.CertErrorCount, static_cast<int>(client.seen.CertErrors.size()));

        // Every other flag leaves it refused.
        for (const F other : kOthers) {
            // For the expired certificate this sets the other three flags. Where acceptedBy is
            // empty the comparison is always true and all four are set.
            if (other != s.fault.acceptedBy) settings.SSLVerifyFlags.Include(other);
        }
        client = RecordingHost{};
        EXPECT_FALSE(Run(s.server, settings, s.serverOptions).connected);
        EXPECT_EQ(client.decisions, 1);

        // Replaces the flags gathered for the second run, so this one proves that a single flag is
        // enough.
        settings.SSLVerifyFlags = s.fault.acceptedBy ? TOrvSSLVerifyFlagsSet(*s.fault.acceptedBy)
                                                     : TOrvSSLVerifyFlagsSet(F::sslAcceptInvalid);
        client = RecordingHost{};
        const Attempt accepted = Run(s.server, settings, s.serverOptions);
        EXPECT_TRUE(accepted.connected) << accepted.error.text;
        EXPECT_EQ(accepted.echoed, "olleh\n");
        EXPECT_EQ(client.decisions, 0);
        // Accepting a fault does not remove it: the codes are still listed, now marked accepted,
        // and only the count falls to 0.
        EXPECT_EQ(Codes(accepted.results), s.fault.codes);
        EXPECT_TRUE(AllAccepted(accepted.results, true));
        EXPECT_EQ(accepted.results.CertErrorCount, 0);
    }
}

TEST_F(TlsTransportTest, AcceptInvalidAcceptsEveryFault) {
    const TestPki::Pair server =
        Issue("host.everything", "wronghost", {"-startdate", "20200101000000Z", "-enddate", "20210101000000Z"});
    TlsSettings settings;  // the CA is not trusted either
    settings.SSLVerifyFlags = F::sslAcceptInvalid;
    const Attempt a = Run(server, settings);
    ASSERT_TRUE(a.connected) << a.error.text;
    // The certificate is expired, names another host and has an untrusted issuer. That is at least
    // three entries, and more are allowed because an unknown issuer can be listed under two codes.
    EXPECT_GE(a.results.CertErrors.size(), 3u);
    EXPECT_EQ(a.results.CertErrorCount, 0);
    EXPECT_EQ(client.decisions, 0);
}

TEST_F(TlsTransportTest, DisplayAsksEvenForAFaultlessCertificateAndCancelRefuses) {
    const TestPki::Pair server = Issue("host.display");
    TlsSettings settings = Trusting();
    settings.SSLVerifyFlags = F::sslDisplay;

    // There is no fault here, so the answer given to the question is all that separates this run
    // from the cancelled one below.
    client.accept = true;
    const Attempt proceed = Run(server, settings);
    EXPECT_TRUE(proceed.connected) << proceed.error.text;
    EXPECT_EQ(proceed.echoed, "olleh\n");
    EXPECT_EQ(client.decisions, 1);
    EXPECT_TRUE(client.seen.CertErrors.empty());
    EXPECT_EQ(client.seen.SSLCertificateSubject, "/O=Orv Test/CN=host.display");

    // The new host has accept false again, which plays the user pressing cancel.
    client = RecordingHost{};
    const Attempt cancel = Run(server, settings);
    EXPECT_FALSE(cancel.connected);
    EXPECT_EQ(cancel.error.text, "Invalid certificate");
}

// A server that demands a client certificate signed by the test CA.
class ClientCertificateTest : public TlsTransportTest {
protected:
    void SetUp() override {
        // Runs first so that an unusable pki is reported before certificates are requested from
        // it.
        TlsTransportTest::SetUp();
        server = Issue("host.demanding");
        const auto made = pki.Client("client.one");
        ASSERT_TRUE(made) << pki.Error();
        files = *made;
    }
    Attempt RunDemanding(const TlsSettings& settings) {
        return Run(server, settings, {"-Verify", "1", "-CAfile", pki.CaCert()});
    }
    // An empty password means that none is stored in the settings; with an encrypted key the
    // transport then has to ask the session.
    TlsSettings With(const TestPki::Pair& pair, std::string password = {}) const {
        TlsSettings settings = Trusting();
        settings.SSLCertFile = pair.cert;
        settings.SSLKeyFile = pair.key;
        settings.SSLCertPassword = std::move(password);
        return settings;
    }
    bool PasswordLogged() const { return client.AnyLineContains(TestPki::kPassword); }

    TestPki::Pair server;
    TestPki::ClientFiles files;
};

TEST_F(ClientCertificateTest, PemWithItsPasswordIsSentWithoutAsking) {
    const Attempt a = RunDemanding(With(files.pem, TestPki::kPassword));
    ASSERT_TRUE(a.connected) << a.error.text;
    EXPECT_EQ(a.echoed, "olleh\n");
    EXPECT_EQ(client.passwordPrompts, 0);
    EXPECT_TRUE(client.Logged(3, "TOrvTelnet.SSLssbCertificateNeededEx"));
    EXPECT_TRUE(client.Logged(7, "TOrvTelnet.SSLssbCertificateNeededEx: IsPEM? -> True"));
    // This line is logged whenever the key needs a password, even when the settings supply it, so
    // it does not mean that the user was asked; passwordPrompts shows that.
    EXPECT_TRUE(client.Logged(8, "TOrvTelnet.SSLGetPassword --> Getting Password"));
    EXPECT_TRUE(client.Logged(8, "TOrvTelnet.SSLssbCertificateNeededEx: Loading SSLCertFile " + files.pem.cert));
    EXPECT_TRUE(client.Logged(8, "TOrvTelnet.SSLssbCertificateNeededEx: Loading SSLKeyFile " + files.pem.key));
    EXPECT_FALSE(PasswordLogged());
}

TEST_F(ClientCertificateTest, PemWithoutPasswordAsksOnceWhenDialogsAreOn) {
    client.typed = TestPki::kPassword;
    const Attempt a = RunDemanding(With(files.pem));
    ASSERT_TRUE(a.connected) << a.error.text;
    EXPECT_EQ(a.echoed, "olleh\n");
    EXPECT_EQ(client.passwordPrompts, 1);
    EXPECT_FALSE(PasswordLogged());
}

// Covers three ways to end up without a usable key: the prompt is cancelled, dialogs are off so
// there is no prompt, and the stored password is wrong.
TEST_F(ClientCertificateTest, ACancelledOrWrongPasswordSendsNoCertificateAndTheHostRefuses) {
    client.typed = std::nullopt;
    const Attempt cancelled = RunDemanding(With(files.pem));
    EXPECT_EQ(client.passwordPrompts, 1);
    // The echo is checked instead of connected because in TLS 1.3 a client can finish its
    // handshake before the server has judged the client certificate. The refusal may then only
    // show up in the exchange that follows.
    EXPECT_NE(cancelled.echoed, "olleh\n");
    EXPECT_TRUE(client.AnyLineContains("TOrvTelnet.SSLssbCertificateNeededEx: Error. EXCEPTION EOrvException. "
                                       "Cannot read a private key from"));

    client = RecordingHost{};
    TlsSettings noDialogs = With(files.pem);
    noDialogs.SSLEnableDialogs = false;
    EXPECT_NE(RunDemanding(noDialogs).echoed, "olleh\n");
    EXPECT_EQ(client.passwordPrompts, 0);

    client = RecordingHost{};
    EXPECT_NE(RunDemanding(With(files.pem, "not-the-password")).echoed, "olleh\n");
    // A wrong password must stay out of the log just like the right one, including in the error
    // that it causes.
    EXPECT_FALSE(client.AnyLineContains("not-the-password"));
}

TEST_F(ClientCertificateTest, DerWithAKeyFileNeedsNoPassword) {
    const Attempt a = RunDemanding(With(files.der));
    ASSERT_TRUE(a.connected) << a.error.text;
    EXPECT_EQ(a.echoed, "olleh\n");
    EXPECT_EQ(client.passwordPrompts, 0);
    EXPECT_TRUE(client.Logged(7, "TOrvTelnet.SSLssbCertificateNeededEx: IsPEM? -> False"));
    // The absent line shows that no password was requested at all, not merely that no prompt
    // appeared.
    EXPECT_FALSE(client.Logged(8, "TOrvTelnet.SSLGetPassword --> Getting Password"));
}

TEST_F(ClientCertificateTest, NoClientCertificateIsRefusedByTheHost) {
    EXPECT_NE(RunDemanding(Trusting()).echoed, "olleh\n");
    // With no certificate file set there is nothing to load, so the refusal comes from the
    // server's demand and not from a failed load.
    EXPECT_FALSE(client.AnyLineContains("Loading SSLCertFile"));
}

TEST_F(TlsTransportTest, SSL2AndSSL3FailWithTheirOwnTextBeforeAnyConnection) {
    for (const TOrvSSLMethod method : {TOrvSSLMethod::metSSL2, TOrvSSLMethod::metSSL3}) {
        const std::string name(SSLMethodText(method));
        TlsSettings settings;
        settings.SSLMethod = method;
        TlsTransport tls(std::make_unique<TcpTransport>(), settings, client);
        // No server is started. Had the transport tried port 1 first, the likely result would be a
        // connect fault; TlsSetup shows that the method is checked earlier.
        EXPECT_FALSE(tls.Connect("127.0.0.1", 1, kTlsLimit));
        EXPECT_EQ(tls.LastError().fault, TransportFault::TlsSetup);
        EXPECT_EQ(tls.LastError().text,
                  "The SSL method " + name + " is broken and no longer available; use SSL23 or TLS1.");
    }
}

TEST_F(TlsTransportTest, TLS1ReachesAnOldHostThatSSL23Refuses) {
    const TestPki::Pair server = Issue("host.old");
    // Security level 0 is needed on the server because OpenSSL 3 does not allow TLS 1.1 at its
    // higher levels.
    const std::vector<std::string> oldServer{"-tls1_1", "-cipher", "DEFAULT@SECLEVEL=0"};
    TlsSettings settings = Trusting();
    settings.SSLMethod = TOrvSSLMethod::metTLS1;
    const Attempt old = Run(server, settings, oldServer);
    ASSERT_TRUE(old.connected) << old.error.text;
    EXPECT_EQ(old.echoed, "olleh\n");
    ASSERT_TRUE(old.results.SSLCipherInfo);
    EXPECT_EQ(old.results.SSLCipherInfo->version, "TLSv1.1");
    EXPECT_TRUE(client.AnyLineContains("WARNING: SSL method TLS1 allows only TLS 1.0 and 1.1"));

    // Same server and same trust with the default method, so the protocol version alone makes the
    // handshake fail.
    const Attempt modern = Run(server, Trusting(), oldServer);
    EXPECT_FALSE(modern.connected);
    EXPECT_EQ(modern.error.fault, TransportFault::Tls);
}

TEST_F(TlsTransportTest, AnUnreadableRootFileFailsTheSetUp) {
    TlsSettings settings;
    settings.SSLRootCertFile = pki.File("missing.pem");
    TlsTransport tls(std::make_unique<TcpTransport>(), settings, client);
    EXPECT_FALSE(tls.Connect("127.0.0.1", 1, kTlsLimit));
    EXPECT_EQ(tls.LastError().fault, TransportFault::TlsSetup);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the reason that follows the colon is left open.
    EXPECT_EQ(tls.LastError().text.rfind("The root certificate file \"" + settings.SSLRootCertFile +
                                             "\" cannot be loaded: ",
                                         0),
              0u);
}

TEST_F(TlsTransportTest, AHostThatSpeaksNoTlsFailsTheHandshake) {
    FakeHost host(FakeHostScript::Text(R"(
        send "this is not TLS at all, just text"
        close
    )"));
    ASSERT_TRUE(host.Started()) << host.Report();
    TlsTransport tls(std::make_unique<TcpTransport>(), TlsSettings{}, client);
    EXPECT_FALSE(tls.Connect("127.0.0.1", host.Port(), kTlsLimit));
    EXPECT_EQ(tls.LastError().fault, TransportFault::Tls);
    // Only the prefix is compared, since the rest is the TLS library's own wording.
    EXPECT_EQ(tls.LastError().text.rfind("The TLS handshake failed: ", 0), 0u);
    EXPECT_FALSE(tls.IsConnected());
    host.Finish();
}

TEST_F(TlsTransportTest, PendingCountsDecryptedBytesAndTheEndIsSeen) {
    // The key's path is built from the name, so it relies on Issue writing the key as
    // host.pending.key in the pki's directory.
    const peers::Peer peer = peers::StartTlsServer(Issue("host.pending").cert, pki.File("host.pending.key"));
    ASSERT_TRUE(peer.Started()) << peer.Report();
    TlsTransport tls(std::make_unique<TcpTransport>(), Trusting(), client);
    ASSERT_TRUE(tls.Connect("127.0.0.1", peer.port, kTlsLimit)) << tls.LastError().text;
    ASSERT_TRUE(peers::SendAll(tls, "abcdef\n"));
    // The echo of "abcdef\n" is "fedcba\n", 7 bytes in one record. Taking 1 leaves 6 decrypted
    // inside the TLS layer.
    EXPECT_EQ(peers::ReceiveCount(tls, 1), "f");
    EXPECT_EQ(tls.Pending(), 6u) << "the rest of the record is decrypted already";
    // The socket itself may have nothing left to read, so Wait has to count the decrypted bytes; a
    // wait on the socket alone would miss them.
    EXPECT_EQ(tls.Wait(true, 0), TransportWait::Ready);
    EXPECT_EQ(peers::ReceiveCount(tls, 6), "edcba\n");
    // The server takes this line as a request to end the connection, which gives the orderly end
    // expected below.
    ASSERT_TRUE(peers::SendAll(tls, "CLOSE\n"));
    EXPECT_EQ(peers::ReceiveToEnd(tls), IoStatus::Closed);
    EXPECT_FALSE(tls.IsConnected());
}

TEST_F(TlsTransportTest, SendsTheHostNameAsSniAndNoneForAnAddress) {
    // The server answers "localhost" with a certificate for it, anything else with one for
    // another name.
    const TestPki::Pair named = Issue("host.named");
    // The fallback is wrong for both hosts, so the first run can connect only if the name was sent
    // and the server switched certificates.
    const TestPki::Pair fallback = Issue("host.fallback", "wronghost");
    const std::vector<std::string> sni{"-servername", "localhost", "-cert2", named.cert, "-key2", named.key};

    const Attempt byName = Run(fallback, Trusting(), sni, "localhost");
    EXPECT_TRUE(byName.connected) << byName.error.text;
    EXPECT_EQ(byName.results.SSLCertificateSubject, "/O=Orv Test/CN=host.named");

    client = RecordingHost{};
    const Attempt byAddress = Run(fallback, Trusting(), sni, "127.0.0.1");
    EXPECT_FALSE(byAddress.connected);
    // The refusal alone would not tell which certificate was offered; the recorded subject shows
    // that the server stayed with its fallback.
    EXPECT_EQ(client.seen.SSLCertificateSubject, "/O=Orv Test/CN=host.fallback");
}

// sslDisplay is set in both rounds, so the host is consulted even when the fault is accepted. With
// nobody to ask, it lets the connection through only if no unaccepted fault remains.
TEST_F(TlsTransportTest, WithoutAUserOnlyAcceptedFaultsPass) {
    HeadlessTlsClientHost headless;
    // An empty optional means no password, the same answer as a cancelled prompt.
    EXPECT_FALSE(headless.AskPassword());
    const std::optional<TestPki::Pair> server = pki.SelfSigned("self.headless");
    ASSERT_TRUE(server) << pki.Error();
    for (const bool acceptSelfSigned : {false, true}) {
        const peers::Peer peer = peers::StartTlsServer(server->cert, server->key);
        ASSERT_TRUE(peer.Started()) << peer.Report();
        TlsSettings settings;
        settings.SSLVerifyFlags = {F::sslDisplay};
        if (acceptSelfSigned) settings.SSLVerifyFlags.Include(F::sslAcceptSelfSigned);
        TlsTransport tls(std::make_unique<TcpTransport>(), settings, headless);
        EXPECT_EQ(tls.Connect("127.0.0.1", peer.port, kTlsLimit), acceptSelfSigned) << tls.LastError().text;
        if (!acceptSelfSigned) {
            EXPECT_EQ(tls.LastError().text, "Invalid certificate");
        }
    }
}

}  // namespace
}  // namespace orv
