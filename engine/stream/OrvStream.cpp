/*
 * Gathers inbound bytes in one growing buffer through AddData until ProcessData, DiscardRecord or
 * Reset empties it, and turns outbound records into escaped bytes for SendProc. A refusal holds
 * across AddData calls until one of those three clears it. HideInDump ranges pile up before a
 * send, ShiftDumpMask moves them, and SendData uses them up, so they have to be in place before
 * the send whose dump they mask. Screen calls go to the display if there is one, log calls to the
 * session or else to the process log.
 */
#include "engine/stream/OrvStream.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "engine/log/OrvIntfLogg.h"
#include "engine/telnet/TelnetCodes.h"
#include "platform/Format.h"

namespace orv {
namespace {

constexpr int kDumpLevel = 6;
constexpr std::size_t kNvtHeader = 5;  // bytes in front of an NVT record's text

}  // namespace

TOrvStream::TOrvStream(int rows, int cols, int option) : m_option(option), m_madeRows(rows), m_madeCols(cols) {
    // The byte limit is tested beside ValidSize because the sizes are narrowed below: 33 x 264 is
    // 8712 cells and fits the buffer, but 264 columns would be cut to 8.
    if (rows > 0xFF || cols > 0xFF || !TOrvdisplay::ValidSize(rows, cols)) {
        throw std::invalid_argument("Stream size " + std::to_string(rows) + "x" + std::to_string(cols) +
                                    " does not fit the buffer");
    }
    m_defRows = m_altRows = static_cast<std::uint8_t>(rows);
    m_defCols = m_altCols = static_cast<std::uint8_t>(cols);
    ResetTables();
    m_recvBuf = std::make_unique_for_overwrite<std::uint8_t[]>(kInitialRecvSize);
    m_recvCapacity = kInitialRecvSize;
}

void TOrvStream::ResetTables() { LoadCodePage("CP037/2", m_outboundTable, m_inboundTable); }

StatusHandler TOrvStream::GetStatusHandler() const {
    return m_display ? m_display->OnStatusChange() : StatusHandler{};
}

void TOrvStream::SetStatusHandler(StatusHandler handler) {
    if (m_display) m_display->SetOnStatusChange(std::move(handler));
}

void TOrvStream::ClearScreen() {
    if (m_display) m_display->Clear();
}

int TOrvStream::GetCols() const { return m_display ? m_display->Cols() : TOrvStreamBase::GetCols(); }

int TOrvStream::GetRows() const { return m_display ? m_display->Rows() : TOrvStreamBase::GetRows(); }

void TOrvStream::Reset() {
    ClearScreen();
    m_recvCount = 0;
    m_recvRefused = false;
}

bool TOrvStream::AddData(std::span<const std::uint8_t> bytes) {
    m_used = true;
    if (m_recvRefused) return false;
    // Compared by subtraction, which cannot wrap because m_recvCount never exceeds kMaxRecord;
    // adding a huge size could. A record of exactly kMaxRecord bytes is still taken.
    if (bytes.size() > kMaxRecord - m_recvCount) {
        m_recvRefused = true;
        m_recvCount = 0;
        if (LogOn(1)) LogLine(1, Format("Record longer than %zu bytes dropped", kMaxRecord));
        return false;
    }
    const std::size_t needed = m_recvCount + bytes.size();
    if (m_recvCapacity < needed) {
        // With 16000 bytes held and 1000 arriving, 17000 are needed and 18024 are allocated. The
        // cap cannot fall below the need, which was checked above.
        const std::size_t capacity = std::min(needed + kRecvGrowth, kMaxRecord);
        auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        std::copy_n(m_recvBuf.get(), m_recvCount, grown.get());
        m_recvBuf = std::move(grown);
        m_recvCapacity = capacity;
    }
    std::copy(bytes.begin(), bytes.end(), m_recvBuf.get() + m_recvCount);
    m_recvCount = needed;
    return true;
}

RecordStatus TOrvStream::ProcessData() {
    // Read first, because DiscardRecord clears the refusal.
    const bool refused = m_recvRefused;
    DiscardRecord();
    return refused ? RecordStatus::Dropped : RecordStatus::Applied;
}

void TOrvStream::DiscardRecord() {
    m_recvRefused = false;
    m_recvCount = 0;
}

void TOrvStream::ShowNvtText(std::span<const std::uint8_t> record) {
    m_used = true;
    if (!m_display) return;
    TOrvdisplay& display = *m_display;
    ClearScreen();
    const int cells = display.GetSize();
    const int cols = display.Cols();
    const auto chars = display.Chars();
    int pos = 0;
    for (std::size_t i = kNvtHeader; i < record.size() && pos < cells; ++i) {
        const std::uint8_t byte = record[i];
        if (byte == '\r') {
            // With 80 columns, position 85 goes to 160. A CR right after a full row, at position
            // 80, also goes to 160 and leaves a blank row. On the last row the result reaches the
            // cell count and ends the loop.
            pos = (pos / cols + 1) * cols;
        } else if (byte != '\n') {
            chars[static_cast<std::size_t>(pos++)] = byte;
        }
    }
    display.SetCursor(0);
    display.SetChanged(true);
}

void TOrvStream::SendData(std::span<const std::uint8_t> bytes) {
    m_sendBuf.clear();
    telnet::AppendEscaped(m_sendBuf, bytes);
    // Taken before any return, so that a record dropped for want of a SendProc does not leave its
    // mask to the next one.
    const auto mask = std::exchange(m_dumpMask, {});
    if (!SendProc()) return;
    if (!LogOn(kDumpLevel)) {
        SendProc()(m_sendBuf);
        return;
    }
    const std::string title = Format("DATA STREAM SENT (EBCDIC): %zu BYTES", m_sendBuf.size());
    if (mask.empty()) {
        LogData(kDumpLevel, title, !m_transferMode, m_sendBuf);
    } else {
        // Built from the unescaped bytes, since the mask's offsets count those; in m_sendBuf each
        // doubled 0xFF would shift them.
        LogData(kDumpLevel, title, !m_transferMode, MaskedDump(bytes, mask));
    }
    SendProc()(m_sendBuf);
}

// The escaped record as SendData builds it, with every hidden byte (both halves of a
// doubled one) replaced by the mask byte, so the dump keeps the record's length.
std::vector<std::uint8_t> TOrvStream::MaskedDump(std::span<const std::uint8_t> bytes, const DumpMask& mask) {
    std::vector<bool> hidden(bytes.size(), false);
    for (const auto& [offset, count] : mask) {
        if (offset >= bytes.size()) continue;
        // The count is cut to what remains before it is added, so a range running past the record
        // ends at its last byte and the sum cannot overflow.
        const std::size_t end = offset + std::min(count, bytes.size() - offset);
        for (std::size_t i = offset; i < end; ++i) hidden[i] = true;
    }
    std::vector<std::uint8_t> dump;
    dump.reserve(bytes.size() * 2);
    // Runs of bytes that are all hidden or all shown, each escaped as it goes out.
    for (std::size_t from = 0; from < bytes.size();) {
        std::size_t to = from + 1;
        while (to < bytes.size() && hidden[to] == hidden[from]) ++to;
        const auto at = static_cast<std::ptrdiff_t>(dump.size());
        // Escaping run by run gives the same length as escaping the whole: 41 FF 42 with the
        // middle byte hidden becomes 41 5C 5C 42.
        telnet::AppendEscaped(dump, bytes.subspan(from, to - from));
        if (hidden[from]) std::fill(dump.begin() + at, dump.end(), kDumpMaskByte);
        from = to;
    }
    return dump;
}

void TOrvStream::LogData(int level, std::string_view title, bool translate, std::span<const std::uint8_t> bytes) {
    if (m_session) {
        m_session->LogDataArr(level, title, translate, bytes);
    } else {
        LogDataDump(level, title, bytes, translate);
    }
}

bool TOrvStream::LogOn(int level) const { return m_session ? m_session->LogOn(level) : ProcessLogOn(level); }

void TOrvStream::LogLine(int level, std::string_view text) {
    if (m_session) {
        m_session->WriteLog(level, text);
    } else {
        LogText(level, text);
    }
}

void TOrvStream::HideInDump(std::size_t offset, std::size_t count) {
    if (count == 0) return;
    // A range that starts where the last one ends extends it: (10, 3) followed by (13, 2) becomes
    // (10, 5). Other ranges are appended as they come, and MaskedDump accepts them in any order,
    // overlapping or not.
    if (!m_dumpMask.empty() && m_dumpMask.back().first + m_dumpMask.back().second == offset) {
        m_dumpMask.back().second += count;
        return;
    }
    m_dumpMask.emplace_back(offset, count);
}

void TOrvStream::ShiftDumpMask(std::size_t by) {
    for (auto& range : m_dumpMask) range.first += by;
}

std::string_view TOrvStream::ReceivedTitle(DumpTitle& buffer, std::size_t bytes) {
    const int length = std::snprintf(buffer.data(), buffer.size(), "DATA STREAM RECEIVED (EBCDIC): %zu BYTES", bytes);
    // snprintf returns the length it wanted to write, or a negative value on error, so the clamp
    // to 0 .. 63 keeps the view inside the buffer and off the terminating zero.
    return {buffer.data(), static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(buffer.size()) - 1))};
}

}  // namespace orv
