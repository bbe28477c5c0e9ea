/*
 * Opens a connection through a SOCKS proxy and then hands reads and writes straight to the inner
 * transport. Connect checks the request, connects the inner transport to the proxy, and runs
 * RequestV4 or RequestV5 against one deadline. Both build their messages in byte vectors, send
 * them through Send and collect replies of known length through ReceiveExact; a failure in either
 * goes through Fail, which records the error and closes the inner transport. m_ready turns true
 * after the proxy's grant and gates the data calls, so session bytes cannot mix with the
 * negotiation.
 */
#include "engine/net/SocksTransport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/Format.h"

namespace orv {

namespace {

using SteadyClock = std::chrono::steady_clock;

// SOCKS 4 (and 4A) wire values.
constexpr std::uint8_t kV4Version = 4;
constexpr std::uint8_t kV4Connect = 1;        // CD: CONNECT
constexpr std::uint8_t kV4Granted = 90;       // CD of the reply: request granted
constexpr std::size_t kV4ReplySize = 8;       // VN, CD, DSTPORT (2), DSTIP (4)

// SOCKS 5 (RFC 1928) and its user name and password method (RFC 1929).
constexpr std::uint8_t kV5Version = 5;
constexpr std::uint8_t kV5NoAuthentication = 0x00;
constexpr std::uint8_t kV5UserPassword = 0x02;
constexpr std::uint8_t kV5NoAcceptable = 0xFF;
constexpr std::uint8_t kV5Connect = 1;        // CMD: CONNECT
constexpr std::uint8_t kV5AtypIPv4 = 1;
constexpr std::uint8_t kV5AtypDomain = 3;
constexpr std::uint8_t kV5AtypIPv6 = 4;
constexpr std::uint8_t kUserPassVersion = 1;  // RFC 1929 sub-negotiation version
constexpr std::size_t kMaxField = 255;        // one length byte: names, user, password

// Indexed by the reply code of SOCKS 5, so the order is fixed: code 5 gives "connection refused".
// Entry 0 is not shown to the user, but it keeps the other codes in their places.
constexpr std::array<const char*, 9> kV5ReplyTexts = {
    "succeeded",
    "general SOCKS server failure",
    "connection not allowed by ruleset",
    "network unreachable",
    "host unreachable",
    "connection refused",
    "TTL expired",
    "command not supported",
    "address type not supported",
};

constexpr const char* kMalformedReply = "The SOCKS server sent a malformed reply.";

// Network byte order, high byte first: port 1080 is 0x0438 and goes out as 04 38.
void AppendPort(std::vector<std::uint8_t>& out, int port) {
    out.push_back(static_cast<std::uint8_t>((port >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(port & 0xFF));
}

// Adds the bare bytes. The caller supplies what delimits them: a zero byte after the text in SOCKS
// 4, a length byte before it in SOCKS 5.
void AppendText(std::vector<std::uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Tries the text as a numeric address first, so that digits and dots need no resolver, and
// otherwise takes the first address the resolver lists. The result is in network byte order, ready
// to be copied into a request.
std::optional<in_addr> ResolveIPv4(const std::string& host) {
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) == 1) return address;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
    // The cast holds because the hints restrict the answer to AF_INET. The address is copied out
    // before the list is freed.
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return address;
}

}  // namespace

SocksTransport::SocksTransport(std::unique_ptr<OrvTransport> inner, SocksInfo socks)
    : m_inner(std::move(inner)), m_socks(std::move(socks)) {}

SocksTransport::~SocksTransport() = default;

// Returns false in every case, so that a caller can write `return Fail(...)`. The lock covers just
// m_error and is released before the inner transport is closed. A caller that wants the inner
// error must fetch it before this call.
bool SocksTransport::Fail(TransportFault fault, std::string text) {
    {
        std::scoped_lock lock(m_lock);
        m_error = {fault, std::move(text)};
    }
    m_inner->Close();
    return false;
}

bool SocksTransport::Connect(const std::string& host, int port, std::chrono::milliseconds timeout) {
    // Cleared first, so that Read and Write are refused until the new negotiation has ended.
    m_ready = false;
    {
        std::scoped_lock lock(m_lock);
        m_error = {};
    }
    // This check and the next run before the inner transport is touched, so they set m_error
    // directly: there is no connection for Fail to close.
    if (m_socks.Version == SocksVersion::svNoSocks) {
        std::scoped_lock lock(m_lock);
        m_error = {TransportFault::InvalidArgument, "No SOCKS version is set."};
        return false;
    }
    if (const std::string problem = CheckRequest(host, port); !problem.empty()) {
        std::scoped_lock lock(m_lock);
        m_error = {TransportFault::InvalidArgument, problem};
        return false;
    }
    // Fixed before the proxy is contacted, so the time spent reaching it is taken from what the
    // negotiation may use. With 10 seconds allowed and 4 spent connecting, 6 are left for the
    // replies.
    const Deadline deadline = SteadyClock::now() + timeout;
    // m_error is still None here, so LastError passes on the inner transport's own reason.
    if (!m_inner->Connect(m_socks.Host, m_socks.Port, timeout)) return false;
    const bool granted = m_socks.Version == SocksVersion::svSocks5 ? RequestV5(host, port, deadline)
                                                                    : RequestV4(host, port, deadline);
    m_ready = granted;
    return granted;
}

// SOCKS 5 puts each length in one byte, so the limits must be checked before the requests are
// built: a name of 256 bytes would otherwise be announced as 0 bytes long. The SOCKS 4 fields
// carry no length byte and need just the port check.
std::string SocksTransport::CheckRequest(const std::string& host, int port) const {
    if (port < 1 || port > 65535) return Format("Port %d is outside 1 to 65535.", port);
    if (m_socks.Version != SocksVersion::svSocks5) return {};
    if (host.empty() || host.size() > kMaxField) return "The host name must hold 1 to 255 bytes for SOCKS 5.";
    if (m_socks.Authentication == SocksAuthentication::saUsernamePassword &&
        (m_socks.UserName.size() > kMaxField || m_socks.Password.size() > kMaxField))
        return "The SOCKS user name and password may hold at most 255 bytes.";
    return {};
}

// Copies the inner transport's error into m_error before Fail closes that transport, so the reason
// for the failed write is kept.
bool SocksTransport::Send(std::span<const std::uint8_t> bytes) {
    if (m_inner->Write(bytes)) return true;
    const TransportError error = m_inner->LastError();
    return Fail(error.fault, error.text);
}

// Alternates Read and Wait until `out` is full, since a reply may arrive in pieces. It asks for no
// more than the bytes still missing: if 3 of 8 have come, the next Read gets room for 5. Whatever
// follows the reply therefore stays unread for the session.
bool SocksTransport::ReceiveExact(std::span<std::uint8_t> out, Deadline deadline) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ReadResult got = m_inner->Read(out.subspan(done));
        switch (got.status) {
            case IoStatus::Ok:
                done += got.count;
                // Goes back to the while loop and skips the Wait, because more bytes may be there
                // already. The break under WouldBlock leaves just the switch and so reaches the
                // Wait.
                continue;
            case IoStatus::Closed:
                return Fail(TransportFault::Proxy, "The SOCKS server closed the connection during negotiation.");
            case IoStatus::Error: {
                const TransportError error = m_inner->LastError();
                return Fail(error.fault, error.text);
            }
            case IoStatus::WouldBlock:
                break;
        }
        // Each wait gets what is left of the common deadline, so a proxy that sends single bytes
        // slowly cannot stretch the negotiation. Once the deadline has passed, the time-out is 0.
        const TransportWait waited = m_inner->Wait(true, MillisecondsLeft(deadline));
        if (waited == TransportWait::TimedOut)
            return Fail(TransportFault::Timeout, "The SOCKS server did not answer in time.");
        if (waited == TransportWait::Failed) {
            const TransportError error = m_inner->LastError();
            return Fail(TransportFault::Proxy, "The SOCKS negotiation failed: " + error.text);
        }
    }
    return true;
}

