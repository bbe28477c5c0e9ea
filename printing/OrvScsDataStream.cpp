#include "printing/OrvScsDataStream.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/codepage/OrvTables.h"
#include "engine/log/OrvIntfLogg.h"
#include "platform/Format.h"

namespace orv {

namespace {

constexpr std::uint8_t kBlank = 0x20;  // display-set blank: never erases a placed character
constexpr std::uint8_t kCr = 13, kLf = 10, kFormFeed = 12;
constexpr std::uint8_t kFirstGraphic = 0x40;

// SCS control bytes, with the mnemonics the traces show.
enum ScsControl : std::uint8_t {
    kNull = 0x00,
    kVcs = 0x04,  // VCS, ignored
    kHt = 0x05,   // horizontal tab
    kGe = 0x08,   // graphic escape
    kVt = 0x0B,   // vertical tab
    kFf = 0x0C,   // form feed
    kCarriageReturn = 0x0D,
    kEnp = 0x14,  // enable presentation, ignored
    kNl = 0x15,   // new line
    kBs = 0x16,   // backspace
    kIrs = 0x1E,  // interchange record separator
    kInp = 0x24,  // inhibit presentation, ignored
    kLineFeed = 0x25,
    kSa = 0x28,   // set attribute
    kCsp = 0x2B,  // control sequence prefix
    kPp = 0x34,   // presentation position
    kTrn = 0x35,  // transparent
    kRff = 0x3A,  // required form feed
    kSub = 0x3F,  // substitute
};

// Functions after the control sequence prefix.
enum CspFunction : std::uint8_t {
    kShf = 0xC1,  // set horizontal format
    kSvf = 0xC2,  // set vertical format
    kSld = 0xC6,  // set line density
    kSto = 0xC8,  // set text orientation
    kCountedD1 = 0xD1,  // these three are counted and skipped as STO is
    kCountedD2 = 0xD2,
    kCountedD3 = 0xD3,
};

// Functions after the presentation-position byte.
enum PpFunction : std::uint8_t {
    kAhpp = 0xC0,  // absolute horizontal
    kAvpp = 0xC4,  // absolute vertical
    kRhpp = 0xC8,  // relative horizontal
    kRvpp = 0x4C,  // relative vertical
};

}  // namespace

// The bytes of one Process call; every take says whether the bytes were there.
struct TOrvScsDataStream::Input {
    std::span<const std::uint8_t> bytes;
    std::size_t pos;

