#pragma once
// The logs of the session that owns a data stream: the stream writes its lines and data
// dumps there, so they land in the session's own files when it has them. The session
// implements this; a stream without a session writes to the process log.
//
// Every call may come from any thread that drives the stream; none throws.
#include <cstdint>
#include <span>
#include <string_view>

namespace orv {

class IOrvSessionLog {
public:
    virtual ~IOrvSessionLog() = default;

    // A timestamped line at a level.
    virtual void WriteLog(int level, std::string_view text) = 0;
    // A hex dump; with ebcdic the character column shows the bytes as host characters.
    virtual void LogDataArr(int level, std::string_view title, bool ebcdic, std::span<const std::uint8_t> bytes) = 0;
    // False when a line or dump of this level would be dropped, so that it need not be
    // made. A log that cannot tell takes everything.
    virtual bool LogOn(int /*level*/) const { return true; }
    // Writes what a buffer holds, after an error, so that it is in the file at once.
    virtual void FlushLog() {}
};

}  // namespace orv
