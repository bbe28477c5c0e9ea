#pragma once
// PrintJobOutput: where a printer session's jobs go. A print stream owns one; it holds the
// printer object of the session's own, the SCS interpreter, the last text handed out, the
// send-to-printer flag and the three document handlers, and runs a document's life: start
// (event, then the printer's document), text (Text, event, then the printer), end (the
// printer's document closed, then the event).
//
// The document notifications are raised whether or not a handler is set; handlers run
// through the session's SyncCall. A printer that fails to begin or end a document is logged
// at level 1 and the document goes on without it; a failing write reaches the caller.
//
// Threads: documents, conversion and printing run in the session's reader thread (or the
// thread that raises the disconnect). Text, SendToPrinter and the handlers may be read and
// set from any thread. The printer belongs to the reader while a connection runs; settings
// change it while not connected.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/base/LockedText.h"
#include "engine/session/OrvNotification.h"
#include "printing/OrvPrinter.h"
#include "printing/OrvScsDataStream.h"

namespace orv {

class TOrvComApi;

class PrintJobOutput final {
public:
    // `session` raises the notifications, runs the handlers and takes the log lines; without
    // one (tests, tools) nothing is raised and the lines go to the process log. `inbound`
    // is the stream's host-to-display table the interpreter reads. Both outlive the part.
    PrintJobOutput(TOrvComApi* session, const TranslationTable& inbound);
    ~PrintJobOutput();
    PrintJobOutput(const PrintJobOutput&) = delete;
    PrintJobOutput& operator=(const PrintJobOutput&) = delete;

    TOrvPrinter& Printer() { return *m_printer; }
    TOrvScsDataStream& Scs() { return m_scs; }
    std::string Text() const { return m_text.Get(); }
    void SetText(std::string_view text) { m_text.Set(text); }
    bool SendToPrinter() const { return m_sendToPrinter.load(); }
    void SetSendToPrinter(bool on) { m_sendToPrinter = on; }
    bool DocumentStarted() const { return m_started; }

    // False when a document is open. Otherwise a fresh interpreter, the start event and,
    // with SendToPrinter, the printer's document under `title`.
    bool StartDocument(const char* title);
    // Text := text, then the ceScreenChanged event; the bytes to print follow with Print.
    void Deliver(std::string_view text);
    // With SendToPrinter: the bytes to the printer; its failure is thrown to the caller.
    void Print(std::string_view bytes);
    // False when no document is open. Otherwise the printer's document, if it began, is
    // closed (on paper or in its file) before the end event announces it.
    bool EndDocument();
    // The connection that brought the open document ended: it is dropped without an end or
    // its event, and its printer document aborted, so nothing of a cut job is printed and
    // the next document begins its own. In the thread that began the printer's document.
    void DropDocument();

    OrvNotifyEvent OnStartDocument() const;
    OrvNotifyEvent OnEndDocument() const;
    OrvNotifyEvent OnDataAvailable() const;
    void SetOnStartDocument(OrvNotifyEvent handler);
    void SetOnEndDocument(OrvNotifyEvent handler);
    void SetOnDataAvailable(OrvNotifyEvent handler);

private:
    void Raise(std::uint8_t code, const OrvNotifyEvent& handler);
    void LogFault(const char* what, const std::exception& e);

    TOrvComApi* m_session;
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
