// Dump files as the engine's log writes them, read back: which entries are listed, their
// headers, and what each entry's lines decode to, with the check texts of bad lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/log/OrvLogg.h"
#include "tests/support/TestFolder.h"
#include "workbench/shell/DumpFile.h"

namespace orv {
namespace dumpfiletest {

struct Dump {
    std::string title;
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> Counting(std::size_t count, std::uint8_t skip = 0xFF) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; bytes.size() < count; ++i)
        if (static_cast<std::uint8_t>(i) != skip) bytes.push_back(static_cast<std::uint8_t>(i));
    return bytes;
}

// The dumps through the engine's own writer, the file's text returned.
std::string Written(const std::vector<Dump>& dumps) {
    TestFolder folder("dumpfile");
    const std::string path = folder.Path("dump.dat");
    {
        CLogg log;
        log.SetFileName(path);
        log.SetLevel(9);
        for (const Dump& dump : dumps) log.WriteDump(6, dump.title, false, dump.bytes);
        log.Flush();
    }
    DumpFile file;
    std::string error;
    EXPECT_TRUE(file.LoadFromFile(path, error)) << error;
    std::string text;
    for (std::size_t i = 0; i < file.LineCount(); ++i) text.append(file.Line(i)).append("\r\n");
    return text;
}

std::string Replace(std::string text, std::string_view what, std::string_view with) {
    const auto at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

TEST(DumpFile, ListsTheReceivedEntriesWithTheirHeaders) {
    DumpFile file(Written({{"DATA STREAM RECEIVED (EBCDIC): 20 BYTES", Counting(20)},
                           {"DATA STREAM SENT (EBCDIC): 3 BYTES", Counting(3)},
                           {"TN STREAM RECEIVED (ASCII): 3 BYTES", {0xFF, 0xFD, 0x18}}}));
    const auto entries = file.IndexEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Title, "DATA STREAM RECEIVED (EBCDIC)");
    EXPECT_EQ(entries[0].Size, "20 BYTES");
    EXPECT_EQ(entries[0].Time.size(), 12u);
    EXPECT_EQ(entries[0].Time[2], '.');
    EXPECT_EQ(entries[0].Header.rfind("T:", 0), 0u);
    EXPECT_EQ(entries[0].LastLine - entries[0].FirstLine, 1) << "two data lines";
    EXPECT_EQ(entries[1].Title, "TN STREAM RECEIVED (ASCII)");
    EXPECT_EQ(file.ShowEntry(entries[0]).Bytes.size(), 22u);
}

struct EntryCase {
    const char* name;
    std::vector<Dump> dumps;
    // Applied to the written text; empty: none.
    std::string from, to;
    int listed;
    std::vector<std::string> results;  // of the first listed entry
    std::size_t bytes;                 // it decodes to
    std::string sent;
};

std::vector<EntryCase> EntryCases() {
    const std::string bad3 = "Error linea:   3 -> 00000031 no es una direcci\xF3n v\xE1lida";
    return {
        {"three rulers and no fourth", {{"DATA STREAM RECEIVED (EBCDIC): 4 BYTES", Counting(4)}},
         std::string(77, '=') + "\r\n\r\n", "\r\n", 0, {}, 0, ""},
        {"TN STREAM SENT is not listed", {{"TN STREAM SENT (ASCII): 3 BYTES", {0xFF, 0xFB, 0x18}}}, "", "", 0, {}, 0,
         ""},
        {"TN STREAM RECEIVED: 0xFF kept single, no IAC EOR",
         {{"TN STREAM RECEIVED (ASCII): 5 BYTES", {0xFF, 0xFD, 0x18, 0xFF, 0xEF}}},
         "",
         "",
         1,
         {},
         5,
         "5 bytes enviados"},
        {"wrong address on line 3", {{"DATA STREAM RECEIVED (EBCDIC): 64 BYTES", Counting(64)}}, "00000030 |",
         "00000031 |", 1, {bad3}, 48 + 2, "48 bytes enviados"},
        {"100 bytes of DATA STREAM", {{"DATA STREAM RECEIVED (EBCDIC): 100 BYTES", Counting(100)}}, "", "", 1, {},
         102, "100 bytes enviados"},
        {"a doubled 0xFF", {{"DATA STREAM RECEIVED (EBCDIC): 3 BYTES", {0x40, 0xFF, 0x40}}}, "", "", 1, {}, 6,
         "4 bytes enviados"},
        {"odd hex count", {{"DATA STREAM RECEIVED (EBCDIC): 3 BYTES", {0x40, 0x41, 0x42}}}, "40 41 42", "40 41 4",
         1, {"Error linea:   0 -> 40414 no es una linea de datos v\xE1lida"}, 2, "0 bytes enviados"},
        {"bad hex digit, the line's rest not decoded", {{"DATA STREAM RECEIVED (EBCDIC): 3 BYTES", {0x40, 0x41, 0x42}}},
         "40 41 42", "40 4G 42", 1, {"Error linea:   0 -> G no es un hexadecimal v\xE1lido"}, 1 + 2,
         "1 bytes enviados"},
        {"lower-case hex and address", {{"DATA STREAM RECEIVED (EBCDIC): 176 BYTES", Counting(176)}},
         "000000A0 | A0 A1", "000000a0 | a0 a1", 1, {}, 176 + 2, "176 bytes enviados"},
        {"more than 16384 bytes", {{"DATA STREAM RECEIVED (EBCDIC): 20000 BYTES", std::vector<std::uint8_t>(20000, 0xFF)}},
         "", "", 1, {}, 40002, "40000 bytes enviados"},
    };
}

TEST(DumpFile, EdgeCases) {
    for (const EntryCase& c : EntryCases()) {
        SCOPED_TRACE(c.name);
        std::string text = Written(c.dumps);
        if (!c.from.empty()) text = Replace(text, c.from, c.to);
        DumpFile file(text);
        const auto entries = file.IndexEntries();
        ASSERT_EQ(static_cast<int>(entries.size()), c.listed);
        if (entries.empty()) continue;
        const ShownEntry shown = file.ShowEntry(entries[0]);
        EXPECT_EQ(shown.Results, c.results);
        EXPECT_EQ(shown.Bytes.size(), c.bytes);
        EXPECT_EQ(DumpFile::SentText(shown), c.sent);
        EXPECT_EQ(shown.Lines.size(), static_cast<std::size_t>(entries[0].LastLine - entries[0].FirstLine + 1));
        EXPECT_TRUE(entries[0].Date.empty());
        EXPECT_EQ(DumpFile::HintText(entries[0]).rfind("Fecha: \n", 0), 0u);
    }
}

TEST(DumpFile, DecodesTheBytesAsWritten) {
    const std::vector<std::uint8_t> bytes = {0x00, 0x00, 0x00, 0x00, 0x01, 0xF5, 0xC3, 0x11, 0x40, 0x40, 0x1D,
                                             0xF0, 0xFF, 0x7F, 0x80, 0x0D, 0x0A, 0x00};
    DumpFile data(Written({{"DATA STREAM RECEIVED (EBCDIC): 18 BYTES", bytes}}));
    std::vector<std::uint8_t> expected = bytes;
    expected.insert(expected.begin() + 13, 0xFF);
    expected.push_back(0xFF);
    expected.push_back(0xEF);
    EXPECT_EQ(data.ShowEntry(data.IndexEntries().at(0)).Bytes, expected);

    DumpFile tn(Written({{"TN STREAM RECEIVED (EBCDIC): 18 BYTES", bytes}}));
    EXPECT_EQ(tn.ShowEntry(tn.IndexEntries().at(0)).Bytes, bytes);
}

TEST(DumpFile, AnUnreadableFileKeepsTheLines) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    const struct {
        std::string path;
        const char* error;
    } kCases[] = {{"/nonexistent/dump.dat", "No such file or directory"}, {folder, "Is a directory"}};
    for (const auto& c : kCases) {
        DumpFile file("a\r\nb\nc");
        EXPECT_EQ(file.LineCount(), 3u);
        std::string error;
        EXPECT_FALSE(file.LoadFromFile(c.path, error)) << c.path;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(file.LineCount(), 3u);
        EXPECT_EQ(file.Line(2), "c");
    }
}

TEST(DumpFile, HeaderWithoutTitleSeparatorIsDropped) {
    const std::string rule = std::string(77, '=') + "\r\n";
    DumpFile file(rule + "T:01.02.03.004 I:00001 DATA STREAM RECEIVED\r\n" + rule + "ADDRESS\r\n" + rule + rule);
    EXPECT_TRUE(file.IndexEntries().empty());
    DumpFile empty(rule + "T:01.02.03.004 I:00001 DATA STREAM RECEIVED (EBCDIC): 0 BYTES\r\n" + rule + "ADDRESS\r\n" +
                   rule + rule);
    const auto entries = empty.IndexEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(DumpFile::SentText(empty.ShowEntry(entries[0])), "0 bytes enviados");
    EXPECT_EQ(empty.ShowEntry(entries[0]).Bytes.size(), 2u);
}

}  // namespace dumpfiletest
}  // namespace orv
