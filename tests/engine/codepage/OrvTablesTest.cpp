/*
 * Checks the translation tables between host and display bytes: how they are found by number or
 * name, how a load fills a pair of them, and how a custom table file or a character swap changes
 * one. A load gets two tables, out (display to host) and in (host to display), and reports success
 * as a bool. A successful load also sets process-wide tables, so the tests share that state and a
 * test that reads them loads first. Failure cases start from recognizable fill values to prove
 * that nothing was written. The last test covers the byte copy helpers and their range checks.
 */
#include "engine/codepage/OrvTables.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace orv {
namespace {

// One entry for each built-in page, 60 in all. The count is compared with BuiltInCodePages(), and
// the resource file test expects 60 files, so a new page has to be added in all of these places.
constexpr const char* kPageNames[] = {
    "CP037",  "CP037/2", "CP1025", "CP1026", "CP1047", "CP1097", "CP1112", "CP1122",   "CP1123", "CP1130",
    "CP1132", "CP1140",  "CP1141", "CP1142", "CP1143", "CP1144", "CP1145", "CP1146",   "CP1147", "CP1148",
    "CP1149", "CP1153",  "CP1154", "CP1155", "CP1156", "CP1157", "CP1158", "CP1160",   "CP1164", "CP1252",
    "CP256",  "CP273",   "CP274",  "CP275",  "CP277",  "CP278",  "CP280",  "CP284",    "CP285",  "CP297",
    "CP2975", "CP2978",  "CP2979", "CP2979/2", "CP420", "CP423", "CP424",  "CP425",    "CP4971", "CP500",
    "CP5123", "CP5348",  "CP803",  "CP850",  "CP870",  "CP871",  "CP875",  "CP880",    "CP905",  "CP924",
};

TranslationTable Filled(std::uint8_t value) {
    TranslationTable t;
    t.fill(value);
    return t;
}

// A table has 256 entries and the set drops duplicates, so 256 distinct values mean that each byte
// occurs exactly once and the table can be inverted without loss.
bool IsPermutation(const TranslationTable& t) {
    return std::set<std::uint8_t>(t.begin(), t.end()).size() == 256;
}

TEST(OrvTables, CountryRowsAndNameList) {
    const auto rows = CodePageRows();
    ASSERT_EQ(98u, rows.size());
    // The table number is held apart from the page number because the two can differ: Greece Euro
    // is page 875 but uses table 4971.
    struct Row {
        std::size_t index;
        const char* country;
        const char* page;
        int number, table, charset;
    };
    const Row kRows[] = {
        {0, "Albania", "500", 500, 500, 697},
        {34, "Greece Euro", "875", 875, 4971, 1371},
        {86, "Ukaine Euro", "1158", 1158, 1158, 1388},
        {92, "United States", "037/2", 37, 37, 697},
        {97, "Vietnamese/US", "037", 37, 37, 697},
    };
    for (const auto& r : kRows) {
        const TORVCodePage& row = rows[r.index];
        EXPECT_EQ(r.country, row.Country) << r.index;
        EXPECT_EQ(r.page, row.PageText) << r.index;
        EXPECT_EQ(r.number, row.PageNumber) << r.index;
        EXPECT_EQ(r.table, row.TableNumber) << r.index;
        EXPECT_EQ(r.charset, row.CharacterSet) << r.index;
    }
    // The name list runs parallel to the rows: index 92 is United States in both. The text is
    // built as country, blank, then the page text in brackets after CP, and that form is accepted
    // by LoadCodePage.
    const auto& names = CodePageNames();
    ASSERT_EQ(98u, names.size());
    EXPECT_EQ("United States [CP037/2]", names[92].Text);
    EXPECT_EQ("037/2", names[92].PageText);
    EXPECT_EQ("Albania [CP500]", names[0].Text);

    // Number 37 belongs to several rows, among them 92 (037/2) and 97 (037). A lookup by number
    // can give only one of them, and it has to be the Australia row with page text 037.
    const TORVCodePage* found = FindCodePage(37);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ("Australia", found->Country);
    EXPECT_EQ("037", found->PageText);
    EXPECT_EQ(nullptr, FindCodePage(1));
}

TEST(OrvTables, EveryPageAndEveryRowLoads) {
    EXPECT_EQ(std::size(kPageNames), BuiltInCodePages().size());
    for (const char* name : kPageNames) {
        TranslationTable out = Filled(0), in = Filled(0);
        EXPECT_TRUE(LoadCodePage(name, out, in)) << name;
        // The bare name CP037 is the one exception: it loads the table of CP037/2. The other names
        // load the resource of their own name. Without this case the comparison would fail for
        // CP037, whose own table differs.
        EXPECT_EQ(FindCodePageResource(name == std::string("CP037") ? "CP037/2" : name)->HostToDisplay, in) << name;
    }
    for (const auto& entry : CodePageNames()) {
        TranslationTable out{}, in{};
        EXPECT_TRUE(LoadCodePage(entry.Text, out, in)) << entry.Text;
    }
}

TEST(OrvTables, Cp037Slash2IsOneToOneLatin) {
    TranslationTable out{}, in{};
    ASSERT_TRUE(LoadCodePage("CP037/2", out, in));
    EXPECT_TRUE(IsPermutation(in));
    EXPECT_EQ(0x20, in[0x40]);
    EXPECT_EQ('A', in[0xC1]);
    for (int d = 0; d <= 9; ++d) EXPECT_EQ('0' + d, in[0xF0 + d]);
    // Going from host to display and back must return the same byte. This can hold for all 256
    // values only because the in table is a permutation, as checked above.
    for (int e = 0; e < 256; ++e) EXPECT_EQ(e, out[in[e]]) << e;
}

// CP037 is not one-to-one. Of the display values 0x80 to 0x9F only 0x85 is reached, so 31 values
// have no host byte and only 256 - 31 = 225 are in use. Host bytes such as 0x04 and 0xFF therefore
// share the display value 0x1A.
TEST(OrvTables, Cp037MapsControlsToSubAndBackToFF) {
    const CodePageResource* page = FindCodePageResource("CP037");
    ASSERT_NE(nullptr, page);
    std::set<int> reached(page->HostToDisplay.begin(), page->HostToDisplay.end());
    std::set<int> unreachable;
    for (int c = 0; c < 256; ++c) {
        if (!reached.contains(c)) unreachable.insert(c);
    }
    std::set<int> expected;
    for (int c = 0x80; c <= 0x9F; ++c) {
        if (c != 0x85) expected.insert(c);
    }
    EXPECT_EQ(expected, unreachable);
    EXPECT_EQ(0x1A, page->HostToDisplay[0x04]);  // a C1 control
    EXPECT_EQ(0x1A, page->HostToDisplay[0xFF]);

    // The bracketed name is taken literally, so this reaches "CP037" itself.
    TranslationTable out{}, in{};
    ASSERT_TRUE(LoadCodePage("Australia [CP037]", out, in));
    EXPECT_EQ(page->HostToDisplay, in);
    // At least host bytes 0x04 and 0xFF lead to 0x1A, so the way back must settle on one of them:
    // it is 0xFF. Display values that no host byte reaches get the same 0xFF.
    EXPECT_EQ(0xFF, out[0x1A]);
    for (int c : unreachable) EXPECT_EQ(0xFF, out[c]) << c;  // sent as SUB is
    EXPECT_EQ(0xC1, out['A']);
}

TEST(OrvTables, NameFormsAndUnknownNames) {
    TranslationTable out1{}, in1{}, out2{}, in2{};
    ASSERT_TRUE(LoadCodePage("CP037", out1, in1));
    ASSERT_TRUE(LoadCodePage("United States [CP037/2]", out2, in2));
    EXPECT_EQ(in1, in2);
    EXPECT_EQ(out1, out2);

    // The last name lacks its closing bracket and fails although CP1025 exists. The fills 7 and 9
    // differ from each other, so a partial write or an exchange of the two tables would show as
    // well.
    for (const char* bad : {"CP999", "", "x [", "United States [CP1025"}) {
        TranslationTable out = Filled(7), in = Filled(9);
        EXPECT_FALSE(LoadCodePage(bad, out, in)) << bad;
        EXPECT_EQ(Filled(7), out) << bad;
        EXPECT_EQ(Filled(9), in) << bad;
    }
}

TEST(OrvTables, SampleValuesAndDisplaySets) {
    struct Sample {
        const char* page;
        std::uint8_t host, display;
        int displaySet;
    };
    // Display values mean something only together with the display code page, so both are checked.
    // Host byte 0x9F shows why the page matters: it is 0x80 (euro) in CP1140 but 0xA4 (currency
    // sign) in CP037.
    const Sample kSamples[] = {
        {"CP273", 0x4A, 0xC4, 1252},   // Ä
        {"CP500", 0x4A, 0x5B, 1252},   // [
        {"CP1140", 0x9F, 0x80, 1252},  // euro sign
        {"CP037", 0x9F, 0xA4, 1252},   // currency sign
        {"CP1047", 0xAD, 0x5B, 1252},  // [
        {"CP924", 0x9F, 0x80, 1252},   // euro sign where 1047 has the currency sign
        {"CP1025", 0xB0, 0xFC, 1251},  // Cyrillic soft sign
        {"CP875", 0xB1, 0xDC, 1253},   // Greek alpha with tonos
        {"CP1160", 0x9F, 0xC8, 874},   // Thai so sala
        {"CP1164", 0x9F, 0x80, 1258},  // euro sign
        {"CP1252", 0x81, 0x81, 1252},  // identity
    };
    for (const auto& s : kSamples) {
        const CodePageResource* page = FindCodePageResource(s.page);
        ASSERT_NE(nullptr, page) << s.page;
        EXPECT_EQ(s.display, page->HostToDisplay[s.host]) << s.page;
        EXPECT_EQ(s.displaySet, page->DisplayCodePage) << s.page;
    }
    for (const char* slash2 : {"CP037/2", "CP2979/2"}) {
        EXPECT_TRUE(IsPermutation(FindCodePageResource(slash2)->HostToDisplay)) << slash2;
    }
}

// The compiled-in tables are the ones kept readable under resources/codepages.
TEST(OrvTables, CompiledTablesMatchResourceFiles) {
    const std::filesystem::path dir = std::filesystem::path(ORV_SOURCE_DIR) / "resources" / "codepages";
    std::size_t files = 0;
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
        ++files;
        std::ifstream in(file.path());
        std::string line, name;
        int display = 0;
        std::vector<int> bytes;
        // The name and display headers are recognized by their exact prefixes, 8 and 11 characters
        // long, which is where substr starts. Other lines beginning with # and empty lines are
        // skipped; the rest must be hex bytes separated by white space.
        while (std::getline(in, line)) {
            if (line.rfind("# name: ", 0) == 0) name = line.substr(8);
            if (line.rfind("# display: ", 0) == 0) display = std::stoi(line.substr(11));
            if (line.empty() || line[0] == '#') continue;
            std::istringstream row(line);
            std::string hex;
            while (row >> hex) bytes.push_back(std::stoi(hex, nullptr, 16));
        }
        const CodePageResource* page = FindCodePageResource(name);
        ASSERT_NE(nullptr, page) << file.path();
        EXPECT_EQ(page->DisplayCodePage, display) << name;
        // Comparing whole vectors also checks the length, so a resource file with fewer or more
        // than 256 bytes fails here.
        EXPECT_EQ(std::vector<int>(page->HostToDisplay.begin(), page->HostToDisplay.end()), bytes) << name;
    }
    EXPECT_EQ(60u, files);
}

