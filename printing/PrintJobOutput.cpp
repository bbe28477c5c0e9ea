#include "printing/PrintJobOutput.h"

#include <exception>
#include <utility>

#include "engine/base/OrvConsts.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/session/OrvComApi.h"
#include "platform/Format.h"

namespace orv {
namespace {

constexpr int kFaultLevel = 1;

}  // namespace

PrintJobOutput::PrintJobOutput(TOrvComApi* session, const TranslationTable& inbound)
    : m_session(session), m_printer(std::make_unique<TOrvPrinter>()) {
    // Two sessions printing at once must not meet on the shared printer object.
    m_printer->SetOwnPrinter(true);
    m_scs.SetTranslationTable(&inbound);
}

PrintJobOutput::~PrintJobOutput() = default;

bool PrintJobOutput::StartDocument(const char* title) {
    if (m_started) return false;
    m_scs.Reset();
    Raise(ceStartDocument, OnStartDocument());
    m_started = true;
    if (!SendToPrinter()) return true;
    // A printer that refuses the document still lets the text through.
    try {
        m_printer->PrinterObject().SetTitle(title);
        m_printer->BeginDoc();
        m_printing = true;
    } catch (const std::exception& e) {
        LogFault("BeginDoc", e);
    }
    return true;
}

void PrintJobOutput::Deliver(std::string_view text) {
    m_text.Set(text);
    // Before the event: a WaitForData woken by it must find the count moved.
    if (m_session) m_session->CountScreen();
    Raise(ceScreenChanged, OnDataAvailable());
}

void PrintJobOutput::Print(std::string_view bytes) {
    if (!SendToPrinter()) return;
    m_printer->Write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

bool PrintJobOutput::EndDocument() {
    if (!m_started) return false;
    if (m_printing) {
        m_printing = false;
        try {
            m_printer->EndDoc();
        } catch (const std::exception& e) {
            LogFault("EndDoc", e);
        }
    }
    m_started = false;
    Raise(ceEndDocument, OnEndDocument());
    return true;
}

void PrintJobOutput::DropDocument() {
    m_started = false;
    if (!std::exchange(m_printing, false)) return;
    try {
        m_printer->AbortDoc();
    } catch (const std::exception& e) {
        LogFault("AbortDoc", e);
    }
}

void PrintJobOutput::Raise(std::uint8_t code, const OrvNotifyEvent& handler) {
    if (!m_session) return;
    m_session->NotifyEvent(code);
    if (handler) m_session->SyncCall(handler);
}

void PrintJobOutput::LogFault(const char* what, const std::exception& e) {
    const std::string line = Format("Printer %s failed: %s", what, e.what());
    if (!m_session) {
        if (ProcessLogOn(kFaultLevel)) LogText(kFaultLevel, line);
    } else if (m_session->LogOn(kFaultLevel)) {
        m_session->WriteLog(kFaultLevel, line);
    }
}

// --- handlers ----------------------------------------------------------------------------

OrvNotifyEvent PrintJobOutput::OnStartDocument() const {
    std::scoped_lock lock(m_handlerLock);
    return m_onStartDocument;
}
OrvNotifyEvent PrintJobOutput::OnEndDocument() const {
    std::scoped_lock lock(m_handlerLock);
    return m_onEndDocument;
}
OrvNotifyEvent PrintJobOutput::OnDataAvailable() const {
    std::scoped_lock lock(m_handlerLock);
    return m_onDataAvailable;
}
void PrintJobOutput::SetOnStartDocument(OrvNotifyEvent handler) {
    std::scoped_lock lock(m_handlerLock);
    m_onStartDocument = std::move(handler);
}
void PrintJobOutput::SetOnEndDocument(OrvNotifyEvent handler) {
    std::scoped_lock lock(m_handlerLock);
    m_onEndDocument = std::move(handler);
}
void PrintJobOutput::SetOnDataAvailable(OrvNotifyEvent handler) {
    std::scoped_lock lock(m_handlerLock);
    m_onDataAvailable = std::move(handler);
}

}  // namespace orv