// Sends one request and reads one reply of 8 bytes. The request is version, command, port, IPv4
// address, user id and a zero byte; 4A adds the host name and another zero byte. For 4A with host
// "host", port 23 and no user id the bytes are 04 01 00 17 00 00 00 01 00, then "host" and 00.
bool SocksTransport::RequestV4(const std::string& host, int port, Deadline deadline) {
    const bool remoteName = m_socks.Version == SocksVersion::svSocks4A;
    const std::string userId =
        m_socks.Authentication == SocksAuthentication::saUsernamePassword ? m_socks.UserName : std::string();

    std::vector<std::uint8_t> request{kV4Version, kV4Connect};
    AppendPort(request, port);
    if (remoteName) {
        // 0.0.0.x with x not 0 tells the proxy that the name follows the user id.
        request.insert(request.end(), {0, 0, 0, 1});
    } else {
        // The proxy is already connected at this point, so a name that does not resolve goes
        // through Fail to close that connection.
        const std::optional<in_addr> address = ResolveIPv4(host);
        if (!address)
            return Fail(TransportFault::Resolve, Format("Cannot resolve \"%s\" to an IPv4 address for SOCKS 4.",
                                                        host.c_str()));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&address->s_addr);
        request.insert(request.end(), bytes, bytes + 4);
    }
    AppendText(request, userId);
    // Ends the user id and is sent even when the id is empty; without it the proxy could not tell
    // where the field stops.
    request.push_back(0);
    if (remoteName) {
        AppendText(request, host);
        request.push_back(0);
    }
    if (!Send(request)) return false;

    std::array<std::uint8_t, kV4ReplySize> reply{};
    if (!ReceiveExact(reply, deadline)) return false;
    // The reply's version is 0; some servers echo 4.
    if (reply[0] != 0 && reply[0] != kV4Version) return Fail(TransportFault::Proxy, kMalformedReply);
    if (reply[1] != kV4Granted)
        return Fail(TransportFault::Proxy, Format("The SOCKS server refused the connection (reply code %u).",
                                                  static_cast<unsigned>(reply[1])));
    return true;
}

