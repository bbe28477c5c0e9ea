// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "platform/CompoundDocument.h"

#include "platform/AnsiText.h"
#include "platform/AtomicFile.h"
#include "platform/FileShareLock.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace orv {
namespace {


// Closes its descriptor unless released.
class Descriptor final {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }
    void Reset(int fd) {
        if (m_fd >= 0) close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

std::string SystemPath(std::string_view fileName) {
    std::string path(fileName);
    std::replace(path.begin(), path.end(), '\\', '/');
    return AnsiToUtf8(path);
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ResolvedPath(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

HRESULT ErrnoResult(int error, const std::string& path, HRESULT otherwise) {
    switch (error) {
    case ENOENT: {
        struct stat folder {};
        return stat(FolderOf(path).c_str(), &folder) == 0 ? STG_E_FILENOTFOUND : STG_E_PATHNOTFOUND;
    }
    case ENOTDIR: return STG_E_PATHNOTFOUND;
    case EACCES:
    case EPERM:
    case EISDIR: return STG_E_ACCESSDENIED;
    case EROFS: return STG_E_DISKISWRITEPROTECTED;
    case EMFILE:
    case ENFILE: return STG_E_TOOMANYOPENFILES;
    case ENOSPC:
    case EDQUOT: return STG_E_MEDIUMFULL;
    case ENAMETOOLONG: return STG_E_INVALIDNAME;
    case ENOMEM: return STG_E_INSUFFICIENTMEMORY;
    default: return otherwise;
    }
}

HRESULT OpenFile(const std::string& path, bool write, Descriptor& fd) {
    fd.Reset(open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC));
    if (fd.Get() < 0) return ErrnoResult(errno, path, STG_E_ACCESSDENIED);
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return STG_E_ACCESSDENIED;
    return S_OK;
}

HRESULT ReadAll(int fd, const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::array<std::uint8_t, 65536> chunk{};
    for (;;) {
        const ssize_t got = read(fd, chunk.data(), chunk.size());
        if (got == 0) return S_OK;
        if (got < 0) {
            if (errno == EINTR) continue;
            return ErrnoResult(errno, path, STG_E_READFAULT);
        }
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
}

HRESULT WriteAll(int fd, const std::string& path, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return ErrnoResult(errno, path, STG_E_WRITEFAULT);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(put));
    }
    if (fsync(fd) != 0) return ErrnoResult(errno, path, STG_E_WRITEFAULT);
    return S_OK;
}

// A new file beside path, created with the default permissions (so the umask applies).
HRESULT CreateTemporary(const std::string& path, std::string& tempPath, Descriptor& fd) {
    fd.Reset(CreateTemporaryBeside(path, O_RDWR, tempPath));
    if (fd.Get() >= 0) return S_OK;
    return errno == EEXIST ? STG_E_WRITEFAULT : ErrnoResult(errno, path, STG_E_WRITEFAULT);
}

// Writes image to a temporary file, locks it as access says, and renames it to path; an
// existing file at path is replaced only when mayReplace. On success fd holds the new file.
HRESULT PutFile(const std::string& path, std::span<const std::uint8_t> image, const StorageAccess& access,
                bool mayReplace, Descriptor& fd) {
    std::string tempPath;
    Descriptor temp;
    if (const HRESULT hr = CreateTemporary(path, tempPath, temp); hr != S_OK) return hr;
    struct stat old {};
    HRESULT hr = S_OK;
    if (mayReplace && stat(path.c_str(), &old) == 0 && fchmod(temp.Get(), old.st_mode & 07777) != 0) {
        hr = ErrnoResult(errno, path, STG_E_WRITEFAULT);
    }
    if (hr == S_OK) hr = WriteAll(temp.Get(), path, image);
    if (hr == S_OK) hr = FileShareLock::Hold(temp.Get(), access);
    if (hr == S_OK) {
        int renamed = renameat2(AT_FDCWD, tempPath.c_str(), AT_FDCWD, path.c_str(), mayReplace ? 0 : RENAME_NOREPLACE);
        if (renamed != 0 && !mayReplace && (errno == EINVAL || errno == ENOSYS)) renamed = rename(tempPath.c_str(), path.c_str());
        if (renamed != 0) hr = errno == EEXIST ? STG_E_FILEALREADYEXISTS : ErrnoResult(errno, path, STG_E_WRITEFAULT);
    }
    if (hr != S_OK) {
        unlink(tempPath.c_str());
        return hr;
    }
    fd.Reset(temp.Release());
    return S_OK;
}

std::shared_ptr<CompoundNode> EmptyRoot() {
    auto root = std::make_shared<CompoundNode>();
    root->type = CompoundType::Root;
    root->name = u"Root Entry";
    return root;
}

}  // namespace

CompoundDocument::CompoundDocument(std::string path, const StorageAccess& access, bool transacted, int fd,
                                   std::shared_ptr<CompoundNode> root)
    : m_path(std::move(path)), m_access(access), m_transacted(transacted), m_fd(fd), m_root(std::move(root)) {}

CompoundDocument::~CompoundDocument() {
    if (!m_transacted) {
        try {
            Commit();
        } catch (...) {
            // A destructor has no one to report to; the old file is still intact.
        }
    }
    close(m_fd);
}

HRESULT CompoundDocument::Open(std::string_view fileName, std::uint32_t mode, std::shared_ptr<CompoundDocument>& document) {
    const auto access = DecodeStorageMode(mode);
    if (!access) return STG_E_INVALIDFLAG;
    if (fileName.empty()) return STG_E_INVALIDNAME;
    const std::string path = SystemPath(fileName);
    try {
        Descriptor fd;
        if (const HRESULT hr = OpenFile(path, access->write, fd); hr != S_OK) return hr;
        if (const HRESULT hr = FileShareLock::Acquire(fd.Get(), *access); hr != S_OK) return hr;
        std::vector<std::uint8_t> image;
        if (const HRESULT hr = ReadAll(fd.Get(), path, image); hr != S_OK) return hr;
        std::shared_ptr<CompoundNode> root;
        if (const HRESULT hr = CompoundFile::Parse(image, root); hr != S_OK) return hr;
        document.reset(new CompoundDocument(ResolvedPath(path), *access, (mode & STGM_TRANSACTED) != 0, fd.Release(),
                                            std::move(root)));
        return S_OK;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

HRESULT CompoundDocument::Create(std::string_view fileName, std::uint32_t mode, std::shared_ptr<CompoundDocument>& document) {
    const auto access = DecodeStorageMode(mode);
    if (!access || !access->write) return STG_E_INVALIDFLAG;
    if (fileName.empty()) return STG_E_INVALIDNAME;
    const std::string path = SystemPath(fileName);
    const bool transacted = (mode & STGM_TRANSACTED) != 0;
    try {
        Descriptor fd;
        const HRESULT opened = OpenFile(path, true, fd);
        if (opened == STG_E_FILENOTFOUND) {
            auto root = EmptyRoot();
            if (const HRESULT hr = PutFile(path, CompoundFile::Serialize(*root), *access, false, fd); hr != S_OK) return hr;
            document.reset(new CompoundDocument(ResolvedPath(path), *access, transacted, fd.Release(), std::move(root)));
            return S_OK;
        }
        if (opened != S_OK) return opened;
        if ((mode & STGM_CREATE) == 0) return STG_E_FILEALREADYEXISTS;
        if (const HRESULT hr = FileShareLock::Acquire(fd.Get(), *access); hr != S_OK) return hr;
        std::vector<std::uint8_t> image;
        if (const HRESULT hr = ReadAll(fd.Get(), path, image); hr != S_OK) return hr;
        std::shared_ptr<CompoundNode> old;
        if (CompoundFile::Parse(image, old) != S_OK) return STG_E_FILEALREADYEXISTS;
        document.reset(new CompoundDocument(ResolvedPath(path), *access, transacted, fd.Release(), EmptyRoot()));
        document->MarkChanged();
        return S_OK;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

HRESULT CompoundDocument::IsStorageFile(std::string_view fileName) {
    const std::string path = SystemPath(fileName);
    Descriptor fd;
    if (const HRESULT hr = OpenFile(path, false, fd); hr != S_OK) return hr;
    std::array<std::uint8_t, 512> header{};
    std::size_t have = 0;
    while (have < header.size()) {
        const ssize_t got = read(fd.Get(), header.data() + have, header.size() - have);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return ErrnoResult(errno, path, STG_E_READFAULT);
        }
        have += static_cast<std::size_t>(got);
    }
    return CompoundFile::HasSignature(std::span(header.data(), have)) ? S_OK : S_FALSE;
}

HRESULT CompoundDocument::Commit() {
    if (!m_changed) return S_OK;
    if (!m_access.write) return STG_E_ACCESSDENIED;
    try {
        Descriptor fd;
        if (const HRESULT hr = PutFile(m_path, CompoundFile::Serialize(*m_root), m_access, true, fd); hr != S_OK) return hr;
        close(std::exchange(m_fd, fd.Release()));
        m_changed = false;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

}  // namespace orv