TEST(OrvTables, ProcessTableFollowsLastLoadAndIsNeverTorn) {
    TranslationTable out{}, in{};
    ASSERT_TRUE(LoadCodePage("CP1025", out, in));
    EXPECT_EQ(in, ProcessHostToDisplay());

    const TranslationTable a = FindCodePageResource("CP037/2")->HostToDisplay;
    const TranslationTable b = FindCodePageResource("CP1154")->HostToDisplay;
    std::atomic<bool> torn{false};
    // The writer switches between two pages 2000 times with tables of its own, so the process-wide
    // table is the only thing it shares with the reading loop.
    std::thread writer([] {
        TranslationTable o{}, i{};
        for (int n = 0; n < 2000; ++n) LoadCodePage(n % 2 ? "CP1154" : "CP037/2", o, i);
    });
    for (int n = 0; n < 2000; ++n) {
        const TranslationTable seen = ProcessHostToDisplay();
        // Three whole tables are possible: CP1025 until the writer's first load, then either of
        // its two pages. Anything else would be a mix of two loads.
        if (seen != a && seen != b && seen != in) torn = true;
    }
    writer.join();
    EXPECT_FALSE(torn);

    SetProcessDisplayToHost(Filled(0x40));
    EXPECT_EQ(Filled(0x40), ProcessDisplayToHost());
}