    bool Has(std::size_t count) const { return bytes.size() - pos >= count; }
    bool Take(std::uint8_t& b) {
        if (!Has(1))
            return false;
        b = bytes[pos++];
        return true;
    }
    bool Take(std::size_t count, std::span<const std::uint8_t>& out) {
        if (!Has(count))
            return false;
        out = bytes.subspan(pos, count);
        pos += count;
        return true;
    }
    // A count byte that counts itself, then its parameters: taken only when all are there.
    bool TakeCounted(std::span<const std::uint8_t>& parameters) {
        std::uint8_t count = 0;
        return Take(count) && Take(count >= 2 ? count - 1u : 0u, parameters);
    }
};

TOrvScsDataStream::TOrvScsDataStream() {
    m_layers.resize(1);
    m_layers[0].cells.fill(kBlank);
    Reset();
}

void TOrvScsDataStream::Reset() {
    for (auto& layer : m_layers) {
        layer.cells.fill(kBlank);
        layer.high = 0;
    }
    m_layerCount = 1;
    m_layerLimitLogged = false;
    ResetHorizontalFormat();
    ResetVerticalFormat();
    m_column = 1;
    m_line = 1;
    m_linePending = false;
}

void TOrvScsDataStream::ResetHorizontalFormat() {
    m_maxPrintPosition = kMaxPrintPosition;
    m_leftMargin = 1;
    m_horizontalTabs.fill(false);
    m_horizontalTabs[1] = true;
}

void TOrvScsDataStream::ResetVerticalFormat() {
    m_maxPageLength = 1;
    m_topMargin = 1;
    m_bottomMargin = 1;
    m_verticalTabs.fill(false);
    m_verticalTabs[1] = true;
}

void TOrvScsDataStream::SetBottomMargin(int n) {
    m_bottomMargin = n;
    m_maxPageLength = std::max(m_maxPageLength, n);
}

void TOrvScsDataStream::SetMaxPageLength(int n) { m_maxPageLength = n >= 1 && n <= kMaxPageLines ? n : kMaxPageLines; }

void TOrvScsDataStream::SetMaxPrintPosition(int n) {
    m_maxPrintPosition = n >= 1 && n <= kMaxPrintPosition ? n : kMaxPrintPosition;
}

ProcessOutput TOrvScsDataStream::Process(std::span<const std::uint8_t> input, std::size_t start, bool flush) {
    if (start > input.size())
        throw std::out_of_range("Process: start beyond the end of the input");
    TranslationTable processTable;
    if (!m_translationTable)
        processTable = ProcessHostToDisplay();
    const TranslationTable& table = m_translationTable ? *m_translationTable : processTable;

    m_output.clear();
    Input in{input, start};
    while (in.Has(1)) {
        const std::size_t mark = in.pos;
        if (!Step(in, table)) {
            in.pos = mark;  // a sequence cut off by the end of the input waits for more data
            break;
        }
    }
    if (flush && m_linePending)
        EndLine(false, false);
    ProcessOutput result{std::move(m_output), in.pos};
    m_output = std::string();
    m_output.reserve(result.Text.size());  // the next call's text is likely as long
    return result;
}

bool TOrvScsDataStream::Step(Input& in, const TranslationTable& table) {
    std::uint8_t b = 0;
    in.Take(b);
    if (b >= kFirstGraphic) {
        PutChar(table[b]);
        return true;
    }
    std::span<const std::uint8_t> skipped;
    switch (b) {
    case kNull:
    case kVcs:
    case kEnp:
    case kInp: return true;
    case kHt: HorizontalTab(); return true;
    case kGe:
        if (!in.Take(1, skipped))
            return false;
        PutChar(kBlank);
        return true;
    case kVt: VerticalTab(); return true;
    case kFf:
        EndLine(true, true);
        EndPage();
        return true;
    case kCarriageReturn: m_column = m_leftMargin; return true;
    case kNl:
    case kIrs: EndLine(true, true); return true;
    case kBs:
        if (m_column > 1)
            --m_column;
        return true;
    case kLineFeed: EndLine(false, true); return true;
    case kSa: return in.Take(2, skipped);
    case kCsp: return ControlSequence(in);
    case kPp: return PresentationPosition(in);
    case kTrn: return Transparent(in);
    case kRff:
        if (m_line <= m_maxPageLength)
            LineEnds(m_maxPageLength - m_line + 1);
        EndPage();
        return true;
    case kSub: PutChar('-'); return true;
    default: PutChar(kBlank); return true;
    }
}

bool TOrvScsDataStream::ControlSequence(Input& in) {
    std::uint8_t function = 0;
    if (!in.Take(function))
        return false;
    std::uint8_t count = 0;
    std::span<const std::uint8_t> skipped;
    switch (function) {
    case kShf: return SetHorizontalFormat(in);
    case kSvf: return SetVerticalFormat(in);
    case kSld:
        if (!in.Take(count))
            return false;
        return count == 1 || count == 2 ? in.Take(count - 1u, skipped) : true;
    case kSto:
    case kCountedD1:
    case kCountedD2:
    case kCountedD3: return in.TakeCounted(skipped);
    default:
        LogText(1, Format("SCS_SET received an invalid parameter $%02X", function));
        return true;  // its parameters, if any, are read as data
    }
}

// A cut sequence is read whole with the next data; the reset before it then happens twice,
// to the same effect.
bool TOrvScsDataStream::SetHorizontalFormat(Input& in) {
    ResetHorizontalFormat();
    std::span<const std::uint8_t> p;
    if (!in.TakeCounted(p))
        return false;
    if (p.size() >= 1)
        m_maxPrintPosition = p[0] == 0 ? kMaxPrintPosition : p[0];
    if (p.size() >= 2)
        m_leftMargin = p[1] < 1 || p[1] >= m_maxPrintPosition ? 1 : p[1];
    for (std::size_t i = 3; i < p.size(); ++i) {  // p[2], the right margin, is not used
        if (p[i] >= 1 && p[i] <= m_maxPrintPosition)
            m_horizontalTabs[p[i]] = true;
    }
    return true;
}

bool TOrvScsDataStream::SetVerticalFormat(Input& in) {
    ResetVerticalFormat();
    std::span<const std::uint8_t> p;
    if (!in.TakeCounted(p))
        return false;
    if (p.size() >= 1)
        m_maxPageLength = p[0] == 0 ? 1 : p[0];
    if (p.size() >= 2)
        m_topMargin = p[1] < 1 || p[1] >= m_maxPageLength ? 1 : p[1];
    if (p.size() >= 3)
        m_bottomMargin = p[2] < m_topMargin || p[2] >= m_maxPageLength ? m_maxPageLength : p[2];
    for (std::size_t i = 3; i < p.size(); ++i) {
        if (p[i] >= 1 && p[i] <= m_maxPageLength)
            m_verticalTabs[p[i]] = true;
    }
    return true;
}

bool TOrvScsDataStream::PresentationPosition(Input& in) {
    std::span<const std::uint8_t> p;
    if (!in.Take(2, p))
        return false;
    const int n = p[1];
    switch (p[0]) {
    case kAhpp: {
        const int column = std::max(n, 1);  // position 0 does not exist; it counts as 1
        if (column < m_column)
            NewLayer();
        m_column = column;
        break;
    }
    case kAvpp: AbsoluteVertical(n); break;
    case kRhpp:
        if (m_column < m_maxPrintPosition && n < m_maxPrintPosition) {
            for (int i = 0; i < n; ++i)
                PutChar(kBlank);
        }
        break;
    case kRvpp:
        if (m_line < m_maxPageLength && n < m_maxPageLength)
            LineEnds(n);
        break;
    default: break;
    }
    return true;
}

void TOrvScsDataStream::AbsoluteVertical(int n) {
    const int target = std::max(n, 1);
    if (target < m_line) {
        // A line above the current one is on the next page, as on a printer's form.
        EndLine(true, true);
        EndPage();
    }
    if (target >= m_line)
        LineEnds(target - m_line);
}

bool TOrvScsDataStream::Transparent(Input& in) {
    std::uint8_t count = 0;
    std::span<const std::uint8_t> p;
    if (!in.Take(count) || !in.Take(count, p))
        return false;
    for (const std::uint8_t b : p)
        PutChar(b);
    return true;
}

void TOrvScsDataStream::HorizontalTab() {
    const int last = std::min(m_maxPrintPosition, kMaxPrintPosition);
    for (int position = std::max(m_column + 1, 1); position <= last; ++position) {
        if (m_horizontalTabs[static_cast<std::size_t>(position)]) {
            m_column = position;
            return;
        }
    }
    PutChar(kBlank);
}

void TOrvScsDataStream::VerticalTab() {
    for (std::int64_t line = std::max<std::int64_t>(m_line + 1, 1); line <= kMaxPageLines; ++line) {
        if (m_verticalTabs[static_cast<std::size_t>(line)]) {
            EndLine(false, true);
            while (m_line < line) {
                m_output += "\r\n";
                ++m_line;
            }
            return;
        }
    }
}

void TOrvScsDataStream::LineEnds(std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i)
        EndLine(true, true);
}

