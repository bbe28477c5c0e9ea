#include "printing/lpd/LpdTcpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Thread.h"
#include "printing/lpd/OrvLPDTypes.h"

namespace orv {

namespace {

constexpr std::size_t kStackBytes = 256 * 1024;  // the loop only polls and accepts

[[noreturn]] void Refuse(int port, const std::string& reason) {
    throw eLPD("Can't listen on port " + std::to_string(port) + ": " + reason);
}

}  // namespace

CTcpServer::CTcpServer(const std::string& address, int port, AcceptHandler onAccept) : m_onAccept(std::move(onAccept)) {
    if (port < 0 || port > 65535) Refuse(port, "not a port number");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!address.empty() && ::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) Refuse(port, "bad address " + address);
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) Refuse(port, std::strerror(errno));
    const int on = 1;
    ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    socklen_t size = sizeof local;
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || ::listen(m_socket, kBacklog) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&local), &size) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        const std::string reason = std::strerror(errno);
        ::close(m_socket);
        Refuse(port, reason);
    }
    m_boundPort = ntohs(local.sin_port);
    m_thread = std::make_unique<Thread>([this] { AcceptLoop(); }, kStackBytes);
}

CTcpServer::~CTcpServer() {
    const char stop = 1;
    [[maybe_unused]] const auto written = ::write(m_wake[1], &stop, 1);
    m_thread.reset();
    ::close(m_socket);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void CTcpServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || fds[1].revents != 0) return;
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        const int fd = ::accept4(m_socket, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
        if (fd < 0) {
            // A connection that went before it was taken, or a passing shortage: keep serving.
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN || errno == EMFILE || errno == ENFILE) {
                if (errno == EMFILE || errno == ENFILE) ::poll(nullptr, 0, 100);
                continue;
            }
            return;
        }
        try {
            m_onAccept(fd, ntohl(peer.sin_addr.s_addr));
        } catch (...) {
            ::close(fd);
        }
    }
}

}  // namespace orv