// Runs in three steps, each waiting for the answer to the one before: the offer of methods, the
// password exchange if the server picks it, and the connect request.
bool SocksTransport::RequestV5(const std::string& host, int port, Deadline deadline) {
    const bool withPassword = m_socks.Authentication == SocksAuthentication::saUsernamePassword;
    // The byte after the version counts the methods that follow: 05 02 00 02 with a password, 05
    // 01 00 without one.
    std::vector<std::uint8_t> greeting{kV5Version};
    if (withPassword)
        greeting.insert(greeting.end(), {2, kV5NoAuthentication, kV5UserPassword});
    else
        greeting.insert(greeting.end(), {1, kV5NoAuthentication});
    if (!Send(greeting)) return false;

    std::array<std::uint8_t, 2> choice{};
    if (!ReceiveExact(choice, deadline)) return false;
    if (choice[0] != kV5Version) return Fail(TransportFault::Proxy, kMalformedReply);
    if (choice[1] == kV5NoAcceptable)
        return Fail(TransportFault::Proxy, "The SOCKS server accepts none of the offered authentication methods.");
    // The server may pick the password method only if it was offered; otherwise the choice falls
    // through to the malformed reply. When it picks no authentication, the user name and password
    // are not sent, even if they are set.
    if (choice[1] == kV5UserPassword && withPassword) {
        if (!AuthenticateV5(deadline)) return false;
    } else if (choice[1] != kV5NoAuthentication) {
        return Fail(TransportFault::Proxy, kMalformedReply);
    }

    std::vector<std::uint8_t> request{kV5Version, kV5Connect, 0};
    in_addr v4{};
    in6_addr v6{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        request.push_back(kV5AtypIPv4);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&v4.s_addr);
        request.insert(request.end(), bytes, bytes + 4);
    } else if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
        request.push_back(kV5AtypIPv6);
        request.insert(request.end(), v6.s6_addr, v6.s6_addr + 16);
    } else {
        request.push_back(kV5AtypDomain);
        // Fits in one byte because CheckRequest has limited the host to 255 bytes.
        request.push_back(static_cast<std::uint8_t>(host.size()));
        AppendText(request, host);
    }
    AppendPort(request, port);
    if (!Send(request)) return false;
    return ReadV5Reply(deadline);
}

