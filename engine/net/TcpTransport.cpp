/*
 * Carries bytes over one non-blocking TCP socket and lets another thread close it at any moment.
 * Connect tries the host's addresses in turn through ConnectOne, which publishes the descriptor in
 * m_fd. Read, Write, Pending and Wait each hold a Use while they work with the descriptor; Close
 * marks the end and shuts the socket down, and the number is closed when no Use is left. m_lock
 * guards the descriptor, the user count, the flags and the error, and is not held during poll,
 * recv or send.
 */
#include "engine/net/TcpTransport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/Format.h"

namespace orv {

using SteadyClock = std::chrono::steady_clock;

namespace {

// poll for one descriptor, restarted after signals with the time that is left.
int PollOne(int fd, short events, SteadyClock::time_point deadline) {
    // The deadline is a point in time, so repeated signals cannot lengthen the wait. Returns above
    // 0 when ready, 0 on time-out and below 0 with errno set.
    for (;;) {
        pollfd pfd{fd, events, 0};
        const int rc = ::poll(&pfd, 1, MillisecondsLeft(deadline));
        if (rc < 0 && errno == EINTR) continue;
        return rc;
    }
}

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace

// Holds the descriptor open for the length of one call. Fd() is -1 when there is no connection or
// it is closing; Acquire counted nothing then, so the destructor must not call Release. Release
// takes m_lock, so a lock on it must be declared after the Use or in an inner scope, to be gone
// before the Use ends.
class TcpTransport::Use {
public:
    explicit Use(TcpTransport& owner) : m_owner(owner), m_fd(owner.Acquire()) {}
    ~Use() {
        if (m_fd >= 0) m_owner.Release();
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    int Fd() const { return m_fd; }

private:
    TcpTransport& m_owner;
    int m_fd;
};

TcpTransport::~TcpTransport() {
    Close();
    std::scoped_lock lock(m_lock);
    if (m_fd >= 0) ::close(m_fd);
}

// Refuses new users once m_closing is set, so after Close the count can only fall.
int TcpTransport::Acquire() {
    std::scoped_lock lock(m_lock);
    if (m_fd < 0 || m_closing) return -1;
    ++m_users;
    return m_fd;
}

// The last user after a Close closes the descriptor. Closing it earlier would let the system give
// the same number to another file or socket while a thread still polls or reads it.
void TcpTransport::Release() {
    std::scoped_lock lock(m_lock);
    --m_users;
    if (m_closing && m_users == 0 && m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void TcpTransport::Fail(TransportFault fault, std::string text, int systemError) {
    std::scoped_lock lock(m_lock);
    m_error = {fault, std::move(text), systemError};
}

bool TcpTransport::Connect(const std::string& host, int port, std::chrono::milliseconds timeout) {
    {
        std::scoped_lock lock(m_lock);
        if (m_fd >= 0) {
            m_error = {TransportFault::InvalidArgument, "The connection is already open."};
            return false;
        }
        m_closing = false;
        m_peerClosed = false;
        m_error = {};
    }
    if (host.empty()) {
        Fail(TransportFault::InvalidArgument, "No host name given.");
        return false;
    }
    if (port < 1 || port > 65535) {
        Fail(TransportFault::InvalidArgument, Format("Port %d is outside 1 to 65535.", port));
        return false;
    }
    const auto deadline = SteadyClock::now() + timeout;

    // An IPv4 address as digits and dots needs no resolver: the one address it names.
    if (sockaddr_in numeric{}; ::inet_pton(AF_INET, host.c_str(), &numeric.sin_addr) == 1) {
        numeric.sin_family = AF_INET;
        numeric.sin_port = htons(static_cast<std::uint16_t>(port));
        const int error = ConnectOne(&numeric, sizeof numeric, AF_INET, deadline);
        if (error == 0) return true;
        // ECANCELED means that Close came in between and ConnectOne has already set m_error;
        // FailConnect would overwrite it.
        if (error == ECANCELED) return false;
        FailConnect(host, port, error);
        return false;
    }

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) {
        Fail(TransportFault::Resolve, Format("Cannot resolve \"%s\": %s", host.c_str(), ::gai_strerror(rc)));
        return false;
    }
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> list(found, ::freeaddrinfo);

    // Stands as the reason if the list holds no address. Otherwise the error of the last address
    // tried is reported.
    int error = EADDRNOTAVAIL;
    for (const addrinfo* ai = list.get(); ai != nullptr; ai = ai->ai_next) {
        error = ConnectOne(ai->ai_addr, ai->ai_addrlen, ai->ai_family, deadline);
        if (error == 0) return true;
        if (error == ECANCELED) return false;
        // All addresses share one deadline; once it has passed, the remaining ones are not tried.
        if (SteadyClock::now() >= deadline) break;
    }
    FailConnect(host, port, error);
    return false;
}

// Keeps the errno beside the text, so a refused connection gives the fault Connect with
// ECONNREFUSED as its system error, and a time-out gives Timeout with ETIMEDOUT.
void TcpTransport::FailConnect(const std::string& host, int port, int error) {
    Fail(error == ETIMEDOUT ? TransportFault::Timeout : TransportFault::Connect,
         Format("Cannot connect to %s port %d: %s", host.c_str(), port,
                error == ETIMEDOUT ? "timed out" : ErrnoText(error).c_str()),
         error);
}

// Returns 0 with m_fd set, or an errno with the new socket closed again. The descriptor stays
// local until the connection stands, so the data calls cannot use it half open.
int TcpTransport::ConnectOne(const void* address, unsigned addressLength, int family,
                             SteadyClock::time_point deadline) {
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    int error = 0;
    if (::connect(fd, static_cast<const sockaddr*>(address), addressLength) != 0) {
        error = errno;
        // An interrupted connect goes on in the background just like one in progress, so both wait
        // for the socket to become writable. Writable means finished, not successful: SO_ERROR
        // then puts the outcome into `error`, 0 for success or, say, ECONNREFUSED.
        if (error == EINPROGRESS || error == EINTR) {
            const int ready = PollOne(fd, POLLOUT, deadline);
            socklen_t length = sizeof error;
            if (ready == 0) {
                error = ETIMEDOUT;
            } else if (ready < 0) {
                error = errno;
            } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                error = errno;
            }
        }
    }
    if (error != 0) {
        ::close(fd);
        return error;
    }
    // Testing m_closing and setting m_fd under one lock leaves no gap: a concurrent Close either
    // finds the descriptor or is noticed here.
    std::scoped_lock lock(m_lock);
    if (m_closing) {
        // Close came from another thread while we were connecting.
        ::close(fd);
        m_error = {TransportFault::NotConnected, "The connection was closed while connecting."};
        return ECANCELED;
    }
    m_fd = fd;
    return 0;
}

ReadResult TcpTransport::Read(std::span<std::uint8_t> buffer) {
    Use use(*this);
    if (use.Fd() < 0) {
        std::scoped_lock lock(m_lock);
        // A Close on this side reads as the end of the connection, not as an error.
        if (m_closing) return {IoStatus::Closed, 0};
        m_error = {TransportFault::NotConnected, "Not connected."};
        return {IoStatus::Error, 0};
    }
    // recv with no room would return 0, which the code below takes for the peer's close.
    if (buffer.empty()) return {IoStatus::Ok, 0};
    for (;;) {
        const ssize_t n = ::recv(use.Fd(), buffer.data(), buffer.size(), 0);
        if (n > 0) return {IoStatus::Ok, static_cast<std::size_t>(n)};
        // Saved before the lock is taken, since later library calls may change errno.
        const int error = errno;
        std::scoped_lock lock(m_lock);
        if (n == 0) {
            m_peerClosed = true;
            m_error = {TransportFault::Closed, "The host closed the connection."};
            return {IoStatus::Closed, 0};
        }
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) return {IoStatus::WouldBlock, 0};
        m_peerClosed = true;
        m_error = {TransportFault::Io, "Receive failed: " + ErrnoText(error)};
        return {IoStatus::Error, 0};
    }
}

bool TcpTransport::Write(std::span<const std::uint8_t> bytes) {
    // Held for the whole call, so the pieces of a long send stay together when two threads write.
    // It is taken before m_lock, and that order must be kept.
    std::scoped_lock writing(m_writeLock);
    Use use(*this);
    if (use.Fd() < 0) {
        Fail(TransportFault::NotConnected, "Not connected.");
        return false;
    }
    std::size_t done = 0;
    auto deadline = SteadyClock::now() + kWriteStallLimit;
    while (done < bytes.size()) {
        const ssize_t n = ::send(use.Fd(), bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            // Any progress renews the limit: it bounds the time without a byte taken, not the
            // whole send. A long send may last minutes if the peer keeps taking data.
            deadline = SteadyClock::now() + kWriteStallLimit;
            continue;
        }
        const int error = errno;
        if (n < 0 && error == EINTR) continue;
        if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
            if (PollOne(use.Fd(), POLLOUT, deadline) > 0) continue;
            std::scoped_lock lock(m_lock);
            m_peerClosed = true;
            m_error = {TransportFault::Timeout, "The host took no data for 30 seconds."};
            return false;
        }
        std::scoped_lock lock(m_lock);
        m_peerClosed = true;
        m_error = {TransportFault::Io, "Send failed: " + ErrnoText(error)};
        return false;
    }
    return true;
}

std::size_t TcpTransport::Pending() {
    Use use(*this);
    int count = 0;
    if (use.Fd() < 0 || ::ioctl(use.Fd(), FIONREAD, &count) != 0 || count < 0) return 0;
    return static_cast<std::size_t>(count);
}

TransportWait TcpTransport::Wait(bool readable, int timeoutMs) {
    Use use(*this);
    if (use.Fd() < 0) {
        std::scoped_lock lock(m_lock);
        // After a Close the caller is told Ready, so that it goes on to Read and collects Closed
        // there.
        return m_closing ? TransportWait::Ready : TransportWait::Failed;
    }
    // A negative time-out counts as 0; it does not wait without limit as it would in poll.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const int rc = PollOne(use.Fd(), readable ? POLLIN : POLLOUT, deadline);
    if (rc > 0) return TransportWait::Ready;
    return rc == 0 ? TransportWait::TimedOut : TransportWait::Failed;
}

void TcpTransport::Close() {
    std::scoped_lock lock(m_lock);
    // Set even when no socket is open, so that a connect in progress finds it in ConnectOne.
    m_closing = true;
    if (m_fd < 0) return;
    // Wakes a poll or recv of another thread; the descriptor goes with its last user.
    ::shutdown(m_fd, SHUT_RDWR);
    if (m_users == 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool TcpTransport::IsConnected() const {
    std::scoped_lock lock(m_lock);
    // m_peerClosed is set by Read and Write, so a connection the peer has dropped still counts as
    // connected until one of them meets the end or an error.
    return m_fd >= 0 && !m_closing && !m_peerClosed;
}

TransportError TcpTransport::LastError() const {
    std::scoped_lock lock(m_lock);
    return m_error;
}

}  // namespace orv
