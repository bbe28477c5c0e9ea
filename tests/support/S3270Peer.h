#pragma once
// s3270 as an independent peer: the text it shows of a host's first screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace orv::test {

// The screen as s3270 shows it once an input field is there: the "data: " lines of its Ascii().
inline std::vector<std::string> S3270Rows(std::uint16_t port) {
    const std::string commands =
        "Connect(127.0.0.1:" + std::to_string(port) + ")\nWait(10,InputField)\nAscii()\nDisconnect()\nQuit()\n";
    const int input = ChildProcess::TemporaryFileWith(commands);
    ChildProcess s3270({"s3270", "-model", "3278-2"}, input);
    ::close(input);
    EXPECT_TRUE(s3270.Started()) << "s3270 is needed (tools/deps installs it): " << s3270.Errors();
    EXPECT_TRUE(s3270.Wait(std::chrono::seconds(30))) << s3270.Describe();
    std::vector<std::string> rows;
    std::istringstream lines(s3270.Output());
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("data: ", 0) == 0) rows.push_back(line.substr(6));
    }
    return rows;
}

}  // namespace orv::test
