#pragma once

// A plain TCP client of a host on 127.0.0.1, standing in for a terminal
// session in tests. Every read waits at most kReadLimitMs, so a hung host
// fails the test instead of hanging it. Header-only.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orv {

class LoopbackClient final {
public:
    static constexpr int kReadLimitMs = 10000;

    explicit LoopbackClient(std::uint16_t port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~LoopbackClient() { Close(); }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool Connected() const { return m_connected; }

    bool Send(const std::vector<std::uint8_t>& bytes) {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // Up to count bytes; fewer when the host closed or went quiet.
    std::vector<std::uint8_t> Read(std::size_t count) {
        std::vector<std::uint8_t> bytes;
        while (bytes.size() < count) {
            std::uint8_t chunk[4096];
            const ssize_t n = Receive(chunk, std::min(sizeof chunk, count - bytes.size()));
            if (n <= 0)
                break;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        return bytes;
    }

    // True when the host closed the connection with nothing more to read.
    bool ReadsEnd() {
        std::uint8_t byte = 0;
        return Receive(&byte, 1) == 0;
    }

    void Close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    // Bytes read, 0 at the end of the stream, -1 on an error or after the limit.
    ssize_t Receive(std::uint8_t* into, std::size_t size) {
        pollfd pfd{m_fd, POLLIN, 0};
        if (::poll(&pfd, 1, kReadLimitMs) != 1)
            return -1;
        return ::recv(m_fd, into, size, 0);
    }

    int m_fd;
    bool m_connected = false;
};

}  // namespace orv
