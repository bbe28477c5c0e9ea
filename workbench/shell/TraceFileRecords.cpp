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
    m_file = nullptr;
    m_refused = false;
    m_cut = false;
    m_path = path;
    // fopen takes a folder for reading; only its first read would fail.
    if (std::error_code error; std::filesystem::is_directory(path, error)) {
        m_error = std::strerror(EISDIR);
        return false;
    }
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

}  // namespace orv
