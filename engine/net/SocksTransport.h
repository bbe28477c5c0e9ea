#pragma once
// A SOCKS client layered over another transport: Connect reaches the proxy through the
// inner transport, asks it for the host, and from then on passes bytes through.
// SOCKS 4 (the host resolved here to IPv4), SOCKS 4A (the proxy resolves the name) and
// SOCKS 5 (RFC 1928) without authentication or with user name and password (RFC 1929).
//
// The proxy's replies are read to their exact length, each field checked before use;
// bytes after the reply stay in the inner transport for the first Read.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "engine/net/OrvTransport.h"
#include "engine/net/SocksInfo.h"

namespace orv {

class SocksTransport final : public OrvTransport {
public:
    // `inner` carries the bytes to and from the proxy; `socks` names the proxy and how to
    // talk to it (its Version must not be svNoSocks).
    SocksTransport(std::unique_ptr<OrvTransport> inner, SocksInfo socks);
    ~SocksTransport() override;
    SocksTransport(const SocksTransport&) = delete;
    SocksTransport& operator=(const SocksTransport&) = delete;

    // host:port is where the proxy should connect to; the proxy itself is socks.Host:Port.
    bool Connect(const std::string& host, int port, std::chrono::milliseconds timeout) override;
    ReadResult Read(std::span<std::uint8_t> buffer) override;
    bool Write(std::span<const std::uint8_t> bytes) override;
    std::size_t Pending() override;
    TransportWait Wait(bool readable, int timeoutMs) override;
    void Close() override;
    bool IsConnected() const override;
    TransportError LastError() const override;

private:
    using Deadline = std::chrono::steady_clock::time_point;

    // Why the request cannot be sent at all; empty when it can (field lengths checked here).
    std::string CheckRequest(const std::string& host, int port) const;
    bool RequestV4(const std::string& host, int port, Deadline deadline);
    bool RequestV5(const std::string& host, int port, Deadline deadline);
    bool AuthenticateV5(Deadline deadline);
    bool ReadV5Reply(Deadline deadline);
    bool Send(std::span<const std::uint8_t> bytes);
    // Reads exactly out.size() bytes of a reply, or fails.
    bool ReceiveExact(std::span<std::uint8_t> out, Deadline deadline);
    bool Fail(TransportFault fault, std::string text);

    std::unique_ptr<OrvTransport> m_inner;
    SocksInfo m_socks;
    std::atomic<bool> m_ready{false};  // the proxy granted the connection

    mutable std::mutex m_lock;  // guards m_error
    TransportError m_error;     // a negotiation failure; otherwise the inner transport's
};

}  // namespace orv
