#pragma once
// What the display data streams share: the stream owns its screen buffer, collects the bytes
// of one inbound record, holds the status text the session reads as the keyboard state, and
// escapes every 0xFF of an outbound record (telnet::AppendEscaped) before it hands the
// record to SendProc.
//
// Outbound framing: SendProc receives the record with every 0xFF already doubled; the
// session appends IAC EOR and nothing else (it must not escape the bytes again).
//
// Threads: no lock of its own; see TOrvStreamBase. SendInput may also run in the thread that
// sends an attention key while the keyboard lock keeps the host quiet.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/LockedText.h"
#include "engine/log/IOrvSessionLog.h"
#include "engine/stream/OrvStreamBase.h"

namespace orv {

class TOrvStream : public TOrvStreamBase {
public:
    // The receive buffer starts at 16384 + 21 bytes and grows by what is missing plus
    // kRecvGrowth, so a long record costs few reallocations.
    static constexpr std::size_t kInitialRecvSize = 16384 + 21;
    static constexpr std::size_t kRecvGrowth = 1024;
    // Bounds the memory one hostile record can take; a longer record is dropped whole.
    static constexpr std::size_t kMaxRecord = std::size_t{1} << 20;
    // Stands in the data dumps for bytes hidden with HideInDump (EBCDIC "*").
    static constexpr std::uint8_t kDumpMaskByte = 0x5C;

    // The size goes into both the default and the alternate pair; rows and columns must fit
    // a byte and the buffer (std::invalid_argument otherwise). Loads "CP037/2" into both
    // tables. Creates no screen buffer: the subclass hands one over with SetDisplay.
    TOrvStream(int rows, int cols, int option);

    int PendingCount() const override { return static_cast<int>(m_recvCount); }
    // The buffer's OnStatusChange; nothing without a buffer.
    StatusHandler GetStatusHandler() const override;
    void SetStatusHandler(StatusHandler handler) override;
    void ClearScreen() override;
    int GetCols() const override;
    int GetRows() const override;
    // Clears the screen and forgets the record being collected.
    void Reset() override;
    std::string GetStatusText() const override { return m_statusText.Get(); }
    // Appends bytes of the current record. A record that would grow beyond kMaxRecord is
    // refused: it is logged at level 1, its bytes are let go, every further AddData of it
    // answers false, and its ProcessData drops it.
    bool AddData(std::span<const std::uint8_t> bytes) override;
    // Empties the receive buffer; Dropped for a refused record. Subclasses apply the
    // record first and call this last.
    RecordStatus ProcessData() override;
    // Empties the receive buffer and forgets a refusal; nothing is applied.
    void DiscardRecord() override;
    // Shows one record of plain NVT text on a cleared screen, from the byte after its 5-byte
    // header: CR starts the next row, LF is skipped, the text stops at the last cell. The
    // cursor goes home and the buffer is marked changed. Nothing without a buffer.
    void ShowNvtText(std::span<const std::uint8_t> record);

    // Clears the unprotected character cells from `from` to `to`.
    virtual void EraseUnprotected(int from, int to) = 0;
    // Doubles every 0xFF, dumps the record at level 6 as "DATA STREAM SENT (EBCDIC): %d
    // BYTES" (bytes hidden with HideInDump masked) and hands it to SendProc. Without a
    // SendProc the record is dropped silently.
    virtual void SendData(std::span<const std::uint8_t> bytes);
    // A data dump to the session's data log, or to the process data log without a session;
    // with translate the character column shows the bytes as host characters.
    virtual void LogData(int level, std::string_view title, bool translate, std::span<const std::uint8_t> bytes);
    // "DATA STREAM RECEIVED (EBCDIC): %zu BYTES" in the caller's buffer: a stream dumping
    // every record it receives makes no heap text for the title.
    using DumpTitle = std::array<char, 64>;
    static std::string_view ReceivedTitle(DumpTitle& buffer, std::size_t bytes);
    // Builds and sends the inbound record after an attention key.
    virtual void SendInput() = 0;
    // Clears the modified flag of every field.
    virtual void ResetMDT() = 0;
    // A line to the session's log, or to the process log without a session.
    virtual void LogLine(int level, std::string_view text);
    // False when a line or dump at this level would be dropped, so that it need not be made.
    bool LogOn(int level) const;

