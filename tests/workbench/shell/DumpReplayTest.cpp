// Replayed dump entries in an unconnected 3270 session bound for replay: the bytes take the
// road of received ones with or without their TN3270E header, binding and unbinding keep
// the connection state honest, and a failing replay drops the unfinished record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/session/OrvComApi.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "workbench/shell/DumpReplay.h"

namespace orv {
namespace dumpreplaytest {

// Erase/write, WCC, SBA to row 1 column 1, "HELLO" in EBCDIC.
const std::vector<std::uint8_t> kWrite = {0xF5, 0xC3, 0x11, 0x40, 0x40, 0xC8, 0xC5, 0xD3, 0xD3, 0xD6};
const std::vector<std::uint8_t> kHeader = {0x00, 0x00, 0x00, 0x00, 0x01};

ShownEntry Shown(std::vector<std::uint8_t> bytes, bool appendEor) {
    ShownEntry shown;
    shown.Bytes = std::move(bytes);
    if (appendEor) {
        shown.Bytes.push_back(0xFF);
        shown.Bytes.push_back(0xEF);
        shown.AppendedEor = true;
    }
    return shown;
}

TDetailDump Entry(const char* title) {
    TDetailDump entry;
    entry.Title = title;
    return entry;
}

std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DumpReplay, RecordsWithAndWithoutHeaderAndTelnetBytesShowTheirScreen) {
    struct Case {
        const char* name;
        const char* title;
        std::vector<std::uint8_t> bytes;
        bool appendEor;
    };
    const Case cases[] = {
        {"under TN3270E", "DATA STREAM RECEIVED (EBCDIC)", Join(kHeader, kWrite), true},
        {"SSCP-LU data under TN3270E", "DATA STREAM RECEIVED (EBCDIC)",
         Join({0x07, 0x00, 0x00, 0x00, 0x02}, {0xC8, 0xC5, 0xD3, 0xD3, 0xD6}), true},
        {"without TN3270E", "DATA STREAM RECEIVED (EBCDIC)", kWrite, true},
        {"TN STREAM with IAC EOR", "TN STREAM RECEIVED (EBCDIC)", Join(kWrite, {0xFF, 0xEF}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = TOrvComApi::Make<TOrv3270E>();
        ASSERT_FALSE(session->IsConnected());
        ASSERT_TRUE(session->BindReplay());
        EXPECT_TRUE(session->IsConnected());
        int screens = 0;
        session->OnScreenChange = [&](TOrvComApi&) { ++screens; };
        EXPECT_TRUE(ReplayDumpEntry(*session, Entry(c.title), Shown(c.bytes, c.appendEor)));
        EXPECT_EQ(session->GetScreenRow(1).substr(0, 6), "HELLO ");
        EXPECT_GE(screens, 1);
        EXPECT_EQ(session->PendingCount(), 0);
        session->UnbindReplay();
        EXPECT_FALSE(session->IsConnected());
        EXPECT_FALSE(session->BinaryMode());
        EXPECT_FALSE(session->Tn3270eMode());
    }
}

TEST(DumpReplay, AHeaderRecordAfterAPlainOneSwitchesTheModeBack) {
    auto session = TOrvComApi::Make<TOrv3270E>();
    ASSERT_TRUE(session->BindReplay());
    const TDetailDump entry = Entry("DATA STREAM RECEIVED (EBCDIC)");
    ASSERT_TRUE(ReplayDumpEntry(*session, entry, Shown(kWrite, true)));
    EXPECT_FALSE(session->Tn3270eMode());
    std::vector<std::uint8_t> other = Join(kHeader, kWrite);
    other[other.size() - 5] = 0xC1;  // "AELLO"
    ASSERT_TRUE(ReplayDumpEntry(*session, entry, Shown(other, true)));
    EXPECT_TRUE(session->Tn3270eMode());
    EXPECT_EQ(session->GetScreenRow(1).substr(0, 5), "AELLO");
}

// A 5250 record: Put/Get, clear unit, write to display, SBA row 1 column 2, "HELLO".
const std::vector<std::uint8_t> k5250Write = {0x00, 0x18, 0x12, 0xA0, 0x00, 0x00, 0x04, 0x00, 0x00, 0x03, 0x04, 0x40,
                                              0x04, 0x11, 0x00, 0x08, 0x11, 0x01, 0x02, 0xC8, 0xC5, 0xD3, 0xD3, 0xD6};

TEST(DumpReplay, ARecordGoesOnlyIntoASessionOfItsKind) {
    const TDetailDump entry = Entry("DATA STREAM RECEIVED (EBCDIC)");
    const struct {
        const char* name;
        std::vector<std::uint8_t> record;
        DumpKind kind;
    } kRecords[] = {{"3270", kWrite, DumpKind::Display3270},
                    {"3270 under TN3270E", Join(kHeader, kWrite), DumpKind::Display3270},
                    {"5250", k5250Write, DumpKind::Display5250}};
    for (const auto& c : kRecords) {
        SCOPED_TRACE(c.name);
        const ShownEntry shown = Shown(c.record, true);
        EXPECT_EQ(EntryKind(entry, shown), c.kind);
        EXPECT_EQ(EntryKind(Entry("TN STREAM RECEIVED (EBCDIC)"), shown), DumpKind::Unknown) << "a block tells nothing";
        auto display3270 = TOrvComApi::Make<TOrv3270E>();
        auto display5250 = TOrvComApi::Make<TOrv5250>();
        for (TOrvTelnet* session : {static_cast<TOrvTelnet*>(display3270.get()), static_cast<TOrvTelnet*>(display5250.get())}) {
            ASSERT_TRUE(session->BindReplay());
            const bool same = SessionKind(*session) == c.kind;
            EXPECT_EQ(ReplayDumpEntry(*session, entry, shown), same);
            const std::string row = session->GetScreenRow(1);
            EXPECT_EQ(row.find("HELLO") != std::string::npos, same) << row;
            EXPECT_EQ(session->PendingCount(), 0);
            session->UnbindReplay();
        }
    }
}

// A data log of the given entries, each a title and its bytes, as the engine writes one.
std::string DataLog(const std::vector<std::pair<const char*, std::vector<std::uint8_t>>>& entries) {
    const std::string rule(77, '=');
    std::string text;
    for (const auto& [title, bytes] : entries) {
        text += rule + "\r\nT:10.11.12.131 I:00042 " + title + "\r\n" + rule + "\r\nADDRESS  | columns\r\n" + rule + "\r\n";
        for (std::size_t at = 0; at < bytes.size(); at += 16) {
            char line[80];
            std::snprintf(line, sizeof line, "%08zX | ", at);
            text += line;
            for (std::size_t i = at; i < std::min(at + 16, bytes.size()); ++i) {
                std::snprintf(line, sizeof line, "%02X ", bytes[i]);
                text += line;
            }
            text += "\r\n";
        }
        text += rule + "\r\n\r\n";
    }
    return text;
}

TEST(DumpReplay, AFileIsOfTheKindOfItsFirstRecord) {
    const std::vector<std::uint8_t> negotiation = {0xFF, 0xFD, 0x18};
    const struct {
        const char* name;
        std::vector<std::pair<const char*, std::vector<std::uint8_t>>> entries;
        DumpKind kind;
    } kCases[] = {
        {"negotiation, then a 5250 record", {{"TN STREAM RECEIVED (ASCII): 3 BYTES", negotiation},
                                             {"DATA STREAM RECEIVED (EBCDIC): 24 BYTES", k5250Write}},
         DumpKind::Display5250},
        {"a 3270 record, then a 5250 one", {{"DATA STREAM RECEIVED (EBCDIC): 10 BYTES", kWrite},
                                            {"DATA STREAM RECEIVED (EBCDIC): 24 BYTES", k5250Write}},
         DumpKind::Display3270},
        {"negotiation alone", {{"TN STREAM RECEIVED (ASCII): 3 BYTES", negotiation}}, DumpKind::Unknown},
    };
    for (const auto& c : kCases) {
        const DumpFile file(DataLog(c.entries));
        EXPECT_EQ(FileKind(file, file.IndexEntries()), c.kind) << c.name;
    }
}

// Fails after the bytes went in, as a fault in the session's own handling would.
class FailingSession final : public TOrv3270E {
public:
    bool NewData(std::span<const std::uint8_t> bytes) override {
        TOrv3270E::NewData(bytes);
        throw std::runtime_error("replay fault");
    }
};

TEST(DumpReplay, AFailingReplayDropsTheUnfinishedRecord) {
    auto session = TOrvComApi::Make<FailingSession>();
    ASSERT_TRUE(session->BindReplay());
    // No IAC EOR: the record stays pending in the stream.
    EXPECT_FALSE(ReplayDumpEntry(*session, Entry("TN STREAM RECEIVED (EBCDIC)"), Shown(kWrite, false)));
    EXPECT_EQ(session->PendingCount(), 0);
    EXPECT_TRUE(session->IsConnected()) << "still bound";
}

TEST(DumpReplay, UnbindingDropsAnUnfinishedRecordAndRestoresTheMachine) {
    auto session = TOrvComApi::Make<TOrv3270E>();
    ASSERT_TRUE(session->BindReplay());
    EXPECT_TRUE(session->BinaryMode());
    ASSERT_TRUE(ReplayDumpEntry(*session, Entry("TN STREAM RECEIVED (EBCDIC)"), Shown(kWrite, false)));
    EXPECT_EQ(session->PendingCount(), static_cast<int>(kWrite.size()));
    session->UnbindReplay();
    EXPECT_EQ(session->PendingCount(), 0);
    EXPECT_FALSE(session->BinaryMode());
    EXPECT_FALSE(session->IsConnected());
}

}  // namespace dumpreplaytest
}  // namespace orv
