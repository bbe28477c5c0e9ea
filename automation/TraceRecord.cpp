#include "automation/TraceRecord.h"

#include "platform/Filer.h"

#include <charconv>
#include <chrono>
#include <cmath>

namespace orv {

namespace {

constexpr std::int32_t kMsPerDay = 86400000;

// Day 1 is 1 January 0001.
std::int32_t DayNumber(int year, int month, int day) {
    const std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                          std::chrono::day{static_cast<unsigned>(day)}};
    constexpr std::chrono::year_month_day kFirst{std::chrono::year{1}, std::chrono::January, std::chrono::day{1}};
    return static_cast<std::int32_t>((std::chrono::sys_days{ymd} - std::chrono::sys_days{kFirst}).count()) + 1;
}

FilerWriter HeadWriter(const TraceRecordHead& head, std::int32_t valueType) {
    FilerWriter writer(FilerStringMode::Bytes);
    writer.WriteInteger(head.stamp.date);
    writer.WriteInteger(head.stamp.time);
    writer.WriteInteger(head.kind);
    writer.WriteString(head.traceName);
    writer.WriteInt64(head.threadId);
    writer.WriteInteger(head.recordType);
    writer.WriteInteger(valueType);
    return writer;
}

std::string IntegerText(const Variant& arg) { return std::to_string(arg.Int()); }

// By value: the names of TraceRecordType.
constexpr std::string_view kTypeNames[] = {"Text",    "TextEx", "PageStart", "PageEnd", "CallEntered",
                                           "CallLeft", "TextEx6", "TextEx7", "Event", "Screen",
                                           "Input",   "Host",   "ConnectionName", "Aid"};
static_assert(std::size(kTypeNames) == trAid + 1, "a record type without a name");

}  // namespace

std::string TraceRecordTypeName(std::uint8_t type) {
    return type < std::size(kTypeNames) ? std::string(kTypeNames[type]) : std::to_string(type);
}

TraceTimeStamp ToTraceTimeStamp(const LocalTime& local) {
    const std::int32_t ms = ((local.hour * 60 + local.minute) * 60 + local.second) * 1000 + local.millisecond;
    return {DayNumber(local.year, local.month, local.day), ms};
}

LocalTime FromTraceTimeStamp(TraceTimeStamp stamp) {
    constexpr std::chrono::year_month_day kFirst{std::chrono::year{1}, std::chrono::January, std::chrono::day{1}};
    const std::chrono::year_month_day ymd{std::chrono::sys_days{kFirst} + std::chrono::days{stamp.date - 1}};
    const std::int32_t ms = stamp.time >= 0 && stamp.time < kMsPerDay ? stamp.time : 0;
    return LocalTime{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                     static_cast<int>(static_cast<unsigned>(ymd.day())), ms / 3600000, ms / 60000 % 60,
                     ms / 1000 % 60, ms % 1000};
}

std::vector<std::uint8_t> BuildTraceRecord(const TraceRecordHead& head, std::string_view text) {
    FilerWriter writer = HeadWriter(head, kTraceValueText);
    writer.WriteString(text);
    return writer.Take();
}

std::vector<std::uint8_t> BuildTraceRecord(const TraceRecordHead& head, std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> record = HeadWriter(head, kTraceValueBytes).Take();
    record.insert(record.end(), bytes.begin(), bytes.end());
    return record;
}

TraceRecord ReadTraceRecord(std::span<const std::uint8_t> data) {
    FilerReader reader(data);
    TraceRecord record;
    record.head.stamp.date = reader.ReadInteger();
    record.head.stamp.time = reader.ReadInteger();
    record.head.kind = reader.ReadInteger();
    record.head.traceName = reader.ReadString();
    record.head.threadId = reader.ReadInt64();
    record.head.recordType = static_cast<std::uint8_t>(reader.ReadInteger());
    record.valueType = reader.ReadInteger();
    if (record.IsText()) {
        record.text = reader.ReadString();
    } else if (record.IsBytes()) {
        record.bytes.assign(data.begin() + static_cast<std::ptrdiff_t>(reader.Position()), data.end());
    }
    return record;
}

std::string FormatTraceValues(std::string_view name, std::span<const Variant> args) {
    std::string text(name);
    for (const Variant& arg : args) {
        std::string item;
        switch (arg.Kind()) {
        case VariantKind::Int16:
        case VariantKind::Int32:
        case VariantKind::UInt8: item = IntegerText(arg); break;
        case VariantKind::Single: item = std::to_string(static_cast<std::int64_t>(std::nearbyint(arg.RealValue()))); break;
        case VariantKind::Double:
        case VariantKind::Currency: {
            // to_chars keeps the C locale whatever the process set.
            char buffer[40];
            const auto end = std::to_chars(buffer, buffer + sizeof buffer, arg.RealValue(), std::chars_format::general, 15).ptr;
            item.assign(buffer, end);
            for (char& c : item) c = c == 'e' ? 'E' : c;
            break;
        }
        case VariantKind::Text: item = "'" + arg.Text() + "'"; break;
        case VariantKind::Bool: item = arg.Bool() ? "True" : "False"; break;
        default: continue;
        }
        text += ',';
        text += item;
    }
    return text;
}

std::vector<std::span<const std::uint8_t>> SplitTraceFile(std::span<const std::uint8_t> file) {
    std::vector<std::span<const std::uint8_t>> records;
    std::size_t pos = 0;
    while (file.size() - pos >= 4) {
        const std::uint32_t length = TraceLengthOf(file.data() + pos);
        pos += 4;
        if (length > file.size() - pos) break;
        records.push_back(file.subspan(pos, length));
        pos += length;
    }
    return records;
}

}  // namespace orv
