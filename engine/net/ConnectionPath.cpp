/*
 * Turns a session's settings into an address and proxy, builds the matching transport, and words
 * the message for a failed connect. ChooseConnectionPath makes the whole decision without touching
 * the network. MakeTransport then looks only at the path's tls flag and SOCKS version, and
 * ConnectFailureMessage works from the error of the attempt.
 */
#include "engine/net/ConnectionPath.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>

#include "engine/base/OrvStrConsts.h"
#include "engine/net/SocksTransport.h"
#include "engine/net/TcpTransport.h"
#include "engine/net/TlsTransport.h"

namespace orv {

namespace {

constexpr int kTelnetPort = 23;
constexpr const char* kAgentHost = "localhost";  // the gateway agent runs on this machine

// Empty text counts as blank, since nothing is found in it either.
bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

// Decimal, surrounding blanks allowed; anything else is `fallback`.
int NumberOr(std::string_view text, int fallback) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return fallback;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // from_chars does not accept a plus sign, so it is taken off first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: " +992 " gives 992, while "99x" and a number too large for
    // int give the fallback.
    return error == std::errc{} && end == text.data() + text.size() ? value : fallback;
}

}  // namespace

ConnectionPath ChooseConnectionPath(std::string_view host, int port, const GatewaySettings& gateway,
                                    const SocksInfo& socks, bool ssl) {
    ConnectionPath path;
    path.host = std::string(host);
    path.port = port;
    // Without a gateway address there is no gateway, whatever the flag says: a profile
    // without one loads IsHTTPGateway as true.
    const bool hasGateway = !IsBlank(gateway.GatewayIP);
    const bool httpAgent = hasGateway && UsesHttpGateway(gateway.GatewayIP, gateway.IsHTTPGateway);
    if (hasGateway && !httpAgent) {
        path.host = gateway.GatewayIP;
        const int gatewayPort = NumberOr(gateway.GatewayPort, 0);
        // An empty, unreadable or zero gateway port leaves the session's own port in place.
        if (gatewayPort > 0) path.port = gatewayPort;
    }
    // Comes after the gateway port, which therefore wins over the default. Port 0 is not replaced.
    if (path.port < 0) path.port = kTelnetPort;

    path.tls = ssl;
    // Leaves path.socks at its defaults. An HTTP agent is passed over too, so host and port remain
    // the session's own.
    if (ssl) return path;
    // The agent takes the place of the session's SOCKS settings. path.host remains the real host,
    // which SOCKS 4A can carry by name.
    if (httpAgent) {
        path.socks.Version = SocksVersion::svSocks4A;
        path.socks.Host = kAgentHost;
        path.socks.Port = NumberOr(gateway.GatewayPort, 0);
        path.socks.Authentication = SocksAuthentication::saUsernamePassword;
        path.socks.UserName = gateway.GatewayIP;
        path.socks.Password = gateway.GatewayIP;
        return path;
    }
    path.socks = socks;
    return path;
}

namespace {

// Why a connect failed, in a user's words. A refused port and an unknown name call for
// different mends, so they must not read alike.
std::string ConnectFailureReason(const TransportError& error) {
    switch (error.fault) {
    case TransportFault::Resolve: return "The host name was not found.";
    case TransportFault::Timeout: return "The host did not answer in time.";
    case TransportFault::Closed: return "The host closed the connection.";
    case TransportFault::Connect:
        // Only these system errors have their own wording; any other falls through to the
        // transport's text.
        switch (error.systemError) {
        case ECONNREFUSED: return "The host refused the connection: nothing listens on that port.";
        case ENETUNREACH:
        case EHOSTUNREACH:
        case ENETDOWN:
        case EHOSTDOWN: return "The host cannot be reached from this computer.";
        default: break;
        }
        break;
    default: break;
    }
    return error.text;
}

}  // namespace

std::string ConnectFailureMessage(const TransportError& error) {
    // These texts stand alone, without the general sentence in front.
    if (error.fault == TransportFault::TlsSetup || error.fault == TransportFault::CertificateRefused)
        return error.text;
    const std::string reason = ConnectFailureReason(error);
    const std::string text = GetMessageText(OrvMessage::ConnectFailed);
    return reason.empty() ? text : text + " " + reason;
}

std::unique_ptr<OrvTransport> MakeTransport(const ConnectionPath& path, const TlsSettings& tls,
                                            ITlsClientHost& tlsHost) {
    auto tcp = std::make_unique<TcpTransport>();
    // Tested before SOCKS, so a path with both set gets no proxy.
    if (path.tls) return std::make_unique<TlsTransport>(std::move(tcp), tls, tlsHost);
    if (path.socks.Version != SocksVersion::svNoSocks)
        return std::make_unique<SocksTransport>(std::move(tcp), path.socks);
    return tcp;
}

bool UsesHttpGateway(std::string_view gatewayIP, bool isHTTPGateway) {
    if (isHTTPGateway) return true;
    if (gatewayIP.size() < 4) return false;
    std::string prefix(gatewayIP.substr(0, 4));
    std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return prefix == "http";
}

}  // namespace orv
