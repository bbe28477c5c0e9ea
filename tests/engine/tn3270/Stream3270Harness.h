#pragma once
// A 3270 stream with recording callbacks, for the interpreter tests: records go in as hex,
// the screen comes out as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tn3270/Orv3270Stream.h"
#include "tests/support/HexBytes.h"
#include "tests/support/RecordingSessionLog.h"

namespace orv::test {

class Stream3270Harness {
public:
    // The terminal model's size is the alternate size; the default size is 24 × 80.
    explicit Stream3270Harness(int altRows = 32, int altCols = 80) : stream(&log, altRows, altCols, 0) {
        stream.SetSendProc([this](std::span<const std::uint8_t> record) { sent.push_back(Hex(record)); });
        stream.SetEventProc([this](NotificationCode code) { events.push_back(code); });
        stream.SetFtReplyDelay(std::chrono::milliseconds(0));
    }

    // One record; several records are separated by "|". Answers the last record's status.
    RecordStatus Feed(std::string_view hex) {
        RecordStatus status = RecordStatus::Applied;
        while (true) {
            const auto bar = hex.find('|');
            stream.AddData(FromHex(hex.substr(0, bar)));
            status = stream.ProcessData();
            if (bar == std::string_view::npos) return status;
            hex.remove_prefix(bar + 1);
        }
    }

    // An attention key: the session sets the AID and has the stream send the inbound record.
    void Attention(std::uint8_t aid) {
        stream.SetAid(aid);
        stream.SendInput();
    }

    TOrv3270display& Screen() { return stream.Display3270(); }

    // count cells from `from` (wrapping): "." a null, "@" a field attribute, else the character.
    std::string Cells(int from, int count) {
        std::string text;
        const int size = Screen().GetSize();
        for (int k = 0; k < count; ++k) {
            const std::uint8_t c = Screen().Chars()[static_cast<std::size_t>((from + k) % size)];
            text.push_back(c == 0 ? '.' : c == TOrv3270display::kAttrChar ? '@' : static_cast<char>(c));
        }
        return text;
    }

    std::uint8_t PlaneAt(int plane, int cell) { return Screen().Plane(plane)[static_cast<std::size_t>(cell)]; }

    // The record last sent, as hex; empty when none.
    std::string LastSent() const { return sent.empty() ? std::string() : sent.back(); }

    RecordingSessionLog log;
    TOrv3270stream stream;
    std::vector<std::string> sent;
    std::vector<NotificationCode> events;
};

}  // namespace orv::test
