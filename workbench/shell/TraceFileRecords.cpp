#include "workbench/shell/TraceFileRecords.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "automation/TraceRecord.h"
#include "engine/log/OrvIntfLogg.h"
#include "platform/Format.h"

namespace orv {

TraceFileRecords::~TraceFileRecords() {
    if (m_file) std::fclose(m_file);
}

bool TraceFileRecords::Open(const std::string& path) {
    if (m_file) std::fclose(m_file);
    m_refused = false;
    m_cut = false;
    m_path = path;
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file) {
        m_error = std::strerror(errno);
        return false;
    }
    m_error.clear();
    return true;
}

bool TraceFileRecords::Next(std::vector<std::uint8_t>& record) {
    if (!m_file) return false;
    std::uint8_t head[4];
    if (const std::size_t got = std::fread(head, 1, sizeof head, m_file); got != sizeof head) {
        m_cut = got != 0;
        return false;
    }
    const std::uint32_t length = TraceLengthOf(head);
    if (length > kMaxTraceRecordLength) {
        m_refused = true;
        LogText(1, Format("Trace file %s: a record length of %d refused; the reading ends here", m_path.c_str(),
                          static_cast<std::int32_t>(length)));
        return false;
    }
    record.resize(length);
    if (std::fread(record.data(), 1, length, m_file) == length) return true;
    m_cut = true;
    return false;
}

std::string TraceFileRecords::NotATrace(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return std::strerror(EISDIR);
    TraceFileRecords file;
    if (!file.Open(path)) return file.Error();
    std::vector<std::uint8_t> record;
    if (!file.Next(record)) {
        if (file.Refused()) return "not a trace file: its first record's length is beyond any record's";
        if (file.Cut()) return "not a trace file: its first record is cut short";
        return {};
    }
    try {
        ReadTraceRecord(record);
    } catch (const std::exception&) {
        return "not a trace file: its first record does not read as a trace record";
    }
    return {};
}

}  // namespace orv
