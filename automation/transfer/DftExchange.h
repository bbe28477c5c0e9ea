#pragma once
// The DFT side of a transfer: the host's requests in structured fields of function 0xD0, as
// the 3270 data stream passes them, each answered in place in the stream's reply buffer.
//
// Road: the session's reader gives the component a structured field; the component takes
// its stream lock and hands the field to Handle, which answers open, close, get (PC to host)
// and data (host to PC) requests, moves the file's bytes through run.stream and reports each
// step to its host. A keep-alive abort (AbortLater) waits here until the next call that
// answers nothing of its own carries it.
//
// Faults: a request shorter than its header, or one the record cannot hold, is logged and
// ignored. A data block that is malformed, too big or outside an open transfer is refused
// with the abort reply and ends the transfer, so that the host never reports success for a
// file with bytes missing. A request code it does not know raises EOrvException
// "Unsupported(0x%.4x)" with nothing answered. No write goes past the reply buffer, and no
// reply claims more bytes than it holds.
//
// Threads: the reader thread, and every call (AbortLater and the resets too) under the
// component's stream lock; the host's events are deferred by the component until the lock
// is released.
#include "automation/transfer/TransferRun.h"
#include "automation/transfer/TransferSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace orv {

class DftExchange final {
public:
    static constexpr std::size_t kMaxDataBytes = 16384;  // a data request declaring more is refused
    static constexpr std::size_t kBlockHeader = 17;      // AID, length and header of a data block

    // Every reference outlives the exchange.
    DftExchange(const TransferSettings& settings, TransferRun& run, ITransferHost& host)
        : m_settings(settings), m_run(run), m_host(host) {}

    // data: the structured field to the end of the record (empty when the stream asks for
    // inbound data); length: the field's declared length on entry, the reply's on return.
    void Handle(std::span<const std::uint8_t> data, int& length, std::span<std::uint8_t> reply);
    // Ends the transfer with message and keeps its abort reply for the next call.
    void AbortLater(const std::string& message);
    // A new run: no end of file, no message file, no abort waiting.
    void Restart();
    // The session changed: no file is open.
    void ForgetOpen() { m_open = false; }

private:
    class ReplyWriter;

    void OpenRequest(std::span<const std::uint8_t> sf, ReplyWriter& out);
    void CloseRequest(ReplyWriter& out);
    void GetRequest(ReplyWriter& out);
    void DataInsert(std::span<const std::uint8_t> sf, ReplyWriter& out);
    void Abort(const std::string& message, std::uint16_t request, ReplyWriter& out);
    static void AbortReply(std::uint16_t request, ReplyWriter& out);
    // Answers a data request that cannot be written whole with the abort reply, ending the
    // transfer with why (one that already ended keeps its own end).
    void RefuseData(const std::string& why, ReplyWriter& out);
    void StartAgain(ReplyWriter& out);

    const TransferSettings& m_settings;
    TransferRun& m_run;
    ITransferHost& m_host;
    bool m_open = false;
    bool m_msgMode = false;  // the host opened its message file, not the data
    bool m_eof = false;
    std::uint32_t m_recordNumber = 1;
    std::array<std::uint8_t, 10> m_pendingReply{};  // the keep-alive's abort, for the next call
    std::size_t m_pendingLength = 0;
};

}  // namespace orv
