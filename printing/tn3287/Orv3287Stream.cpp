#include "printing/tn3287/Orv3287Stream.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <utility>

#include "engine/base/OrvConsts.h"
#include "engine/session/OrvTelnet.h"
#include "platform/Format.h"

namespace orv {
namespace {

constexpr int kFaultLevel = 1;
constexpr std::uint8_t kResponseError = 1;   // header response flag: the host wants to hear of a failure
constexpr std::uint8_t kResponseAlways = 2;  // header response flag: the host wants an answer
constexpr std::uint8_t kCr = 13;             // CR cell: the next line prints over this one
constexpr std::uint8_t kNl = 21;             // NL cell: a new line
constexpr char kFf = 12;                     // form feed between pages
constexpr std::size_t kKeptColumns = 40;     // a line keeps its first columns, blanks included

std::string WithoutFinalFormFeed(const std::string& text) {
    if (!text.empty() && text.back() == kFf) return text.substr(0, text.size() - 1);
    return text;
}

bool OnlyLineEnds(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

TOrv3287stream::TOrv3287stream(TOrvTelnet& session)
    : TOrv3270stream(&session, kPageRows, kPageCols, 0), m_session(session), m_output(&session, InboundTable()) {
    SetPrinterMode(true);
    // The page is the buffer: erase/write and every printing write keep 66 x 132.
    SetDefaultSize(kPageRows, kPageCols);
    Display3270().SetSize(kPageRows, kPageCols);
}

TOrv3287stream::~TOrv3287stream() = default;

void TOrv3287stream::ResetForConnect() {
    ResetPrinterState();
    DropJob();
}

void TOrv3287stream::DropJob() {
    m_scsBuffer.clear();
    m_jobBytes = 0;
    m_scsText.clear();
    m_printed = 0;
    m_printFailed = false;
    m_jobRefused = false;
    m_pendingPages.clear();
    m_output.DropDocument();
}

// --- records -----------------------------------------------------------------------------

bool TOrv3287stream::ProcessScsData() {
    try {
        SetSessionState(ssLuLu);
        const auto record = Record();
        if (record.size() < kHeaderSize) return true;
        const auto data = record.subspan(kHeaderSize);
        if (m_jobRefused || m_jobBytes + data.size() > m_maxJobBytes) {
            RefuseScsRecord(record[2], data.size());
            return true;
        }
        if (record[2] == kResponseAlways) SendPositiveResponse();
        const bool first = m_jobBytes == 0;
        m_jobBytes += data.size();
        m_scsBuffer.insert(m_scsBuffer.end(), data.begin(), data.end());
        StartDocument();
        if (first) {
            // A printer that knows no page (none installed) has 0 lines: the page buffer's then.
            const int lines = m_output.Printer().Lines();
            m_output.Scs().SetBottomMargin(lines > 0 ? lines : kPageRows);
        }
        InterpretScs(false);
    } catch (const std::exception& e) {
        if (LogOn(kFaultLevel)) {
            LogLine(kFaultLevel, Format("Exception in TOrv3287Stream.ProcessSCSData. ERROR: %s", e.what()));
        }
    }
    return true;
}

void TOrv3287stream::RefuseScsRecord(std::uint8_t responseFlag, std::size_t bytes) {
    if (!m_jobRefused) {
        const std::string why = Format("Print job over %zu bytes refused: its SCS data is not printed", m_maxJobBytes);
        if (LogOn(kFaultLevel)) LogLine(kFaultLevel, why);
        m_session.SetLastErrMsg(why);
    }
    // What was acknowledged before stays and prints at the job's end; nothing after it may,
    // or the job would print with a hole.
    m_jobRefused = true;
    if (LogOn(kFaultLevel)) LogLine(kFaultLevel, Format("SCS record of %zu bytes refused", bytes));
    if (responseFlag == kResponseAlways || responseFlag == kResponseError) SendNegativeResponse(kInterventionRequired);
}

void TOrv3287stream::ProcessPrintEoj() {
    TOrv3270stream::ProcessPrintEoj();
    m_jobRefused = false;
    InterpretScs(true);
    // A job may mix SCS records and printing writes: both parts are its text.
    std::string text = std::exchange(m_scsText, {});
    text += m_pendingPages;
    m_pendingPages.clear();
    m_scsBuffer.clear();
    m_jobBytes = 0;
    const std::size_t printed = std::exchange(m_printed, 0);
    if (!text.empty()) {
        DataAvailable(text, printed);
        // A job of line ends only continues the document; the next job ends it.
        if (!OnlyLineEnds(text)) EndDocument();
    }
    m_printFailed = false;
}

void TOrv3287stream::InterpretScs(bool last) {
    if (m_jobBytes == 0) return;
    const ProcessOutput out = m_output.Scs().Process(m_scsBuffer, 0, last);
    m_scsBuffer.erase(m_scsBuffer.begin(), m_scsBuffer.begin() + static_cast<std::ptrdiff_t>(out.Stop));
    m_scsText += out.Text;
    if (last) return;
    // Whole lines only: the job's final form feed is not printed, and a line's layout does
    // not depend on where its records were cut.
    const std::size_t end = m_scsText.rfind('\n');
    if (end == std::string::npos || end < m_printed) return;
    PrintText(std::string_view(m_scsText).substr(m_printed, end + 1 - m_printed));
    m_printed = end + 1;
}

void TOrv3287stream::ProcessControlChar(std::uint8_t c) {
    StartDocument();
    RenderPage();
    if (c == kFf) m_pendingPages.push_back(kFf);
}

// --- pages -------------------------------------------------------------------------------

void TOrv3287stream::RenderPage() {
    auto& display = Display3270();
    const auto chars = display.Chars();
    const int cols = display.Cols();
    const bool dropEmpty = FixedLineLength() || PrintArea();
    const int last = std::min(PrintEnd(), display.GetSize());
    const int first = dropEmpty ? std::clamp(PrintStart(), 0, last) : 0;
    std::vector<std::uint8_t> line;
    line.reserve(static_cast<std::size_t>(cols));
    for (int cell = first; cell < last; ++cell) {
        const std::uint8_t c = chars[static_cast<std::size_t>(cell)];
        if (c == kCr) {
            FlushLine(line, false, dropEmpty);
            m_pendingPages.push_back('\r');
            continue;
        }
        if (c == kNl) {
            FlushLine(line, true, dropEmpty);
            continue;
        }
        if (static_cast<int>(line.size()) == cols) FlushLine(line, true, dropEmpty);
        line.push_back(c);
    }
    if (!line.empty()) FlushLine(line, true, dropEmpty);
}

void TOrv3287stream::FlushLine(std::vector<std::uint8_t>& line, bool lineEnd, bool dropEmpty) {
    const bool empty = std::all_of(line.begin(), line.end(), [](std::uint8_t c) {
        return c == 0 || c == TOrv3270display::kAttrChar;
    });
    if (dropEmpty && empty) {
        line.clear();
        return;
    }
    std::string text;
    text.reserve(line.size() + 2);
    for (const std::uint8_t c : line) text.push_back(c == 0 || c == TOrv3270display::kAttrChar ? ' ' : static_cast<char>(c));
    const std::size_t keep = text.find_last_not_of(' ');
    const std::size_t length = keep == std::string::npos ? 0 : keep + 1;
    text.resize(std::min(text.size(), std::max(length, kKeptColumns)));
    m_pendingPages += text;
    if (lineEnd) m_pendingPages += "\r\n";
    line.clear();
}

// --- documents ---------------------------------------------------------------------------

void TOrv3287stream::StartDocument() {
    if (m_output.DocumentStarted()) return;
    m_pendingPages.clear();
    m_output.StartDocument(kJobTitle);
}

void TOrv3287stream::DataAvailable(const std::string& text, std::size_t printed) {
    if (text.empty()) return;
    StartDocument();
    const std::string page = WithoutFinalFormFeed(text);
    m_output.Deliver(page);
    // A printer failure never loses a job: the text is out already.
    PrintText(std::string_view(page).substr(std::min(printed, page.size())));
}

void TOrv3287stream::PrintText(std::string_view text) {
    if (m_printFailed || text.empty()) return;
    try {
        m_output.Print(text);
    } catch (const std::exception& e) {
        m_printFailed = true;
        if (LogOn(kFaultLevel)) LogLine(kFaultLevel, Format("Printer Write failed: %s", e.what()));
    }
}

void TOrv3287stream::EndDocument() { m_output.EndDocument(); }

}  // namespace orv
