#include "automation/TraceInfo.h"

#include "engine/log/OrvIntfLogg.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace orv {

namespace {

constexpr int kMaxNumber = 9999;  // numbers tried for a free name before giving up

// The length and the record in one call, so that a record costs one system call.
bool WriteUnit(int fd, const std::array<std::uint8_t, 4>& length, std::span<const std::uint8_t> record,
               std::uint64_t offset) {
    iovec parts[2] = {{const_cast<std::uint8_t*>(length.data()), length.size()},
                      {const_cast<std::uint8_t*>(record.data()), record.size()}};
    std::size_t left = 4 + record.size();
    int first = 0;
    while (left > 0) {
        const ssize_t n = ::pwritev(fd, parts + first, 2 - first, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        auto done = static_cast<std::size_t>(n);
        left -= done;
        offset += done;
        while (first < 2 && done >= parts[first].iov_len) {
            done -= parts[first].iov_len;
            ++first;
        }
        if (first < 2) {
            parts[first].iov_base = static_cast<std::uint8_t*>(parts[first].iov_base) + done;
            parts[first].iov_len -= done;
        }
    }
    return true;
}

bool ReadAll(int fd, std::uint8_t* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

std::string NumberText(int number) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.2d", number);
    return buffer;
}

}  // namespace

TTraceInfo::TTraceInfo(std::string folder, std::string stamp, int number, TraceTimeStamp start,
                       std::shared_ptr<const std::atomic<bool>> purge)
    : m_folder(std::move(folder)), m_stamp(std::move(stamp)), m_start(start), m_purge(std::move(purge)),
      m_number(number) {}

TTraceInfo::~TTraceInfo() {
    if (m_fd < 0) return;
    ::close(m_fd);
    if ((m_listed || m_temporary) && m_purge && m_purge->load()) ::unlink(FileName().c_str());
}

std::string TTraceInfo::TraceName() const {
    std::scoped_lock lock(m_lock);
    return m_stamp + "_" + NumberText(m_number);
}

std::string TTraceInfo::FileName() const { return m_folder + TraceName() + ".hst"; }

TraceTimeStamp TTraceInfo::End() const {
    std::scoped_lock lock(m_lock);
    return m_end;
}

bool TTraceInfo::Open() {
    std::scoped_lock lock(m_lock);
    return OpenLocked();
}

bool TTraceInfo::IsOpen() const {
    std::scoped_lock lock(m_lock);
    return m_fd >= 0;
}

bool TTraceInfo::OpenLocked() {
    if (m_fd >= 0) return true;
    for (; m_number <= kMaxNumber; ++m_number) {
        const std::string path = m_folder + m_stamp + "_" + NumberText(m_number) + ".hst";
        // Host data: readable by the owner alone, and never written over another file.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            m_fd = fd;
            return true;
        }
        if (errno != EEXIST) {
            Fail("cannot create " + path + ": " + std::strerror(errno));
            return false;
        }
    }
    Fail("no free trace file name for " + m_folder + m_stamp);
    return false;
}

void TTraceInfo::Fail(const std::string& reason) {
    if (m_failureLogged) return;
    m_failureLogged = true;
    LogText(1, "Trace: " + reason);
}

bool TTraceInfo::AppendRecord(std::span<const std::uint8_t> record) {
    {
        std::scoped_lock lock(m_lock);
        if (!OpenLocked()) return false;
        if (!WriteUnit(m_fd, TraceLengthBytes(static_cast<std::uint32_t>(record.size())), record, m_size)) {
            Fail(std::string("cannot write ") + m_folder + m_stamp + ": " + std::strerror(errno));
            // A cut record would make every later one unreadable.
            if (::ftruncate(m_fd, static_cast<off_t>(m_size)) != 0) {
                Fail("cannot take back a cut record");
            }
            return false;
        }
        m_size += 4 + record.size();
        ++m_records;
    }
    m_changed.notify_all();
    return true;
}

bool TTraceInfo::ReadRecord(std::uint32_t& position, std::vector<std::uint8_t>& output) {
    std::scoped_lock lock(m_lock);
    if (m_fd < 0 || m_size < std::uint64_t{position} + 4) return false;
    std::uint8_t head[4];
    if (!ReadAll(m_fd, head, 4, position)) return false;
    const std::uint32_t length = TraceLengthOf(head);
    if (m_size - position - 4 < length) return false;
    const std::size_t at = output.size();
    output.resize(at + length);
    if (!ReadAll(m_fd, output.data() + at, length, std::uint64_t{position} + 4)) {
        output.resize(at);
        return false;
    }
    position += 4 + length;
    return true;
}

void TTraceInfo::Close() {
    {
        std::scoped_lock lock(m_lock);
        m_end = TraceTimeStampNow();
        m_closed = true;
    }
    m_changed.notify_all();
}

std::uint64_t TTraceInfo::RecordCount() const {
    std::scoped_lock lock(m_lock);
    return m_records;
}

void TTraceInfo::WaitForRecord(std::uint64_t seen, int timeoutMs, const std::atomic<bool>& stop) {
    std::unique_lock lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return m_records != seen || m_closed || stop; });
}

void TTraceInfo::Wake() {
    // Taking the lock orders the caller's stop flag before a waiter's next check.
    { std::scoped_lock lock(m_lock); }
    m_changed.notify_all();
}

}  // namespace orv