// Gives each test a table file in the module's folder and removes it afterwards. The process id in
// the name keeps test processes running at the same time from using one another's file. The path
// is a plain concatenation, so ModuleFolder() has to end with a separator.
class CustomTableFile : public ::testing::Test {
protected:
    void SetUp() override {
        m_name = "orv_custom_" + std::to_string(::getpid()) + ".ini";
        m_path = ModuleFolder() + m_name;
    }
    void TearDown() override { std::filesystem::remove(m_path); }
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // test loads it. Binary mode keeps the line ends as given.
    void Write(const std::string& text) const { std::ofstream(m_path, std::ios::binary) << text; }

    std::string m_name;
    std::string m_path;
};

TEST_F(CustomTableFile, ReadsValidHexEntriesOnly) {
    Write("[Ascii-To-Ebcdic]\r\n41=C1\r\n42=c2\r\n43=C\r\n44=C1F\r\n45=G1\r\n46=\r\n"
          "[Ebcdic-To-Ascii]\r\nC1=41\r\n");
    TranslationTable out = Filled(0), in = Filled(0);
    ASSERT_TRUE(LoadCodePageFile(m_path, out, in));
    // Bytes without a valid entry map to themselves, not to the earlier fill of 0. So 43, 44, 45
    // and 46, whose values are not exactly two hex digits, stay identity, while the lower-case c2
    // counts.
    TranslationTable identity;
    for (int c = 0; c < 256; ++c) identity[c] = static_cast<std::uint8_t>(c);
    TranslationTable expectedOut = identity;
    expectedOut[0x41] = 0xC1;
    expectedOut[0x42] = 0xC2;
    EXPECT_EQ(expectedOut, out);
    TranslationTable expectedIn = identity;
    expectedIn[0xC1] = 0x41;
    EXPECT_EQ(expectedIn, in);
}

