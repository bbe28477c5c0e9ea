#pragma once
// Replacing a file's content so that a reader never sees a half-written file and a failed
// write leaves the old file as it was: the bytes go to a new file beside it, which is
// flushed and then renamed over it.
#include <string>
#include <string_view>

namespace orv {

// Writes bytes as the whole content of path. A symbolic link is followed, so the file it
// names is replaced and the link stays. An existing file's permission bits are kept; a new
// file gets the default ones (the umask applies). 0 on success, else the errno of the step
// that failed; the temporary file is then removed.
int WriteFileAtomically(const std::string& path, std::string_view bytes);

// Creates a new file beside path under a random hidden name ("." + name + ".XXXXXXXX.tmp"),
// opened with the given access flags (O_WRONLY or O_RDWR) and the default permissions. Returns
// its descriptor and fills tempPath, or -1 with errno set.
int CreateTemporaryBeside(const std::string& path, int accessFlags, std::string& tempPath);

}  // namespace orv
