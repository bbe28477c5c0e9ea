#pragma once
// Plain TCP over a POSIX socket, IPv4 and IPv6. The socket stays non-blocking for its
// whole life: Connect waits for it with poll under the caller's time limit, Read never
// blocks, Write waits for room up to kWriteStallLimit (OrvTransport.h).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "engine/net/OrvTransport.h"

namespace orv {

class TcpTransport final : public OrvTransport {
public:
    TcpTransport() = default;
    ~TcpTransport() override;
    TcpTransport(const TcpTransport&) = delete;
    TcpTransport& operator=(const TcpTransport&) = delete;

    // Tries each address the name resolves to, in the resolver's order, until one answers.
    bool Connect(const std::string& host, int port, std::chrono::milliseconds timeout) override;
    ReadResult Read(std::span<std::uint8_t> buffer) override;
    bool Write(std::span<const std::uint8_t> bytes) override;
    std::size_t Pending() override;
    TransportWait Wait(bool readable, int timeoutMs) override;
    void Close() override;
    bool IsConnected() const override;
    TransportError LastError() const override;

private:
    // Keeps the descriptor open while a call uses it, so that a Close from another thread
    // never lets the number be reused under a poll or recv.
    class Use;

    int Acquire();
    void Release();
    void Fail(TransportFault fault, std::string text, int systemError = 0);
    void FailConnect(const std::string& host, int port, int error);
    // 0 when connected, else the errno (ETIMEDOUT at the deadline, ECANCELED after a Close).
    int ConnectOne(const void* address, unsigned addressLength, int family,
                   std::chrono::steady_clock::time_point deadline);

    mutable std::mutex m_lock;  // guards every member below but m_writeLock
    int m_fd = -1;
    int m_users = 0;
    bool m_closing = false;      // Close ran; the last user closes the descriptor
    bool m_peerClosed = false;   // a read saw the end, or a read or write failed
    TransportError m_error;

    std::mutex m_writeLock;  // one Write at a time
};

}  // namespace orv
