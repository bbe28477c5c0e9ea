// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "engine/log/OrvLogg.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <cstdio>
#include <type_traits>

#include "engine/codepage/OrvTables.h"
#include "platform/Clock.h"
#include "platform/ModuleInfo.h"
#include "platform/ThreadId.h"

namespace orv {
namespace {

constexpr std::size_t kDumpWidth = 16;  // bytes per dump line
// A batch writes at least this much at once; bounds the memory a file holds back.
constexpr std::size_t kBufferLimit = 64 * 1024;

// Counted per thread, so a batch on one thread does not hold back the lines another thread writes;
// a count rather than a flag lets batches nest.
thread_local int t_batchDepth = 0;
// 77 is the width of a dump row with an eight-digit address: 8 + 3 + 47 + 3 + 16.
const std::string kRule = std::string(77, '=') + "\r\n";

// Logging must never fail its caller: anything thrown (allocation failures) is dropped.
template <typename F>
void NoThrow(F&& action) noexcept {
    try {
        action();
    } catch (...) {
    }
}

// "T:HH.MM.SS.mmm I:ttttt " of now, made before the line's file is chosen.
struct TimeStamp {
    char text[48];
    std::size_t size;
};

TimeStamp Stamp() {
    const LocalTime now = Clock::NowLocal();
    TimeStamp stamp{};
    const int n = std::snprintf(stamp.text, sizeof stamp.text, "T:%02d.%02d.%02d.%.3d I:%.5u ", now.hour, now.minute,
                                now.second, now.millisecond, static_cast<unsigned>(ThreadId::Current() % 100000u));
    // snprintf answers the length it wanted, or a negative number on failure. The clamp keeps the
    // size between 0 and 47, so appending never reads past the array.
    stamp.size = static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof stamp.text) - 1));
    return stamp;
}

void AppendTimeStamped(std::string& out, const TimeStamp& stamp, std::string_view text) {
    out.append(stamp.text, stamp.size).append(text);
}

void AppendDumpLine(std::string& out, std::string_view address, const std::string (&hex)[kDumpWidth],
                    std::string_view chars) {
    out.append(address).append(" | ");
    for (std::size_t i = 0; i < kDumpWidth; ++i) {
        if (i > 0) out.push_back(' ');
        out.append(hex[i]);
    }
    out.append(" | ").append(chars).append("\r\n");
}

// Built through the same column layout as the rows: "ADDRESS " is padded to eight characters to
// stand over an eight-digit offset.
std::string DumpHeader() {
    std::string hex[kDumpWidth];
    std::string chars;
    for (std::size_t i = 0; i < kDumpWidth; ++i) {
        char label[3];
        std::snprintf(label, sizeof label, "%02X", static_cast<unsigned>(i));
        hex[i] = label;
        chars.push_back("0123456789ABCDEF"[i]);
    }
    std::string out;
    AppendDumpLine(out, "ADDRESS ", hex, chars);
    return out;
}

// "AAAAAAAA | HH HH .. HH | cccccccccccccccc": the offset in at least eight hex digits, the
// row's bytes (blank cells past its end) and its characters, below 0x20 shown as ".".
void AppendDumpRow(std::string& out, std::size_t offset, std::span<const std::uint8_t> row,
                   const TranslationTable* table) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    char address[2 * sizeof(std::size_t)];
    // Offsets that need more than eight digits widen the address. The size test must come first:
    // it also stops a shift by the full width of size_t, which is undefined. Offset 0x1F0 gives
    // "000001F0".
    std::size_t digits = 8;
    while (digits < sizeof address && (offset >> (4 * digits)) != 0) ++digits;
    for (std::size_t i = 0; i < digits; ++i) address[digits - 1 - i] = kHexDigits[(offset >> (4 * i)) & 0xF];
    // Two digits for each byte and a blank between neighbours, none after the last: 16 * 3 - 1 =
    // 47.
    char cells[kDumpWidth * 3 - 1];
    char chars[kDumpWidth];
    std::fill(std::begin(cells), std::end(cells), ' ');
    std::fill(std::begin(chars), std::end(chars), ' ');
    // The row may hold at most kDumpWidth bytes, or both arrays overrun; AppendDump cuts its rows
    // to that size. A shorter row leaves the blanks filled in above, so the character column stays
    // aligned.
    for (std::size_t i = 0; i < row.size(); ++i) {
        const std::uint8_t b = row[i];
        // Cell i starts at 3 * i: byte 0xC1 at index 2 puts "C" at 6 and "1" at 7, and 8 stays
        // blank.
        cells[3 * i] = kHexDigits[b >> 4];
        cells[3 * i + 1] = kHexDigits[b & 0xF];
        const std::uint8_t shown = table ? (*table)[b] : b;
        // Control characters would break the row, a line feed for one. The test is made after
        // translation, on the character that is shown.
        chars[i] = shown < 0x20 ? '.' : static_cast<char>(shown);
    }
    out.append(address, digits).append(" | ").append(cells, sizeof cells);
    out.append(" | ").append(chars, sizeof chars).append("\r\n");
}

