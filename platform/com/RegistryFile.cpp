#include "platform/com/RegistryFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"

namespace orv::com {
namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

// Creates the folders above path, as the user's data folder may not exist yet.
void MakeParents(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            throw RegistryError("Cannot create the folder " + folder + ": " + ErrnoText(errno));
        }
    }
}

class FileLock final {
public:
    explicit FileLock(const std::string& path) {
        // A link planted in the lock file's place must not make us create a file where it points.
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) throw RegistryError("Cannot open the lock file " + path + ": " + ErrnoText(errno));
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(m_fd);
            throw RegistryError("Cannot lock " + path + ": " + ErrnoText(error));
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { ::close(m_fd); }  // closing drops the lock

private:
    int m_fd = -1;
};

}  // namespace

std::string RegistryFile::DefaultPath() {
    if (const char* path = std::getenv("ORV_REGISTRY"); path && *path) return path;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') return std::string(data) + "/orv/registry";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/orv/registry";
}

RegistryFile RegistryFile::Default() { return RegistryFile(DefaultPath()); }

RegistryTree RegistryFile::Read() const {
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        throw RegistryError("Cannot read the registry file " + m_path + ": " + ErrnoText(errno));
    }
    std::string text;
    char buffer[65536];
    int error = 0;
    while (text.size() <= RegistryTree::kMaxTextSize) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (error != 0) throw RegistryError("Cannot read the registry file " + m_path + ": " + ErrnoText(error));
    try {
        return RegistryTree::Parse(text);
    } catch (const RegistryError& fault) {
        throw RegistryError("The registry file " + m_path + " is damaged and is left as it is: " + fault.what());
    }
}

void RegistryFile::Change(const std::function<void(RegistryTree&)>& edit) const {
    MakeParents(m_path);
    const FileLock hold(m_path + ".lock");
    RegistryTree tree = Read();
    edit(tree);
    if (const int error = WriteFileAtomically(m_path, tree.Write()); error != 0) {
        throw RegistryError("Cannot write the registry file " + m_path + ": " + ErrnoText(error));
    }
}

}  // namespace orv::com
