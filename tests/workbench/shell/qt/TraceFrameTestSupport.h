#pragma once
// Trace records for the trace view tests and the benchmark: texts, screens and inputs with a
// time stamp of our choosing, and field lists in their stream form.
#include <cstdint>
#include <fstream>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "automation/TraceRecord.h"
#include "engine/fields/HostBasicField.h"
#include "engine/fields/HostFields.h"

namespace orv::test {

using RecordBytes = std::vector<std::uint8_t>;

inline constexpr std::int32_t kTraceDate = 739617;
// 10:11:12,045
inline constexpr std::int32_t kTraceTime = ((10 * 60 + 11) * 60 + 12) * 1000 + 45;

inline TraceRecordHead Head(std::uint8_t type, std::int32_t time) {
    TraceRecordHead head;
    head.stamp = {kTraceDate, time};
    head.traceName = "20260101_120000_01";
    head.recordType = type;
    return head;
}

inline RecordBytes TextRecord(std::uint8_t type, std::string_view text, std::int32_t time = kTraceTime) {
    return BuildTraceRecord(Head(type, time), text);
}

inline RecordBytes FieldsRecord(std::uint8_t type, std::span<const std::uint8_t> fields, std::int32_t time = kTraceTime) {
    return BuildTraceRecord(Head(type, time), fields);
}

inline constexpr TORVFieldAttribute kLabel{TORVAttrTypes::attProtected, TORVAttrTypes::attDisplay};
inline constexpr TORVFieldAttribute kInput{TORVAttrTypes::attUnProtected, TORVAttrTypes::attDisplay};

inline FieldPtr MakeField(int row, int col, int len, std::string_view text, TORVFieldAttribute attr,
                          bool modified = false) {
    auto field = CreateField<THostBasicField>(80, 24);
    field->SetRow(static_cast<std::int16_t>(row));
    field->SetCol(static_cast<std::int16_t>(col));
    field->SetLen(static_cast<std::int16_t>(len));
    if (modified) attr.Include(TORVAttrTypes::attModified);
    field->StoreAttr(attr);
    field->PutData(text);
    return field;
}

inline RecordBytes ListBytes(const std::vector<FieldPtr>& fields, int cursor = 1) {
    auto list = THostFields::Create();
    for (const FieldPtr& field : fields) list->Add(field);
    list->SetCursorPos(static_cast<std::int16_t>(cursor));
    list->SetHeaderCols(80);
    list->SetHeaderRows(24);
    std::stringstream out;
    list->SaveToStream(out, false);
    const std::string text = out.str();
    return {text.begin(), text.end()};
}

// A sign-on screen: a title, a user and a password field.
inline RecordBytes SignOnScreen() {
    return ListBytes({MakeField(1, 2, 20, "Sign On", kLabel), MakeField(3, 10, 8, "", kInput),
                      MakeField(4, 10, 8, "", kInput)});
}

// What was typed into it: the user field.
inline RecordBytes SignOnInput(std::string_view user) { return ListBytes({MakeField(3, 10, 8, user, kInput, true)}); }

// One demo session of records: the host, a wait, the sign-on screen, the input, an event.
inline std::vector<RecordBytes> DemoSession(std::int32_t time = kTraceTime) {
    return {TextRecord(trHost, "127.0.0.1:23", time),
            TextRecord(trCallEntered, "WaitForScreen,10000", time + 1),
            FieldsRecord(trScreen, SignOnScreen(), time + 2),
            TextRecord(trCallLeft, "WaitForScreen,10000,True", time + 3),
            TextRecord(trAid, "ENTER", time + 4),
            FieldsRecord(trInput, SignOnInput("JOE"), time + 5),
            TextRecord(trEvent, "OnKbdUnLocked", time + 6)};
}

inline void WriteTraceFile(const std::filesystem::path& path, const std::vector<RecordBytes>& records) {
    std::ofstream out(path, std::ios::binary);
    for (const RecordBytes& record : records) {
        const auto length = TraceLengthBytes(static_cast<std::uint32_t>(record.size()));
        out.write(reinterpret_cast<const char*>(length.data()), 4);
        out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    }
}

}  // namespace orv::test
