#pragma once
// TOrv3812PrintStream: the 5250 printer records of a 3812 session. Each record (6-byte
// prefix, variable header, print data) is read by its flag byte: the first record of a
// spooled file starts a document, data records are converted (SCS) or passed through as
// the host's own transform (ATRN pieces, carried across records) and acknowledged with a
// 12-byte reply, the last one ends the job; a start-up response sets the response code.
//
// Every length is checked against the record before use: a record too short for its
// header, a header running past the record or a start-up record without its code is
// logged at level 1 and dropped unanswered.
//
// Threads: as TOrvPrintStream; SetTransform while not connected.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "printing/tn3812/OrvPrintStream.h"

namespace orv {

class TOrv3812PrintStream final : public TOrvPrintStream {
public:
    static constexpr std::size_t kPrefixSize = 6;     // length (2), record type (2), reserved (2)
    static constexpr std::size_t kStartupCodeAt = 16; // a start-up response's code: bytes 16 to 19
    static constexpr std::size_t kReplySize = 10;     // before IAC EOR
    static constexpr int kDefaultPageLines = 66;      // the page when the printer knows none
    // A control sequence cut by a record's end is short (a length byte counts it); more
    // than this left unconverted is no sequence and is dropped.
    static constexpr std::size_t kMaxScsCarry = 4096;

    explicit TOrv3812PrintStream(TOrvComApi* session);

    // On: the host's transform (ATRN pieces, passed through); off: SCS converted to text.
    bool Transform() const { return m_transform.load(); }
    void SetTransform(bool on) { m_transform = on; }

    // Reads the record by its flag byte, then empties the receive buffer.
    RecordStatus ProcessData() override;
    // A new document also forgets a piece carried from the last one.
    void StartDocument() override;
    void ClearScreen() override;
    void Reset() override;

private:
    RecordStatus HandleRecord(std::span<const std::uint8_t> record);
    void ProcessPrintRecord(std::span<const std::uint8_t> record, std::size_t dataAt, bool last, bool start);
    std::string ConvertScs(std::span<const std::uint8_t> data, bool last);
    std::string TakeTransform(std::span<const std::uint8_t> data);
    void EndOfJob();
    void StartupResponse(std::span<const std::uint8_t> record);
    void SendReply(std::span<const std::uint8_t> record, bool error);
    void ForgetCarry();

    std::atomic<bool> m_transform{false};
    // A transform piece that ran past its record: bytes still to come, or its length byte.
    std::size_t m_pieceMissing = 0;
    bool m_pieceLengthNext = false;
};

}  // namespace orv
