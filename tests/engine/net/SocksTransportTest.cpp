/*
 * Tests the SOCKS 4, 4A and 5 handshake that a transport runs over an inner transport before it
 * carries the host's data. A table of scripted replies is played through a fake inner transport,
 * whole, byte by byte and split at each position, and the bytes sent, the error and the first host
 * bytes are compared. Further tests cover failures below the proxy, timeouts and use before a
 * connect. The last ones repeat the handshake over TCP with running proxies and a fake host that
 * answers "ping" with "pong".
 */
#include "engine/net/SocksTransport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/net/TcpTransport.h"
#include "tests/support/HexBytes.h"
#include "tests/support/FakeHost.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/NetPeers.h"

namespace orv {
namespace {

using namespace std::chrono_literals;
using test::FromHex;
using test::Hex;

constexpr auto kSocksLimit = 10s;

// An empty user leaves authentication at its default and drops the password too, so a password
// alone has no effect.
SocksInfo Proxy(SocksVersion version, std::string user = {}, std::string password = {}) {
    SocksInfo socks;
    socks.Version = version;
    socks.Host = "proxy.example";
    socks.Port = 1080;
    if (!user.empty()) {
        socks.Authentication = SocksAuthentication::saUsernamePassword;
        socks.UserName = std::move(user);
        socks.Password = std::move(password);
    }
    return socks;
}

std::string HexOf(std::string_view text) { return Hex(text); }

// How the proxy's reply reaches the client.
enum class Delivery { Whole, ByteByByte, SplitAt };

// One scripted handshake. `written` holds the client's bytes of all handshake steps joined
// together, since the fake proxy does not wait for a request before its reply is readable. With a
// fault other than None, `text` is the exact message.
struct ScriptCase {
    const char* name;
    SocksInfo socks;
    std::string host;
    int port;
    std::string reply;    // hex, what the proxy sends
    bool eof;             // the proxy closes after the reply
    std::string written;  // hex, what the client must send
    TransportFault fault; // None: the connect succeeds
    const char* text;
};

std::vector<ScriptCase> ScriptCases() {
    using V = SocksVersion;
    using F = TransportFault;
    const std::string v5Ok = "05 00 00 01 7F 00 00 01 1F 90";
    // Address type 3 is a name with a length byte in front: 0x0C is 12, the length of
    // "host.example". The port 0x0017 is 23.
    const std::string v5DomainRequest = "05 01 00 03 0C " + HexOf("host.example") + " 00 17";
    return {
        {"v4 address", Proxy(V::svSocks4), "10.1.2.3", 23, "00 5A 00 00 00 00 00 00", false,
         "04 01 00 17 0A 01 02 03 00", F::None, ""},
        {"v4 user id", Proxy(V::svSocks4, "joe", "unused"), "10.1.2.3", 992, "00 5A 00 00 00 00 00 00", false,
         "04 01 03 E0 0A 01 02 03 6A 6F 65 00", F::None, ""},
        {"v4 echoed version", Proxy(V::svSocks4), "10.1.2.3", 23, "04 5A 00 00 00 00 00 00", false,
         "04 01 00 17 0A 01 02 03 00", F::None, ""},
        {"v4 refused", Proxy(V::svSocks4), "10.1.2.3", 23, "00 5B 00 00 00 00 00 00", false,
         "04 01 00 17 0A 01 02 03 00", F::Proxy, "The SOCKS server refused the connection (reply code 91)."},
        {"v4 short reply", Proxy(V::svSocks4), "10.1.2.3", 23, "00 5A 00", true, "04 01 00 17 0A 01 02 03 00",
         F::Proxy, "The SOCKS server closed the connection during negotiation."},
        {"v4 bad version", Proxy(V::svSocks4), "10.1.2.3", 23, "05 5A 00 00 00 00 00 00", false,
         "04 01 00 17 0A 01 02 03 00", F::Proxy, "The SOCKS server sent a malformed reply."},
        {"v4a name", Proxy(V::svSocks4A, "http://gw", "http://gw"), "host.example", 992, "00 5A 00 00 00 00 00 00",
         false, "04 01 03 E0 00 00 00 01 " + HexOf("http://gw") + " 00 " + HexOf("host.example") + " 00", F::None,
         ""},
        {"v5 name", Proxy(V::svSocks5), "host.example", 23, "05 00 " + v5Ok, false, "05 01 00 " + v5DomainRequest,
         F::None, ""},
        {"v5 ipv4", Proxy(V::svSocks5), "10.1.2.3", 23, "05 00 " + v5Ok, false,
         "05 01 00 05 01 00 01 0A 01 02 03 00 17", F::None, ""},
        {"v5 ipv6", Proxy(V::svSocks5), "::1", 23, "05 00 " + v5Ok, false,
         "05 01 00 05 01 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 17", F::None, ""},
        {"v5 domain in reply", Proxy(V::svSocks5), "host.example", 23, "05 00 05 00 00 03 03 61 62 63 1F 90", false,
         "05 01 00 " + v5DomainRequest, F::None, ""},
        {"v5 ipv6 in reply", Proxy(V::svSocks5), "host.example", 23,
         "05 00 05 00 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 1F 90", false,
         "05 01 00 " + v5DomainRequest, F::None, ""},
        {"v5 password", Proxy(V::svSocks5, "user", "pw"), "host.example", 23, "05 02 01 00 " + v5Ok, false,
         "05 02 00 02 01 04 " + HexOf("user") + " 02 " + HexOf("pw") + " " + v5DomainRequest, F::None, ""},
        {"v5 password not needed", Proxy(V::svSocks5, "user", "pw"), "host.example", 23, "05 00 " + v5Ok, false,
         "05 02 00 02 " + v5DomainRequest, F::None, ""},
        {"v5 wrong password", Proxy(V::svSocks5, "user", "bad"), "host.example", 23, "05 02 01 01", false,
         "05 02 00 02 01 04 " + HexOf("user") + " 03 " + HexOf("bad"), F::Proxy,
         "The SOCKS server refused the user name or password."},
        {"v5 no acceptable method", Proxy(V::svSocks5), "host.example", 23, "05 FF", false, "05 01 00", F::Proxy,
         "The SOCKS server accepts none of the offered authentication methods."},
        {"v5 method not offered", Proxy(V::svSocks5), "host.example", 23, "05 02", false, "05 01 00", F::Proxy,
         "The SOCKS server sent a malformed reply."},
        {"v5 bad version", Proxy(V::svSocks5), "host.example", 23, "04 00", false, "05 01 00", F::Proxy,
         "The SOCKS server sent a malformed reply."},
        {"v5 refused", Proxy(V::svSocks5), "host.example", 23, "05 00 05 05 00 01", false,
         "05 01 00 " + v5DomainRequest, F::Proxy,
         "The SOCKS server could not connect: connection refused (reply code 5)."},
        {"v5 unknown reply code", Proxy(V::svSocks5), "host.example", 23, "05 00 05 20 00 01", false,
         "05 01 00 " + v5DomainRequest, F::Proxy,
         "The SOCKS server could not connect: unknown reply (reply code 32)."},
        {"v5 unknown address type", Proxy(V::svSocks5), "host.example", 23, "05 00 05 00 00 07 00 00", false,
         "05 01 00 " + v5DomainRequest, F::Proxy, "The SOCKS server sent a malformed reply."},
        {"v5 domain longer than sent", Proxy(V::svSocks5), "host.example", 23, "05 00 05 00 00 03 FF 61 62", true,
         "05 01 00 " + v5DomainRequest, F::Proxy, "The SOCKS server closed the connection during negotiation."},
        {"v5 name too long", Proxy(V::svSocks5), std::string(256, 'a'), 23, "05 00", false, "",
         F::InvalidArgument, "The host name must hold 1 to 255 bytes for SOCKS 5."},
        {"v5 user too long", Proxy(V::svSocks5, std::string(256, 'u'), "pw"), "h", 23, "05 02", false, "",
         F::InvalidArgument, "The SOCKS user name and password may hold at most 255 bytes."},
    };
}

// What a scripted connect left behind, copied out because the transport is gone when RunScript
// returns.
struct Outcome {
    bool connected = false;
    TransportError error;
    std::string written;
    bool innerClosed = false;
    std::string afterReply;  // what the first Read after the connect returned
};

// Plays one case against a fresh transport. `split` counts for SplitAt alone and must not exceed
// the reply's size, as the span functions do not check it.
Outcome RunScript(const ScriptCase& c, Delivery delivery, std::size_t split = 0) {
    // Shared with the fake transport, which moves into the SocksTransport; through this pointer
    // the test can still see what was written and closed.
    auto wire = std::make_shared<FakeTransportControl>();
    const std::vector<std::uint8_t> reply = FromHex(c.reply);
    const std::span<const std::uint8_t> all(reply);
    switch (delivery) {
        case Delivery::Whole: wire->QueueData(all); break;
        case Delivery::ByteByByte:
            for (std::size_t i = 0; i < reply.size(); ++i) {
                // An empty read before each byte makes the handshake stop and wait in the middle
                // of a field.
                wire->QueueWouldBlock();
                wire->QueueData(all.subspan(i, 1));
            }
            break;
        case Delivery::SplitAt:
            wire->QueueData(all.first(split));
            wire->QueueWouldBlock();
            wire->QueueData(all.subspan(split));
            break;
    }
    wire->QueueData("DATA");  // the host's first bytes, right behind the reply
    // The end comes after "DATA", so a short reply must stay short even with those 4 bytes: the
    // SOCKS 4 case has 3 + 4 = 7 of the 8 it needs.
    if (c.eof) wire->QueueEof();

    SocksTransport socks(std::make_unique<FakeTransport>(wire), c.socks);
    Outcome outcome;
    outcome.connected = socks.Connect(c.host, c.port, 2s);
    // Error, written bytes and close state are taken before the read below, which could change
    // them.
    outcome.error = socks.LastError();
    outcome.written = Hex(wire->Written());
    outcome.innerClosed = wire->CloseCalled();
    // Reading goes through the SOCKS transport, so this also shows whether the handshake took more
    // bytes than its reply.
    if (outcome.connected) outcome.afterReply = peers::ReceiveCount(socks, 4, 2s);
    return outcome;
}

TEST(SocksTransportTest, ScriptedProxiesGetTheRightRequestAndRepliesAreChecked) {
    for (const ScriptCase& c : ScriptCases()) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = RunScript(c, Delivery::Whole);
        // Converting the expected text to bytes and back gives both sides the same spacing.
        EXPECT_EQ(outcome.written, Hex(FromHex(c.written)));
        const bool ok = c.fault == TransportFault::None;
        EXPECT_EQ(outcome.connected, ok);
        if (ok) {
            EXPECT_EQ(outcome.afterReply, "DATA") << "bytes after the reply belong to the host";
            // A successful case has no error to compare.
            continue;
        }
        // A "DATA" tail would turn a short reply into a long one; those cases end in EOF instead.
        EXPECT_EQ(outcome.error.fault, c.fault);
        EXPECT_EQ(outcome.error.text, c.text);
        // An argument can be rejected before the inner transport is used, so no close is demanded
        // then.
        EXPECT_TRUE(outcome.innerClosed || c.fault == TransportFault::InvalidArgument);
    }
}

TEST(SocksTransportTest, AReplySplitAnywhereGivesTheSameOutcome) {
    for (const ScriptCase& c : ScriptCases()) {
        SCOPED_TRACE(c.name);
        // The undivided run is the reference here; the test above compares it with the table.
        const Outcome whole = RunScript(c, Delivery::Whole);
        const Outcome bytes = RunScript(c, Delivery::ByteByByte);
        EXPECT_EQ(bytes.connected, whole.connected);
        EXPECT_EQ(bytes.error.text, whole.error.text);
        EXPECT_EQ(bytes.written, whole.written);
        EXPECT_EQ(bytes.afterReply, whole.afterReply);
        // Runs from 1 to size - 1, so neither part is empty: an 8-byte reply gives 7 splits, a
        // 2-byte reply one.
        for (std::size_t split = 1; split < FromHex(c.reply).size(); ++split) {
            const Outcome parts = RunScript(c, Delivery::SplitAt, split);
            EXPECT_EQ(parts.connected, whole.connected) << "split at " << split;
            EXPECT_EQ(parts.error.text, whole.error.text) << "split at " << split;
        }
    }
}

TEST(SocksTransportTest, FailuresBelowTheProxyAreReportedAsTheyCame) {
    auto wire = std::make_shared<FakeTransportControl>();
    wire->FailConnect("Cannot connect to proxy.example port 1080: Connection refused");
    SocksTransport refused(std::make_unique<FakeTransport>(wire), Proxy(SocksVersion::svSocks5));
    EXPECT_FALSE(refused.Connect("host.example", 23, kSocksLimit));
    // The inner transport must be asked for the proxy's address, not the host's.
    EXPECT_EQ(wire->ConnectedHost(), "proxy.example");
    EXPECT_EQ(wire->ConnectedPort(), 1080);
    // The inner fault and text are kept and not turned into a Proxy fault, so the user sees the
    // network's own reason.
    EXPECT_EQ(refused.LastError().fault, TransportFault::Connect);
    EXPECT_EQ(refused.LastError().text, "Cannot connect to proxy.example port 1080: Connection refused");

    wire = std::make_shared<FakeTransportControl>();
    // One byte of the two-byte method reply, so the read error strikes in the middle of a reply.
    wire->QueueData(FromHex("05"));
    wire->QueueReadError("Receive failed: Connection reset by peer");
    SocksTransport reset(std::make_unique<FakeTransport>(wire), Proxy(SocksVersion::svSocks5));
    EXPECT_FALSE(reset.Connect("host.example", 23, kSocksLimit));
    EXPECT_EQ(reset.LastError().fault, TransportFault::Io);
    EXPECT_EQ(reset.LastError().text, "Receive failed: Connection reset by peer");

    wire = std::make_shared<FakeTransportControl>();
    // With 0 the first write already fails, that is, the SOCKS 4 request itself.
    wire->FailWritesAfter(0, "Send failed: Broken pipe");
    SocksTransport broken(std::make_unique<FakeTransport>(wire), Proxy(SocksVersion::svSocks4));
    EXPECT_FALSE(broken.Connect("10.0.0.1", 23, kSocksLimit));
    EXPECT_EQ(broken.LastError().text, "Send failed: Broken pipe");
}

TEST(SocksTransportTest, ASilentProxyTimesOut) {
    auto wire = std::make_shared<FakeTransportControl>();
    SocksTransport socks(std::make_unique<FakeTransport>(wire), Proxy(SocksVersion::svSocks5));
    // A limit of zero reaches the timeout path without real waiting. Nothing is queued, so the
    // proxy stays silent.
    EXPECT_FALSE(socks.Connect("host.example", 23, 0ms));
    EXPECT_EQ(socks.LastError().fault, TransportFault::Timeout);
    EXPECT_EQ(socks.LastError().text, "The SOCKS server did not answer in time.");
}

TEST(SocksTransportTest, NothingPassesBeforeTheProxyGrantedTheConnection) {
    auto wire = std::make_shared<FakeTransportControl>();
    SocksTransport socks(std::make_unique<FakeTransport>(wire), Proxy(SocksVersion::svSocks5));
    // Connect is never called in this test. Reading, sending and waiting must each fail in the
    // SOCKS layer, and the write count at the end shows that nothing got through to the inner
    // transport.
    std::uint8_t buffer[4];
    EXPECT_EQ(socks.Read(buffer).status, IoStatus::Error);
    EXPECT_FALSE(peers::SendAll(socks, "early"));
    EXPECT_EQ(socks.Wait(true, 0), TransportWait::Failed);
    EXPECT_FALSE(socks.IsConnected());
    EXPECT_EQ(socks.LastError().fault, TransportFault::NotConnected);
    EXPECT_EQ(wire->WriteCalls(), 0u);
}

// The real peers: each path reaches the fake host and exchanges bytes.
const char* const kPingPong = R"(
    expect "ping"
    send "pong"
)";

