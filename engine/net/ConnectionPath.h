#pragma once
// How a Telnet session reaches its host, decided from its settings at Connect, and the
// transport built for that decision.
//
//   TLS on:                 TLS over TCP to the host (or the plain gateway); no proxy.
//   "http" gateway agent:   SOCKS 4A to "localhost" on GatewayPort, the gateway address as
//                           user id; the agent learns host, port and gateway address
//                           through option 128.
//   otherwise:              the session's SOCKS settings as they stand (none: direct).
//   plain gateway address:  the TCP connection goes to GatewayIP:GatewayPort instead of
//                           the host; the gateway learns the host through option 128.
// A blank GatewayIP means no gateway at all, even with IsHTTPGateway set.
#include <memory>
#include <string>
#include <string_view>

#include "engine/net/ITlsClientHost.h"
#include "engine/net/OrvTransport.h"
#include "engine/net/SocksInfo.h"
#include "engine/net/TlsSettings.h"

namespace orv {

// The session's gateway settings (the stored-only user name and password stay with it).
struct GatewaySettings {
    std::string GatewayIP;    // blank: no gateway
    std::string GatewayPort;  // kept as text, as the profile stores it
    bool IsHTTPGateway = false;
};

struct ConnectionPath {
    std::string host;  // what Connect is called with: the host, or the plain gateway
    int port = 0;
    bool tls = false;
    SocksInfo socks;  // Version svNoSocks: no proxy

    bool operator==(const ConnectionPath&) const = default;
};

// `host` and `port` are the session's Host and Port; a negative port means 23.
ConnectionPath ChooseConnectionPath(std::string_view host, int port, const GatewaySettings& gateway,
                                    const SocksInfo& socks, bool ssl);

// The session's LastErrMsg for a failed Connect: the failure's own text when TLS could not
// be set up here or the certificate was refused ("Invalid certificate"), otherwise "The
// connection could not be established." followed by the reason (name not found, refused,
// timed out, unreachable, or the transport's own text); the level-3 log line keeps the
// transport's full text.
std::string ConnectFailureMessage(const TransportError& error);

// The transport for a path: TCP, SOCKS over TCP, or TLS over TCP. `tlsHost` is used only
// for TLS and must outlive the transport. Connect it with path.host and path.port.
std::unique_ptr<OrvTransport> MakeTransport(const ConnectionPath& path, const TlsSettings& tls,
                                            ITlsClientHost& tlsHost);

// A gateway reached as an HTTP agent: the flag, or an address that starts with "http" (any case).
bool UsesHttpGateway(std::string_view gatewayIP, bool isHTTPGateway);

}  // namespace orv
