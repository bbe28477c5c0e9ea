#pragma once
// Shared set-up for the log tests: a private folder, an injected clock and thread id.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/Clock.h"
#include "platform/ModuleInfo.h"
#include "platform/ThreadId.h"

namespace orv::testing {

inline SystemTimePoint LocalTimePoint(int year, int month, int day, int hour, int minute, int second, int ms) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(ms);
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The two lines every log file starts with.
inline std::string FileHeader() {
    return "ExeName: " + ModuleInfo::ProgramPath() + " [v Unknown]\r\n" + "LibName: " + ModuleInfo::ModulePath() +
           " [v Unknown]\r\n";
}

class LogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("orv_log_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        SetTime(LocalTimePoint(2026, 12, 14, 14, 3, 7, 125));
        ThreadId::SetSource([] { return 4212u; });
    }
    void TearDown() override {
        Clock::SetSource({});
        ThreadId::SetSource({});
        std::filesystem::remove_all(m_dir);
    }
    void SetTime(SystemTimePoint t) {
        Clock::SetSource([t] { return t; });
    }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    std::filesystem::path m_dir;
};

}  // namespace orv::testing
