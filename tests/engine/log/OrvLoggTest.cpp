/*
 * Checks the log classes at file level: line and dump layout, level filtering, renaming, day
 * change, locking between threads and file permissions. A log gets a name and a level first and
 * creates its file with the first line that passes the filter, so the tests set those up, write,
 * and then read the file back. The dated log also works out its name from the current date when it
 * writes. Time and thread id come from replaceable sources, which makes whole files comparable.
 */
#include "engine/log/OrvLogg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/LogTestSupport.h"
#include "engine/log/OrvFechaLogg.h"
#include "engine/codepage/OrvTables.h"

namespace orv {
namespace {

using testing::FileHeader;
using testing::LocalTimePoint;
using testing::ReadFile;

// The 77 signs are the width of a full dump row: 11 for the address and its bar, 48 for sixteen
// bytes, 2 for the second bar and 16 for the text.
const std::string kRule = std::string(77, '=') + "\r\n";
// The "%d" is expected literally, because the dump writes its title without filling in the count.
const std::string kDumpHead = kRule + "T:14.03.07.125 I:04212 DATA STREAM SENT (EBCDIC): %d BYTES\r\n" + kRule +
                              "ADDRESS  | 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F | 0123456789ABCDEF\r\n" +
                              kRule;
const std::string kDumpTail = kRule + "\r\n";

class CLoggTest : public testing::LogFixture {
protected:
    void Make(int level) {
        m_log.SetFileName(Path("t.log"));
        m_log.SetLevel(level);
    }
    // Cuts off the header so that a test compares just its own lines. On text shorter than the
    // header substr throws, so something must have been logged before.
    std::string Body() const { return ReadFile(m_dir / "t.log").substr(FileHeader().size()); }

