#pragma once
// A 5250 stream wired to recording callbacks, fed whole host records; shared by the stream
// tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tn5250/Orv5250Stream.h"
#include "tests/support/HexBytes.h"
#include "tests/support/RecordingSessionLog.h"

namespace orv::test {

// A record: the 10-byte header, then the data.
inline std::vector<std::uint8_t> GdsRecord(std::uint8_t byte4, std::uint8_t flag1, std::uint8_t flag2,
                                           std::uint8_t opcode, std::string_view hexData) {
    const auto data = FromHex(hexData);
    const std::size_t length = data.size() + 10;
    std::vector<std::uint8_t> record(length);
    record[0] = static_cast<std::uint8_t>(length >> 8);
    record[1] = static_cast<std::uint8_t>(length & 0xFF);
    record[2] = 0x12;
    record[3] = 0xA0;
    record[4] = byte4;
    record[6] = 0x04;
    record[7] = flag1;
    record[8] = flag2;
    record[9] = opcode;
    std::copy(data.begin(), data.end(), record.begin() + 10);
    return record;
}

// A host record: header with the operation code (and header byte 4), then the data.
inline std::vector<std::uint8_t> HostRecord(std::uint8_t opcode, std::string_view hexData, std::uint8_t byte4 = 0) {
    return GdsRecord(byte4, 0x00, 0x00, opcode, hexData);
}

// What the station sends: a header with flags and operation code, then the data, in hex.
inline std::string StationRecord(std::uint8_t flag1, std::uint8_t flag2, std::uint8_t opcode,
                                 std::string_view hexData = {}) {
    return Hex(GdsRecord(0x00, flag1, flag2, opcode, hexData));
}

// A record as SendProc gets it, with every doubled 0xFF made single again.
inline std::vector<std::uint8_t> Undoubled(std::span<const std::uint8_t> record) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < record.size(); ++i) {
        bytes.push_back(record[i]);
        if (record[i] == 0xFF && i + 1 < record.size() && record[i + 1] == 0xFF) ++i;
    }
    return bytes;
}

class Stream5250Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        stream.SetSendProc([this](std::span<const std::uint8_t> record) {
            wire.emplace_back(record.begin(), record.end());
            sent.push_back(Hex(Undoubled(record)));
        });
        stream.SetEventProc([this](NotificationCode code) { events.push_back(code); });
    }

    RecordStatus Feed(const std::vector<std::uint8_t>& bytes) {
        stream.AddData(bytes);
        return stream.ProcessData();
    }
    // A put/get record with the data.
    RecordStatus Host(std::string_view hexData, std::uint8_t opcode = 0x03) {
        return Feed(HostRecord(opcode, hexData));
    }

    TOrv5250display& Screen() { return stream.Display5250(); }

    // Characters of one row (1-based): null '.', attribute '@', trailing nulls dropped.
    std::string Row(int row) {
        std::string text;
        const int cols = Screen().Cols();
        for (int c = 0; c < cols; ++c) {
            const std::uint8_t ch = Screen().Chars()[static_cast<std::size_t>((row - 1) * cols + c)];
            text.push_back(ch == 0 ? '.' : ch == 1 ? '@' : static_cast<char>(ch));
        }
        text.erase(text.find_last_not_of('.') + 1);
        return text;
    }

    std::string Errors() const {
        std::string all;
        for (const auto& line : log.At(1)) all += (all.empty() ? "" : " | ") + line;
        return all;
    }
    std::string Sent() const {
        std::string all;
        for (const auto& record : sent) all += (all.empty() ? "" : " | ") + record;
        return all;
    }
    // The dumps of one title prefix, in order.
    std::vector<std::vector<std::uint8_t>> Dumps(std::string_view prefix) const {
        std::vector<std::vector<std::uint8_t>> found;
        for (const auto& dump : log.dumps) {
            if (dump.title.rfind(prefix, 0) == 0) found.push_back(dump.bytes);
        }
        return found;
    }

    RecordingSessionLog log;
    TOrv5250stream stream{&log, 24, 80, 0};
    std::vector<std::string> sent;                // records sent, 0xFF single, in hex
    std::vector<std::vector<std::uint8_t>> wire;  // the same records as SendProc got them
    std::vector<NotificationCode> events;
};

}  // namespace orv::test
