#pragma once
// The base of every host data-stream processor: the session's two translation tables, the
// callbacks through which a stream sends records and raises notifications, and the
// operations the Telnet session calls. The session collects the data bytes of one record
// with AddData and applies it with ProcessData at the end of the record, or lets it go with
// DiscardRecord when its processing failed.
//
// Threads: no lock of its own. The session's reader thread feeds it; the session installs
// and removes the callbacks while no record is being processed.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/base/OrvConsts.h"
#include "engine/stream/OrvDisplay.h"
#include "engine/codepage/OrvTables.h"

namespace orv {

class TOrvStreamBase;

// Receives every finished outbound record; the span is borrowed for the call only.
using SendHandler = std::function<void(std::span<const std::uint8_t> record)>;
// Called when a stream begins to apply host data to its screen.
using DataHookHandler = std::function<void(TOrvStreamBase& stream)>;
// Raises a session notification.
using EventHandler = std::function<void(NotificationCode code)>;

// What became of one record handed to ProcessData. Host input never makes ProcessData
// throw: a record that cannot be applied is reported here (and logged at level 1), and
// whatever it changed before the fault stays.
enum class RecordStatus : std::uint8_t {
    Applied,
    Dropped,
};

class TOrvStreamBase {
public:
    TOrvStreamBase() = default;
    virtual ~TOrvStreamBase() = default;
    TOrvStreamBase(const TOrvStreamBase&) = delete;
    TOrvStreamBase& operator=(const TOrvStreamBase&) = delete;

    // Bytes of an unfinished record held by the stream (0 = none).
    virtual int PendingCount() const { return 0; }
    virtual StatusHandler GetStatusHandler() const { return m_statusProc; }
    virtual void SetStatusHandler(StatusHandler handler) { m_statusProc = std::move(handler); }
    virtual void ClearScreen() {}
    virtual int GetCols() const { return m_cols; }
    virtual int GetRows() const { return m_rows; }
    // Forgets everything received (called when a connection is made).
    virtual void Reset() {}
    virtual std::string GetStatusText() const = 0;
    // Appends received bytes of the current record; false when the record was refused.
    virtual bool AddData(std::span<const std::uint8_t> bytes) = 0;
    // Applies the record collected so far and empties the receive buffer.
    virtual RecordStatus ProcessData() = 0;
    // Forgets the record collected so far without applying it.
    virtual void DiscardRecord() = 0;

    // Keeps the name and loads that custom translation file into both tables (see
    // LoadCodePageFile); false, with the tables unchanged, when there is no such file.
    bool SetConversionTable(std::string_view name);
    const std::string& TableName() const { return m_tableName; }

    // Host byte → display character, and back; the session loads them (LoadCodePage).
    TranslationTable& InboundTable() { return m_inboundTable; }
    const TranslationTable& InboundTable() const { return m_inboundTable; }
    TranslationTable& OutboundTable() { return m_outboundTable; }
    const TranslationTable& OutboundTable() const { return m_outboundTable; }

    const SendHandler& SendProc() const { return m_sendProc; }
    void SetSendProc(SendHandler handler) { m_sendProc = std::move(handler); }
    const DataHookHandler& DataHook() const { return m_dataHook; }
    void SetDataHook(DataHookHandler handler) { m_dataHook = std::move(handler); }
    const EventHandler& EventProc() const { return m_eventProc; }
    void SetEventProc(EventHandler handler) { m_eventProc = std::move(handler); }

protected:
    TranslationTable m_inboundTable{};
    TranslationTable m_outboundTable{};

private:
    std::string m_tableName;
    SendHandler m_sendProc;
    DataHookHandler m_dataHook;
    EventHandler m_eventProc;
    StatusHandler m_statusProc;
    int m_rows = 24;
    int m_cols = 80;
};

}  // namespace orv
