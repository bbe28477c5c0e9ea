#pragma once
// A diagnostic log file with a level: plain lines, timestamped lines and framed hex dumps.
// Every logger of the process shares one lock, so lines of different threads never
// interleave and a dump is never split. Logging never throws to its caller; a file that
// cannot be created stays closed and what would have gone into it is lost.
//
// Each file has a buffer. A line written by a thread that has a LogBatch open waits there
// until the buffer fills or a flush point (Flush, Close, a new name or day, Rewind, a level
// change, destruction); any other line goes out at once, together with whatever waited
// before it, so a file's lines keep their order and a caller outside a batch finds its own
// lines in the file when the call returns.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace orv {

// The process-wide log lock (re-entrant). Lives for the whole process.
std::recursive_mutex& LogLock();

// Whether a file at fileLevel takes a line of lineLevel: level 0 takes nothing, and the
// line's level counts as an unsigned 16-bit number.
inline bool LevelTakes(int fileLevel, int lineLevel) {
    return fileLevel > 0 && static_cast<int>(static_cast<std::uint16_t>(lineLevel)) <= fileLevel;
}

// Marks the calling thread as inside a batch for its lifetime (batches nest). The batch
// flushes nothing itself: whoever opens one flushes the files it writes to when it ends
// (SessionLogFiles::Batch does).
class LogBatch final {
public:
    LogBatch();
    ~LogBatch();
    LogBatch(const LogBatch&) = delete;
    LogBatch& operator=(const LogBatch&) = delete;

    // True while the calling thread has a batch open.
    static bool Active();
};

class CLogg {
public:
    CLogg() = default;
    virtual ~CLogg();
    CLogg(const CLogg&) = delete;
    CLogg& operator=(const CLogg&) = delete;

    // Stores the full path; an open file is closed and opened again under the new name.
    void SetFileName(const std::string& name);
    // Stores the level; an open file gets three lines telling the change (at level 1).
    void SetLevel(int level);
    // Opens the file when needed and moves the write position to its start.
    void Rewind();

    // Lines of a level at or below the logger's level are written; level 0 writes nothing.
    // The line's level is taken as an unsigned 16-bit number.
    void LogLine(int level, std::string_view text);
    // "T:HH.MM.SS.mmm I:ttttt text": local time and the thread id modulo 100000.
    void LogTime(int level, std::string_view text);
    // A framed hex dump whose character column shows the bytes through the process-wide
    // host-to-display table.
    void LogDump(int level, std::string_view title, std::span<const std::uint8_t> bytes);

    void WriteLine(int level, std::string_view text);
    void WriteDump(int level, std::string_view title, bool translate, std::span<const std::uint8_t> bytes);

    // True when a line of this level would be written (the level is above 0 and lets it
    // through), so that a caller need not make a line that is dropped. Takes no lock.
    bool LogOn(int level) const;
    // Writes what waits in the buffer.
    void Flush();

    // Creates or opens the file for appending when it is closed and the level is not 0,
    // and then writes the "ExeName: " and "LibName: " lines.
    void Open();
    bool IsOpen() const;
    void Close();

    int Level() const;
    std::string FileName() const;
    std::string ShortName() const;

protected:
    // Runs under the log lock before every write; a dated log switches files here.
    virtual void CheckDay() {}
    void SetShortName(std::string name);
    void SetLevelQuietly(int level);

private:
    bool Passes(int level) const;
    // Hands `fill` the buffer to append the text to, then writes the buffer unless the
    // calling thread is in a batch and the buffer has room. Log lock held.
    template <typename Fill>
    void Emit(Fill&& fill);
    void WriteRaw(std::string_view bytes);
    void FlushLocked();

    int m_handle = -1;  // -1 while closed
    std::string m_fileName;
    std::string m_shortName;
    std::atomic<int> m_level{0};
    std::string m_buffer;  // bytes not yet written, all of them whole lines
};

// A value of a parameter line.
using LogValue = std::variant<std::int64_t, bool, char, std::string_view>;
struct LogParam {
    std::string_view name;
    LogValue value;
};

// One timestamped line: title, a blank, then " name=value" for each parameter. Integers in
// decimal, Booleans "true" or "false", characters and texts as they are.
void LogParams(CLogg& logger, int level, std::string_view title, std::span<const LogParam> params);
void LogParams(CLogg& logger, int level, std::string_view title, std::initializer_list<LogParam> params);

}  // namespace orv
