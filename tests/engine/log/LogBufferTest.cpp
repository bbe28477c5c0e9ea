// The buffer of a log file: what a thread writes inside a LogBatch waits until a flush
// point, lines stay whole and in order, and the level is checked without making the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/IOrvSessionLog.h"
#include "engine/log/OrvFechaLogg.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/log/OrvLogg.h"
#include "engine/log/SessionLogFiles.h"
#include "tests/support/LogTestSupport.h"

namespace orv {
namespace {

using testing::FileHeader;
using testing::LocalTimePoint;
using testing::ReadFile;

// Checks when text given to a log reaches its file. Most tests open a batch, write a line, and
// read the file from disk while the batch is still open, so only the step under test can have put
// the line there. Further tests let six threads share one log and parse the file back, compare
// level checks with a table, and switch a session between process files and its own. Expected
// stamps, thread numbers and dated file names rely on the clock and thread number in force, so a
// change to either breaks the literal strings.
class LogBufferTest : public testing::LogFixture {
protected:
    std::string Read(const std::string& name) const { return ReadFile(m_dir / name); }
};

TEST_F(LogBufferTest, ALineOfABatchWaitsForAFlushPoint) {
    // Each flush point must leave the line in the file that was set when it was written, which is
    // why even the rename case looks in t.log.
    struct Case {
        const char* name;
        std::function<void(CLogg&)> flush;
        const char* file;  // where the line is found afterwards
    };
    const Case kCases[] = {
        {"flush", [](CLogg& log) { log.Flush(); }, "t.log"},
        {"close", [](CLogg& log) { log.Close(); }, "t.log"},
        {"new name", [this](CLogg& log) { log.SetFileName(Path("u.log")); }, "t.log"},
        {"level change", [](CLogg& log) { log.SetLevel(6); }, "t.log"},
        {"rewind", [](CLogg& log) { log.Rewind(); }, "t.log"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Old files go first, or a line left by the previous case would satisfy the search.
        std::filesystem::remove(m_dir / "t.log");
        std::filesystem::remove(m_dir / "u.log");
        CLogg log;
        log.SetFileName(Path("t.log"));
        log.SetLevel(4);
        {
            LogBatch batch;
            log.LogTime(1, "held");
            EXPECT_EQ(std::string::npos, Read("t.log").find("held"));
            // Runs with the batch still open, so the end of the batch cannot be what wrote the
            // line.
            c.flush(log);
            EXPECT_NE(std::string::npos, Read(c.file).find("T:14.03.07.125 I:04212 held\r\n"));
        }
    }
}

TEST_F(LogBufferTest, DestroyingALogWritesWhatWaits) {
    {
        CLogg log;
        log.SetFileName(Path("t.log"));
        log.SetLevel(4);
        // Locals are destroyed in reverse order: the batch ends first, then the log, and the file
        // is read after both.
        LogBatch batch;
        log.LogLine(1, "held");
    }
    EXPECT_EQ(FileHeader() + "held\r\n", Read("t.log"));
}

// The two lines are 150 ms apart across midnight. The date picks the file, and the stamp is the
// time of the LogTime call, not of the later write.
TEST_F(LogBufferTest, ANewDayWritesTheLinesOfTheOldDayIntoItsFile) {
    SetTime(LocalTimePoint(2026, 12, 31, 23, 59, 59, 900));
    CFechaLogg log(4, "LOG", "mod_", m_dir.string());
    LogBatch batch;
    log.LogTime(1, "before");
    SetTime(LocalTimePoint(2027, 1, 1, 0, 0, 0, 50));
    log.LogTime(1, "after");
    EXPECT_EQ(FileHeader() + "T:23.59.59.900 I:04212 before\r\n", Read("mod_261231.LOG"));
    // The day change wrote out only the old file; the new day's line still waits for a flush.
    EXPECT_EQ(std::string::npos, Read("mod_270101.LOG").find("after"));
    log.Flush();
    EXPECT_EQ(FileHeader() + "T:00.00.00.050 I:04212 after\r\n", Read("mod_270101.LOG"));
}

TEST_F(LogBufferTest, AFullBufferIsWrittenWithoutAFlush) {
    CLogg log;
    log.SetFileName(Path("t.log"));
    log.SetLevel(4);
    LogBatch batch;
    const std::string line(1000, 'x');
    for (int i = 0; i < 100; ++i) log.LogLine(1, line);  // more than a buffer's worth
    const std::string written = Read("t.log");
    EXPECT_GT(written.size(), FileHeader().size());
    // Each line takes 1002 bytes with its CR LF, so any remainder after the header means a partial
    // line.
    EXPECT_EQ(0u, (written.size() - FileHeader().size()) % (line.size() + 2)) << "a line was cut";
}

constexpr int kThreads = 6;
constexpr int kLines = 2000;

// Threads with and without batches: every line arrives once, whole, and each thread's
// lines in the order it wrote them.
TEST_F(LogBufferTest, ThreadsLoseNothingAndKeepTheirOrder) {
    ThreadId::SetSource({});
    CLogg log;
    log.SetFileName(Path("t.log"));
    log.SetLevel(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, t] {
            const std::string pad(static_cast<std::size_t>(20 + 37 * t), static_cast<char>('a' + t));
            // No increment here: both branches must advance i themselves, or the loop never ends.
            for (int i = 0; i < kLines;) {
                // Even threads write in batches of varying length, odd ones line by line.
                if (t % 2 == 0) {
                    LogBatch batch;
                    // The end is fixed before the batch starts: i = 0 gives 1 line, i = 1 gives 2,
                    // i = 3 gives 4, at most 50, capped at kLines.
                    for (const int end = std::min(kLines, i + 1 + i % 50); i < end; ++i) {
                        log.LogLine(1, std::to_string(t) + " " + std::to_string(i) + " " + pad);
                    }
                    log.Flush();
                } else {
                    log.LogLine(1, std::to_string(t) + " " + std::to_string(i) + " " + pad);
                    ++i;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    log.Close();

    std::istringstream body(Read("t.log").substr(FileHeader().size()));
    std::map<int, int> next;
    std::string line;
    while (std::getline(body, line)) {
        ASSERT_FALSE(line.empty());
        // getline removes only the LF, so the CR must still be there.
        ASSERT_EQ('\r', line.back());
        std::istringstream fields(line);
        int t = -1, i = -1;
        std::string pad;
        fields >> t >> i >> pad;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        // A lost, repeated or swapped line shows up as a number other than the expected one; a new
        // thread's entry starts at 0.
        EXPECT_EQ(next[t], i) << "thread " << t;
        EXPECT_EQ(std::string(static_cast<std::size_t>(20 + 37 * t), static_cast<char>('a' + t)) + "\r",
                  pad + "\r");
        next[t] = i + 1;
    }
    // Catches lines missing at a thread's end, which leave no gap for the loop to see.
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(kLines, next[t]) << "thread " << t;
}

TEST_F(LogBufferTest, TheLevelIsKnownWithoutWriting) {
    struct Case {
        int fileLevel, lineLevel;
        bool on;
    };
    // A line is taken when its level lies between 0 and the file's level, but a file at level 0
    // takes nothing, not even level 0.
    const Case kCases[] = {{5, 5, true}, {4, 5, false}, {4, 0, true}, {9, -1, false}, {0, 0, false}};
    for (const Case& c : kCases) {
        CLogg log;
        log.SetFileName(Path("t.log"));
        log.SetLevel(c.fileLevel);
        EXPECT_EQ(c.on, log.LogOn(c.lineLevel)) << c.fileLevel << "/" << c.lineLevel;
        EXPECT_EQ(c.on, LevelTakes(c.fileLevel, c.lineLevel));
    }
    EXPECT_FALSE(std::filesystem::exists(m_dir / "t.log"));
}

// A session's files: the own files answer for the level while they are set, else the
// process files; a batch writes both kinds when it ends.
TEST_F(LogBufferTest, SessionFilesBatchAndLevel) {
    // Directory and level are shared by the process, so they are saved here and put back at the
    // end.
    const std::string oldDir = LogDir();
    const int oldLevel = LogLevel();
    SetLogDir(m_dir.string());
    SetLogLevel(2);
    SessionLogFiles files;
    EXPECT_TRUE(files.On(2));
    EXPECT_FALSE(files.On(3));
    {
        SessionLogFiles::Batch batch(files);
        files.Write(2, "to the process");
        EXPECT_EQ(std::string::npos, Read(LogPrefix() + "261214.LOG").find("to the process"));
    }
    EXPECT_NE(std::string::npos, Read(LogPrefix() + "261214.LOG").find("to the process"));

    // Level 6 against the process's 2 shows which files answer: 6 passes only through the own
    // files.
    files.Set(std::make_unique<CFechaLogg>(6, "LOG", "own_", m_dir.string()),
              std::make_unique<CFechaLogg>(6, "DAT", "own_", m_dir.string()));
    EXPECT_TRUE(files.On(6));
    EXPECT_FALSE(files.On(7));
    {
        SessionLogFiles::Batch batch(files);
        files.Write(6, "to the own file");
        files.Set(nullptr, nullptr);  // closing writes what waits
        EXPECT_NE(std::string::npos, Read("own_261214.LOG").find("to the own file"));
    }
    // With the own files gone, the process level 2 decides again.
    EXPECT_FALSE(files.On(3));
    SetLogLevel(0);
    SetLogDir(oldDir);
    SetLogLevel(oldLevel);
}

}  // namespace
}  // namespace orv
