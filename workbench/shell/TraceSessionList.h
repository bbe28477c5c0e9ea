#pragma once
// The first message of a trace server: the sessions it traces, as a value list of entries
// (start date, start time, trace name, end date, end time). It comes from the network, so
// every count and length is bounded before anything is kept.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace orv {

// Far more sessions than one process traces; a longer list is refused, not cut.
inline constexpr std::size_t kMaxTraceSessions = 4096;
// The server reads the chosen name as at most 256 bytes, so a longer one could not be chosen.
inline constexpr std::size_t kMaxTraceNameBytes = 256;

struct TraceSessionEntry {
    std::int32_t startDate = 0;  // days, as in a trace record
    std::int32_t startTime = 0;  // milliseconds of the day
    std::string name;
    std::int32_t endDate = 0;  // 0 while the session runs
    std::int32_t endTime = 0;

    bool operator==(const TraceSessionEntry&) const = default;
};

class ETraceSessionList final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether message is a session list rather than a trace record: its first value opens a
// list, where a record starts with an integer.
bool IsTraceSessionList(std::span<const std::uint8_t> message);

// The entries in order; ETraceSessionList when the list is cut, malformed, longer than
// kMaxTraceSessions, has a name longer than kMaxTraceNameBytes or bytes after its end.
std::vector<TraceSessionEntry> ReadTraceSessionList(std::span<const std::uint8_t> message);

// What the client sends to have the list again: a name no trace has (the server cuts the
// name at its first NUL).
inline constexpr std::string_view kTraceListAgain{"\0", 1};

}  // namespace orv