// A failed ASSERT leaves just this helper; the calling test goes on to its own checks.
void ExpectExchange(OrvTransport& transport) {
    ASSERT_TRUE(peers::SendAll(transport, "ping")) << transport.LastError().text;
    EXPECT_EQ(peers::ReceiveCount(transport, 4), "pong");
}

// Same settings as Proxy, but pointing at a proxy that runs on this computer.
SocksInfo LocalProxy(SocksVersion version, std::uint16_t port, std::string user = {}, std::string password = {}) {
    SocksInfo socks = Proxy(version, std::move(user), std::move(password));
    socks.Host = "127.0.0.1";
    socks.Port = port;
    return socks;
}

TEST(SocksTransportTest, DanteCarriesSocks4AndSocks5) {
    // Declared before the proxy that uses it, so it is destroyed after it.
    peers::TempDir dir;
    peers::Danted dante(dir);
    ASSERT_TRUE(dante.Get().Started()) << dante.Get().Report();
    for (const SocksVersion version : {SocksVersion::svSocks4, SocksVersion::svSocks5}) {
        SCOPED_TRACE(static_cast<int>(version));
        // A new host for each version, because a script is played for one connection.
        FakeHost host(FakeHostScript::Text(kPingPong));
        ASSERT_TRUE(host.Started()) << host.Report();
        SocksTransport socks(std::make_unique<TcpTransport>(), LocalProxy(version, dante.Get().port));
        ASSERT_TRUE(socks.Connect("127.0.0.1", host.Port(), kSocksLimit)) << socks.LastError().text;
        EXPECT_TRUE(socks.IsConnected());
        ExpectExchange(socks);
        socks.Close();
        EXPECT_TRUE(host.Finish()) << host.Report();
    }
}

