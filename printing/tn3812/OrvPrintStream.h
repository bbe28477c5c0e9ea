#pragma once
// TOrvPrintStream: the data stream of a printer session that takes whole records and
// prints them. It holds the record being received, the print data of the current document
// that is not yet converted, the start-up response, the SCS interpreter, a printer object
// of its own and the three document events; a subclass reads the records (ProcessData).
//
// The document notifications are raised whether or not a handler is set; handlers run
// through the session's SyncCall. A printer failure while delivering reaches the caller as
// EPrinter (the text is kept); one while starting or ending is logged at level 1.
//
// Threads: records, conversion, printing and events run in the session's reader thread
// (or the thread that raises the disconnect). Text, SendToPrinter, the start-up response
// and the handlers may be read and set from any thread. The printer belongs to the reader
// while a connection runs; settings change it while not connected.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/LockedText.h"
#include "engine/session/OrvNotification.h"
#include "engine/stream/OrvStreamBase.h"
#include "printing/OrvPrinter.h"
#include "printing/OrvScsDataStream.h"

namespace orv {

class TOrvComApi;

class TOrvPrintStream : public TOrvStreamBase {
public:
    // A printer record is a few KB (the device tells the host its buffer is 768 bytes);
    // a host that never ends one must not take the process's memory.
    static constexpr std::size_t kMaxRecordBytes = 1u << 20;
    // The text of one document kept for Text at its end; what comes after it is printed
    // and delivered but no longer kept.
    static constexpr std::size_t kMaxDocumentText = 64u << 20;
    static constexpr const char* kDocumentTitle = "Document";

    // `session` raises the notifications, runs the handlers and takes the log lines; it
    // outlives the stream. Without one (tests, tools) the lines go to the process log.
    explicit TOrvPrintStream(TOrvComApi* session);
    ~TOrvPrintStream() override;

    int PendingCount() const override { return static_cast<int>(m_receive.size()); }
    // Empties the output buffer.
    void ClearScreen() override;
    // Empties the receive buffer and the start-up response.
    void Reset() override;
    std::string GetStatusText() const override { return {}; }
    bool AddData(std::span<const std::uint8_t> bytes) override;
    RecordStatus ProcessData() override;
    void DiscardRecord() override { ClearReceived(); }

    // Nothing when started: a fresh interpreter, the start event, the printer's document.
    virtual void StartDocument();
    // Nothing when not started: the printer's document closed, the end event, the start-up
    // response and the output buffer cleared.
    virtual void EndDocument();
    // Nothing for no bytes. Text := bytes (a final form feed dropped when last), the
    // ceScreenChanged event, then the bytes to the printer.
    virtual void DataAvailable(std::string_view bytes, bool last);

    TOrvPrinter& Printer() { return *m_printer; }
    std::string Text() const { return m_text.Get(); }
    bool SendToPrinter() const { return m_sendToPrinter.load(); }
    void SetSendToPrinter(bool on) { m_sendToPrinter = on; }
    bool DocumentStarted() const { return m_started; }
    std::string StartupCode() const { return m_startupCode.Get(); }
    std::string StartupText() const { return m_startupText.Get(); }

    OrvNotifyEvent OnStartDocument() const;
    OrvNotifyEvent OnEndDocument() const;
    OrvNotifyEvent OnDataAvailable() const;
    void SetOnStartDocument(OrvNotifyEvent handler);
    void SetOnEndDocument(OrvNotifyEvent handler);
    void SetOnDataAvailable(OrvNotifyEvent handler);

protected:
    std::span<const std::uint8_t> Received() const { return m_receive; }
    bool ReceiveOverflowed() const { return m_receiveOverflow; }
    void ClearReceived();
    // The document's print data not yet converted.
    std::vector<std::uint8_t>& Output() { return m_output; }
    TOrvScsDataStream& Scs() { return m_scs; }
    // What the current document delivered so far, record by record.
    const std::string& DocumentText() const { return m_documentText; }
    void SetText(const std::string& text) { m_text.Set(text); }
    void SetStartup(const std::string& code, const std::string& text);
    TOrvComApi* Session() const { return m_session; }

    bool LogOn(int level) const;
    void LogLine(int level, std::string_view text);
    void LogBytes(int level, std::string_view title, bool ebcdic, std::span<const std::uint8_t> bytes);

private:
    void Raise(std::uint8_t code, const OrvNotifyEvent& handler);

    TOrvComApi* m_session;
    std::vector<std::uint8_t> m_receive;
    bool m_receiveOverflow = false;
    std::vector<std::uint8_t> m_output;
    std::string m_documentText;
    bool m_documentTextFull = false;
    LockedText m_startupCode;
    LockedText m_startupText;
    std::unique_ptr<TOrvPrinter> m_printer;
    TOrvScsDataStream m_scs;
    bool m_started = false;
    bool m_printing = false;  // the printer took BeginDoc for this document
    LockedText m_text;
    std::atomic<bool> m_sendToPrinter{false};
    mutable std::mutex m_handlerLock;
    OrvNotifyEvent m_onStartDocument;
    OrvNotifyEvent m_onEndDocument;
    OrvNotifyEvent m_onDataAvailable;
};

}  // namespace orv
