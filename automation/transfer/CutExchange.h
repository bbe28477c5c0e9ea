#pragma once
// The screen ("CUT") side of a transfer: the host paints a frame, unlocks the keyboard and
// reads our answer from the input field when an AID key comes. ReadFrame copies the screen
// the host painted; Answer reads that frame (data, a data request, a control code or a
// retransmit), moves the file's bytes through run.stream with the codec and types the reply
// into the session's input field before sending its AID.
//
// Faults: a frame too short for what its type needs, a length beyond the frame or the
// codec's limit, a bad checksum or an unknown control code aborts the transfer with the
// abort reply at kAbortAt. A reply that would not fit the screen is logged and dropped.
//
// Threads: the thread that dispatches the keyboard-unlock notification (the main thread).
// The stream lock is taken only around run's guarded members, never while the host is called.
#include "automation/transfer/CutCodec.h"
#include "automation/transfer/TransferRun.h"
#include "automation/transfer/TransferSettings.h"
#include "platform/RecursiveLock.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orv {

class CutExchange final {
public:
    static constexpr std::size_t kMaxFrameCells = 8712;  // the engine's largest screen
    static constexpr std::size_t kAbortAt = 1915;        // the address of our abort reply

    // Every reference outlives the exchange; streamLock guards run's stream, message and taken.
    CutExchange(const TransferSettings& settings, TransferRun& run, RecursiveLock& streamLock, ITransferHost& host)
        : m_settings(settings), m_run(run), m_streamLock(streamLock), m_host(host) {}

    // A new transfer: the codec's quadrant starts afresh.
    void Restart() { m_codec.ResetQuadrant(); }
    // The bound session's screen as the frame; without a session the last frame stays.
    void ReadFrame();
    void Answer();

private:
    void Data();
    void DataRequest();
    void ControlCode();
    void UnknownFrame();
    void Abort(const std::string& message, std::uint16_t code);
    void Ack();
    void SendAid(const std::string& name);
    // Display characters from address (0-based into the frame), each field set once.
    void AddText(std::size_t address, std::string_view chars);
    // Whether the frame holds count positions from first.
    bool InFrame(std::size_t first, std::size_t count) const { return first + count <= m_frame.size(); }

    const TransferSettings& m_settings;
    TransferRun& m_run;
    RecursiveLock& m_streamLock;
    ITransferHost& m_host;
    CutCodec m_codec{m_settings.DisplayToEbcdic(), m_settings.EbcdicToDisplay()};
    std::string m_frame;  // the screen as the last frame showed it
};

}  // namespace orv
