#pragma once
// The 3270 and 5250 data streams set up as a session sets them up, for the benchmarks and
// the fuzz targets: with a session log, so that log lines and data dumps are built as in a
// session (this log then drops them), and with the translation tables of a new session's
// code page. Also the framing of a 5250 host record and of a record on a Telnet connection
// in binary mode. No test framework needed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

#include "engine/codepage/OrvTables.h"
#include "engine/log/IOrvSessionLog.h"
#include "engine/telnet/TelnetCodes.h"
#include "engine/tn3270/Orv3270Stream.h"
#include "engine/tn5250/Orv5250Codes.h"
#include "engine/tn5250/Orv5250Stream.h"

namespace orv::test {

// Drops every line. It takes every level by default, so that the stream makes each line and
// dump (a fuzzed stream reaches the code that makes them); with takes false it is a session
// whose logs are off, for which the stream makes none.
class NullSessionLog final : public IOrvSessionLog {
public:
    void WriteLog(int, std::string_view) override {}
    void LogDataArr(int, std::string_view, bool, std::span<const std::uint8_t>) override {}
    bool LogOn(int) const override { return takes; }

    bool takes = true;
};

// The code page every new session starts with.
inline constexpr std::string_view kSessionCodePage = "United States [CP037/2]";

// A stream of rows × columns (its alternate size) with its own log. Stream is
// TOrv3270stream or TOrv5250stream; the log is declared first, so it outlives the stream.
template <class Stream>
struct SessionStream {
    explicit SessionStream(int rows, int cols, int option = 0) : stream(&log, rows, cols, option) {
        LoadCodePage(kSessionCodePage, stream.OutboundTable(), stream.InboundTable());
    }

    NullSessionLog log;
    Stream stream;
};

using Session3270Stream = SessionStream<TOrv3270stream>;
using Session5250Stream = SessionStream<TOrv5250stream>;

// A 5250 record as the host sends it: the 10-byte header (length, record type 12A0, header
// byte 4, a reserved byte, variable header length 4, two zero flag bytes, the operation code),
// then the data.
inline std::vector<std::uint8_t> Host5250Record(std::uint8_t opcode, std::span<const std::uint8_t> data,
                                                std::uint8_t byte4 = 0) {
    const std::size_t length = data.size() + TOrv5250stream::kHeaderSize;
    const std::uint8_t header[TOrv5250stream::kHeaderSize] = {static_cast<std::uint8_t>(length >> 8),
                                                              static_cast<std::uint8_t>(length & 0xFF),
                                                              tn5250::kRecordType1,
                                                              tn5250::kRecordType2,
                                                              byte4,
                                                              0x00,
                                                              tn5250::kVariableHeaderLength,
                                                              0x00,
                                                              0x00,
                                                              opcode};
    // Sized once: g++ 12 takes a vector built from a list and then grown for an overflow.
    std::vector<std::uint8_t> record(length);
    std::copy(std::begin(header), std::end(header), record.begin());
    std::copy(data.begin(), data.end(), record.begin() + TOrv5250stream::kHeaderSize);
    return record;
}

// A record as the host frames it in binary mode.
inline std::vector<std::uint8_t> Framed(std::span<const std::uint8_t> record) {
    std::vector<std::uint8_t> wire;
    telnet::AppendEscaped(wire, record);
    wire.insert(wire.end(), {telnet::kIac, telnet::kEor});
    return wire;
}

// The host's offer of binary mode and end-of-record marks, both ways.
inline std::vector<std::uint8_t> BinaryModeOffer() {
    using namespace telnet;
    return {kIac, kWill, kOptBinary, kIac, kDo, kOptBinary, kIac, kWill, kOptEor, kIac, kDo, kOptEor};
}

}  // namespace orv::test
