#pragma once

// Decoding a capture with tshark, the reference dissector of what our hosts
// and sessions send. A missing tshark fails the test (tools/deps installs it).
// Header-only.

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace orv {

// tshark's standard output for the capture read with the given arguments.
inline std::string Tshark(const std::string& capture, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"tshark", "-r", capture};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess tshark(argv);
    EXPECT_TRUE(tshark.Started()) << "tshark is needed (tools/deps installs it): " << tshark.Errors();
    EXPECT_TRUE(tshark.Wait(std::chrono::seconds(60))) << tshark.Describe();
    EXPECT_EQ(0, tshark.ExitCode()) << tshark.Errors();
    return tshark.Output();
}

// What tshark makes of every frame of a capture.
struct CaptureCheck {
    bool decoded = false;    // some frame's protocol path contains the one asked for
    bool malformed = false;  // some frame is marked malformed
    std::vector<std::string> tcpProblems;  // frames with TCP analysis flags
    std::string frames;      // one line a frame, for failure messages
};

inline CaptureCheck CheckCapture(const std::string& capture, const std::string& protocols) {
    CaptureCheck check;
    // One line per frame: protocols, malformed mark, TCP problems (tab-separated).
    check.frames = Tshark(capture, {"-T", "fields", "-e", "frame.protocols", "-e", "_ws.malformed", "-e",
                                    "tcp.analysis.flags"});
    std::istringstream lines(check.frames);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string path, malformedMark, tcpFlags;
        std::getline(fields, path, '\t');
        std::getline(fields, malformedMark, '\t');
        std::getline(fields, tcpFlags, '\t');
        check.decoded = check.decoded || path.find(protocols) != std::string::npos;
        check.malformed = check.malformed || !malformedMark.empty();
        if (!tcpFlags.empty())
            check.tcpProblems.push_back(line);
    }
    return check;
}

}  // namespace orv