bool SocksTransport::AuthenticateV5(Deadline deadline) {
    std::vector<std::uint8_t> request{kUserPassVersion, static_cast<std::uint8_t>(m_socks.UserName.size())};
    AppendText(request, m_socks.UserName);
    request.push_back(static_cast<std::uint8_t>(m_socks.Password.size()));
    AppendText(request, m_socks.Password);
    const bool sent = Send(request);
    std::fill(request.begin(), request.end(), 0);  // the password does not linger in freed memory
    if (!sent) return false;

    std::array<std::uint8_t, 2> status{};
    if (!ReceiveExact(status, deadline)) return false;
    if (status[1] != 0) return Fail(TransportFault::Proxy, "The SOCKS server refused the user name or password.");
    return true;
}

// The reply's length depends on its address type, so the first four bytes are read alone and
// decide how much follows. The rest must be consumed although it is unused, or the session would
// receive it as its first data.
bool SocksTransport::ReadV5Reply(Deadline deadline) {
    std::array<std::uint8_t, 4> head{};  // VER, REP, RSV, ATYP
    if (!ReceiveExact(head, deadline)) return false;
    if (head[0] != kV5Version) return Fail(TransportFault::Proxy, kMalformedReply);
    if (head[1] != 0) {
        // Codes beyond the table, 9 and up, get the general text; the number itself is in the
        // message as well.
        const char* reason = head[1] < kV5ReplyTexts.size() ? kV5ReplyTexts[head[1]] : "unknown reply";
        return Fail(TransportFault::Proxy, Format("The SOCKS server could not connect: %s (reply code %u).", reason,
                                                  static_cast<unsigned>(head[1])));
    }
    std::size_t addressSize = 0;
    switch (head[3]) {
        case kV5AtypIPv4: addressSize = 4; break;
        case kV5AtypIPv6: addressSize = 16; break;
        case kV5AtypDomain: {
            std::array<std::uint8_t, 1> length{};
            if (!ReceiveExact(length, deadline)) return false;
            addressSize = length[0];
            break;
        }
        default: return Fail(TransportFault::Proxy, kMalformedReply);
    }
    // The bound address and port mean nothing to a client that only connects.
    std::vector<std::uint8_t> rest(addressSize + 2);
    return ReceiveExact(rest, deadline);
}

ReadResult SocksTransport::Read(std::span<std::uint8_t> buffer) {
    if (!m_ready) {
        std::scoped_lock lock(m_lock);
        // An error already recorded by the negotiation is kept, since it says more than "Not
        // connected."
        if (m_error.fault == TransportFault::None) m_error = {TransportFault::NotConnected, "Not connected."};
        return {IoStatus::Error, 0};
    }
    return m_inner->Read(buffer);
}

bool SocksTransport::Write(std::span<const std::uint8_t> bytes) {
    if (!m_ready) {
        std::scoped_lock lock(m_lock);
        if (m_error.fault == TransportFault::None) m_error = {TransportFault::NotConnected, "Not connected."};
        return false;
    }
    return m_inner->Write(bytes);
}

std::size_t SocksTransport::Pending() { return m_ready ? m_inner->Pending() : 0; }

TransportWait SocksTransport::Wait(bool readable, int timeoutMs) {
    return m_ready ? m_inner->Wait(readable, timeoutMs) : TransportWait::Failed;
}

// Leaves m_ready as it is: after a grant, Wait and Read still go to the inner transport, which
// reports the end. During the negotiation, closing the inner transport is also what ends a wait in
// ReceiveExact.
void SocksTransport::Close() { m_inner->Close(); }

bool SocksTransport::IsConnected() const { return m_ready && m_inner->IsConnected(); }

// An error of this layer comes first, because the inner transport was closed after it and may know
// nothing of the cause. The lock is released before the inner transport is asked.
TransportError SocksTransport::LastError() const {
    {
        std::scoped_lock lock(m_lock);
        if (m_error.fault != TransportFault::None) return m_error;
    }
    return m_inner->LastError();
}

}  // namespace orv
