#pragma once
// A session log that keeps every line and dump a stream writes, for the stream tests.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/IOrvSessionLog.h"

namespace orv::test {

class RecordingSessionLog final : public IOrvSessionLog {
public:
    struct Line {
        int level;
        std::string text;
    };
    struct Dump {
        int level;
        std::string title;
        bool ebcdic;
        std::vector<std::uint8_t> bytes;
    };

    void WriteLog(int level, std::string_view text) override { lines.push_back({level, std::string(text)}); }
    void LogDataArr(int level, std::string_view title, bool ebcdic, std::span<const std::uint8_t> bytes) override {
        dumps.push_back({level, std::string(title), ebcdic, {bytes.begin(), bytes.end()}});
    }

    // The texts of the lines at a level, in order.
    std::vector<std::string> At(int level) const {
        std::vector<std::string> texts;
        for (const auto& line : lines) {
            if (line.level == level) texts.push_back(line.text);
        }
        return texts;
    }

    std::vector<Line> lines;
    std::vector<Dump> dumps;
};

}  // namespace orv::test
