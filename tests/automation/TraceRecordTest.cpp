// Trace records byte for byte, their time stamps, the value texts of WriteValues and the
// reading back of records and trace files.
#include "automation/TraceRecord.h"
#include "platform/Filer.h"
#include "tests/support/HexBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orv {
namespace {

using test::FromHex;
using test::Hex;

std::string AsciiHex(const std::string& text) { return Hex(std::string_view(text)); }

const std::string kName = "20261215_044522_01";  // 18 characters, as every trace name

TraceRecordHead Head(std::int64_t thread, std::uint8_t type) {
    return TraceRecordHead{{693594, 0}, kTraceKind, kName, thread, type};
}

// Date 693594 (30 December 1899) and time 0, kind 5, the 18-character name.
const std::string kHeadHex = "04 5A 95 0A 00 02 00 02 05 06 12 " + AsciiHex(kName);

struct RecordCase {
    const char* name;
    std::int64_t thread;
    std::uint8_t type;
    bool bytes;
    std::string value;
    std::string expectedAfterHead;
};

TEST(TraceRecord, RecordsAreTheTaggedValuesInOrder) {
    const std::string text300(300, 'x');
    const RecordCase kCases[] = {
        {"text", 1234, trEvent, false, "OnConnect", "03 D2 04 02 08 02 08 06 09 " + AsciiHex("OnConnect")},
        {"thread beyond 32 bits", 0x123456789, trText, false, "", "13 89 67 45 23 01 00 00 00 02 00 02 08 06 00"},
        {"small thread", 7, trHost, false, "h", "02 07 02 0B 02 08 06 01 68"},
        {"300-byte text", 7, trText, false, text300, "02 07 02 00 02 08 0C 2C 01 00 00 " + AsciiHex(text300)},
        {"bytes up to the end", 7, trScreen, true, std::string("\x01\x00\xFF", 3), "02 07 02 09 03 11 20 01 00 FF"},
        {"no bytes", 7, trInput, true, "", "02 07 02 0A 03 11 20"},
    };
    for (const auto& c : kCases) {
        const auto head = Head(c.thread, c.type);
        const auto record =
            c.bytes ? BuildTraceRecord(head, std::span(reinterpret_cast<const std::uint8_t*>(c.value.data()), c.value.size()))
                    : BuildTraceRecord(head, std::string_view(c.value));
        EXPECT_EQ(kHeadHex + " " + c.expectedAfterHead, Hex(record)) << c.name;

        const TraceRecord back = ReadTraceRecord(record);
        EXPECT_EQ(c.thread, back.head.threadId) << c.name;
        EXPECT_EQ(c.type, back.head.recordType) << c.name;
        EXPECT_EQ(kName, back.head.traceName) << c.name;
        EXPECT_EQ(c.bytes, back.IsBytes()) << c.name;
        EXPECT_EQ(c.value, c.bytes ? std::string(back.bytes.begin(), back.bytes.end()) : back.text) << c.name;
    }
}

TEST(TraceRecord, TimeStampsCountDaysFromTheFirstOfJanuaryOne) {
    struct Case {
        LocalTime local;
        TraceTimeStamp stamp;
    };
    const Case kCases[] = {
        {{1, 1, 1, 0, 0, 0, 0}, {1, 0}},
        {{1899, 12, 30, 0, 0, 0, 0}, {693594, 0}},
        {{2000, 2, 29, 23, 59, 59, 999}, {730179, 86399999}},
        {{2026, 12, 15, 4, 45, 22, 123}, {739965, 17122123}},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(c.stamp, ToTraceTimeStamp(c.local)) << c.local.year;
        const LocalTime back = FromTraceTimeStamp(c.stamp);
        EXPECT_EQ(c.local.year, back.year);
        EXPECT_EQ(c.local.month, back.month);
        EXPECT_EQ(c.local.day, back.day);
        EXPECT_EQ(c.local.millisecond, back.millisecond);
        EXPECT_EQ(c.local.hour * 3600 + c.local.minute * 60 + c.local.second,
                  back.hour * 3600 + back.minute * 60 + back.second);
    }
}

TEST(TraceRecord, ValueTextsFollowTheArgumentTypes) {
    struct Case {
        const char* name;
        std::vector<Variant> args;
        const char* expected;
    };
    const Case kCases[] = {
        {"none", {}, "WaitFor"},
        {"Boolean", {Variant(true), Variant(false)}, "WaitFor,True,False"},
        {"text quoted", {Variant("READY")}, "WaitFor,'READY'"},
        {"integers", {Variant(std::int16_t{-5}), Variant(std::int32_t{70000}), Variant(std::uint8_t{255})},
         "WaitFor,-5,70000,255"},
        {"single as integer, to even", {Variant::Real(2.5, VariantKind::Single), Variant::Real(3.5, VariantKind::Single)},
         "WaitFor,2,4"},
        {"double, 15 digits", {Variant::Real(1.0 / 3.0)}, "WaitFor,0.333333333333333"},
        {"currency", {Variant::Real(12.5, VariantKind::Currency)}, "WaitFor,12.5"},
        {"large double", {Variant::Real(1e20)}, "WaitFor,1E+20"},
        {"other types left out", {Variant(std::uint16_t{1}), Variant(), Variant::Null(), Variant(std::int32_t{3})},
         "WaitFor,3"},
    };
    for (const auto& c : kCases) EXPECT_EQ(c.expected, FormatTraceValues("WaitFor", c.args)) << c.name;
}

TEST(TraceRecord, ReadersTakeEveryStringValueType) {
    for (const std::int32_t valueType : {2, 3, 8, 11, 17, 256}) {
        FilerWriter writer(FilerStringMode::Bytes);
        for (const std::int32_t v : {693594, 0, 5}) writer.WriteInteger(v);
        writer.WriteString("n");
        writer.WriteInteger(1);
        writer.WriteInteger(0);
        writer.WriteInteger(valueType);
        writer.WriteString("text");
        EXPECT_EQ("text", ReadTraceRecord(writer.Bytes()).text) << valueType;
    }
}

TEST(TraceRecord, ACutRecordDoesNotRead) {
    auto record = BuildTraceRecord(Head(7, trText), std::string_view("abc"));
    record.pop_back();
    EXPECT_THROW(ReadTraceRecord(record), EReadError);
}

TEST(TraceRecord, AFileSplitsIntoItsCompleteRecords) {
    const auto file = FromHex("02 00 00 00 AA BB  00 00 00 00  03 00 00 00 01 02 03  05 00 00 00 01 02");
    const auto records = SplitTraceFile(file);
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ("AA BB", Hex(records[0]));
    EXPECT_EQ("", Hex(records[1]));
    EXPECT_EQ("01 02 03", Hex(records[2]));
}

// Readers show a type by its name; a number no name has stays a number.
TEST(TraceRecord, TypesAreNamedAfterTheirEnumerators) {
    const std::pair<std::uint8_t, const char*> kCases[] = {
        {trText, "Text"},   {trCallEntered, "CallEntered"}, {trEvent, "Event"}, {trScreen, "Screen"},
        {trInput, "Input"}, {trConnectionName, "ConnectionName"}, {trAid, "Aid"}, {14, "14"}, {255, "255"},
    };
    for (const auto& [type, name] : kCases) EXPECT_EQ(TraceRecordTypeName(type), name) << int{type};
}

}  // namespace
}  // namespace orv
