#pragma once
// A session's own log files (a text log and a data log), open while its Debug setting is on.
// Every write goes to them while they are open, else to the process logs (OrvIntfLogg.h).
//
// Threads: any thread; writes and the exchange of the files are serialised. Nothing throws
// out of a write.
#include "engine/log/OrvFechaLogg.h"
#include "engine/log/OrvLogg.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace orv {

// How a session's own files are named: for a named connection the prefix "TN<name>_" and
// the extension start "<number>." (five places, blank-filled), else "TN<host><number>_"
// (five digits) and none. Name and host are made safe (SafeLogName): neither may lead the
// file out of the log folder.
struct SessionLogName {
    std::string prefix;
    std::string number;
};
SessionLogName MakeSessionLogName(std::string_view connectionName, std::string_view host, int sessionNumber);

class SessionLogFiles final {
public:
    // Takes both files; null closes them.
    void Set(std::unique_ptr<CFechaLogg> text, std::unique_ptr<CFechaLogg> data);
    // The folder of the text log, empty while there is none.
    std::string Directory() const;

    void Write(int level, std::string_view text);
    // A hex dump; with ebcdic the character column is translated from the host code.
    void Data(int level, std::string_view title, bool ebcdic, std::span<const std::uint8_t> bytes);
    void Values(int level, std::string_view title, std::span<const LogParam> params);

private:
    mutable std::mutex m_lock;
    std::unique_ptr<CFechaLogg> m_text;
    std::unique_ptr<CFechaLogg> m_data;
};

}  // namespace orv
