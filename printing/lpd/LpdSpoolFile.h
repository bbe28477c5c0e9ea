#pragma once
// One spool file being written as its bytes arrive. A file not closed whole is removed
// when the object goes, so a refused or broken job leaves no partial file behind.
//
// Threads: one owner thread.
#include <cstdint>
#include <span>
#include <string>

namespace orv {

class LpdSpoolFile final {
public:
    LpdSpoolFile() = default;
    ~LpdSpoolFile() { Discard(); }
    LpdSpoolFile(const LpdSpoolFile&) = delete;
    LpdSpoolFile& operator=(const LpdSpoolFile&) = delete;

    // Creates or truncates path; a symbolic link there is not followed. 0 or the errno.
    int Create(const std::string& path);
    // 0 or the errno; the file stays open either way.
    int Write(std::span<const std::uint8_t> bytes);
    // Closes the file and keeps it; 0 or the errno (the file is then removed).
    int Close();
    // Closes and removes a file still open.
    void Discard();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

private:
    int m_fd = -1;
    std::string m_path;
};

// Free bytes for an unprivileged writer in folder; the largest value when it cannot be had.
std::uint64_t LpdFreeBytes(const std::string& folder);

}  // namespace orv
