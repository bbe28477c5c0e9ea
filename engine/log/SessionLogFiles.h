#pragma once
// A session's own log files (a text log and a data log), open while its Debug setting is on.
// Every write goes to them while they are open, else to the process logs (OrvIntfLogg.h).
//
// Threads: any thread; writes and the exchange of the files are serialised. Nothing throws
// out of a write.
#include "engine/log/OrvFechaLogg.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/log/OrvLogg.h"

#include <atomic>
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
    // Lines the calling thread writes while a Batch is open wait in memory (see LogBatch),
    // and go out, to the own files and the process files alike, when the batch ends. For a
    // stretch of work on one thread, such as one block of received data.
    class Batch final {
    public:
        explicit Batch(SessionLogFiles& files) : m_files(files) {}
        ~Batch() { m_files.Flush(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        SessionLogFiles& m_files;
        LogBatch m_batch;
    };

    // Takes both files; null closes them. The files they replace are flushed and closed.
    void Set(std::unique_ptr<CFechaLogg> text, std::unique_ptr<CFechaLogg> data);
    // The folder of the text log, empty while there is none.
    std::string Directory() const;

    // True when a line of this level would be written; lets a caller skip making it. Inline:
    // a session asks it many times per host record, mostly with every log off.
    bool On(int level) const {
        const int own = m_ownLevel.load(std::memory_order_relaxed);
        if (own >= 0 && LevelTakes(own, level)) return true;
        return (own < 0 || m_ownHalf.load(std::memory_order_relaxed)) && ProcessLogOn(level);
    }
    // Writes every line held back, of the own files and the process files.
    void Flush();

    void Write(int level, std::string_view text);
    // A hex dump; with ebcdic the character column is translated from the host code.
    void Data(int level, std::string_view title, bool ebcdic, std::span<const std::uint8_t> bytes);
    void Values(int level, std::string_view title, std::span<const LogParam> params);

private:
    mutable std::mutex m_lock;
    std::unique_ptr<CFechaLogg> m_text;
    std::unique_ptr<CFechaLogg> m_data;
    // For On without the lock: the highest level of the own files, -1 without any, and
    // whether only one of them is set (the other kind then goes to the process files).
    std::atomic<int> m_ownLevel{-1};
    std::atomic<bool> m_ownHalf{false};
};

}  // namespace orv
