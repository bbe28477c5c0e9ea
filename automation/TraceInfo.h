#pragma once
// TTraceInfo: one trace file. Its holders share it (std::shared_ptr): the trace component
// while the file is current, the trace server while it is listed, each server connection
// that reads it. When the last holder lets go the file is closed, and deleted when the
// server held it or it is temporary, and the component's purge flag is on at that moment (the
// flag outlives the component, keeping its last value).
//
// The file is created new (never over an existing one), mode 0600, by Open or the first
// AppendRecord. A name already taken moves to the next free number ("_02", "_03", ...), so the
// trace name is fixed only once the file is open: build records after Open.
//
// Threads: every member may be called from any thread; one lock serialises writing and
// reading the file, so records never interleave and readers see whole records only.
#include "automation/TraceRecord.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace orv {

class TTraceInfo final {
public:
    // folder ends in "/"; the trace name is stamp "_" number (two digits at least).
    TTraceInfo(std::string folder, std::string stamp, int number, TraceTimeStamp start,
               std::shared_ptr<const std::atomic<bool>> purge);
    ~TTraceInfo();

    TTraceInfo(const TTraceInfo&) = delete;
    TTraceInfo& operator=(const TTraceInfo&) = delete;

    std::string TraceName() const;
    // Folder, trace name and ".hst".
    std::string FileName() const;
    TraceTimeStamp Start() const { return m_start; }
    // Zero while open.
    TraceTimeStamp End() const;

    // Creates the file when it is not open yet; false when it cannot be (the first failure
    // is logged at level 1 with its reason; every later call tries again).
    bool Open();
    bool IsOpen() const;
    // Opens when needed, then appends the 32-bit length and the record in one write and
    // wakes the readers; false when the record is not stored whole (a cut write is taken
    // back, so the file always ends after a complete record).
    bool AppendRecord(std::span<const std::uint8_t> record);
    // The complete record at position, appended to output; position moves past it. False
    // when no complete record follows position.
    bool ReadRecord(std::uint32_t& position, std::vector<std::uint8_t>& output);
    // The writer is done with the file: the end time is taken and readers wake.
    void Close();
    bool Closed() const { return m_closed.load(); }

    // The trace server lists the file: purging applies to it when it is released.
    void MarkListed() { m_listed = true; }
    // Only a viewer reads the file, and it keeps its own copy: purging applies on release.
    void MarkTemporary() { m_temporary = true; }

    // Records appended so far; with WaitForRecord a reader sleeps until there are more.
    std::uint64_t RecordCount() const;
    // Until the count passes seen, the file is closed, stop is set (and Wake called) or
    // timeoutMs passes.
    void WaitForRecord(std::uint64_t seen, int timeoutMs, const std::atomic<bool>& stop);
    void Wake();

private:
    bool OpenLocked();
    void Fail(const std::string& reason);

    const std::string m_folder;
    const std::string m_stamp;
    const TraceTimeStamp m_start;
    const std::shared_ptr<const std::atomic<bool>> m_purge;

    mutable std::mutex m_lock;  // the file, its size, name and number, the count
    std::condition_variable m_changed;
    int m_number;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::uint64_t m_records = 0;
    bool m_failureLogged = false;
    TraceTimeStamp m_end;
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_listed{false};
    std::atomic<bool> m_temporary{false};
};

}  // namespace orv
