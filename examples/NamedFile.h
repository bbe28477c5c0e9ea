#pragma once
// Files named on a program's command line. A folder, a missing file, one the user may not
// read and a read error all end in the one message "PROGRAM: cannot read FILE: reason" on
// stderr, never in an exception the program did not expect (a folder opens as a stream and
// fails only at the first read). Header-only, for every program of examples/.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace orv::examples {

// The whole content of path; nothing, after the message, when it cannot be read.
inline std::optional<std::string> ReadNamedFile(std::string_view program, const std::string& path) {
    const auto refuse = [&](int error) -> std::optional<std::string> {
        std::fprintf(stderr, "%.*s: cannot read %s: %s\n", static_cast<int>(program.size()), program.data(),
                     path.c_str(), std::strerror(error));
        return std::nullopt;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return refuse(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        return refuse(error);
    }
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return refuse(error);
        }
        if (got == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

// Whether a file the program may create (a store saved to later) counts when it is missing.
enum class WhenMissing { Refuse, Accept };

// For a file a library opens by name itself: true when it reads to its end, else false
// after the message.
inline bool CheckNamedFile(std::string_view program, const std::string& path,
                           WhenMissing missing = WhenMissing::Refuse) {
    struct stat info {};
    if (missing == WhenMissing::Accept && ::stat(path.c_str(), &info) != 0 && errno == ENOENT) return true;
    return ReadNamedFile(program, path).has_value();
}

}  // namespace orv::examples