void AppendDump(std::string& out, std::string_view title, bool translate, std::span<const std::uint8_t> bytes) {
    static const std::string kHeader = DumpHeader();
    // Fetched once, so all rows of a dump are translated alike.
    const TranslationTable table = translate ? ProcessHostToDisplay() : TranslationTable{};
    out.append(kRule);
    AppendTimeStamped(out, Stamp(), title);
    out.append("\r\n").append(kRule).append(kHeader).append(kRule);
    // 20 bytes give a full row at offset 0 and a row of 4 at offset 16. Empty data gives the
    // framed title and header with no rows.
    for (std::size_t offset = 0; offset < bytes.size(); offset += kDumpWidth) {
        AppendDumpRow(out, offset, bytes.subspan(offset, std::min(kDumpWidth, bytes.size() - offset)),
                      translate ? &table : nullptr);
    }
    out.append(kRule).append("\r\n");
}

}  // namespace

LogBatch::LogBatch() { ++t_batchDepth; }
LogBatch::~LogBatch() { --t_batchDepth; }
bool LogBatch::Active() { return t_batchDepth > 0; }

// It must be re-entrant because public methods call each other while holding it: SetFileName calls
// Close and Open, and SetLevel calls LogTime.
std::recursive_mutex& LogLock() {
    // Never destroyed: loggers may still run while static objects are torn down.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

CLogg::~CLogg() { Close(); }

// The narrowing makes -1 count as 65535 and 65537 count as 1.
bool CLogg::Passes(int level) const { return static_cast<int>(static_cast<std::uint16_t>(level)) <= m_level; }

// Without the lock the answer can be out of date by the time the line is written; the write
// methods test the level again under the lock.
bool CLogg::LogOn(int level) const { return LevelTakes(m_level.load(std::memory_order_relaxed), level); }

// While the file is closed, `fill` is not run at all, so a lost dump costs no formatting. An
// exception from `fill` is passed on after the buffer is put back, and the callers' NoThrow ends
// it.
template <typename Fill>
void CLogg::Emit(Fill&& fill) {
    if (m_handle < 0) return;
    const std::size_t before = m_buffer.size();
    try {
        fill(m_buffer);
    } catch (...) {
        m_buffer.resize(before);  // never half a line
        throw;
    }
    // Outside a batch this also writes what batches left waiting, in order. Inside one, the buffer
    // is written once it reaches 65536 bytes.
    if (!LogBatch::Active() || m_buffer.size() >= kBufferLimit) FlushLocked();
}

// Tests neither level nor day: Open uses it for its heading lines, which are due at whatever
// non-zero level the file was opened.
void CLogg::WriteRaw(std::string_view bytes) {
    Emit([bytes](std::string& out) { out.append(bytes); });
}

// Needs the log lock. The view points into m_buffer, so the buffer must not change before the loop
// ends. With the file closed the loop is skipped and the waiting bytes are discarded.
void CLogg::FlushLocked() {
    std::string_view bytes = m_buffer;
    while (m_handle >= 0 && !bytes.empty()) {
        const ssize_t n = ::write(m_handle, bytes.data(), bytes.size());
        // A signal interrupted the call before anything was written, so the same bytes are tried
        // again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // A write may take only part: if 60 of 100 bytes went out, the next turn offers the other
        // 40.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // What the file refused is dropped, as an unbuffered write would have lost it.
    m_buffer.clear();
    // One huge dump does not keep its memory for the file's life.
    if (m_buffer.capacity() > 4 * kBufferLimit) std::string().swap(m_buffer);
}

void CLogg::Flush() {
    std::scoped_lock lock(LogLock());
    FlushLocked();
}

void CLogg::Open() {
    NoThrow([&] {
        std::scoped_lock lock(LogLock());
        // Makes Open cheap enough to call before every write. After a failed attempt the handle is
        // still -1, so the next write tries again.
        if (m_handle >= 0 || m_level == 0 || m_fileName.empty()) return;
        // Logs may hold host data, so only the owner may read them.
        m_handle = ::open(m_fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        // The file is opened without O_APPEND and positioned once, here. With O_APPEND every write
        // would go to the end and Rewind would have no effect.
        if (m_handle < 0) return;
        ::lseek(m_handle, 0, SEEK_END);
        // If making these texts throws, the file stays open without the lines concerned.
        const std::string program = ModuleInfo::ProgramPath();
        const std::string module = ModuleInfo::ModulePath();
        WriteRaw("ExeName: " + program + " [v " + ModuleInfo::FileVersionText(program) + "]\r\n");
        WriteRaw("LibName: " + module + " [v " + ModuleInfo::FileVersionText(module) + "]\r\n");
    });
}

bool CLogg::IsOpen() const {
    std::scoped_lock lock(LogLock());
    return m_handle >= 0;
}

void CLogg::Close() {
    std::scoped_lock lock(LogLock());
    // Must come before the handle is given up, or the waiting lines would be lost.
    FlushLocked();
    if (m_handle >= 0) ::close(m_handle);
    // Marks the file closed, so a second Close does nothing and cannot hit a descriptor number
    // that has since been reused.
    m_handle = -1;
}

void CLogg::SetFileName(const std::string& name) {
    NoThrow([&] {
        std::scoped_lock lock(LogLock());
        // Stored before Open, which reads it. Close still writes the waiting lines to the old
        // file, as that goes by handle. With an empty name the file then stays closed.
        m_fileName = name;
        if (m_handle < 0) return;
        Close();
        Open();
    });
}

void CLogg::SetLevel(int level) {
    NoThrow([&] {
        std::scoped_lock lock(LogLock());
        const int old = m_level;
        // Set before the lines below, so the new level decides whether they appear: going from 5
        // to 3 writes them, going to 0 does not.
        m_level = level;
        if (m_handle < 0) return;
        LogTime(1, "Cambio de Nivel de Level");
        LogTime(1, "Level anterior: " + std::to_string(old));
        LogTime(1, "Level nuevo   : " + std::to_string(level));
        // Puts the change in the file at once, even inside a batch.
        FlushLocked();
    });
}

void CLogg::SetLevelQuietly(int level) {
    std::scoped_lock lock(LogLock());
    m_level = level;
}

void CLogg::Rewind() {
    NoThrow([&] {
        std::scoped_lock lock(LogLock());
        CheckDay();
        Open();
        // Waiting lines must go out at the old position; flushed after the move, they would
        // overwrite the start. The file is not shortened, so later writes replace its first bytes
        // and the rest remains.
        FlushLocked();
        if (m_handle >= 0) ::lseek(m_handle, 0, SEEK_SET);
    });
}

void CLogg::WriteLine(int level, std::string_view text) {
    NoThrow([&] {
        std::scoped_lock lock(LogLock());
        // Tested first, so a dropped line neither triggers the day check nor creates a file.
        // CheckDay comes before Open because it may change which file is meant.
        if (!Passes(level)) return;
        CheckDay();
        Open();
        Emit([text](std::string& out) { out.append(text).append("\r\n"); });
    });
}

void CLogg::WriteDump(int level, std::string_view title, bool translate, std::span<const std::uint8_t> bytes) {
    NoThrow([&] {
        std::scoped_lock lock(LogLock());
        if (!Passes(level)) return;
        CheckDay();
        Open();
        Emit([&](std::string& out) { AppendDump(out, title, translate, bytes); });
    });
}

void CLogg::LogLine(int level, std::string_view text) { WriteLine(level, text); }

void CLogg::LogTime(int level, std::string_view text) {
    NoThrow([&] {
        std::scoped_lock lock(LogLock());
        if (!Passes(level)) return;
        // Taken under the lock, so stamps follow the order in which the lines enter the file.
        const TimeStamp stamp = Stamp();
        CheckDay();
        Open();
        Emit([&](std::string& out) {
            AppendTimeStamped(out, stamp, text);
            out.append("\r\n");
        });
    });
}

void CLogg::LogDump(int level, std::string_view title, std::span<const std::uint8_t> bytes) {
    WriteDump(level, title, true, bytes);
}

int CLogg::Level() const {
    std::scoped_lock lock(LogLock());
    return m_level;
}

std::string CLogg::FileName() const {
    std::scoped_lock lock(LogLock());
    return m_fileName;
}

std::string CLogg::ShortName() const {
    std::scoped_lock lock(LogLock());
    return m_shortName;
}

void CLogg::SetShortName(std::string name) {
    std::scoped_lock lock(LogLock());
    m_shortName = std::move(name);
}

void LogParams(CLogg& logger, int level, std::string_view title, std::span<const LogParam> params) {
    // Spares building the line when it would be dropped; LogTime decides again under the lock.
    if (!logger.LogOn(level)) return;
    NoThrow([&] {
        std::string line(title);
        // This blank and the one before each name make two after the title: "Key" with row=5 and
        // ok=true gives "Key  row=5 ok=true".
        line.push_back(' ');
        for (const LogParam& p : params) {
            line.append(" ").append(p.name).append("=");
            std::visit(
                [&line](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, bool>) {
                        line.append(v ? "true" : "false");
                    } else if constexpr (std::is_same_v<T, std::int64_t>) {
                        line.append(std::to_string(v));
                    } else if constexpr (std::is_same_v<T, char>) {
                        line.push_back(v);
                    } else {
                        line.append(v);
                    }
                },
                p.value);
        }
        logger.LogTime(level, line);
    });
}

void LogParams(CLogg& logger, int level, std::string_view title, std::initializer_list<LogParam> params) {
    LogParams(logger, level, title, std::span<const LogParam>(params.begin(), params.size()));
}

}  // namespace orv
