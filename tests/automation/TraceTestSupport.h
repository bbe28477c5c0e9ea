#pragma once
// What the trace tests share: a trace file read back as "type:text" lines, the trace files
// of a folder in the order they were started, a recorder of the event manager's trace
// messages, and the Python trace client run as a child process.
#include "automation/TraceRecord.h"
#include "engine/session/OrvEvMgr.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HexBytes.h"
#include "tests/support/TestFolder.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orv::test {

// One line a record: "type:text", or "type:<n bytes>" for a bytes record.
inline std::vector<std::string> TraceLines(std::span<const std::uint8_t> file) {
    std::vector<std::string> lines;
    for (const auto record : SplitTraceFile(file)) {
        const TraceRecord read = ReadTraceRecord(record);
        const std::string value = read.IsBytes() ? "<" + std::to_string(read.bytes.size()) + " bytes>" : read.text;
        lines.push_back(std::to_string(read.head.recordType) + ":" + value);
    }
    return lines;
}

inline std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
    const std::string text = ReadFileBytes(path);
    return {text.begin(), text.end()};
}

// The ".hst" files of folder by name: by start time, then number.
inline std::vector<std::filesystem::path> TraceFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".hst") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Keeps every trace message of the event manager: "none" for one without sender, else the
// record's hex.
class TraceMessages final {
public:
    TraceMessages() { GlobalEvMgr().AddEvent(nullptr, 8224, 0, false, Handler()); }
    ~TraceMessages() { GlobalEvMgr().RemoveEvent(8224, Handler()); }
    TraceMessages(const TraceMessages&) = delete;
    TraceMessages& operator=(const TraceMessages&) = delete;

    std::vector<std::string> Seen() const {
        std::scoped_lock lock(m_lock);
        return m_seen;
    }

private:
    OrvEvHandler Handler() { return OrvEvHandler(*this, &TraceMessages::OnRecord); }
    void OnRecord(const OrvEvSender& sender) {
        const auto* record = std::any_cast<std::span<const std::uint8_t>>(&sender);
        std::scoped_lock lock(m_lock);
        m_seen.push_back(record ? Hex(*record) : std::string("none"));
    }

    mutable std::mutex m_lock;
    std::vector<std::string> m_seen;
};

// tests/support/traceclient.py with arguments after the port; its lines read one by one.
class TraceClient final {
public:
    TraceClient(std::uint16_t port, std::vector<std::string> args)
        : m_process(Arguments(port, std::move(args))) {}

    // The next line; none when the client ended or said nothing within the bound.
    std::optional<std::string> Line() { return m_process.ReadLine(std::chrono::seconds(20)); }
    // Lines until one starts with prefix (returned) or none came.
    std::optional<std::string> Until(const std::string& prefix) {
        for (auto line = Line(); line; line = Line()) {
            if (line->starts_with(prefix)) return line;
        }
        return std::nullopt;
    }
    bool Ended() { return m_process.Wait(std::chrono::seconds(20)) && m_process.ExitCode() == 0; }
    std::string Errors() const { return m_process.Errors(); }

private:
    static std::vector<std::string> Arguments(std::uint16_t port, std::vector<std::string> args) {
        std::vector<std::string> all{"python3", ORV_SOURCE_DIR "/tests/support/traceclient.py", "--port",
                                     std::to_string(port)};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    ChildProcess m_process;
};

}  // namespace orv::test
