#pragma once
// The session's data stream and the road received bytes take to it. The Telnet byte machine
// splits commands from data; the session routes each run of data (its AddData and
// EndOfRecord may be overridden): binary data goes into the stream's record, NVT text waits
// in the record channel, bounded, and IAC EOR ends the record. A fault inside one step of
// the machine drops the record it was in; the bytes after it are processed.
//
// The feed decides nothing about the fields: Feed tells whether the screen changed, and the
// session rebuilds. It calls the session only through the machine's host and the stream's
// hooks (IStreamFeedHost), and logs to the session log.
//
// Threads: while a connection runs, the machine, the channel and the stream belong to the
// reader's thread; otherwise to the owner thread (the session refuses a new stream while a
// reader runs). Feed and the receive calls take no lock and allocate nothing per byte.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/log/IOrvSessionLog.h"
#include "engine/session/IStreamFeedHost.h"
#include "engine/stream/OrvStreamBase.h"
#include "engine/telnet/ITelnetMachineHost.h"
#include "engine/telnet/RecordChannel.h"
#include "engine/telnet/TelnetMachine.h"

namespace orv {

class TOrvStream;

class StreamFeed final {
public:
    StreamFeed(ITelnetMachineHost& machineHost, IOrvSessionLog& log) : m_machine(machineHost), m_log(log) {}

    TelnetMachine& Machine() { return m_machine; }
    const TelnetMachine& Machine() const { return m_machine; }

    // Null until the session sets one; the feed owns it.
    TOrvStreamBase* Stream() const { return m_stream.get(); }
    // The stream as a display stream with a screen buffer, else null.
    TOrvStream* DisplayStream() const;
    // The old stream is freed; a display stream writes its lines to the session log.
    void SetStream(std::unique_ptr<TOrvStreamBase> stream);

    // A new connection: the machine and the NVT text start afresh and the screen is cleared.
    void Restart();
    // The host connected: the stream returns to its initial state.
    void ResetStream();
    // The stream's hooks go to `host` until Unhook; with clearScreen the screen is cleared
    // too (a connection that was ended).
    void Hook(IStreamFeedHost& host);
    void Unhook(bool clearScreen);

    // One block as the reader read it, dumped to the data log, then fed.
    bool FeedBlock(std::span<const std::uint8_t> block, const std::atomic<bool>& stop);
    // True when the screen changed (its changed flag is reset here). Once `stop` turns true
    // the remaining bytes are not processed and the answer is false.
    bool Feed(std::span<const std::uint8_t> bytes, const std::atomic<bool>* stop);

    // A binary run into the stream's record; a record beyond the stream's limit is refused
    // and logged there, and dropped at its end.
    void PassToStream(std::span<const std::uint8_t> bytes);
    // NVT text kept for the end of record; the bytes past the channel's bound are dropped
    // with one line per record.
    void AddText(std::span<const std::uint8_t> bytes);
    std::vector<std::uint8_t> TakeText() { return m_channel.TakeText(); }
    // IAC EOR in binary mode: the stream processes its record. True when the status text
    // turned from empty to set or back.
    bool ProcessRecord();
    // One record of NVT text shown in the screen buffer.
    void ShowNvtText(std::span<const std::uint8_t> bytes);

    // The notification (ceKbdLocked or ceKbdUnLocked) that the status text calls for, given
    // the session's locked flag; none when the two agree or there is no stream.
    std::optional<std::uint8_t> KeyboardLockChange(bool locked) const;
    // Copies the stream's status text into the screen buffer (the lock indicator).
    void RefreshStatus();
    bool RecordPending() const;

    // Tables: a name that names no built-in page leaves them as they were.
    void LoadTables(const std::string& codePage);
    void LoadInboundTable(const std::string& name);
    void LoadOutboundTable(const std::string& name);
    // The custom table, kept by name and applied to every stream the session creates.
    std::string ConversionTable() const { return m_conversionTable; }
    void SetConversionTable(const std::string& name);
    void ApplyConversionTable();

private:
    void DropRecord();

    TelnetMachine m_machine;
    IOrvSessionLog& m_log;
    std::unique_ptr<TOrvStreamBase> m_stream;
    TOrvStream* m_displayStream = nullptr;  // m_stream when it is one; cast once, read per record
    RecordChannel m_channel;
    bool m_screenChanged = false;  // during one Feed
    std::string m_conversionTable;
};

}  // namespace orv
