#include "platform/AtomicFile.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {
namespace {

constexpr int kTempNameAttempts = 100;  // random names; a clash this often means something else is wrong

class Descriptor final {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    int Close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// The file a link names, so that the rename replaces the file and not the link.
std::string TargetPath(const std::string& path) {
    std::array<char, PATH_MAX> resolved{};
    if (::realpath(path.c_str(), resolved.data()) != nullptr) return resolved.data();
    return path;
}

int WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

int WriteFileAtomically(const std::string& path, std::string_view bytes) {
    const std::string target = TargetPath(path);
    std::string tempPath;
    Descriptor fd(CreateTemporaryBeside(target, O_WRONLY, tempPath));
    if (fd.Get() < 0) return errno;
    int error = 0;
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd.Get(), old.st_mode & 07777) != 0) error = errno;
    if (error == 0) error = WriteAll(fd.Get(), bytes);
    if (error == 0 && fd.Close() != 0) error = errno;
    if (error == 0 && ::rename(tempPath.c_str(), target.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(tempPath.c_str());
    return error;
}

int CreateTemporaryBeside(const std::string& path, int accessFlags, std::string& tempPath) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::random_device random;
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        std::array<char, 16> suffix{};
        std::snprintf(suffix.data(), suffix.size(), "%08x", static_cast<unsigned>(random()));
        tempPath = folder + "." + base + "." + suffix.data() + ".tmp";
        const int fd = ::open(tempPath.c_str(), accessFlags | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace orv
