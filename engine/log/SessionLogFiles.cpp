/*
 * Sends a session's log output to its own text and data files where they are set, and to the
 * process-wide logs otherwise. Set exchanges the pair under m_lock and derives from it the two
 * atomics that On reads without the lock. Each write asks On first, then holds the lock while it
 * picks and uses a file, so an exchange cannot destroy one in use.
 */
#include "engine/log/SessionLogFiles.h"

#include <algorithm>

#include "engine/log/OrvIntfLogg.h"
#include "platform/Format.h"

#include <algorithm>

namespace orv {

SessionLogName MakeSessionLogName(std::string_view connectionName, std::string_view host, int sessionNumber) {
    const bool blank = std::all_of(connectionName.begin(), connectionName.end(),
                                   [](char c) { return static_cast<unsigned char>(c) <= ' '; });
    // Session 42 gives "00042_" at the end of this prefix, but "   42." as the number of a named
    // connection.
    if (blank) return {Format("TN%s%.5d_", SafeLogName(host).c_str(), sessionNumber), {}};
    return {"TN" + SafeLogName(connectionName) + "_", Format("%5d.", sessionNumber)};
}

void SessionLogFiles::Set(std::unique_ptr<CFechaLogg> text, std::unique_ptr<CFechaLogg> data) {
    std::scoped_lock lock(m_lock);
    m_text = std::move(text);
    m_data = std::move(data);
    // The higher level counts, so On may accept a line that the file itself then drops.
    m_ownLevel = std::max(m_text ? m_text->Level() : -1, m_data ? m_data->Level() : -1);
    // True when exactly one of the two is set.
    m_ownHalf = !m_text != !m_data;
}

std::string SessionLogFiles::Directory() const {
    std::scoped_lock lock(m_lock);
    return m_text ? m_text->Directory() : std::string();
}

void SessionLogFiles::Flush() {
    {
        std::scoped_lock lock(m_lock);
        if (m_text) m_text->Flush();
        if (m_data) m_data->Flush();
    }
    // Called after m_lock is released, so other threads' session writes need not wait for it.
    FlushProcessLog();
}

void SessionLogFiles::Write(int level, std::string_view text) {
    if (!On(level)) return;
    std::scoped_lock lock(m_lock);
    if (m_text) {
        m_text->LogTime(level, text);
    } else {
        LogText(level, text);
    }
}

void SessionLogFiles::Data(int level, std::string_view title, bool ebcdic, std::span<const std::uint8_t> bytes) {
    if (!On(level)) return;
    std::scoped_lock lock(m_lock);
    if (m_data) {
        m_data->WriteDump(level, title, ebcdic, bytes);
    } else {
        LogDataDump(level, title, bytes, ebcdic);
    }
}

void SessionLogFiles::Values(int level, std::string_view title, std::span<const LogParam> params) {
    if (!On(level)) return;
    std::scoped_lock lock(m_lock);
    if (m_text) {
        LogParams(*m_text, level, title, params);
    } else {
        LogParams(level, title, params);
    }
}

}  // namespace orv
