#include "engine/tn3270/Orv3270Stream.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <thread>

#include "platform/Format.h"

namespace orv {
namespace {

// Commands, local codes (the SNA codes are mapped to these).
constexpr std::uint8_t kCmdW = 0x01;    // Write
constexpr std::uint8_t kCmdRB = 0x02;   // Read Buffer
constexpr std::uint8_t kCmdNop = 0x03;
constexpr std::uint8_t kCmdEW = 0x05;   // Erase/Write
constexpr std::uint8_t kCmdRM = 0x06;   // Read Modified
constexpr std::uint8_t kCmdEWA = 0x0D;  // Erase/Write Alternate
constexpr std::uint8_t kCmdRMA = 0x0E;  // Read Modified All
constexpr std::uint8_t kCmdEAU = 0x0F;  // Erase All Unprotected
constexpr std::uint8_t kCmdWSF = 0x11;  // Write Structured Field

// SNA codes of the commands that structured fields and ProcessWrite also meet.
constexpr std::uint8_t kSnaW = 0xF1;
constexpr std::uint8_t kSnaEW = 0xF5;
constexpr std::uint8_t kSnaEWA = 0x7E;
constexpr std::uint8_t kSnaEAU = 0x6F;

// Orders.
constexpr std::uint8_t kPT = 0x05;   // program tab
constexpr std::uint8_t kGE = 0x08;   // graphic escape
constexpr std::uint8_t kSBA = 0x11;  // set buffer address
constexpr std::uint8_t kEUA = 0x12;  // erase unprotected to address
constexpr std::uint8_t kIC = 0x13;   // insert cursor
constexpr std::uint8_t kSF = 0x1D;   // start field
constexpr std::uint8_t kSA = 0x28;   // set attribute
constexpr std::uint8_t kSFE = 0x29;  // start field extended
constexpr std::uint8_t kMF = 0x2C;   // modify field
constexpr std::uint8_t kRA = 0x3C;   // repeat to address

// Attribute types of SA, SFE and MF.
constexpr std::uint8_t kTypeReset = 0x00;
constexpr std::uint8_t kTypeHighlight = 0x41;
constexpr std::uint8_t kTypeColour = 0x42;
constexpr std::uint8_t kTypeCharset = 0x43;
constexpr std::uint8_t kTypeField = 0xC0;       // basic field attribute
constexpr std::uint8_t kTypeValidation = 0xC1;  // field validation
constexpr std::uint8_t kTypeOutlining = 0xC2;   // field outlining, shown as underscore
constexpr std::uint8_t kUnderscore = 0xF4;

// Characters with a meaning of their own in host text.
constexpr std::uint8_t kFF = 0x0C;   // form feed
constexpr std::uint8_t kCR = 0x0D;   // carriage return
constexpr std::uint8_t kNL = 0x15;   // new line
constexpr std::uint8_t kEM = 0x19;   // end of medium
constexpr std::uint8_t kEO = 0xFF;   // eight ones

// Structured fields.
constexpr std::uint8_t kSfReadPartition = 0x01;
constexpr std::uint8_t kSfEraseReset = 0x03;
constexpr std::uint8_t kSfSetReplyMode = 0x09;
constexpr std::uint8_t kSfOutbound3270DS = 0x40;
constexpr std::uint8_t kSfFileTransfer = 0xD0;
constexpr std::uint8_t kOpQuery = 0x02;
constexpr std::uint8_t kOpQueryList = 0x03;
constexpr std::uint8_t kQueryListAll = 0x02;
constexpr std::uint8_t kQueryListExplicit = 0x00;

// Query codes, in the order the reply gives them.
constexpr std::uint8_t kQuerySummary = 0x80;
constexpr std::uint8_t kQueryUsableArea = 0x81;
constexpr std::uint8_t kQueryAlphaPartitions = 0x84;
constexpr std::uint8_t kQueryCharsets = 0x85;
constexpr std::uint8_t kQueryColour = 0x86;
constexpr std::uint8_t kQueryHighlight = 0x87;
constexpr std::uint8_t kQueryReplyModes = 0x88;
constexpr std::uint8_t kQueryDdm = 0x95;
constexpr std::uint8_t kQueryImplicitPartition = 0xA6;
constexpr std::array kQueryOrder = {kQueryUsableArea, kQueryAlphaPartitions, kQueryCharsets, kQueryColour,
                                    kQueryHighlight,  kQueryReplyModes,      kQueryDdm,      kQueryImplicitPartition,
                                    kQuerySummary};

constexpr std::uint8_t kResponseAlways = 2;  // header response flag: the host wants an answer
constexpr int kFaultLevel = 1;
constexpr int kProcessLevel = 4;

// The 6-bit halves of a coded address.
constexpr std::array<std::uint8_t, 64> kAddressCodes = {
    0x40, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F};

std::uint8_t LocalCommand(std::uint8_t command) {
    switch (command) {
        case 0xF1: return kCmdW;
        case 0xF2: return kCmdRB;
        case 0xF3: return kCmdWSF;
        case 0xF5: return kCmdEW;
        case 0xF6: return kCmdRM;
        case 0x7E: return kCmdEWA;
        case 0x6E: return kCmdRMA;
        case 0x6F: return kCmdEAU;
        default: return command;
    }
}

bool IsEraseWrite(std::uint8_t command) {
    return command == kCmdEW || command == kSnaEW || command == kCmdEWA || command == kSnaEWA;
}
bool IsWrite(std::uint8_t command) { return command == kCmdW || command == kSnaW || IsEraseWrite(command); }
bool IsShortReadAid(std::uint8_t aid) {
    return aid == TOrv3270stream::kAidPA1 || aid == TOrv3270stream::kAidPA2 || aid == TOrv3270stream::kAidPA3 ||
           aid == TOrv3270stream::kAidClear;
}
// The write commands a structured field may carry.
bool IsOutboundWrite(std::uint8_t command) {
    return command == kSnaEAU || command == kSnaEWA || command == kSnaW || command == kSnaEW;
}
bool IsOrder(std::uint8_t b) {
    return b == kPT || b == kGE || b == kSBA || b == kEUA || b == kIC || b == kSF || b == kSA || b == kSFE ||
           b == kMF || b == kRA;
}
// Host text that is written as it comes: no order, no control character.
bool IsPlainText(std::uint8_t b) { return b >= 0x40 && b != kEO; }
// Orders after which a program tab nulls nothing (GE and MF do not count).
bool CountsAsOrder(std::uint8_t b) { return IsOrder(b) && b != kGE && b != kMF; }

std::uint8_t PrintCols(std::uint8_t wcc) {
    constexpr std::array<std::uint8_t, 4> kCols = {132, 40, 64, 80};
    return kCols[(wcc >> 4) & 3];
}

// True for cells whose content the user typed and must not show in a dump.
bool IsSecretCell(std::uint8_t flags) {
    return (flags & (TOrv3270display::kProtectedFlag | TOrv3270display::kDisplayCode)) ==
           TOrv3270display::kDisplayCode;
}

void AppendBig16(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace

TOrv3270stream::TOrv3270stream(IOrvSessionLog* session, int rows, int cols, int option)
    : TOrvStream(rows, cols, option) {
    SetSessionLog(session);
    SetDisplay(TOrvdisplay::Create<TOrv3270display>(rows, cols));
    m_reply.reserve(kReplyCapacity);
    auto& display = Display3270();
    display.Clear();
    display.SetChanged(true);
    display.SetCursor(0);
    SetOwnStatusText("SYSTEM");
    SetDefaultSize(24, 80);
    display.SetSize(24, 80);
}

int TOrv3270stream::DecodeAddress(std::uint8_t first, std::uint8_t second) {
    if ((first & 0xC0) == 0) return ((first & 0x3F) << 8) | second;
    return ((first & 0x3F) << 6) | (second & 0x3F);
}

void TOrv3270stream::AppendAddress(std::vector<std::uint8_t>& out, int addr) {
    if (addr >= 0x1000) {
        AppendBig16(out, addr & 0x3FFF);
        return;
    }
    out.push_back(kAddressCodes[static_cast<std::size_t>((addr >> 6) & 0x3F)]);
    out.push_back(kAddressCodes[static_cast<std::size_t>(addr & 0x3F)]);
}

bool TOrv3270stream::Fail(std::string text) {
    m_fault = std::move(text);
    return false;
}

void TOrv3270stream::SetStatus(std::string_view text) {
    SetOwnStatusText(text);
    if (!text.empty()) Display3270().SetStatusText(text);
}

void TOrv3270stream::SetSessionState(TSessionState state) {
    if (state == m_snaState) return;
    m_snaState = state;
    if (EventProc()) EventProc()(ceSessionState);
}

// --- records -----------------------------------------------------------------------------

RecordStatus TOrv3270stream::ProcessData() {
    if (RecordRefused()) return TOrvStream::ProcessData();
    // However the record ends (a callback may throw), the receive buffer is emptied.
    struct RecordEnd {
        TOrv3270stream& stream;
        ~RecordEnd() {
            stream.m_record = {};
            stream.TOrvStream::ProcessData();
        }
    } recordEnd{*this};
    m_record = RecvData();
    if (DumpWanted(6)) {
        LogData(6, Format("DATA STREAM RECEIVED (EBCDIC): %zu BYTES", m_record.size()), !m_transferMode, m_record);
    }
    m_alarmCount = 0;
    m_recordFlag = false;
    Display3270().SetChanged(true);
    m_fault.clear();
    m_recordColour = m_recordHighlight = 0;
    if (Dispatch()) return RecordStatus::Applied;
    LogLine(kFaultLevel, "Record dropped: " + m_fault);
    return RecordStatus::Dropped;
}

bool TOrv3270stream::Dispatch() {
    if (m_record.empty()) return true;
    if (m_headerMode && m_record[0] > kPrintEoj) m_headerMode = false;
    if (!m_headerMode) {
        SetSessionState(ssLuLu);
        return Process3270Data();
    }
    if (m_record.size() < kHeaderSize) return Fail("TN3270E header too short");
    m_recvSeq[0] = m_record[3];
    m_recvSeq[1] = m_record[4];
    switch (m_record[0]) {
        case kData3270: return Process3270Data();
        case kScsData: return ProcessScsData();
        case kResponse: LogLine(kProcessLevel, "Processing Response"); break;
        case kBindImage: ProcessBind(); break;
        case kUnbind: ProcessUnbind(); break;
        case kNvtData: LogLine(kProcessLevel, "Processing NVT Data"); break;
        case kRequest: LogLine(kProcessLevel, "Processing Request"); break;
        case kSscpLuData: return ProcessSscpLuData();
        default: ProcessPrintEoj(); return true;
    }
    m_transferMode = false;
    return true;
}

bool TOrv3270stream::Process3270Data() {
    LogLine(kProcessLevel, "Processing 3270 Data");
    if (DataHook()) DataHook()(*this);
    m_formattedInput = true;
    auto data = m_record;
    if (m_headerMode) {
        if (data.size() < kHeaderSize) return Fail("TN3270E header too short");
        if (data[2] == kResponseAlways) SendPositiveResponse();
        SetSessionState(data[0] == kSscpLuData ? ssSscpLu : ssLuLu);
        m_dataType = data[0];
        data = data.subspan(kHeaderSize);
    }
    if (data.empty()) return true;
    auto& display = Display3270();
    const std::uint8_t command = LocalCommand(data[0]);
    switch (command) {
        case 0x00:
            return m_printerMode ? ProcessScsData() : true;
        case kCmdW:
        case kCmdEW:
        case kCmdEWA:
        case kCmdEAU: {
            m_transferMode = false;
            if (command != kCmdW) SetStatus("SYSTEM");
            const bool ok = ProcessWrite(data);
            if (command == kCmdEAU) SetOwnStatusText({});
            return ok;
        }
        case kCmdRB:
            if (m_printerMode) return true;
            m_transferMode = false;
            SetStatus("SENDING");
            ReadBuffer();
            display.CommitChanges();
            return true;
        case kCmdRM:
            if (m_printerMode) return true;
            SetStatus("SENDING");
            SendInput();
            display.CommitChanges();
            return true;
        case kCmdRMA:
            if (m_printerMode) return true;
            m_transferMode = false;
            SetStatus("SENDING");
            BuildInbound(true);
            display.CommitChanges();
            return true;
        case kCmdWSF:
            return ProcessWsf(data.subspan(1));
        case kCmdNop:
            return true;
        default:
            break;
    }
    // No command: text, from the SSCP or otherwise.
    if (m_snaState == ssSscpLu) {
        m_transferMode = false;
        SetStatus("SYSTEM");
        return ProcessWrite(data);
    }
    SetStatus("SYSTEM");
    m_formattedInput = false;
    const bool ok = ProcessOrders(data);
    display.CommitChanges();
    return ok;
}

bool TOrv3270stream::ProcessScsData() {
    LogLine(kProcessLevel, "Processing SCS Data");
    m_transferMode = false;
    m_dataType = kScsData;
    return true;
}

void TOrv3270stream::ProcessPrintEoj() { m_transferMode = false; }

void TOrv3270stream::ProcessControlChar(std::uint8_t) {}

void TOrv3270stream::ProcessBind() {
    LogLine(kProcessLevel, "Processing Bind Image");
    m_transferMode = false;
    const auto at = [this](std::size_t i) -> std::uint8_t { return i < m_record.size() ? m_record[i] : 0; };
    std::uint8_t defRows = DefRows();
    std::uint8_t defCols = DefCols();
    if (at(25) != 0) {
        defRows = at(25);
        defCols = at(26);
    }
    const std::uint8_t altRows = at(27) ? at(27) : defRows;
    const std::uint8_t altCols = at(28) ? at(28) : defCols;
    if (TOrvdisplay::ValidSize(defRows, defCols) && TOrvdisplay::ValidSize(altRows, altCols)) {
        SetDefaultSize(defRows, defCols);
        SetAlternateSize(altRows, altCols);
    } else {
        LogLine(kFaultLevel, Format("BIND sizes %dx%d and %dx%d refused: the buffer holds %d cells", defRows, defCols,
                                    altRows, altCols, TOrvdisplay::kMaxCells));
    }
    auto& display = Display3270();
    display.Clear();
    display.SetChanged(true);
    display.SetCursor(0);
    SetSessionState(ssLuLu);
    m_readStart = 0;
    SetOwnStatusText({});
    m_formattedInput = true;
    m_dataType = kData3270;
}

void TOrv3270stream::ProcessUnbind() {
    LogLine(kProcessLevel, "Processing UnBind Image");
    m_transferMode = false;
    auto& display = Display3270();
    display.SetSize(DefRows(), DefCols());
    display.Clear();
    display.SetChanged(true);
    display.SetCursor(0);
    m_readStart = 0;
    SetOwnStatusText({});
    SetSessionState(ssSscpLu);
    m_dataType = kSscpLuData;
}

bool TOrv3270stream::ProcessSscpLuData() {
    LogLine(kProcessLevel, "Processing SSCP LU Data");
    m_transferMode = false;
    SetDefaultSize(24, 80);
    auto& display = Display3270();
    display.SetSize(24, 80);
    display.SetChanged(true);
    SetSessionState(ssSscpLu);
    m_dataType = m_record[0];
    const bool ok = Process3270Data();
    display.CommitChanges();
    return ok;
}

void TOrv3270stream::SendPositiveResponse() {
    m_dataType = kResponse;
    const std::uint8_t positive = 0x00;
    SendData({&positive, 1});
}

// --- writes ------------------------------------------------------------------------------

bool TOrv3270stream::ProcessWrite(std::span<const std::uint8_t> data) {
    if (data.empty()) return true;
    auto& display = Display3270();
    const std::uint8_t command = data[0];
    if (command == kCmdEAU || command == kSnaEAU) {
        EraseAllUnprotected();
        display.CommitChanges();
        return true;
    }
    std::uint8_t wcc = 0;
    auto orders = data;
    if (IsWrite(command)) {
        if (data.size() < 2) return Fail("Write: missing write control character");
        wcc = data[1];
        ApplyWcc(wcc);
        if (IsEraseWrite(command)) {
            display.Clear();
            if (!m_recordFlag) {
                const bool alternate = command == kCmdEWA || command == kSnaEWA;
                display.SetSize(alternate ? AltRows() : DefRows(), alternate ? AltCols() : DefCols());
            }
            display.SetCursor(0);
            m_readStart = 0;
            display.CommitChanges();
        }
        orders = data.subspan(2);
    } else {
        m_formattedInput = false;
    }
    const bool ok = ProcessOrders(orders);
    display.CommitChanges();
    if (!ok) return false;
    if (IsWrite(command) && (wcc & 0x02)) {
        m_aid = kAidNone;
        SetOwnStatusText({});
    }
    return true;
}

void TOrv3270stream::ApplyWcc(std::uint8_t wcc) {
    if (wcc & 0x01) ResetMDT();
    if (wcc & 0x04) ++m_alarmCount;
    auto& display = Display3270();
    if (wcc & 0x08) {
        m_formattedInput = false;
        m_recordFlag = true;
        m_savedCols = display.Cols();
        const std::uint8_t cols = PrintCols(wcc);
        if (!display.SetCols(cols)) {
            LogLine(kFaultLevel, Format("Print line of %d columns refused: the buffer holds %d cells", cols,
                                        TOrvdisplay::kMaxCells));
        }
        m_fixedLineLength = cols != 132;
        return;
    }
    m_fixedLineLength = true;
    RestoreSavedCols();
}

void TOrv3270stream::RestoreSavedCols() {
    if (m_savedCols <= 0) return;
    if (!Display3270().SetCols(m_savedCols)) {
        LogLine(kFaultLevel, Format("Restoring %d columns refused: the buffer holds %d cells", m_savedCols,
                                    TOrvdisplay::kMaxCells));
    }
    m_savedCols = 0;
}

bool TOrv3270stream::ProcessOrders(std::span<const std::uint8_t> orders) {
    auto& display = Display3270();
    m_order = OrderState{};
    m_order.charPlane = display.Chars().data();
    m_order.flagPlane = display.Flags().data();
    m_order.gePlane = display.Plane(TOrv3270display::kGePlane).data();
    m_order.colourPlane = display.Plane(TOrv3270display::kColorPlane).data();
    m_order.highlightPlane = display.Plane(TOrv3270display::kHighlightPlane).data();
    m_order.pos = display.CursorPos();
    m_order.size = display.GetSize();
    m_printStart = m_printEnd = m_order.pos;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        const std::uint8_t b = orders[i];
        if (IsPlainText(b) && !m_order.charsetGE) {
            i = WriteText(orders, i);
            continue;
        }
        if (IsOrder(b)) {
            if (m_recordFlag && m_savedCols > 0 && !m_order.orderSeen) {
                RestoreSavedCols();
                m_order.size = display.GetSize();
                if (m_order.pos >= m_order.size) m_order.pos = 0;
            }
            m_order.orderSeen = true;
            if (!ProcessOrder(orders, i)) return false;
        } else {
            ProcessCharacter(orders, i);
        }
        m_order.previousWasOrder = CountsAsOrder(b);
        if (m_recordFlag) m_printEnd = std::max(m_printEnd, m_order.pos);
    }
    m_readStart = display.CursorPos();
    if (!m_formattedInput) SetOwnStatusText({});
    return true;
}

bool TOrv3270stream::TakeAddress(std::span<const std::uint8_t> orders, std::size_t i, const char* order,
                                 int& addr) {
    if (orders.size() - i < 3) return Fail(Format("%s: missing buffer address", order));
    addr = DecodeAddress(orders[i + 1], orders[i + 2]);
    if (addr >= m_order.size) {
        return Fail(Format("%s: address %d outside the buffer of %d cells", order, addr, m_order.size));
    }
    m_formattedInput = true;
    return true;
}

// On entry i is the order byte; on return it is the order's last operand byte.
bool TOrv3270stream::ProcessOrder(std::span<const std::uint8_t> orders, std::size_t& i) {
    auto& display = Display3270();
    const std::size_t left = orders.size() - i - 1;  // operand bytes the record still holds
    int addr = 0;
    switch (orders[i]) {
        case kPT:
            OrderPT();
            return true;
        case kGE: {
            if (left < 1) return Fail("GE: missing character");
            const std::uint8_t x = orders[++i];
            WriteCell(m_order.pos, m_enableGE ? x : m_inboundTable[x], m_enableGE);
            Advance();
            return true;
        }
        case kSBA:
            if (!TakeAddress(orders, i, "SBA", addr)) return false;
            i += 2;
            m_order.pos = addr;
            return true;
        case kEUA:
            if (!TakeAddress(orders, i, "EUA", addr)) return false;
            i += 2;
            EraseUnprotected(m_order.pos, addr == 0 ? m_order.size - 1 : addr - 1);
            m_order.pos = addr;
            return true;
        case kIC:
            display.SetCursor(m_order.pos);
            return true;
        case kSF: {
            if (left < 1) return Fail("SF: missing attribute");
            const auto cell = static_cast<std::size_t>(m_order.pos);
            display.SetFieldAttribute(m_order.pos, orders[++i]);
            display.Plane(TOrv3270display::kColorPlane)[cell] = 0;
            display.Plane(TOrv3270display::kHighlightPlane)[cell] = 0;
            display.Plane(TOrv3270display::kValidationPlane)[cell] = 0;
            Advance();
            m_formattedInput = true;
            return true;
        }
        case kSA:
            if (left < 2) return Fail("SA: missing attribute type and value");
            i += 2;
            OrderSA(orders[i - 1], orders[i]);
            return true;
        case kSFE:
        case kMF: {
            const char* name = orders[i] == kSFE ? "SFE" : "MF";
            if (left < 1) return Fail(Format("%s: missing pair count", name));
            const std::size_t pairs = orders[i + 1];
            if (left - 1 < 2 * pairs) return Fail(Format("%s: missing attribute pairs", name));
            const auto operands = orders.subspan(i + 2, 2 * pairs);
            const bool sfe = orders[i] == kSFE;
            i += 1 + 2 * pairs;
            if (sfe) {
                OrderSFE(operands);
            } else {
                OrderMF(operands);
            }
            return true;
        }
        case kRA: {
            if (left < 2) return Fail("RA: missing buffer address");
            if (left < 3) return Fail("RA: missing character");
            const bool escaped = orders[i + 3] == kGE;
            if (escaped && left < 4) return Fail("RA: missing graphic-escape character");
            if (!TakeAddress(orders, i, "RA", addr)) return false;
            i += escaped ? 4 : 3;
            const std::uint8_t x = orders[i];
            const bool ge = escaped && m_enableGE;
            OrderRA(addr, ge ? x : m_inboundTable[x], ge);
            return true;
        }
        default:
            return true;
    }
}

void TOrv3270stream::OrderPT() {
    auto& display = Display3270();
    const int target = display.NextUnprotectedField(m_order.pos);
    if (!m_order.previousWasOrder) {
        const int next = display.FindNextAttribute(m_order.pos);
        if (next != m_order.pos) NullCells(m_order.pos, next < 0 ? m_order.size - 1 : next - 1, true);
    }
    m_order.pos = target;
}

void TOrv3270stream::OrderSA(std::uint8_t type, std::uint8_t value) {
    auto& display = Display3270();
    switch (type) {
        case kTypeReset:
            if (value == 0) m_order.highlight = m_order.colour = 0;
            break;
        case kTypeHighlight: m_order.highlight = value; break;
        case kTypeColour: m_order.colour = value; break;
        case kTypeCharset: m_order.charsetGE = m_enableGE && value >= 0xF1 && value <= 0xF7; break;
        case kTypeOutlining: m_order.highlight = kUnderscore; break;
        case kTypeField: {
            const auto cell = static_cast<std::size_t>(m_order.pos);
            display.SetFieldAttribute(m_order.pos, value);
            display.Plane(TOrv3270display::kHighlightPlane)[cell] = m_order.highlight;
            display.Plane(TOrv3270display::kColorPlane)[cell] = m_order.colour;
            display.Plane(TOrv3270display::kValidationPlane)[cell] = 0;
            Advance();
            m_formattedInput = true;
            break;
        }
        default: break;
    }
}

// The attribute pairs of SFE and MF: colour, highlighting and validation collected, a basic
// field attribute set at the position (which then moves on). Outlining counts only in MF.
void TOrv3270stream::ApplyPairs(std::span<const std::uint8_t> pairs, bool outlining, ExtendedAttrs& attrs) {
    for (std::size_t k = 0; k + 1 < pairs.size(); k += 2) {
        const std::uint8_t type = pairs[k];
        const std::uint8_t value = pairs[k + 1];
        if (type == kTypeReset && value == 0) attrs.colour = attrs.highlight = 0;
        if (type == kTypeHighlight) attrs.highlight = value;
        if (type == kTypeColour) attrs.colour = value;
        if (type == kTypeValidation) attrs.validation = value;
        if (type == kTypeOutlining && outlining) attrs.highlight = kUnderscore;
        if (type == kTypeField) {
            Display3270().SetFieldAttribute(m_order.pos, value);
            attrs.cell = m_order.pos;
            Advance();
        }
    }
}

void TOrv3270stream::StoreExtended(const ExtendedAttrs& attrs) {
    auto& display = Display3270();
    const auto cell = static_cast<std::size_t>(attrs.cell);
    display.Plane(TOrv3270display::kColorPlane)[cell] = attrs.colour;
    display.Plane(TOrv3270display::kHighlightPlane)[cell] = attrs.highlight;
    display.Plane(TOrv3270display::kValidationPlane)[cell] = attrs.validation;
    m_recordColour = attrs.colour;
    m_recordHighlight = attrs.highlight;
    m_formattedInput = true;
}

void TOrv3270stream::OrderSFE(std::span<const std::uint8_t> pairs) {
    ExtendedAttrs attrs;
    ApplyPairs(pairs, false, attrs);
    if (attrs.cell < 0) {
        Display3270().SetFieldAttribute(m_order.pos, 0);
        attrs.cell = m_order.pos;
        Advance();
    }
    StoreExtended(attrs);
    m_order.highlight = m_order.colour = 0;
}

// Without an attribute at the position, colour and highlighting start from what the last
// SFE or MF of the record left.
void TOrv3270stream::OrderMF(std::span<const std::uint8_t> pairs) {
    auto& display = Display3270();
    ExtendedAttrs attrs{m_recordColour, m_recordHighlight, 0, -1};
    if (display.IsAttribute(m_order.pos)) {
        const auto cell = static_cast<std::size_t>(m_order.pos);
        attrs.colour = display.Plane(TOrv3270display::kColorPlane)[cell];
        attrs.highlight = display.Plane(TOrv3270display::kHighlightPlane)[cell];
        attrs.validation = display.Plane(TOrv3270display::kValidationPlane)[cell];
    }
    ApplyPairs(pairs, true, attrs);
    if (attrs.cell >= 0) {
        StoreExtended(attrs);
        return;
    }
    m_recordColour = attrs.colour;
    m_recordHighlight = attrs.highlight;
    Advance();
}

void TOrv3270stream::OrderRA(int stop, std::uint8_t ch, bool ge) {
    auto& display = Display3270();
    do {
        if (display.IsAttribute(m_order.pos)) display.RemoveFieldAttribute(m_order.pos);
        WriteCell(m_order.pos, ch, ge);
        Advance();
    } while (m_order.pos != stop);
}

void TOrv3270stream::ProcessCharacter(std::span<const std::uint8_t> orders, std::size_t i) {
    auto& display = Display3270();
    const std::uint8_t b = orders[i];
    if (m_order.charsetGE) {
        WriteCell(m_order.pos, b, true);
        Advance();
        return;
    }
    if (m_printerMode && m_recordFlag && (b == kFF || b == kCR || b == kNL || b == kEM)) {
        switch (b) {
            case kFF:
                ProcessControlChar(kFF);
                m_order.pos = m_printStart = m_printEnd = 0;
                break;
            case kCR:
                if (i + 1 < orders.size() && orders[i + 1] == kEM) break;
                WriteCell(m_order.pos, m_fixedLineLength ? 0x00 : kCR, false);
                Advance();
                break;
            case kNL:
                if (m_fixedLineLength) break;
                WriteCell(m_order.pos, kNL, false);
                Advance();
                break;
            default:
                ProcessControlChar(kEM);
                m_order.pos = m_printStart = m_printEnd = 0;
                m_recordFlag = false;
                break;
        }
        if (!m_order.orderSeen) display.SetCursor(m_order.pos);
        return;
    }
    if (b == kNL && !m_formattedInput) {
        const int cols = display.Cols();
        const int rowEnd = (m_order.pos / cols + 1) * cols;
        NullCells(m_order.pos, rowEnd - 1, false);
        m_order.pos = rowEnd >= m_order.size ? 0 : rowEnd;
        display.SetCursor(m_order.pos);
        return;
    }
    const bool wasAttribute = display.IsAttribute(m_order.pos);
    if (wasAttribute) display.RemoveFieldAttribute(m_order.pos);
    if (b == kFF || b == kCR || b == kNL || b == kEM || b == kEO) {
        // Shown as blanks; over an attribute the cell stays null.
        WriteCell(m_order.pos, wasAttribute ? 0 : ' ', false);
    } else {
        WriteCell(m_order.pos, b == 0 ? 0 : m_inboundTable[b], false);
    }
    Advance();
    if (!m_formattedInput) display.SetCursor(m_order.pos);
}

// A run of characters that are neither orders nor controls, from orders[first] on: each is
// translated and written over whatever the cell held. Answers the index of the run's last
// byte. Stretches without an attribute cell (the usual case) are written plane by plane;
// the planes are reached through locals, since a byte store could alias any member.
std::size_t TOrv3270stream::WriteText(std::span<const std::uint8_t> orders, std::size_t first) {
    auto& display = Display3270();
    std::uint8_t* const chars = m_order.charPlane;
    std::uint8_t* const flags = m_order.flagPlane;
    const std::uint8_t colour = m_order.colour;
    const std::uint8_t highlight = m_order.highlight;
    const std::uint8_t* const table = m_inboundTable.data();
    const auto size = static_cast<std::size_t>(m_order.size);
    std::size_t last = first;
    while (last < orders.size() && IsPlainText(orders[last])) ++last;
    auto pos = static_cast<std::size_t>(m_order.pos);
    for (std::size_t i = first; i < last;) {
        const std::size_t stretch = std::min(last - i, size - pos);  // up to the buffer's end
        const bool plain = !m_recordFlag && !std::memchr(chars + pos, TOrv3270display::kAttrChar, stretch);
        const std::size_t count = plain ? stretch : 1;
        if (!plain && chars[pos] == TOrv3270display::kAttrChar) display.RemoveFieldAttribute(static_cast<int>(pos));
        for (std::size_t k = 0; k < count; ++k) {
            chars[pos + k] = table[orders[i + k]];
            flags[pos + k] |= TOrvdisplay::kChangedFlag;
        }
        std::memset(m_order.gePlane + pos, 0, count);
        std::memset(m_order.colourPlane + pos, colour, count);
        std::memset(m_order.highlightPlane + pos, highlight, count);
        i += count;
        pos = pos + count == size ? 0 : pos + count;
        if (m_recordFlag) m_printEnd = std::max(m_printEnd, static_cast<int>(pos));
    }
    m_order.pos = static_cast<int>(pos);
    m_order.previousWasOrder = false;
    if (!m_formattedInput) display.SetCursor(m_order.pos);
    return last - 1;
}

void TOrv3270stream::WriteCell(int cell, std::uint8_t ch, bool ge) {
    const auto i = static_cast<std::size_t>(cell);
    // An attribute overwritten in place (GE, printer controls): settle its spread first.
    if (m_order.charPlane[i] == TOrv3270display::kAttrChar) Display3270().ResolveFlags();
    m_order.charPlane[i] = ch;
    m_order.flagPlane[i] |= TOrvdisplay::kChangedFlag;
    m_order.gePlane[i] = ge ? 1 : 0;
    m_order.colourPlane[i] = m_order.colour;
    m_order.highlightPlane[i] = m_order.highlight;
}

// Nulls the cells from `from` to `to` (to ≥ from), leaving attribute cells.
void TOrv3270stream::NullCells(int from, int to, bool markChanged) {
    auto& display = Display3270();
    for (int cell = from; cell <= to; ++cell) {
        const auto i = static_cast<std::size_t>(cell);
        if (display.Chars()[i] == TOrv3270display::kAttrChar) continue;
        display.Chars()[i] = 0;
        display.Plane(TOrv3270display::kGePlane)[i] = 0;
        if (markChanged) display.Flags()[i] |= TOrvdisplay::kChangedFlag;
    }
}

void TOrv3270stream::Advance() { m_order.pos = m_order.pos + 1 >= m_order.size ? 0 : m_order.pos + 1; }

void TOrv3270stream::EraseUnprotected(int from, int to) {
    auto& display = Display3270();
    const int size = display.GetSize();
    from = std::clamp(from, 0, size - 1);
    to = std::clamp(to, 0, size - 1);
    display.ResolveFlags();
    const auto chars = display.Chars();
    const auto flags = display.Flags();
    const auto ges = display.Plane(TOrv3270display::kGePlane);
    const int count = (to - from + size) % size + 1;
    int cell = from;
    for (int k = 0; k < count; ++k) {
        const auto i = static_cast<std::size_t>(cell);
        if (chars[i] != TOrv3270display::kAttrChar && !(flags[i] & TOrv3270display::kProtectedFlag)) {
            chars[i] = 0;
            ges[i] = 0;
            flags[i] |= TOrvdisplay::kChangedFlag;
        }
        cell = cell + 1 == size ? 0 : cell + 1;
    }
}

void TOrv3270stream::ResetMDT() { Display3270().ResetAllMDT(); }

void TOrv3270stream::EraseAllUnprotected() {
    auto& display = Display3270();
    EraseUnprotected(0, display.GetSize() - 1);
    ResetMDT();
    m_aid = kAidNone;
    display.SetCursor(display.NextUnprotectedField(0));
    SetOwnStatusText({});
}

// --- structured fields -------------------------------------------------------------------

bool TOrv3270stream::ProcessWsf(std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        if (data.size() < 3) return Fail("WSF too small");
        const std::size_t length = (std::size_t{data[0]} << 8) | data[1];
        const std::uint8_t id = data[2];
        if (length == 0) {
            // Runs to the end of the record.
            return IsOutboundWrite(id) ? ProcessWrite(data.subspan(2)) : true;
        }
        if (length < 3) return Fail("WSF too small");
        if (length > data.size()) return Fail(Format("WSF length %zu beyond the record (%zu bytes)", length, data.size()));
        const auto sf = data.first(length);
        switch (id) {
            case kSfReadPartition:
                if (!ProcessReadPartition(sf)) return false;
                break;
            case kSfEraseReset:
                EraseReset(sf);
                break;
            case kSfSetReplyMode:
            case kSfOutbound3270DS:
                if (length < 5) return Fail("WSF-OBDS too small");
                if (sf[3] != 0) return Fail("WSF-OBDS invalid PID");
                if (id == kSfSetReplyMode) {
                    m_replyMode = sf[4];
                    break;
                }
                if (!IsOutboundWrite(sf[4])) return Fail("WSF-OBDS unsupported");
                if (!ProcessWrite(sf.subspan(4))) return false;
                break;
            case kSfFileTransfer:
                if (!m_ftHandler) break;
                m_transferMode = true;
                Display3270().SetChanged(false);
                CallFtHandler(data, static_cast<int>(length));
                break;
            default:
                break;
        }
        data = data.subspan(length);
    }
    return true;
}

bool TOrv3270stream::ProcessReadPartition(std::span<const std::uint8_t> sf) {
    if (sf.size() < 5) return Fail("WSF-RP too small");
    if (sf[4] != kOpQuery && sf[4] != kOpQueryList) return Fail("WSF-RP not a query op");
    if (sf[3] != 0xFF) return Fail("WSF-RP invalid PID");
    QueryReply(sf);
    return true;
}

void TOrv3270stream::EraseReset(std::span<const std::uint8_t> sf) {
    const bool alternate = sf.size() > 3 && (sf[3] & 0x80);
    auto& display = Display3270();
    SetOwnStatusText({});
    display.Clear();
    display.SetChanged(true);
    display.SetCursor(0);
    display.SetSize(alternate ? AltRows() : DefRows(), alternate ? AltCols() : DefCols());
}

void TOrv3270stream::CallFtHandler(std::span<const std::uint8_t> data, int length) {
    m_reply.assign(kFtReplySize, 0);
    m_ftHandler(data, length, m_reply);
    if (length <= 0) return;
    if (static_cast<std::size_t>(length) > kFtReplySize) {
        LogLine(kFaultLevel, Format("File-transfer reply of %d bytes cut to %zu", length, kFtReplySize));
        length = static_cast<int>(kFtReplySize);
    }
    std::this_thread::sleep_for(m_ftReplyDelay);
    m_transferMode = true;
    SendData(std::span(m_reply).first(static_cast<std::size_t>(length)));
}

void TOrv3270stream::QueryReply(std::span<const std::uint8_t> sf) {
    std::bitset<64> requested;  // query codes 0x80 .. 0xBF
    std::uint8_t requestType = kQueryListAll;
    const bool listed = sf.size() > 6;
    if (sf[4] == kOpQuery) {
        requested.set();
    } else {
        requestType = sf.size() > 5 ? sf[5] : kQueryListExplicit;
        for (std::size_t i = 6; i < sf.size(); ++i) {
            if (sf[i] >= 0x80 && sf[i] <= 0xBF) requested.set(sf[i] - 0x80u);
        }
        if (requestType == kQueryListAll) requested.set();
    }
    m_reply.clear();
    m_reply.push_back(kAidStructuredField);
    if (requestType == kQueryListExplicit && !listed) m_reply.insert(m_reply.end(), {0x00, 0x04, 0x81, 0xFF});
    for (const std::uint8_t code : kQueryOrder) {
        if (!requested.test(code - 0x80u)) continue;
        if (code == kQueryDdm && !m_ftHandler) continue;
        if (code == kQuerySummary && !m_enableGE) continue;
        AppendQueryReply(code);
    }
    SendData(m_reply);
}

void TOrv3270stream::AppendQueryReply(std::uint8_t code) {
    const std::size_t start = m_reply.size();
    m_reply.insert(m_reply.end(), {0x00, 0x00, 0x81, code});
    auto add = [this](std::initializer_list<std::uint8_t> bytes) { m_reply.insert(m_reply.end(), bytes); };
    auto add16 = [this](int value) { AppendBig16(m_reply, value); };
    switch (code) {
        case kQueryUsableArea:
            add({0x01, 0x00, 0x00, AltCols(), 0x00, AltRows(), 0x00, 0x00, 0x02, 0x00, 0x89, 0x00, 0x02, 0x00, 0x85,
                 0x09, 0x10});
            add16(AltRows() * AltCols());
            break;
        case kQueryAlphaPartitions:
            add({0x00, 0x0A, 0x00, 0x04});
            break;
        case kQueryCharsets: {
            const TORVCodePage* row = FindCodePage(m_codePageNumber);
            const int gcsgid = row ? row->CharacterSet : 697;
            const int cpgid = row ? row->TableNumber : m_codePageNumber;
            if (m_enableGE) {
                add({0xF2, 0x40, 0x09, 0x10, 0x60, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00});
            } else {
                add({0x02, 0x00, 0x09, 0x10, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00});
            }
            add16(gcsgid);
            add16(cpgid);
            if (m_enableGE) {
                add({0x01, 0x80, 0xF1, 0x01, 0x7E, 0x01, 0x16, 0x02, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00});
            }
            break;
        }
        case kQueryColour:
            add({0x00, 0x08, 0x00, 0xF4, 0xF1, 0xF1, 0xF2, 0xF2, 0xF3, 0xF3, 0xF4, 0xF4, 0xF5, 0xF5, 0xF6, 0xF6, 0xF7,
                 0xF7});
            break;
        case kQueryHighlight:
            add({0x04, 0x00, 0xF0, 0xF1, 0xF1, 0xF2, 0xF2, 0xF4, 0xF4});
            break;
        case kQueryReplyModes:
            add({0x00, 0x01, 0x02});
            break;
        case kQueryDdm:
            add({0x00, 0x00});
            add16(m_ftBufferSize);
            add16(m_ftBufferSize);
            add({0x01, 0x01});
            break;
        case kQueryImplicitPartition:
            add({0x00, 0x00, 0x0B, 0x01, 0x00});
            add16(DefCols());
            add16(DefRows());
            add16(AltCols());
            add16(AltRows());
            break;
        default:  // summary
            add({0x80, 0x81, 0x85, 0x86, 0x87, 0x88, 0x96, 0x99, 0xA6});
            if (m_ftHandler) add({kQueryDdm});
            add({0xA8, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB6});
            break;
    }
    const std::size_t length = m_reply.size() - start;
    m_reply[start] = static_cast<std::uint8_t>(length >> 8);
    m_reply[start + 1] = static_cast<std::uint8_t>(length & 0xFF);
}

// --- inbound -----------------------------------------------------------------------------

void TOrv3270stream::SendData(std::span<const std::uint8_t> bytes) {
    if (!m_headerMode) {
        TOrvStream::SendData(bytes);
        return;
    }
    std::uint8_t type = m_dataType;
    std::uint8_t seq[2];
    if (type == kResponse) {
        seq[0] = m_recvSeq[0];
        seq[1] = m_recvSeq[1];
    } else if (type == kScsData) {
        type = kResponse;
        seq[0] = 0x02;
        seq[1] = 0x00;
    } else {
        ++m_seqNumber;
        seq[0] = static_cast<std::uint8_t>(m_seqNumber >> 8);
        seq[1] = static_cast<std::uint8_t>(m_seqNumber & 0xFF);
    }
    m_out.assign({type, 0x00, m_responseFlag, seq[0], seq[1]});
    m_out.insert(m_out.end(), bytes.begin(), bytes.end());
    m_responseFlag = 0;
    ShiftDumpMask(kHeaderSize);
    TOrvStream::SendData(m_out);
}

void TOrv3270stream::SendInput() {
    if (!m_transferMode) {
        BuildInbound(false);
        return;
    }
    if (m_ftHandler) CallFtHandler({}, 0);
}

void TOrv3270stream::ReadBuffer() {
    auto& display = Display3270();
    display.ResolveFlags();
    m_reply.clear();
    m_reply.push_back(m_aid);
    AppendAddress(m_reply, display.CursorPos());
    const auto chars = display.Chars();
    const auto flags = display.Flags();
    const auto ges = display.Plane(TOrv3270display::kGePlane);
    for (int cell = 0; cell < display.GetSize(); ++cell) {
        const auto i = static_cast<std::size_t>(cell);
        if (chars[i] == TOrv3270display::kAttrChar) {
            if (m_replyMode != 0) {
                m_reply.insert(m_reply.end(), {kSFE, 0x01, kTypeField});
            } else {
                m_reply.push_back(kSF);
            }
            m_reply.push_back(display.GetReadAttrByte(cell));
            continue;
        }
        if (ges[i] & 1) {
            m_reply.push_back(kGE);
            m_reply.push_back(chars[i]);
        } else {
            m_reply.push_back(m_outboundTable[chars[i]]);
        }
        if (IsSecretCell(flags[i])) HideInDump(m_reply.size() - 1, 1);
    }
    SendData(m_reply);
}

void TOrv3270stream::BuildInbound(bool readAll) {
    auto& display = Display3270();
    SetStatus("SENDING");
    if (m_snaState == ssSscpLu) m_dataType = kSscpLuData;
    if (m_aid == kAidClear) {
        display.Clear();
        display.SetChanged(true);
        display.SetCursor(0);
        m_readStart = 0;
        SetOwnStatusText({});
        if (!m_formattedInput && m_snaState == ssSscpLu) return;
    }
    m_reply.clear();
    if (m_formattedInput) {
        m_reply.push_back(m_aid);
        if (!readAll && IsShortReadAid(m_aid)) {
            SendData(m_reply);
            return;
        }
        AppendAddress(m_reply, display.CursorPos());
    }
    display.ResolveFlags();
    if (m_formattedInput && display.FindNextAttribute(0) >= 0) {
        AppendModifiedFields(readAll || m_aid != kAidSelectorPen);
    } else {
        if (!readAll && m_snaState != ssSscpLu) m_readStart = 0;
        const int start = std::min(m_readStart, display.GetSize());
        AppendCells(start, display.GetSize() - start);
    }
    SendData(m_reply);
}

// From the first attribute round the buffer back to it: each modified field as SBA, the
// address of its first cell, and (withData) its characters.
void TOrv3270stream::AppendModifiedFields(bool withData) {
    auto& display = Display3270();
    const int size = display.GetSize();
    const int first = display.FindNextAttribute(0);
    int attr = first;
    do {
        int next = attr + 1 < size ? display.FindNextAttribute(attr + 1) : -1;
        if (next < 0) next = first;
        if (display.IsModified(attr)) {
            const int start = attr + 1 == size ? 0 : attr + 1;
            m_reply.push_back(kSBA);
            AppendAddress(m_reply, start);
            if (withData) AppendCells(start, (next - start + size) % size);
        }
        attr = next;
    } while (attr != first);
}

// count cells from `from` on, wrapping after the last cell.
void TOrv3270stream::AppendCells(int from, int count) {
    const int size = Display3270().GetSize();
    for (int k = 0, cell = from; k < count; ++k, cell = cell + 1 == size ? 0 : cell + 1) AppendCell(cell);
}

// Nulls are left out; DUP and FM go as they are.
void TOrv3270stream::AppendCell(int cell) {
    auto& display = Display3270();
    const auto i = static_cast<std::size_t>(cell);
    const std::uint8_t c = display.Chars()[i];
    if (c == 0) return;
    m_reply.push_back(c == TOrv3270display::kDup || c == TOrv3270display::kFm ? c : m_outboundTable[c]);
    if (IsSecretCell(display.Flags()[i])) HideInDump(m_reply.size() - 1, 1);
}

}  // namespace orv