TEST(SocksTransportTest, MicrosocksTakesTheRightPasswordAndRefusesAWrongOne) {
    const peers::Peer proxy = peers::StartMicrosocks("orvuser", "right-pw");
    ASSERT_TRUE(proxy.Started()) << proxy.Report();

    SocksTransport wrong(std::make_unique<TcpTransport>(),
                         LocalProxy(SocksVersion::svSocks5, proxy.port, "orvuser", "wrong-pw"));
    // Port 23 is never tried: the proxy refuses the password before the client sends its connect
    // request.
    EXPECT_FALSE(wrong.Connect("127.0.0.1", 23, kSocksLimit));
    EXPECT_EQ(wrong.LastError().fault, TransportFault::Proxy);
    EXPECT_EQ(wrong.LastError().text, "The SOCKS server refused the user name or password.");

    FakeHost host(FakeHostScript::Text(kPingPong));
    ASSERT_TRUE(host.Started()) << host.Report();
    // The same proxy process must still serve a new connection after the refusal.
    SocksTransport right(std::make_unique<TcpTransport>(),
                         LocalProxy(SocksVersion::svSocks5, proxy.port, "orvuser", "right-pw"));
    ASSERT_TRUE(right.Connect("127.0.0.1", host.Port(), kSocksLimit)) << right.LastError().text;
    ExpectExchange(right);
    right.Close();
    EXPECT_TRUE(host.Finish()) << host.Report();
}

