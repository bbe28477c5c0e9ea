#pragma once

// A path in the test temporary folder named after the process and the running
// test, so that parallel test processes never share a file. Header-only.

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace orv {

inline std::string TestTempPath(const std::string& prefix, const std::string& name) {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '-');
    return ::testing::TempDir() + prefix + "-" + std::to_string(::getpid()) + "-" + test + "-" + name;
}

}  // namespace orv
