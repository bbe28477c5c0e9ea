// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "engine/profiles/PasswordKeyFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "engine/profiles/PasswordProtection.h"

namespace orv {
namespace {

// Loads a random key from a file, and on first use makes that file. The loader reads first; only a
// missing file leads to creation, after which the file is read again, so the key handed out is the
// one on disk even if another process made it. Expected failures travel as warning or error texts,
// not exceptions. A separate function picks the file's path from environment variables.
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr mode_t kDirMode = 0700;
constexpr mode_t kFileMode = 0600;

class FileDescriptor final {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

std::string ErrorText(int error) {
    return std::strerror(error);
}

// Accepts exactly keyLength alphabet characters, plus at most one trailing newline, as a text
// editor may leave. With keyLength 32, sizes 32 and 33 can pass, the latter only when its last
// byte is the newline.
bool IsKeyText(std::string_view text, std::size_t keyLength) {
    if (text.size() == keyLength + 1 && text.back() == '\n') text.remove_suffix(1);
    return text.size() == keyLength && text.find_first_not_of(kAlphabet) == std::string_view::npos;
}

// Random letters and digits, without the bias of a plain modulo.
std::optional<std::string> RandomKey(std::size_t keyLength) {
    // The alphabet has 62 characters and 256 % 62 is 8, so the limit is 248, four full rounds.
    // Byte 247 gives index 61, the character 9; bytes 248 to 255 are dropped, as they would make
    // the first eight letters likelier.
    constexpr unsigned kUnbiasedLimit = 256 - 256 % kAlphabet.size();
    std::string key;
    unsigned char bytes[64];
    while (key.size() < keyLength) {
        if (RAND_bytes(bytes, sizeof bytes) != 1) return std::nullopt;
        for (const unsigned char b : bytes) {
            if (b < kUnbiasedLimit && key.size() < keyLength) key += kAlphabet[b % kAlphabet.size()];
        }
    }
    OPENSSL_cleanse(bytes, sizeof bytes);
    return key;
}

// Makes every missing directory of the file's path.
int MakeParentDirectories(const std::string& path) {
    // Starting at 1 skips the root slash, and the part after the last slash is never made:
    // "/a/b/k" makes "/a" and "/a/b".
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string dir = path.substr(0, slash);
        if (::mkdir(dir.c_str(), kDirMode) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

// A write may take only part of the bytes, so the loop goes on with the rest; an interrupted call
// is repeated.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

enum class ReadStatus { Read, Missing, Failed };

// warning holds the reason when status is Failed; with Read it may hold a remark beside a usable
// key, and with Missing it stays empty.
struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    std::string key;
    std::string warning;
};

ReadResult ReadKeyFile(const std::string& path, std::size_t keyLength) {
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno == ENOENT) return {ReadStatus::Missing, {}, {}};
        return {ReadStatus::Failed, {}, "Password key file \"" + path + "\" cannot be read: " + ErrorText(errno)};
    }
    struct stat info {};
    // A directory can be opened read-only too, so the type is checked on the open descriptor,
    // which is also the one read below.
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {ReadStatus::Failed, {}, "Password key file \"" + path + "\" is not a regular file"};
    }
    // The spare byte exposes files that are too long: for keyLength 32 the buffer takes 34 bytes,
    // and a longer file fills it and fails the length check instead of being cut to fit.
    std::vector<char> buffer(keyLength + 2);  // one more than a valid file holds
    std::size_t size = 0;
    while (size < buffer.size()) {
        const ssize_t n = ::read(fd.Get(), buffer.data() + size, buffer.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += static_cast<std::size_t>(n);
    }
    std::string text(buffer.data(), size);
    OPENSSL_cleanse(buffer.data(), buffer.size());
    if (!IsKeyText(text, keyLength)) {
        OPENSSL_cleanse(text.data(), text.size());
        return {ReadStatus::Failed, {}, "Password key file \"" + path + "\" does not hold a valid key"};
    }
    // Drops the newline, if there was one.
    text.resize(keyLength);
    ReadResult result{ReadStatus::Read, std::move(text), {}};
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        result.warning = "Password key file \"" + path + "\" is accessible to other users";
    }
    return result;
}

// Writes a new key under a temporary name and links it to path; an existing path wins.
std::string CreateKeyFile(const std::string& path, std::size_t keyLength) {
    if (const int error = MakeParentDirectories(path); error != 0) {
        return "Password key file \"" + path + "\" cannot be made: " + ErrorText(error);
    }
    std::optional<std::string> key = RandomKey(keyLength);
    if (!key) return "Password key file \"" + path + "\" cannot be made: no random bytes";
    // mkstemp replaces the X characters in place. The temporary file sits beside the target
    // because a hard link cannot cross file systems.
    std::string temp = path + ".XXXXXX";
    const FileDescriptor fd(::mkstemp(temp.data()));
    if (fd.Get() < 0) {
        OPENSSL_cleanse(key->data(), key->size());
        return "Password key file \"" + path + "\" cannot be made: " + ErrorText(errno);
    }
    // The contents are synced before the link, so path never names a half-written key.
    const bool written = ::fchmod(fd.Get(), kFileMode) == 0 && WriteAll(fd.Get(), *key) && ::fsync(fd.Get()) == 0;
    OPENSSL_cleanse(key->data(), key->size());
    // errno is saved here because the unlink below may change it.
    const int linkError = written && ::link(temp.c_str(), path.c_str()) != 0 ? errno : 0;
    ::unlink(temp.c_str());
    if (!written) return "Password key file \"" + path + "\" cannot be written";
    // EEXIST counts as success: another process got there first, and the caller's second read
    // picks up its key.
    if (linkError != 0 && linkError != EEXIST) {
        return "Password key file \"" + path + "\" cannot be made: " + ErrorText(linkError);
    }
    return {};
}

}  // namespace

PasswordKeyFileResult LoadOrCreatePasswordKeyFile(const std::string& path, std::size_t keyLength) {
    ReadResult read = ReadKeyFile(path, keyLength);
    if (read.status == ReadStatus::Missing) {
        if (std::string error = CreateKeyFile(path, keyLength); !error.empty()) return {std::nullopt, std::move(error)};
        read = ReadKeyFile(path, keyLength);
    }
    if (read.status != ReadStatus::Read) {
        // Only a file still missing after creation arrives here without a text.
        if (read.warning.empty()) read.warning = "Password key file \"" + path + "\" cannot be read";
        return {std::nullopt, std::move(read.warning)};
    }
    return {std::move(read.key), std::move(read.warning)};
}

std::string PasswordKeyFileFromEnvironment() {
    const auto env = [](const char* name) -> std::string_view {
        const char* value = std::getenv(name);
        return value == nullptr ? std::string_view() : std::string_view(value);
    };
    // A variable that is set but empty counts as unset here.
    if (const auto file = env(kPasswordKeyFileVariable); !file.empty()) return std::string(file);
    constexpr std::string_view kRelative = "orvane/password.key";
    // A relative XDG_CONFIG_HOME is ignored and HOME is tried next; without either the result is
    // empty.
    if (const auto config = env("XDG_CONFIG_HOME"); config.starts_with('/')) {
        return std::string(config) + "/" + std::string(kRelative);
    }
    if (const auto home = env("HOME"); !home.empty()) {
        return std::string(home) + "/.config/" + std::string(kRelative);
    }
    return {};
}

}  // namespace orv