    CLogg m_log;
};

TEST_F(CLoggTest, TimestampedLineFormat) {
    struct Case {
        std::uint32_t thread;
        int hour, minute, second, ms;
        const char* text;
        const char* line;
    };
    // The thread id takes exactly five digits: 123456789 keeps its last five, 56789, and 0 is
    // padded to 00000.
    const Case kCases[] = {
        {4212, 14, 3, 7, 125, "Notify event ceScreenChanged", "T:14.03.07.125 I:04212 Notify event ceScreenChanged"},
        {123456789, 9, 0, 0, 5, "x", "T:09.00.00.005 I:56789 x"},
        {0, 0, 0, 0, 0, "", "T:00.00.00.000 I:00000 "},
    };
    Make(4);
    std::string expected = FileHeader();
    for (const auto& c : kCases) {
        SetTime(LocalTimePoint(2026, 12, 14, c.hour, c.minute, c.second, c.ms));
        // The id is captured by value, since the source stays installed after this loop round has
        // ended.
        ThreadId::SetSource([t = c.thread] { return t; });
        m_log.LogTime(1, c.text);
        expected += std::string(c.line) + "\r\n";
    }
    m_log.LogLine(1, "plain");
    expected += "plain\r\n";
    EXPECT_EQ(expected, ReadFile(m_dir / "t.log"));
}

TEST_F(CLoggTest, LevelFiltersLines) {
    struct Case {
        int fileLevel, lineLevel;
        bool written;
    };
    // A line passes when its level lies between 0 and the file level. The last two cases are the
    // edges: -1 fails even at file level 9, and file level 0 drops a level 0 line too.
    const Case kCases[] = {{5, 5, true}, {4, 5, false}, {4, 4, true}, {4, 0, true}, {9, -1, false}, {0, 0, false}};
    for (const auto& c : kCases) {
        // Without this, a file left by an earlier case would make a filtered line look written.
        std::filesystem::remove(m_dir / "t.log");
        CLogg log;
        log.SetFileName(Path("t.log"));
        log.SetLevel(c.fileLevel);
        log.LogTime(c.lineLevel, "line");
        EXPECT_EQ(c.written, std::filesystem::exists(m_dir / "t.log")) << c.fileLevel << "/" << c.lineLevel;
        EXPECT_EQ(c.written, log.IsOpen());
    }
}

TEST_F(CLoggTest, LevelChangeIsLoggedWhenOpen) {
    Make(4);
    // This line opens the file. SetLevel in Make ran while it was closed and so left no trace,
    // whereas the change from 4 to 6 below is logged.
    m_log.LogLine(1, "first");
    m_log.SetLevel(6);
    EXPECT_EQ("first\r\n"
              "T:14.03.07.125 I:04212 Cambio de Nivel de Level\r\n"
              "T:14.03.07.125 I:04212 Level anterior: 4\r\n"
              "T:14.03.07.125 I:04212 Level nuevo   : 6\r\n",
              Body());
}

TEST_F(CLoggTest, EmptyDumpHasFrameOnly) {
    Make(6);
    m_log.WriteDump(6, "DATA STREAM SENT (EBCDIC): %d BYTES", false, {});
    EXPECT_EQ(kDumpHead + kDumpTail, Body());
}

TEST_F(CLoggTest, SeventeenByteDumpUntranslated) {
    Make(6);
    // Seventeen bytes give one full row and a second row with a single byte. Values below 0x20
    // show as a dot, while 0x7F and above pass through raw when no translation is asked for.
    const std::vector<std::uint8_t> bytes = {0xC1, 0x0A, 0x40, 0xF1, 0x00, 0x41, 0x7F, 0x80, 0xFF,
                                             0x1F, 0x20, 0x61, 0xC2, 0x4B, 0x5A, 0x30, 0xF9};
    m_log.WriteDump(6, "DATA STREAM SENT (EBCDIC): %d BYTES", false, bytes);
    // The second address is hexadecimal 10, and blanks fill the 15 unused cells so that the bars
    // stay aligned.
    const std::string lines =
        "00000000 | C1 0A 40 F1 00 41 7F 80 FF 1F 20 61 C2 4B 5A 30 | \xC1.@\xF1.A\x7F\x80\xFF. a\xC2KZ0\r\n"
        "00000010 | F9                                              | \xF9               \r\n";
    EXPECT_EQ(kDumpHead + lines + kDumpTail, Body());
}

TEST_F(CLoggTest, TranslatedDumpUsesProcessTable) {
    TranslationTable out{}, in{};
    ASSERT_TRUE(LoadCodePage("CP037", out, in));
    Make(6);
    // In CP037 these are "A", a line feed, a blank and "1". Translation comes before the check for
    // control characters: 0x25 is harmless as a raw value but becomes a line feed and so prints as
    // a dot.
    const std::vector<std::uint8_t> bytes = {0xC1, 0x25, 0x40, 0xF1};
    m_log.LogDump(6, "DATA STREAM SENT (EBCDIC): %d BYTES", bytes);
    const std::string line =
        "00000000 | C1 25 40 F1                                     | A. 1            \r\n";
    EXPECT_EQ(kDumpHead + line + kDumpTail, Body());
}

TEST_F(CLoggTest, ParameterLine) {
    Make(4);
    LogParams(m_log, 4, "TOrvTelnet.SSLVerifyPeer -->",
              {{"Error", 20}, {"Depth", std::int64_t{-1}}, {"ItsOk", "False"}, {"Flag", true}, {"C", 'z'}});
    EXPECT_EQ("T:14.03.07.125 I:04212 TOrvTelnet.SSLVerifyPeer -->  Error=20 Depth=-1 ItsOk=False Flag=true C=z\r\n",
              Body());
}

TEST_F(CLoggTest, RenameReopensUnderNewName) {
    Make(4);
    m_log.LogLine(1, "one");
    m_log.SetFileName(Path("u.log"));
    // Renaming an open log reopens it at once, before another line is written.
    EXPECT_TRUE(m_log.IsOpen());
    m_log.LogLine(1, "two");
    EXPECT_EQ(FileHeader() + "one\r\n", ReadFile(m_dir / "t.log"));
    EXPECT_EQ(FileHeader() + "two\r\n", ReadFile(m_dir / "u.log"));
}

TEST_F(CLoggTest, UncreatableFileStaysClosed) {
    // Missing parent folders are not created. The line is then dropped without an exception and
    // the log stays closed.
    m_log.SetFileName(Path("no/such/folder/t.log"));
    m_log.SetLevel(4);
    m_log.LogLine(1, "lost");
    EXPECT_FALSE(m_log.IsOpen());
}

TEST_F(CLoggTest, LinesOfThreadsNeverInterleave) {
    ThreadId::SetSource({});
    Make(4);
    // Each thread writes one repeated letter, so a torn or mixed line matches neither string.
    const std::string a(300, 'a'), b(300, 'b');
    std::thread other([&] {
        for (int i = 0; i < 300; ++i) m_log.LogLine(1, b);
    });
    for (int i = 0; i < 300; ++i) m_log.LogLine(1, a);
    // Joining first ensures that both threads have written their 300 lines before the file is
    // read.
    other.join();
    std::istringstream body(Body());
    std::string line;
    int count = 0;
    while (std::getline(body, line)) {
        ++count;
        // getline removes "\n" but leaves "\r", hence the added character.
        EXPECT_TRUE(line == a + "\r" || line == b + "\r") << line.substr(0, 20);
    }
    EXPECT_EQ(600, count);
}

TEST_F(CLoggTest, DatedLogSwitchesFileAfterMidnight) {
    SetTime(LocalTimePoint(2026, 12, 31, 23, 59, 59, 900));
    CFechaLogg log(4, "LOG", "mod_", m_dir.string());
    EXPECT_EQ("mod_261231.LOG", log.ShortName());
    log.LogTime(1, "before");
    // Just 150 ms later, but in a new year: the name goes from 261231 to 270101 with the next
    // write, and the new file gets its own header.
    SetTime(LocalTimePoint(2027, 1, 1, 0, 0, 0, 50));
    log.LogTime(1, "after");
    EXPECT_EQ("mod_270101.LOG", log.ShortName());
    EXPECT_EQ((m_dir / "mod_270101.LOG").string(), log.FileName());
    EXPECT_EQ(FileHeader() + "T:23.59.59.900 I:04212 before\r\n", ReadFile(m_dir / "mod_261231.LOG"));
    EXPECT_EQ(FileHeader() + "T:00.00.00.050 I:04212 after\r\n", ReadFile(m_dir / "mod_270101.LOG"));
}

TEST_F(CLoggTest, DatedDumpAlsoSwitchesDay) {
    SetTime(LocalTimePoint(2026, 12, 31, 23, 59, 59, 900));
    // The folder ends in "/" here and has no delimiter in the test above; both forms must work.
    CFechaLogg dat(6, "DAT", "mod_", m_dir.string() + "/");
    dat.WriteDump(6, "t", false, {});
    SetTime(LocalTimePoint(2027, 1, 1, 0, 0, 1, 0));
    dat.WriteDump(6, "t", false, {});
    EXPECT_TRUE(std::filesystem::exists(m_dir / "mod_261231.DAT"));
    EXPECT_TRUE(std::filesystem::exists(m_dir / "mod_270101.DAT"));
}

// Logs hold host data, so a new log file is for its owner alone, whatever the umask lets
// through: the plain log, the dated text log, and the dated dump of the next day.
TEST_F(CLoggTest, NewFilesAreReadableByTheOwnerOnly) {
    // The umask belongs to the whole process, so the destructor puts it back even when an ASSERT
    // leaves the test early. It must be cleared before the first write, because that is when the
    // files are created.
    struct UmaskScope {
        mode_t old = ::umask(0);
        ~UmaskScope() { ::umask(old); }
    } permissive;
    Make(4);
    m_log.LogLine(1, "plain");
    CFechaLogg text(4, "LOG", "mod_", m_dir.string());
    text.LogTime(1, "dated");
    CFechaLogg dat(6, "DAT", "mod_", m_dir.string());
    // The dump log was built on the 14th but has written nothing yet, so its first file already
    // carries the 15th.
    SetTime(LocalTimePoint(2026, 12, 15, 0, 0, 1, 0));
    dat.WriteDump(6, "t", false, {});
    const char* const kFiles[] = {"t.log", "mod_261214.LOG", "mod_261215.DAT"};
    for (const char* name : kFiles) {
        ASSERT_TRUE(std::filesystem::exists(m_dir / name)) << name;
        const auto perms = std::filesystem::status(m_dir / name).permissions();
        // Equality also fails on a missing owner bit, not just on an extra group or other bit.
        EXPECT_EQ(perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write) << name;
    }
}

TEST(LogDirectoryPath, AcceptsBothDelimiters) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Backslashes become "/", the result ends in one "/", and an empty folder means the current
    // one.
    const Case kCases[] = {{".\\", "./"}, {"", "./"}, {"logs\\day", "logs/day/"}, {"/var/log/", "/var/log/"}};
    for (const auto& c : kCases) EXPECT_EQ(c.out, LogDirectoryPath(c.in)) << c.in;
}

}  // namespace
}  // namespace orv
