// Unity builds compile this file alone: other sources of its library use the same file-local names.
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

TOrvPrintStream::TOrvPrintStream(TOrvComApi* session) : m_session(session), m_job(session, InboundTable()) {}

TOrvPrintStream::~TOrvPrintStream() = default;

void TOrvPrintStream::ClearScreen() { m_output.clear(); }

void TOrvPrintStream::Reset() {
    ClearReceived();
    SetStartup({}, {});
}

void TOrvPrintStream::ClearReceived() {
    m_receive.clear();
    m_receiveOverflow = false;
}

bool TOrvPrintStream::AddData(std::span<const std::uint8_t> bytes) {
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
    if (DocumentStarted()) return;
    m_documentText.clear();
    m_documentTextFull = false;
    m_job.StartDocument(kDocumentTitle);
}

void TOrvPrintStream::DataAvailable(std::string_view bytes, bool last) {
    if (bytes.empty()) return;
    StartDocument();
    if (last && bytes.back() == kFf) bytes.remove_suffix(1);
    if (m_documentTextFull || m_documentText.size() + bytes.size() > m_maxDocumentText) {
        // Nothing after the first refusal is delivered either, or the document would have a hole.
        if (!m_documentTextFull && m_session) {
            m_session->SetLastErrMsg(Format("Document over %zu bytes refused: the rest is not printed", m_maxDocumentText));
        }
        m_documentTextFull = true;
        throw EPrinter(Format("Document text over %zu bytes: the record is refused", m_maxDocumentText));
    }
    m_documentText += bytes;
    m_job.Deliver(bytes);
    m_job.Print(bytes);
}

void TOrvPrintStream::EndDocument() {
    if (!m_job.EndDocument()) return;
    SetStartup({}, {});
    ClearScreen();
}

// --- logs --------------------------------------------------------------------------------

bool TOrvPrintStream::LogOn(int level) const { return m_session ? m_session->LogOn(level) : ProcessLogOn(level); }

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

}  // namespace orv
