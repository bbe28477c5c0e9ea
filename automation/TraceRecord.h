#pragma once
// One trace record and the trace file that holds records.
//
// A record is a run of tagged values (platform/Filer.h): date, time, kind, trace name,
// writing thread, record type, value type, value. A text value is a string; a bytes value
// is the raw bytes without tag or length, up to the record's end. A trace file ("*.hst") is
// records each behind its 32-bit little-endian length; no header, no trailer.
//
// Dates count days from 1 January 0001 (day 1), times milliseconds since midnight, both
// local time, both 32-bit signed. Everything here is pure and may be used from any thread.
#include "engine/base/Variant.h"
#include "platform/Clock.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// Record types: the sixth item.
enum TraceRecordType : std::uint8_t {
    trText = 0,        // a program's text; a failed connection's error text
    trTextEx = 1,
    trPageStart = 2,
    trPageEnd = 3,
    trCallEntered = 4,  // a wait object call begins
    trCallLeft = 5,     // ... and ends, with its result
    trTextEx6 = 6,
    trTextEx7 = 7,
    trEvent = 8,        // a session notification
    trScreen = 9,       // the host fields of a new screen
    trInput = 10,       // the edit fields of an AID sent
    trHost = 11,        // connecting starts
    trConnectionName = 12,
    trAid = 13,
};

// A record type as the enum names it without its "tr" ("Event", "Screen"); one the enum does
// not name as its number ("14"), so a reader of a newer trace still sees what it holds.
std::string TraceRecordTypeName(std::uint8_t type);

inline constexpr std::int32_t kTraceKind = 5;              // the only kind written
inline constexpr std::int32_t kTraceValueText = 8;         // the Variant type of a text
inline constexpr std::int32_t kTraceValueBytes = 0x2011;   // ... and of a byte array

struct TraceTimeStamp {
    std::int32_t date = 0;
    std::int32_t time = 0;
    bool operator==(const TraceTimeStamp&) const = default;
};

TraceTimeStamp ToTraceTimeStamp(const LocalTime& local);
inline TraceTimeStamp TraceTimeStampNow() { return ToTraceTimeStamp(Clock::NowLocal()); }
// Back to calendar time (the millisecond kept); for readers of traces.
LocalTime FromTraceTimeStamp(TraceTimeStamp stamp);

struct TraceRecordHead {
    TraceTimeStamp stamp;
    std::int32_t kind = kTraceKind;
    std::string traceName;
    std::int64_t threadId = 0;
    std::uint8_t recordType = 0;
};

std::vector<std::uint8_t> BuildTraceRecord(const TraceRecordHead& head, std::string_view text);
std::vector<std::uint8_t> BuildTraceRecord(const TraceRecordHead& head, std::span<const std::uint8_t> bytes);

// A record read back. A reader takes value types 2 to 8, 11, 17 and 256 for a string, and a
// type with bit 0x2000 and bits 0x11 for bytes; any other value type leaves both empty.
struct TraceRecord {
    TraceRecordHead head;
    std::int32_t valueType = 0;
    std::string text;
    std::vector<std::uint8_t> bytes;
    bool IsBytes() const { return (valueType & 0x2000) != 0 && (valueType & 0x11) == 0x11; }
    bool IsText() const {
        return (valueType >= 2 && valueType <= 8) || valueType == 11 || valueType == 17 || valueType == 256;
    }
};

// Raises EReadError for a record that does not read.
TraceRecord ReadTraceRecord(std::span<const std::uint8_t> record);

// The text of WriteValues: name, then a comma and the text of each argument whose type has
// one. Integers of 16 and 32 bits, bytes and single reals (rounded to even) as decimal
// integers; doubles and currency with 15 significant digits in the C locale; texts in single
// quotes; Booleans "True" or "False". Other types are left out, comma and all.
std::string FormatTraceValues(std::string_view name, std::span<const Variant> args);

// The length in front of each record, in a file and in a trace server's message.
inline std::array<std::uint8_t, 4> TraceLengthBytes(std::uint32_t length) {
    return {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
}
inline std::uint32_t TraceLengthOf(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

// Splits the bytes of a trace file into its records; a cut record at the end is left out.
std::vector<std::span<const std::uint8_t>> SplitTraceFile(std::span<const std::uint8_t> file);

}  // namespace orv
