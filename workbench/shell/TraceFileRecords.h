#pragma once
// Reads a trace file ("*.hst": records each behind its 32-bit little-endian length) one
// record at a time, so that a large file never sits in memory whole.
//
// The end: the file's end, a short read of a length or a record, or a length above
// kMaxTraceRecordLength (a negative one too, read as signed), which is logged at level 1.
// Every record before it is handed out.
//
// Threads: one reader per thread; the object owns its file.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace orv {

// A screen record is a few tens of kilobytes; a length beyond this is a damaged or hostile
// file, and allocating what it says would take the memory of the program.
inline constexpr std::uint32_t kMaxTraceRecordLength = 16u << 20;

class TraceFileRecords final {
public:
    TraceFileRecords() = default;
    ~TraceFileRecords();
    TraceFileRecords(const TraceFileRecords&) = delete;
    TraceFileRecords& operator=(const TraceFileRecords&) = delete;

    // False when the file cannot be opened or is a folder; Error() then holds the system's text.
    bool Open(const std::string& path);
    const std::string& Error() const { return m_error; }
    // The next complete record into record; false at the end (see above).
    bool Next(std::vector<std::uint8_t>& record);
    // Whether reading ended at a refused length.
    bool Refused() const { return m_refused; }
    // Whether reading ended in a length or a record cut short by the file's end.
    bool Cut() const { return m_cut; }

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::string m_error;
    bool m_refused = false;
    bool m_cut = false;
};

}  // namespace orv
