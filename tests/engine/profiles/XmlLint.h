#pragma once
// Checks XML text with xmllint (package libxml2-utils). A missing xmllint fails the check:
// the tests rely on an outside parser agreeing with ours.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

extern char** environ;

namespace orv::testing {

inline ::testing::AssertionResult XmlLintAcceptsFile(const std::string& path) {
    const char* argv[] = {"xmllint", "--noout", path.c_str(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "xmllint", nullptr, nullptr, const_cast<char* const*>(argv), environ);
    if (spawned != 0) {
        return ::testing::AssertionFailure()
               << "cannot run xmllint (install libxml2-utils): " << std::strerror(spawned);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return ::testing::AssertionFailure() << "waitpid failed";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
        return ::testing::AssertionFailure() << "xmllint not found (install libxml2-utils)";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return ::testing::AssertionFailure() << "xmllint rejects " << path << " (status " << status << ")";
    }
    return ::testing::AssertionSuccess();
}

// Writes text to a temporary file and checks it.
inline ::testing::AssertionResult XmlLintAccepts(const std::string& text) {
    std::string path = (std::filesystem::temp_directory_path() / "orvxmlXXXXXX").string();
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return ::testing::AssertionFailure() << "mkstemp failed";
    ::close(fd);
    std::ofstream(path, std::ios::binary) << text;
    auto result = XmlLintAcceptsFile(path);
    std::filesystem::remove(path);
    return result;
}

}  // namespace orv::testing
