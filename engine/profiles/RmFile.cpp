/*
 * Turns the name given to a profile location into a file on disk. SetFileName lets go of the
 * previous file, tries Fetch for an HTTP or HTTPS name and falls back to ResolveLocal when the
 * client does not take the URL. Fetch keeps the response in a temporary file; m_localFileName and
 * m_deleteOnRelease together decide what ReleaseLocalFile and the destructor delete, so a change
 * to one has to consider the other.
 */
#include "engine/profiles/RmFile.h"

#include "engine/profiles/AdvHttp.h"
#include "engine/base/OrvExceptions.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/base/Variant.h"
#include "platform/ModuleInfo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {
namespace {

constexpr std::string_view kFilePrefix = "file://";

bool HasPrefix(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// A file no one may write counts as read-only, like a file with the read-only attribute.
bool IsReadOnlyFile(const std::string& path) {
    struct stat info {};
    // A path that cannot be examined, such as a file not created yet, does not count as read-only.
    if (::stat(path.c_str(), &info) != 0) return false;
    // The mode bits are tested as well as access, because access grants root writing even to a
    // file of mode 0444.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

// Writes bytes to a new temporary file of the system's; its name, or raises.
std::string SaveTemporaryCopy(const std::string& bytes) {
    // mkstemp replaces the six X in place, so path holds the real file name afterwards.
    std::string path = (std::filesystem::temp_directory_path() / "ORVXXXXXX").string();
    const int fd = ::mkstemp(path.data());
    if (fd < 0) throw EOrvException("Cannot create file \"" + path + "\". " + std::strerror(errno));
    std::string_view rest = bytes;
    int error = 0;
    while (!rest.empty() && error == 0) {
        const ssize_t put = ::write(fd, rest.data(), rest.size());
        // write may take fewer bytes than offered; the loop goes on with the remainder.
        if (put > 0)
            rest.remove_prefix(static_cast<std::size_t>(put));
        else if (put == 0)
            error = EIO;
        else if (errno != EINTR)
            error = errno;
    }
    // close can report a write error that was held back until then; an earlier error keeps
    // precedence.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(path.c_str());
        throw EOrvException("Cannot create file \"" + path + "\". " + std::strerror(error));
    }
    return path;
}

}  // namespace

std::string NormalizedFileName(std::string_view fileName) {
    std::string out;
    out.reserve(fileName.size());
    for (char c : fileName) {
        if (c == '\\') c = '/';
        // Compares with the last character written, after "\" was turned into "/", so mixed runs
        // shrink too: dir\\sub//f.xml becomes dir/sub/f.xml. A single separator at the end stays,
        // so "a/" and "a" differ.
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    return out;
}

bool SameFileName(std::string_view a, std::string_view b) { return NormalizedFileName(a) == NormalizedFileName(b); }

TRmFile::TRmFile(TOrvProfiles& owner, std::string name, bool deleteOnRelease)
    : m_owner(owner), m_name(std::move(name)), m_deleteOnRelease(deleteOnRelease) {}

TRmFile::~TRmFile() {
    if (m_deleteOnRelease && !m_localFileName.empty()) ::unlink(m_localFileName.c_str());
}

void TRmFile::ReleaseLocalFile() {
    // Without a file the flag is left alone, so the value given at construction still applies to
    // the first file.
    if (!m_deleteOnRelease || m_localFileName.empty()) return;
    ::unlink(m_localFileName.c_str());
    m_localFileName.clear();
    // The next file may be the user's own; with the flag left on it would be deleted on release.
    m_deleteOnRelease = false;
}

void TRmFile::SetFileName(const std::string& fileName) {
    if (SameFileName(fileName, m_fileName)) return;
    ReleaseLocalFile();
    m_document.reset();
    m_fileName = fileName;
    if ((HasPrefix(fileName, "http:") || HasPrefix(fileName, "https:")) && Fetch(fileName)) return;
    ResolveLocal(fileName);
}

// False when the client refuses the URL; the name is then a local one.
bool TRmFile::Fetch(const std::string& url) {
    TAdvHttp& http = m_owner.Http();
    try {
        http.SetURL(url);
    } catch (const std::exception&) {
        return false;
    }
    // The client may also keep another URL without raising, so the one it holds is compared with
    // the one asked for.
    if (http.URL() != url) return false;
    // The location names the URL now; an older file is not it.
    m_readOnly = true;
    m_localFileName.clear();
    // True although there is no file: the name was taken as a URL, and false would make
    // SetFileName resolve it as a local path.
    if (!http.ExecuteSync() || http.StatusCode() != 200) return true;
    // The flag is set only after the copy exists; if saving raises, the local name stays empty and
    // nothing is left to delete.
    m_localFileName = SaveTemporaryCopy(http.Response());
    m_deleteOnRelease = true;
    return true;
}

void TRmFile::ResolveLocal(std::string_view fileName) {
    if (HasPrefix(fileName, kFilePrefix)) fileName.remove_prefix(kFilePrefix.size());
    std::string local(fileName);
    for (char& c : local) {
        if (c == '\\') c = '/';
    }
    if (!local.empty() && local.front() != '/') local.insert(0, ModuleInfo::ModuleFolder());
    m_localFileName = local;
    m_readOnly = !local.empty() && IsReadOnlyFile(local);
}

}  // namespace orv
