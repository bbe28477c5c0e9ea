/*
 * Drives the process-wide log functions from an INI file and checks the text they leave on disk.
 * Level, folder and prefix are state shared by the whole process, so a fixture test starts the log
 * anew from its own INI path, and teardown switches logging off again. Expected lines rest on the
 * clock and thread id fixed by the fixture, 14:03:07.125 and 4212.
 */
#include "engine/log/OrvIntfLogg.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/LogTestSupport.h"

namespace orv {
namespace {

using testing::FileHeader;
using testing::ReadFile;

class ProcessLogTest : public testing::LogFixture {
protected:
    void TearDown() override {
        // The process log outlives a test, so level 0 must come before the base teardown: it
        // closes the files while their folder is still in use.
        SetLogLevel(0);
        LogFixture::TearDown();
    }
    // Writes a Telnet.ini and starts the process log from it.
    void StartWith(const std::string& body) {
        const std::string ini = Path("Telnet.ini");
        // The unnamed stream is destroyed at the end of this statement, so the text is flushed
        // before StartProcessLog reads it. Binary mode keeps "\r\n" unchanged.
        std::ofstream(ini, std::ios::binary) << body;
        StartProcessLog(ini, "mymod");
    }
};

TEST_F(ProcessLogTest, StartUpFromTelnetIni) {
    const auto logs = m_dir / "logs";
    std::filesystem::create_directories(logs);
    // The section is spelled "[MyMod]" but the module "mymod", so the match ignores case. The 9 in
    // "[other]" must not win.
    StartWith("[other]\r\nLogLevel=9\r\n[MyMod]\r\nLogLevel=4\r\nLogDir=" + logs.string() + "\r\n");
    EXPECT_EQ(4, LogLevel());
    EXPECT_EQ(logs.string(), LogDir());
    EXPECT_EQ("mymod_", LogPrefix());

    LogText(4, "level four");
    LogText(5, "level five");
    LogParams(3, "params", {{"A", 1}});
    const std::vector<std::uint8_t> bytes = {0x0A};
    LogDataDump(4, "dump", bytes);
    LogDataDump(5, "skipped", bytes);

    EXPECT_EQ(FileHeader() + "T:14.03.07.125 I:04212 level four\r\nT:14.03.07.125 I:04212 params  A=1\r\n",
              ReadFile(logs / "mymod_261214.LOG"));
    const std::string dat = ReadFile(logs / "mymod_261214.DAT");
    EXPECT_NE(std::string::npos, dat.find("T:14.03.07.125 I:04212 dump\r\n"));
    EXPECT_NE(std::string::npos, dat.find("00000000 | 0A "));
    EXPECT_EQ(std::string::npos, dat.find("skipped"));
}

TEST_F(ProcessLogTest, MissingIniOrKeysGiveDefaults) {
    StartProcessLog(Path("absent.ini"), "mymod");
    EXPECT_EQ(0, LogLevel());
    EXPECT_EQ(".\\", LogDir());
    // "abc" is no number and gives level 0. The folder is valid, so a wrongly opened log would
    // show up in the count below.
    StartWith("[mymod]\r\nLogLevel=abc\r\nLogDir=" + m_dir.string() + "\r\n");
    EXPECT_EQ(0, LogLevel());
    LogText(1, "nothing");
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(m_dir), {}));  // only the INI file
}

TEST_F(ProcessLogTest, SetLogDirMovesBothFilesAtSameLevel) {
    const auto a = m_dir / "a", b = m_dir / "b";
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    StartWith("[mymod]\r\nLogLevel=4\r\nLogDir=" + a.string() + "\r\n");
    LogText(4, "in a");
    SetLogDir(b.string());
    EXPECT_EQ(4, LogLevel());
    LogText(4, "in b");
    LogDataDump(4, "dump in b", std::string_view("x"));
    EXPECT_EQ(FileHeader() + "T:14.03.07.125 I:04212 in a\r\n", ReadFile(a / "mymod_261214.LOG"));
    EXPECT_EQ(FileHeader() + "T:14.03.07.125 I:04212 in b\r\n", ReadFile(b / "mymod_261214.LOG"));
    EXPECT_TRUE(std::filesystem::exists(b / "mymod_261214.DAT"));
    EXPECT_FALSE(std::filesystem::exists(a / "mymod_261214.DAT"));
}

TEST_F(ProcessLogTest, LevelZeroClosesAndNewLevelReopens) {
    // The folder ends in a backslash here and must still lead to m_dir.
    StartWith("[mymod]\r\nLogLevel=2\r\nLogDir=" + m_dir.string() + "\\\r\n");
    LogText(2, "on");
    SetLogLevel(0);
    EXPECT_EQ(0, LogLevel());
    LogText(1, "off");
    SetLogLevel(-3);
    EXPECT_EQ(0, LogLevel());
    SetLogLevel(6);
    LogText(6, "again");
    // Reopening appends to the same file and writes the header a second time.
    EXPECT_EQ(FileHeader() + "T:14.03.07.125 I:04212 on\r\n" + FileHeader() + "T:14.03.07.125 I:04212 again\r\n",
              ReadFile(m_dir / "mymod_261214.LOG"));
}

TEST(SafeLogName, ReplacesCharactersUnfitForFileNames) {
    EXPECT_EQ("a_b_c_d_e_f_g_h_i_j_k", SafeLogName("a b\"c*d/e:f<g>h?i\\j|k"));
    EXPECT_EQ("host.example.com", SafeLogName("host.example.com"));
    // The explicit length 3 carries the text past its zero byte.
    EXPECT_EQ("x_y", SafeLogName(std::string_view("x\0y", 3)));
    EXPECT_EQ("_.._etc", SafeLogName("/../etc"));
}

}  // namespace
}  // namespace orv
