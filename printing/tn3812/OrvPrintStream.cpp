/*
 * Collects a record's bytes up to a limit and carries a document from start through deliveries to
 * its end, for the session's events and, if wanted, the printer. A subclass reads the records and
 * calls DataAvailable, which opens the document itself when needed. m_started guards the start and
 * end events against repeats, while m_printing tracks separately whether the printer has a
 * document to close.
 */
#include "printing/tn3812/OrvPrintStream.h"

#include <exception>

#include "engine/base/OrvConsts.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/session/OrvComApi.h"
#include "platform/Format.h"

namespace orv {
namespace {

constexpr int kFaultLevel = 1;
constexpr char kFf = 12;

}  // namespace

TOrvPrintStream::TOrvPrintStream(TOrvComApi* session) : m_session(session), m_printer(std::make_unique<TOrvPrinter>()) {
    // Two sessions printing at once must not meet on the shared printer object.
    m_printer->SetOwnPrinter(true);
    m_scs.SetTranslationTable(&InboundTable());
}

TOrvPrintStream::~TOrvPrintStream() = default;

void TOrvPrintStream::ClearScreen() { m_output.clear(); }

void TOrvPrintStream::Reset() {
    ClearReceived();
    SetStartup({}, {});
}

// The flag must fall with the buffer: left set, it would make AddData refuse every later record.
void TOrvPrintStream::ClearReceived() {
    m_receive.clear();
    m_receiveOverflow = false;
}

bool TOrvPrintStream::AddData(std::span<const std::uint8_t> bytes) {
    // One refusal holds until the record is cleared, so a later, smaller chunk cannot be joined on
    // behind a gap. A record of exactly 1048576 bytes still fits.
    if (m_receiveOverflow) return false;
    if (m_receive.size() + bytes.size() > kMaxRecordBytes) {
        if (LogOn(kFaultLevel)) LogLine(kFaultLevel, Format("Printer record over %zu bytes: refused", kMaxRecordBytes));
        m_receiveOverflow = true;
        return false;
    }
    m_receive.insert(m_receive.end(), bytes.begin(), bytes.end());
    return true;
}

RecordStatus TOrvPrintStream::ProcessData() {
    ClearReceived();
    return RecordStatus::Applied;
}

void TOrvPrintStream::SetStartup(const std::string& code, const std::string& text) {
    m_startupCode.Set(code);
    m_startupText.Set(text);
}

// --- documents ---------------------------------------------------------------------------

void TOrvPrintStream::StartDocument() {
    if (m_started) return;
    m_scs.Reset();
    m_documentText.clear();
    m_documentTextFull = false;
    Raise(ceStartDocument, OnStartDocument());
    // Set after the event, so a handler that throws leaves the document unopened and the next
    // delivery tries again.
    m_started = true;
    if (!SendToPrinter()) return;
    // A printer that refuses the document still lets the text through; each write then
    // fails and is answered as a failure.
    try {
        m_printer->PrinterObject().SetTitle(kDocumentTitle);
        m_printer->BeginDoc();
        // Reached only when BeginDoc did not throw; EndDocument calls EndDoc on the strength of
        // it.
        m_printing = true;
    } catch (const std::exception& e) {
        if (LogOn(kFaultLevel)) LogLine(kFaultLevel, Format("Printer BeginDoc failed: %s", e.what()));
    }
}

void TOrvPrintStream::DataAvailable(std::string_view bytes, bool last) {
    // No bytes means no event, no document opened, and Text left as it was.
    if (bytes.empty()) return;
    StartDocument();
    // One form feed goes, and only at the very end: a last delivery of "AB\f\f" becomes "AB\f".
    if (last && bytes.back() == kFf) bytes.remove_suffix(1);
    m_text.Set(bytes);
    if (m_documentText.size() + bytes.size() <= kMaxDocumentText) {
        m_documentText += bytes;
    } else if (!m_documentTextFull) {
        m_documentTextFull = true;
        if (LogOn(kFaultLevel)) LogLine(kFaultLevel, Format("Document text over %zu bytes: the rest is not kept", kMaxDocumentText));
    }
    // Raised before the write, so handlers have the text even if the printer then fails. That
    // exception is not caught here: the caller needs it to answer the host.
    Raise(ceScreenChanged, OnDataAvailable());
    if (!SendToPrinter()) return;
    m_printer->Write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

void TOrvPrintStream::EndDocument() {
    if (!m_started) return;
    // The document is on paper (or in its file) before its end is announced.
    if (m_printing) {
        // Cleared before the call, so a failed EndDoc is not tried again for the same document.
        m_printing = false;
        try {
            m_printer->EndDoc();
        } catch (const std::exception& e) {
            if (LogOn(kFaultLevel)) LogLine(kFaultLevel, Format("Printer EndDoc failed: %s", e.what()));
        }
    }
    m_started = false;
    Raise(ceEndDocument, OnEndDocument());
    // Left until after the event, so an end handler can still read the start-up response.
    SetStartup({}, {});
    ClearScreen();
}

// The session is notified before the handler runs. Without a session neither happens, even if a
// handler is set.
void TOrvPrintStream::Raise(std::uint8_t code, const OrvNotifyEvent& handler) {
    if (!m_session) return;
    m_session->NotifyEvent(code);
    if (handler) m_session->SyncCall(handler);
}

// --- logs --------------------------------------------------------------------------------

bool TOrvPrintStream::LogOn(int level) const { return m_session ? m_session->LogOn(level) : ProcessLogOn(level); }

// The level is not tested on this path; callers ask LogOn first, which also spares them formatting
// a line nobody wants.
void TOrvPrintStream::LogLine(int level, std::string_view text) {
    if (m_session) {
        m_session->WriteLog(level, text);
    } else {
        LogText(level, text);
    }
}

void TOrvPrintStream::LogBytes(int level, std::string_view title, bool ebcdic, std::span<const std::uint8_t> bytes) {
    if (m_session) {
        m_session->LogData(level, title, ebcdic, bytes);
    } else {
        LogDataDump(level, title, bytes, ebcdic);
    }
}

// --- handlers ----------------------------------------------------------------------------

OrvNotifyEvent TOrvPrintStream::OnStartDocument() const {
    // Returns a copy made under the lock, so the handler later runs with the lock free and may
    // itself set handlers.
    std::scoped_lock lock(m_handlerLock);
    return m_onStartDocument;
}
OrvNotifyEvent TOrvPrintStream::OnEndDocument() const {
    std::scoped_lock lock(m_handlerLock);
    return m_onEndDocument;
}
OrvNotifyEvent TOrvPrintStream::OnDataAvailable() const {
    std::scoped_lock lock(m_handlerLock);
    return m_onDataAvailable;
}
void TOrvPrintStream::SetOnStartDocument(OrvNotifyEvent handler) {
    // A raise that has already taken its copy still runs the previous handler.
    std::scoped_lock lock(m_handlerLock);
    m_onStartDocument = std::move(handler);
}
void TOrvPrintStream::SetOnEndDocument(OrvNotifyEvent handler) {
    std::scoped_lock lock(m_handlerLock);
    m_onEndDocument = std::move(handler);
}
void TOrvPrintStream::SetOnDataAvailable(OrvNotifyEvent handler) {
    std::scoped_lock lock(m_handlerLock);
    m_onDataAvailable = std::move(handler);
}

}  // namespace orv
