#include "workbench/shell/TraceSessionList.h"

#include "platform/Filer.h"

#include <gtest/gtest.h>

#include <functional>

namespace orv {
namespace {

std::vector<std::uint8_t> List(const std::function<void(FilerWriter&)>& entries) {
    FilerWriter writer(FilerStringMode::Bytes);
    writer.WriteListBegin();
    entries(writer);
    writer.WriteListEnd();
    return writer.Take();
}

void Entry(FilerWriter& writer, const std::string& name, int endDate = 0) {
    writer.WriteInteger(46000);
    writer.WriteInteger(3600000);
    writer.WriteString(name);
    writer.WriteInteger(endDate);
    writer.WriteInteger(endDate ? 7200000 : 0);
}

TEST(TraceSessionListTest, ReadsTheEntriesInOrder) {
    const auto message = List([](FilerWriter& w) {
        Entry(w, "Session 1", 46001);
        Entry(w, std::string(kMaxTraceNameBytes, 'n'));
    });
    ASSERT_TRUE(IsTraceSessionList(message));
    const auto entries = ReadTraceSessionList(message);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (TraceSessionEntry{46000, 3600000, "Session 1", 46001, 7200000}));
    EXPECT_EQ(entries[1].name.size(), kMaxTraceNameBytes);
    EXPECT_EQ(entries[1].endDate, 0);
    EXPECT_TRUE(ReadTraceSessionList(List([](FilerWriter&) {})).empty());
}

TEST(TraceSessionListTest, ARecordIsNoList) {
    FilerWriter record;
    record.WriteInteger(46000);
    record.WriteInteger(0);
    EXPECT_FALSE(IsTraceSessionList(record.Bytes()));
    EXPECT_FALSE(IsTraceSessionList({}));
    EXPECT_THROW(ReadTraceSessionList(record.Bytes()), ETraceSessionList);
}

TEST(TraceSessionListTest, RefusesWhatIsOutOfBoundsOrMalformed) {
    auto cut = List([](FilerWriter& w) { Entry(w, "Session 1"); });
    cut.resize(cut.size() - 3);
    auto trailing = List([](FilerWriter& w) { Entry(w, "Session 1"); });
    trailing.push_back(0);
    const auto longName = List([](FilerWriter& w) { Entry(w, std::string(kMaxTraceNameBytes + 1, 'n')); });
    const auto tooMany = List([](FilerWriter& w) {
        for (std::size_t i = 0; i <= kMaxTraceSessions; ++i) Entry(w, "S");
    });
    const auto nameNoString = List([](FilerWriter& w) {
        w.WriteInteger(1);
        w.WriteInteger(2);
        w.WriteInteger(3);
        w.WriteInteger(4);
        w.WriteInteger(5);
    });
    const std::vector<std::uint8_t> unended{1};
    for (const auto& message : {cut, trailing, longName, tooMany, nameNoString, unended}) {
        EXPECT_THROW(ReadTraceSessionList(message), ETraceSessionList);
    }
    // Exactly as many as allowed is read.
    const auto most = List([](FilerWriter& w) {
        for (std::size_t i = 0; i < kMaxTraceSessions; ++i) Entry(w, "S");
    });
    EXPECT_EQ(ReadTraceSessionList(most).size(), kMaxTraceSessions);
}

}  // namespace
}  // namespace orv