TEST(SocksTransportTest, Socks4ALeavesTheNameToTheProxy) {
    FakeHost host(FakeHostScript::Text(kPingPong));
    ASSERT_TRUE(host.Started()) << host.Report();
    const peers::Peer stub = peers::StartSocksStub({"--target", "127.0.0.1:" + std::to_string(host.Port())});
    ASSERT_TRUE(stub.Started()) << stub.Report();
    SocksTransport socks(std::make_unique<TcpTransport>(),
                         LocalProxy(SocksVersion::svSocks4A, stub.port, "agent-user"));
    // The name lies in a reserved domain and cannot be resolved, so a client that looked it up
    // itself would fail here.
    ASSERT_TRUE(socks.Connect("mainframe.example", 992, kSocksLimit)) << socks.LastError().text;
    // The stub's own report shows that the name arrived unresolved, together with the user and the
    // port.
    EXPECT_EQ(stub.process->ReadLine(kSocksLimit).value_or(""),
              "REQUEST SOCKS4A user=agent-user host=mainframe.example port=992");
    ExpectExchange(socks);
    socks.Close();
    EXPECT_TRUE(host.Finish()) << host.Report();
    // The stub ends by itself once the connection is over, so this wait has to follow Close.
    EXPECT_TRUE(stub.process->Wait(kSocksLimit)) << stub.Report();
}

}  // namespace
}  // namespace orv