void TOrvScsDataStream::PutChar(std::uint8_t c) {
    if (m_line > m_bottomMargin)
        EndPage();
    if (m_column > m_maxPrintPosition) {
        EndLine(true, true);
        if (m_line > m_bottomMargin)  // the wrapped line must not land below the bottom margin
            EndPage();
    }
    if (c != kBlank && m_column >= 1 && m_column <= kMaxPrintPosition) {
        Layer& top = m_layers[m_layerCount - 1];
        top.cells[static_cast<std::size_t>(m_column)] = c;
        top.high = std::max(top.high, m_column);
    }
    ++m_column;
    m_linePending = true;
}

void TOrvScsDataStream::EndLine(bool resetColumn, bool lineEnd) {
    for (std::size_t i = 0; i < m_layerCount; ++i) {
        Layer& layer = m_layers[i];
        int end = std::min(layer.high, m_maxPrintPosition);
        while (end >= 1 && layer.cells[static_cast<std::size_t>(end)] == kBlank)
            --end;
        if (end >= 1) {
            m_output.append(reinterpret_cast<const char*>(layer.cells.data() + 1), static_cast<std::size_t>(end));
            if (i + 1 < m_layerCount)
                m_output += static_cast<char>(kCr);  // the next pass prints over the same line
        }
        std::fill(layer.cells.begin() + 1, layer.cells.begin() + 1 + layer.high, kBlank);
        layer.high = 0;
    }
    m_layerCount = 1;
    m_layerLimitLogged = false;
    if (lineEnd) {
        m_output += static_cast<char>(kCr);
        m_output += static_cast<char>(kLf);
        ++m_line;
    }
    if (resetColumn)
        m_column = m_leftMargin;
    m_linePending = false;
}

void TOrvScsDataStream::EndPage() {
    if (m_useFormFeedChar) {
        m_output += static_cast<char>(kFormFeed);
    } else {
        for (; m_line <= m_maxPageLength; ++m_line)
            m_output += "\r\n";
    }
    for (m_line = 1; m_line < m_topMargin; ++m_line)
        m_output += "\r\n";
}

void TOrvScsDataStream::NewLayer() {
    if (m_layerCount < kMaxOverstrikeLayers) {
        if (m_layers.size() == m_layerCount) {
            m_layers.emplace_back();
            m_layers.back().cells.fill(kBlank);
        }
        ++m_layerCount;
        return;
    }
    if (!m_layerLimitLogged) {
        m_layerLimitLogged = true;
        LogText(1, "SCS overstrike: more than " + std::to_string(kMaxOverstrikeLayers) +
                       " passes over one line; later passes go onto the top layer");
    }
}

}  // namespace orv
