#pragma once
// A private folder for the files a benchmark writes, named after the process: emptied when
// made, removed with everything in it when it goes.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace orv::bench {

class ScratchFolder final {
public:
    explicit ScratchFolder(std::string_view prefix)
        : m_path(std::filesystem::temp_directory_path() / (std::string(prefix) + std::to_string(::getpid()))) {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace orv::bench