TEST_F(CustomTableFile, BareNameIsFoundBesideTheModule) {
    Write("[Ascii-To-Ebcdic]\n41=C1\n");
    const auto cwd = std::filesystem::current_path();
    // The working directory is moved away so that the bare name can be found only through the
    // module's folder. It is restored before the assertion, because a failing ASSERT leaves the
    // function at once.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    TranslationTable out{}, in{};
    const bool loaded = LoadCodePageFile(m_name, out, in);
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(0xC1, out[0x41]);
}

TEST_F(CustomTableFile, BackslashPathAndMissingFileChangeNothingElse) {
    Write("[Ascii-To-Ebcdic]\n41=C1\n");
    const auto cwd = std::filesystem::current_path();
    // Here the file is reachable through the working directory, so the load succeeds only if the
    // backslash after the dot is taken as a path separator.
    std::filesystem::current_path(ModuleFolder());
    TranslationTable out{}, in{};
    const bool loaded = LoadCodePageFile(".\\" + m_name, out, in);
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(0xC1, out[0x41]);

    TranslationTable keepOut = Filled(3), keepIn = Filled(4);
    EXPECT_FALSE(LoadCodePageFile("", keepOut, keepIn));
    EXPECT_FALSE(LoadCodePageFile("no_such_table.ini", keepOut, keepIn));
    EXPECT_EQ(Filled(3), keepOut);
    EXPECT_EQ(Filled(4), keepIn);
}

TEST(OrvTables, SwapCharactersExchangesBothDirections) {
    TranslationTable out{}, in{};
    ASSERT_TRUE(LoadCodePage("CP037/2", out, in));
    // Before the swap A is 0xC1 and B is 0xC2. Both tables must change together, or a character
    // typed and sent would come back as the other one.
    SwapCharacters(out, in, 'A', 'B');
    EXPECT_EQ(0xC2, out['A']);
    EXPECT_EQ(0xC1, out['B']);
    EXPECT_EQ('B', in[0xC1]);
    EXPECT_EQ('A', in[0xC2]);
}

TEST(OrvTables, ByteCopiesCheckTheirRanges) {
    std::vector<std::uint8_t> bytes = StrToBytes("abcdef");
    EXPECT_EQ((std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'}), bytes);

    // The arguments after the target are count, then target position: two characters from index 1
    // of XYZ, which are Y and Z, go to bytes 3 and 4. Positions are zero-based.
    CopyStrToBytes("XYZ", 1, bytes, 2, 3);
    EXPECT_EQ((std::vector<std::uint8_t>{'a', 'b', 'c', 'Y', 'Z', 'f'}), bytes);
    std::string text = "......";
    // Here the count comes before the target position: three bytes from index 2 (c, Y, Z) go to
    // text index 1. The form without a target position writes at the start of the text.
    CopyBytesToStr(bytes, 2, 3, 1, text);
    EXPECT_EQ(".cYZ..", text);
    CopyBytesToStr(bytes, 0, 2, text);
    EXPECT_EQ("abYZ..", text);
    std::vector<std::uint8_t> dst(4, 0xEE);
    CopyByteArray(bytes, 4, 2, 2, dst);
    EXPECT_EQ((std::vector<std::uint8_t>{0xEE, 0xEE, 'Z', 'f'}), dst);
    FillBytes(dst, 1, 2);
    EXPECT_EQ((std::vector<std::uint8_t>{0xEE, 0, 0, 'f'}), dst);
    ZeroByteArray(dst, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(4, 0), dst);

    // Each call oversteps a range: characters 2 and 3 of a three-character text, seven bytes of
    // six, a copy that would end at 5 in a four-byte target. FillBytes refuses position 5 even
    // with a last argument of 0.
    EXPECT_THROW(CopyStrToBytes("XYZ", 2, bytes, 2, 0), std::out_of_range);
    EXPECT_THROW(CopyBytesToStr(bytes, 0, 7, 0, text), std::out_of_range);
    EXPECT_THROW(CopyByteArray(bytes, 0, 2, 3, dst), std::out_of_range);
    EXPECT_THROW(FillBytes(dst, 5, 0), std::out_of_range);
    EXPECT_THROW(ZeroByteArray(dst, 5), std::out_of_range);
}

}  // namespace
}  // namespace orv
