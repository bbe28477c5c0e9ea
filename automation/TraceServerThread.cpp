// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "automation/TraceServerThread.h"

#include "automation/TraceInfo.h"
#include "automation/TraceRecord.h"
#include "automation/TraceServer.h"
#include "platform/Thread.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace orv {

namespace {

constexpr std::size_t kReceiveSize = 256;  // a name or an acknowledgement comes in one piece of at most this
constexpr std::size_t kStackBytes = 256 * 1024;

bool SendAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The name up to its first zero byte, without its first CR LF when longer than 2.
std::string TraceNameOf(const std::string& received) {
    std::string name = received.substr(0, received.find('\0'));
    if (name.size() > 2) {
        if (const auto crlf = name.find("\r\n"); crlf != std::string::npos) name.erase(crlf, 2);
    }
    return name;
}

}  // namespace

TTraceServerThread::TTraceServerThread(int fd, TTraceServer& server) : m_fd(fd), m_server(server) {
    m_thread = std::make_unique<Thread>([this] { ClientExecute(); }, kStackBytes);
}

TTraceServerThread::~TTraceServerThread() {
    Stop();
    m_thread.reset();
    ::close(m_fd);
}

void TTraceServerThread::Stop() {
    m_stop = true;
    ::shutdown(m_fd, SHUT_RDWR);
    std::scoped_lock lock(m_traceLock);
    if (m_trace) m_trace->Wake();
}

bool TTraceServerThread::SendMessage(const std::vector<std::uint8_t>& body) {
    const auto length = TraceLengthBytes(static_cast<std::uint32_t>(body.size()));
    std::vector<std::uint8_t> message;
    message.reserve(length.size() + body.size());
    message.insert(message.end(), length.begin(), length.end());
    message.insert(message.end(), body.begin(), body.end());
    return SendAll(m_fd, message.data(), message.size());
}

std::optional<std::string> TTraceServerThread::Receive() {
    std::string buffer(kReceiveSize, '\0');
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        return buffer;
    }
}

void TTraceServerThread::ClientExecute() {
    while (!m_stop) {
        if (!SendMessage(m_server.WriteTraceList())) break;
        const auto received = Receive();
        if (!received) break;
        const auto trace = m_server.FindTrace(TraceNameOf(*received));
        if (!trace) continue;
        {
            std::scoped_lock lock(m_traceLock);
            m_trace = trace;
        }
        Follow(trace);
        break;
    }
    ::shutdown(m_fd, SHUT_RDWR);
    {
        std::scoped_lock lock(m_traceLock);
        m_trace.reset();
    }
    m_finished = true;
}

bool TTraceServerThread::Follow(const std::shared_ptr<TTraceInfo>& trace) {
    std::uint32_t position = 0;
    std::vector<std::uint8_t> record;
    while (!m_stop) {
        // Whether the file was closed before this pass, so a record written just before the
        // close is still found by it.
        const bool closed = trace->Closed();
        const std::uint64_t seen = trace->RecordCount();
        bool sent = false;
        for (record.clear(); !m_stop && trace->ReadRecord(position, record); record.clear()) {
            if (!SendMessage(record) || !Receive()) return false;
            sent = true;
        }
        if (closed && !sent) return true;
        if (!sent) trace->WaitForRecord(seen, TTraceServer::kRecordWaitMs, m_stop);
    }
    return false;
}

}  // namespace orv