    // True while the stream is as it was made for rows × cols and option: no data taken and
    // not handed to a connection (MarkUsed). A session keeps such a stream instead of making
    // another; ResetTables gives back the tables it was made with.
    bool FreshFor(int rows, int cols, int option) const {
        return !m_used && m_madeRows == rows && m_madeCols == cols && m_option == option;
    }
    void MarkUsed() { m_used = true; }
    // Both tables as a new stream has them ("CP037/2").
    void ResetTables();

    // The screen buffer; the stream owns it. Null until the subclass sets one.
    TOrvdisplay* Display() const { return m_display.get(); }
    // Frees the buffer held so far and takes this one.
    void SetDisplay(std::unique_ptr<TOrvdisplay> display) { m_display = std::move(display); }

    // Where the stream's lines and dumps go; null for the process log. Not owned: the
    // session outlives its stream.
    void SetSessionLog(IOrvSessionLog* session) { m_session = session; }
    IOrvSessionLog* SessionLog() const { return m_session; }

    // The AID byte of the next inbound record.
    std::uint8_t Aid() const { return m_aid; }
    void SetAid(std::uint8_t aid) { m_aid = aid; }

    // The record collected so far; valid until the next AddData, ProcessData or Reset.
    std::span<const std::uint8_t> RecvData() const { return {m_recvBuf.get(), m_recvCount}; }
    std::size_t RecvCapacity() const { return m_recvCapacity; }

    std::uint8_t DefRows() const { return m_defRows; }
    std::uint8_t DefCols() const { return m_defCols; }
    std::uint8_t AltRows() const { return m_altRows; }
    std::uint8_t AltCols() const { return m_altCols; }
    int Option() const { return m_option; }
    // Set while file-transfer data flows; records are then dumped untranslated.
    bool TransferMode() const { return m_transferMode; }
    void SetTransferMode(bool on) { m_transferMode = on; }
    int AlarmCount() const { return m_alarmCount; }
    bool RecordFlag() const { return m_recordFlag; }

protected:
    // The stream's own status text, without touching the buffer's.
    void SetOwnStatusText(std::string_view text) { m_statusText.Set(text); }
    void SetDefaultSize(std::uint8_t rows, std::uint8_t cols) {
        m_defRows = rows;
        m_defCols = cols;
    }
    void SetAlternateSize(std::uint8_t rows, std::uint8_t cols) {
        m_altRows = rows;
        m_altCols = cols;
    }
    // True while the record being collected has been refused (see AddData).
    bool RecordRefused() const { return m_recvRefused; }
    // Masks count bytes from offset of the record handed to the next SendData in its dump
    // (secrets typed by the user). The mask is forgotten after that SendData.
    void HideInDump(std::size_t offset, std::size_t count);
    // Moves the mask by `by` bytes, for a header put in front of the record.
    void ShiftDumpMask(std::size_t by);

    std::uint8_t m_aid = 0;
    bool m_transferMode = false;
    int m_alarmCount = 0;
    bool m_recordFlag = false;

private:
    using DumpMask = std::vector<std::pair<std::size_t, std::size_t>>;  // offset, count
    static std::vector<std::uint8_t> MaskedDump(std::span<const std::uint8_t> bytes, const DumpMask& mask);

    std::unique_ptr<TOrvdisplay> m_display;
    IOrvSessionLog* m_session = nullptr;
    std::vector<std::uint8_t> m_sendBuf;
    // Not cleared when made: an idle session touches only the pages a record filled.
    std::unique_ptr<std::uint8_t[]> m_recvBuf;
    std::size_t m_recvCapacity = 0;
    std::size_t m_recvCount = 0;
    bool m_recvRefused = false;
    DumpMask m_dumpMask;
    LockedText m_statusText{"WAITING"};  // the caller's thread sets it as it sends; the reader reads it
    std::uint8_t m_defRows;
    std::uint8_t m_defCols;
    std::uint8_t m_altRows;
    std::uint8_t m_altCols;
    int m_option;
    int m_madeRows;
    int m_madeCols;
    bool m_used = false;
};

}  // namespace orv
