#include "platform/FileShareLock.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orv {
namespace {

// Far past the end of any version-3 compound file; lock bytes need no file data.
constexpr off_t kLockBase = 0x7FFFFF00;
constexpr off_t kHasRead = kLockBase;
constexpr off_t kHasWrite = kLockBase + 1;
constexpr off_t kDeniesRead = kLockBase + 2;
constexpr off_t kDeniesWrite = kLockBase + 3;

struct flock ByteLock(short type, off_t byte) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return lock;
}

bool HeldByOther(int fd, off_t byte) {
    struct flock lock = ByteLock(F_WRLCK, byte);
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return true;
    return lock.l_type != F_UNLCK;
}

bool TakeShared(int fd, off_t byte) {
    struct flock lock = ByteLock(F_RDLCK, byte);
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Serialises test-and-take among all opens of the file; held for microseconds.
class Gate final {
public:
    explicit Gate(int fd) : m_fd(fd) {
        while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~Gate() { flock(m_fd, LOCK_UN); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

private:
    int m_fd;
};

}  // namespace

HRESULT FileShareLock::Acquire(int fd, const StorageAccess& access) {
    const Gate gate(fd);
    const bool conflict = (access.read && HeldByOther(fd, kDeniesRead)) ||
                          (access.write && HeldByOther(fd, kDeniesWrite)) ||
                          (access.denyRead && HeldByOther(fd, kHasRead)) ||
                          (access.denyWrite && HeldByOther(fd, kHasWrite));
    if (conflict) return STG_E_SHAREVIOLATION;
    return Hold(fd, access);
}

HRESULT FileShareLock::Hold(int fd, const StorageAccess& access) {
    const std::array<std::pair<bool, off_t>, 4> bytes = {{
        {access.read, kHasRead},
        {access.write, kHasWrite},
        {access.denyRead, kDeniesRead},
        {access.denyWrite, kDeniesWrite},
    }};
    for (const auto& [wanted, byte] : bytes) {
        if (wanted && !TakeShared(fd, byte)) return STG_E_LOCKVIOLATION;
    }
    return S_OK;
}

}  // namespace orv
