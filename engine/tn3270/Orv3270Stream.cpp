/*
 * Applies the records of a 3270 host to a display and builds the records that go back. A received
 * record passes from ProcessData through Dispatch, which routes it by its TN3270E header, to
 * Process3270Data, which picks the command; writes then run through ProcessWrite and
 * ProcessOrders, which keep the position and current attributes in m_order. Reads and queries
 * collect their bytes in m_reply, and SendData adds the header, whose type comes from m_dataType.
 * A parse error travels up as false with its text in m_fault, and cells written before it stay
 * written.
 */
#include "engine/tn3270/Orv3270Stream.h"
#include "engine/base/ByteWords.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <thread>

#include "platform/Format.h"

namespace orv {
namespace {

// Commands, local codes (the SNA codes are mapped to these).
constexpr std::uint8_t kNoCommand = 0x00;             // no command: SCS data in printer mode
constexpr std::uint8_t kWrite = 0x01;                 // W: write
constexpr std::uint8_t kReadBuffer = 0x02;            // RB: read buffer
constexpr std::uint8_t kNoOperation = 0x03;           // NOP: no operation
constexpr std::uint8_t kEraseWrite = 0x05;            // EW: erase/write
constexpr std::uint8_t kReadModified = 0x06;          // RM: read modified
constexpr std::uint8_t kEraseWriteAlternate = 0x0D;   // EWA: erase/write alternate
constexpr std::uint8_t kReadModifiedAll = 0x0E;       // RMA: read modified all
constexpr std::uint8_t kEraseAllUnprotected = 0x0F;   // EAU: erase all unprotected
constexpr std::uint8_t kWriteStructuredField = 0x11;  // WSF: write structured field

// The same commands in their SNA codes; structured fields and ProcessWrite meet these too.
constexpr std::uint8_t kSnaWrite = 0xF1;                 // W: write
constexpr std::uint8_t kSnaReadBuffer = 0xF2;            // RB: read buffer
constexpr std::uint8_t kSnaWriteStructuredField = 0xF3;  // WSF: write structured field
constexpr std::uint8_t kSnaEraseWrite = 0xF5;            // EW: erase/write
constexpr std::uint8_t kSnaReadModified = 0xF6;          // RM: read modified
constexpr std::uint8_t kSnaEraseWriteAlternate = 0x7E;   // EWA: erase/write alternate
constexpr std::uint8_t kSnaReadModifiedAll = 0x6E;       // RMA: read modified all
constexpr std::uint8_t kSnaEraseAllUnprotected = 0x6F;   // EAU: erase all unprotected

// Write control character bits.
constexpr std::uint8_t kWccResetMdt = 0x01;      // reset every modified tag, before the orders
constexpr std::uint8_t kWccRestore = 0x02;       // keyboard restore, after the orders
constexpr std::uint8_t kWccAlarm = 0x04;         // sound the alarm
constexpr std::uint8_t kWccStartPrinter = 0x08;  // start printer; bits 0x30 give the line length

// Orders.
constexpr std::uint8_t kPt = 0x05;   // PT: program tab
constexpr std::uint8_t kGe = 0x08;   // GE: graphic escape
constexpr std::uint8_t kSba = 0x11;  // SBA: set buffer address
constexpr std::uint8_t kEua = 0x12;  // EUA: erase unprotected to address
constexpr std::uint8_t kIc = 0x13;   // IC: insert cursor
constexpr std::uint8_t kSf = 0x1D;   // SF: start field
constexpr std::uint8_t kSa = 0x28;   // SA: set attribute
constexpr std::uint8_t kSfe = 0x29;  // SFE: start field extended
constexpr std::uint8_t kMf = 0x2C;   // MF: modify field
constexpr std::uint8_t kRa = 0x3C;   // RA: repeat to address

// Attribute types of SA, SFE and MF.
constexpr std::uint8_t kTypeReset = 0x00;       // all character attributes, with value 0
constexpr std::uint8_t kTypeHighlight = 0x41;   // extended highlighting
constexpr std::uint8_t kTypeColour = 0x42;      // foreground colour
constexpr std::uint8_t kTypeCharset = 0x43;     // character set
constexpr std::uint8_t kTypeField = 0xC0;       // basic field attribute
constexpr std::uint8_t kTypeValidation = 0xC1;  // field validation
constexpr std::uint8_t kTypeOutlining = 0xC2;   // field outlining, shown as underscore
constexpr std::uint8_t kUnderscore = 0xF4;      // the highlighting value of underscore

// Characters with a meaning of their own in host text.
constexpr std::uint8_t kFf = 0x0C;  // FF: form feed
constexpr std::uint8_t kCr = 0x0D;  // CR: carriage return
constexpr std::uint8_t kNl = 0x15;  // NL: new line
constexpr std::uint8_t kEm = 0x19;  // EM: end of medium
constexpr std::uint8_t kEo = 0xFF;  // EO: eight ones

// Structured fields.
constexpr std::uint8_t kSfReadPartition = 0x01;    // read partition
constexpr std::uint8_t kSfEraseReset = 0x03;       // erase/reset
constexpr std::uint8_t kSfSetReplyMode = 0x09;     // set reply mode
constexpr std::uint8_t kSfOutbound3270DS = 0x40;   // outbound 3270 data stream
constexpr std::uint8_t kSfQueryReply = 0x81;       // query reply, inbound
constexpr std::uint8_t kSfFileTransfer = 0xD0;     // file-transfer data
constexpr std::uint8_t kOpQuery = 0x02;            // read partition: query
constexpr std::uint8_t kOpQueryList = 0x03;        // read partition: query list
constexpr std::uint8_t kQueryListAll = 0x02;       // query list: every reply
constexpr std::uint8_t kQueryListExplicit = 0x00;  // query list: the codes listed
constexpr std::uint8_t kQueryPartition = 0xFF;     // the partition a query names

// Query codes, in the order the reply gives them.
constexpr std::uint8_t kQuerySummary = 0x80;            // summary
constexpr std::uint8_t kQueryUsableArea = 0x81;         // usable area
constexpr std::uint8_t kQueryAlphaPartitions = 0x84;    // alphanumeric partitions
constexpr std::uint8_t kQueryCharsets = 0x85;           // character sets
constexpr std::uint8_t kQueryColour = 0x86;             // colour
constexpr std::uint8_t kQueryHighlight = 0x87;          // highlighting
constexpr std::uint8_t kQueryReplyModes = 0x88;         // reply modes
constexpr std::uint8_t kQueryDdm = 0x95;                // DDM: distributed data management (file transfer)
constexpr std::uint8_t kQueryImplicitPartition = 0xA6;  // implicit partition
constexpr std::uint8_t kQueryNull = 0xFF;               // null: no listed reply is supported
// QueryReply takes 0x80 off these codes to index a bitset of 64, so a code added here must lie in
// 0x80 to 0xBF; bitset::test throws outside that range.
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

// An unknown byte comes back unchanged, so Process3270Data can fall to its default case and treat
// the record as text. ProcessWrite gets the record's own byte, not this result, and therefore
// tests both sets of codes.
std::uint8_t LocalCommand(std::uint8_t command) {
    switch (command) {
        case kSnaWrite: return kWrite;
        case kSnaReadBuffer: return kReadBuffer;
        case kSnaWriteStructuredField: return kWriteStructuredField;
        case kSnaEraseWrite: return kEraseWrite;
        case kSnaReadModified: return kReadModified;
        case kSnaEraseWriteAlternate: return kEraseWriteAlternate;
        case kSnaReadModifiedAll: return kReadModifiedAll;
        case kSnaEraseAllUnprotected: return kEraseAllUnprotected;
        default: return command;
    }
}

bool IsEraseWrite(std::uint8_t command) {
    return command == kEraseWrite || command == kSnaEraseWrite || command == kEraseWriteAlternate ||
           command == kSnaEraseWriteAlternate;
}
bool IsWrite(std::uint8_t command) { return command == kWrite || command == kSnaWrite || IsEraseWrite(command); }
// A Read Modified after one of these keys is answered with the AID byte alone, without cursor
// address or fields. Read Modified All makes no such difference.
bool IsShortReadAid(std::uint8_t aid) {
    return aid == TOrv3270stream::kAidPA1 || aid == TOrv3270stream::kAidPA2 || aid == TOrv3270stream::kAidPA3 ||
           aid == TOrv3270stream::kAidClear;
}
// The write commands a structured field may carry.
bool IsOutboundWrite(std::uint8_t command) {
    // Only the SNA codes count here; a local code such as 0x01 inside a structured field does not
    // pass.
    return command == kSnaEraseAllUnprotected || command == kSnaEraseWriteAlternate || command == kSnaWrite ||
           command == kSnaEraseWrite;
}
bool IsOrder(std::uint8_t b) {
    return b == kPt || b == kGe || b == kSba || b == kEua || b == kIc || b == kSf || b == kSa || b == kSfe ||
           b == kMf || b == kRa;
}
// Host text that is written as it comes: no order, no control character.
bool IsPlainText(std::uint8_t b) { return !IsControlByte(b); }
// The end of the plain text that starts at `from`, eight bytes at a time where it can.
std::size_t PlainTextEnd(std::span<const std::uint8_t> bytes, std::size_t from) {
    // The start must not lie beyond the end, as the unsigned size() - i would wrap. With 20 bytes
    // from 0 and a control byte at 13, the first word passes, the second stops the word loop at 8,
    // and the byte loop then finds 13.
    std::size_t i = from;
    for (; bytes.size() - i >= 8; i += 8) {
        if (AnyControlByte(LoadWord(bytes.data() + i))) break;
    }
    while (i < bytes.size() && IsPlainText(bytes[i])) ++i;
    return i;
}
// Orders after which a program tab nulls nothing (GE and MF do not count).
bool CountsAsOrder(std::uint8_t b) { return IsOrder(b) && b != kGe && b != kMf; }

// Bits 0x30 of the control character choose the entry: 0x08 gives index 0 and 132 columns, 0x38
// gives index 3 and 80. The mask keeps the index within the four entries.
std::uint8_t PrintCols(std::uint8_t wcc) {
    constexpr std::array<std::uint8_t, 4> kCols = {132, 40, 64, 80};
    return kCols[(wcc >> 4) & 3];
}

// True for cells whose content the user typed and must not show in a dump.
bool IsSecretCell(std::uint8_t flags) {
    // Both conditions count: the bits of kDisplayCode must be set and the protected bit clear, so
    // a protected non-display cell still appears in the dump.
    return (flags & (TOrv3270display::kProtectedFlag | TOrv3270display::kDisplayCode)) ==
           TOrv3270display::kDisplayCode;
}

void AppendBig16(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace

// The display is created with the caller's rows and columns but starts at 24 by 80, which is also
// the size an erase/write selects until a BIND names another. SetDisplay has to come before the
// first use of Display3270().
TOrv3270stream::TOrv3270stream(IOrvSessionLog* session, int rows, int cols, int option)
    : TOrvStream(rows, cols, option) {
    SetSessionLog(session);
    SetDisplay(TOrvdisplay::Create<TOrv3270display>(rows, cols));
    auto& display = Display3270();
    display.Clear();
    display.SetChanged(true);
    display.SetCursor(0);
    SetOwnStatusText("SYSTEM");
    SetDefaultSize(24, 80);
    display.SetSize(24, 80);
}

// The top two bits of the first byte tell the form. Both clear means a 14-bit binary address: 0x10
// 0x00 is 4096. Otherwise each byte gives six bits: 0xC1 0x50 holds 1 and 16, so 1 * 64 + 16 = 80.
// The result can exceed the buffer; TakeAddress checks that.
int TOrv3270stream::DecodeAddress(std::uint8_t first, std::uint8_t second) {
    if ((first & 0xC0) == 0) return ((first & 0x3F) << 8) | second;
    return ((first & 0x3F) << 6) | (second & 0x3F);
}

void TOrv3270stream::AppendAddress(std::vector<std::uint8_t>& out, int addr) {
    // Two six-bit halves reach 4095, so larger addresses go out in binary. The mask keeps the top
    // two bits clear, by which the reader tells the forms apart.
    if (addr >= 0x1000) {
        AppendBig16(out, addr & 0x3FFF);
        return;
    }
    // Address 80 splits into 1 and 16, whose codes are 0xC1 and 0x50. The low six bits of each
    // code equal its index, so DecodeAddress needs no table.
    out.push_back(kAddressCodes[static_cast<std::size_t>((addr >> 6) & 0x3F)]);
    out.push_back(kAddressCodes[static_cast<std::size_t>(addr & 0x3F)]);
}

// Returns false so that a parser can leave with return Fail(...). ProcessData clears the text
// before it parses a record and logs it after a failure.
bool TOrv3270stream::Fail(std::string text) {
    m_fault = std::move(text);
    return false;
}

void TOrv3270stream::SetStatus(std::string_view text) {
    SetOwnStatusText(text);
    // An empty text is not passed on to the display.
    if (!text.empty()) Display3270().SetStatusText(text);
}

void TOrv3270stream::SetSessionState(TSessionState state) {
    // The event fires on a change alone, and after the new state is stored, so a handler that asks
    // for the state gets the new one.
    if (state == m_snaState) return;
    m_snaState = state;
    if (EventProc()) EventProc()(ceSessionState);
}

// --- records -----------------------------------------------------------------------------

RecordStatus TOrv3270stream::ProcessData() {
    // A refused record goes straight to the base class and leaves the per-record state below as it
    // was.
    if (RecordRefused()) return TOrvStream::ProcessData();
    // However the record ends (a callback may throw), the receive buffer is emptied.
    struct RecordEnd {
        TOrv3270stream& stream;
        ~RecordEnd() {
            // m_record is a view of the received bytes, so it is dropped before the base class
            // empties the buffer it points into.
            stream.m_record = {};
            stream.TOrvStream::ProcessData();
        }
    } recordEnd{*this};
    m_record = RecvData();
    if (LogOn(6)) {
        DumpTitle title;
        LogData(6, ReceivedTitle(title, m_record.size()), !m_transferMode, m_record);
    }
    // Per-record state starts over here, so that alarms are counted for this record alone and an
    // MF takes no colour or highlighting from an SFE of an earlier one.
    m_alarmCount = 0;
    m_recordFlag = false;
    Display3270().SetChanged(true);
    m_fault.clear();
    m_recordColour = m_recordHighlight = 0;
    if (Dispatch()) return RecordStatus::Applied;
    if (LogOn(kFaultLevel)) LogLine(kFaultLevel, "Record dropped: " + m_fault);
    return RecordStatus::Dropped;
}

bool TOrv3270stream::Dispatch() {
    if (m_record.empty()) return true;
    // A first byte above the last data type cannot start a TN3270E header. The record is then read
    // as bare 3270 data, and the mode itself is switched off, which also stops SendData from
    // adding headers.
    if (m_headerMode && m_record[0] > kPrintEoj) m_headerMode = false;
    if (!m_headerMode) {
        SetSessionState(ssLuLu);
        return Process3270Data();
    }
    if (m_record.size() < kHeaderSize) return Fail("TN3270E header too short");
    // Kept for SendData, which returns these two bytes as the sequence number of a response, so
    // that the host can match it to its record.
    m_recvSeq[0] = m_record[3];
    m_recvSeq[1] = m_record[4];
    switch (m_record[0]) {
        // The data handlers return on their own because they settle m_transferMode themselves: a
        // structured field may just have turned it on. The types that break out of the switch end
        // a transfer below.
        case kData3270: return Process3270Data();
        case kScsData: return ProcessScsData();
        case kResponse: LogLine(kProcessLevel, "Processing Response"); break;
        case kBindImage: ProcessBind(); break;
        case kUnbind: ProcessUnbind(); break;
        case kNvtData: LogLine(kProcessLevel, "Processing NVT Data"); break;
        case kRequest: LogLine(kProcessLevel, "Processing Request"); break;
        case kSscpLuData: return ProcessSscpLuData();
        // Takes kPrintEoj and any lower type without a case of its own; higher values have already
        // left header mode above.
        default: ProcessPrintEoj(); return true;
    }
    m_transferMode = false;
    return true;
}

bool TOrv3270stream::Process3270Data() {
    LogLine(kProcessLevel, "Processing 3270 Data");
    if (DataHook()) DataHook()(*this);
    // Taken as formatted until shown otherwise. Text without a command and a start-printer write
    // clear it, and it decides how new lines, the cursor and the next reply are handled.
    m_formattedInput = true;
    auto data = m_record;
    if (m_headerMode) {
        if (data.size() < kHeaderSize) return Fail("TN3270E header too short");
        // The response must go out before m_dataType is set below: SendPositiveResponse leaves
        // kResponse there, and the answer to a read in this same record would otherwise carry that
        // type.
        if (data[2] == kResponseAlways) SendPositiveResponse();
        SetSessionState(data[0] == kSscpLuData ? ssSscpLu : ssLuLu);
        m_dataType = data[0];
        data = data.subspan(kHeaderSize);
    }
    if (data.empty()) return true;
    auto& display = Display3270();
    const std::uint8_t command = LocalCommand(data[0]);
    switch (command) {
        case kNoCommand:
            return m_printerMode ? ProcessScsData() : true;
        case kWrite:
        case kEraseWrite:
        case kEraseWriteAlternate:
        case kEraseAllUnprotected: {
            m_transferMode = false;
            if (command != kWrite) SetStatus("SYSTEM");
            const bool ok = ProcessWrite(data);
            if (command == kEraseAllUnprotected) SetOwnStatusText({});
            return ok;
        }
        case kReadBuffer:
            if (m_printerMode) return true;
            m_transferMode = false;
            SetStatus("SENDING");
            ReadBuffer();
            display.CommitChanges();
            return true;
        case kReadModified:
            if (m_printerMode) return true;
            // Unlike the other two reads, this one leaves m_transferMode alone, because SendInput
            // needs it to choose between keyed input and the file-transfer handler.
            SetStatus("SENDING");
            SendInput();
            display.CommitChanges();
            return true;
        case kReadModifiedAll:
            if (m_printerMode) return true;
            m_transferMode = false;
            SetStatus("SENDING");
            BuildInbound(true);
            display.CommitChanges();
            return true;
        case kWriteStructuredField:
            // The command byte is cut off, since ProcessWsf expects its data to begin with a
            // length.
            return ProcessWsf(data.subspan(1));
        case kNoOperation:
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
    // The type stays behind for SendData, which sends a response record when it finds kScsData.
    m_dataType = kScsData;
    return true;
}

void TOrv3270stream::ProcessPrintEoj() { m_transferMode = false; }

// ProcessCharacter calls this for FF and EM before it puts the position back to 0, while
// m_printStart and m_printEnd still hold the finished print area.
void TOrv3270stream::ProcessControlChar(std::uint8_t) {}

void TOrv3270stream::ResetPrinterState() {
    // Set directly and not through SetSessionState, so no ceSessionState event is raised.
    m_snaState = ssNoSession;
    m_headerMode = false;
    m_seqNumber = 0;
    m_dataType = 0;
    m_responseFlag = 0;
    m_fixedLineLength = false;
    m_printArea = false;
}

void TOrv3270stream::ProcessBind() {
    LogLine(kProcessLevel, "Processing Bind Image");
    m_transferMode = false;
    // Positions count from the start of the record with its 5 header bytes, so 25 is byte 20 of
    // the BIND image. A short image reads as zeros, which at 25, 27 and 28 stand for a value not
    // given.
    const auto at = [this](std::size_t i) -> std::uint8_t { return i < m_record.size() ? m_record[i] : 0; };
    std::uint8_t defRows = DefRows();
    std::uint8_t defCols = DefCols();
    if (at(25) != 0) {
        defRows = at(25);
        defCols = at(26);
    }
    // Each alternate value falls back on its own: 24, 80, 0, 0 gives 24 by 80 for both sizes,
    // while 24, 80, 27, 132 gives 27 by 132 as the alternate.
    const std::uint8_t altRows = at(27) ? at(27) : defRows;
    const std::uint8_t altCols = at(28) ? at(28) : defCols;
    // Both sizes must fit or neither is taken. A BIND with refused sizes still clears the screen
    // and opens the session, with the sizes that were in force before.
    if (TOrvdisplay::ValidSize(defRows, defCols) && TOrvdisplay::ValidSize(altRows, altCols)) {
        SetDefaultSize(defRows, defCols);
        SetAlternateSize(altRows, altCols);
    } else {
        if (LogOn(kFaultLevel)) {
            LogLine(kFaultLevel, Format("BIND sizes %dx%d and %dx%d refused: the buffer holds %d cells", defRows,
                                        defCols, altRows, altCols, TOrvdisplay::kMaxCells));
        }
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
    // After the unbind the session is back with the SSCP, so input keyed next has to go out as
    // SSCP data.
    m_dataType = kSscpLuData;
}

bool TOrv3270stream::ProcessSscpLuData() {
    LogLine(kProcessLevel, "Processing SSCP LU Data");
    m_transferMode = false;
    // Replaces a default size that a BIND has set, so text from the SSCP is laid out in 80
    // columns.
    SetDefaultSize(24, 80);
    auto& display = Display3270();
    display.SetSize(24, 80);
    display.SetChanged(true);
    SetSessionState(ssSscpLu);
    m_dataType = m_record[0];
    // Process3270Data reads the header again from m_record, so the record is handed on whole, with
    // nothing cut off beforehand.
    const bool ok = Process3270Data();
    display.CommitChanges();
    return ok;
}

void TOrv3270stream::SendPositiveResponse() {
    // For kResponse, SendData echoes the received sequence number. The type stays at kResponse
    // afterwards, so the caller has to set m_dataType before it sends data.
    m_dataType = kResponse;
    const std::uint8_t positive = 0x00;
    SendData({&positive, 1});
}

void TOrv3270stream::SendNegativeResponse(std::uint8_t reason) {
    m_dataType = kResponse;
    // SendData puts this flag into the header and then clears it, so it marks this one record and
    // not the next.
    m_responseFlag = kNegativeResponse;
    SendData({&reason, 1});
}

// --- writes ------------------------------------------------------------------------------

bool TOrv3270stream::ProcessWrite(std::span<const std::uint8_t> data) {
    if (data.empty()) return true;
    auto& display = Display3270();
    const std::uint8_t command = data[0];
    // This command has neither control character nor orders, so whatever follows it in data is
    // ignored.
    if (command == kEraseAllUnprotected || command == kSnaEraseAllUnprotected) {
        EraseAllUnprotected();
        display.CommitChanges();
        return true;
    }
    std::uint8_t wcc = 0;
    auto orders = data;
    // A Write of its control character alone that changes no size: the reset of the
    // modified tags and the commit are one pass over the flags.
    bool resetAtCommit = false;
    if (IsWrite(command)) {
        if (data.size() < 2) return Fail("Write: missing write control character");
        wcc = data[1];
        // A saved column count above zero would make ApplyWcc change the width, so such a Write
        // takes the ordinary path. The record 0xF1 0x03 qualifies: ApplyWcc sees 0x02, the tags go
        // with the commit, and the keyboard is restored below.
        resetAtCommit = data.size() == 2 && !IsEraseWrite(command) && (wcc & kWccResetMdt) &&
                        !(wcc & kWccStartPrinter) && m_savedCols <= 0;
        // An erase clears every modified tag anyway.
        ApplyWcc(IsEraseWrite(command) || resetAtCommit ? static_cast<std::uint8_t>(wcc & ~kWccResetMdt) : wcc);
        if (IsEraseWrite(command)) {
            display.Clear();
            // ApplyWcc may just have set m_recordFlag and a print line length, which a screen size
            // must not overwrite. The control character therefore has to be applied before this
            // test.
            if (!m_recordFlag) {
                const bool alternate = command == kEraseWriteAlternate || command == kSnaEraseWriteAlternate;
                display.SetSize(alternate ? AltRows() : DefRows(), alternate ? AltCols() : DefCols());
            }
            display.SetCursor(0);
            m_readStart = 0;
        }
        orders = data.subspan(2);
    } else {
        m_formattedInput = false;
    }
    const bool ok = ProcessOrders(orders);
    // Reached after a failing order too: the cells written up to it are committed all the same,
    // and only then is the failure returned, without the keyboard restore.
    if (resetAtCommit) {
        display.ResetAllMDTAndCommit();
    } else {
        display.CommitChanges();
    }
    if (!ok) return false;
    // The restore follows the orders and forgets the key behind the last read, so a read that
    // comes before the next key reports kAidNone.
    if (IsWrite(command) && (wcc & kWccRestore)) {
        m_aid = kAidNone;
        SetOwnStatusText({});
    }
    return true;
}

void TOrv3270stream::ApplyWcc(std::uint8_t wcc) {
    if (wcc & kWccResetMdt) ResetMDT();
    if (wcc & kWccAlarm) ++m_alarmCount;
    auto& display = Display3270();
    if (wcc & kWccStartPrinter) {
        m_formattedInput = false;
        m_recordFlag = true;
        // The screen's column count is kept aside until the first order of the text, or a later
        // control character without start printer, brings it back.
        m_savedCols = display.Cols();
        const std::uint8_t cols = PrintCols(wcc);
        if (!display.SetCols(cols)) {
            if (LogOn(kFaultLevel)) {
                LogLine(kFaultLevel, Format("Print line of %d columns refused: the buffer holds %d cells", cols,
                                            TOrvdisplay::kMaxCells));
            }
        }
        // With a fixed length, ProcessCharacter drops NL and stores a null for CR; at 132 columns
        // both are stored as characters.
        m_fixedLineLength = cols != 132;
        return;
    }
    m_fixedLineLength = true;
    RestoreSavedCols();
}

void TOrv3270stream::RestoreSavedCols() {
    // Zero means that nothing is saved. The value is dropped below even if the display refuses it,
    // so a restore is tried once.
    if (m_savedCols <= 0) return;
    if (!Display3270().SetCols(m_savedCols)) {
        if (LogOn(kFaultLevel)) {
            LogLine(kFaultLevel, Format("Restoring %d columns refused: the buffer holds %d cells", m_savedCols,
                                        TOrvdisplay::kMaxCells));
        }
    }
    m_savedCols = 0;
}

void TOrv3270stream::TakeOrderPlanes() {
    // These raw pointers hold only while the planes stay where they are; after a change of size
    // they must be taken again before the next cell is written.
    auto& display = Display3270();
    m_order.charPlane = display.Chars().data();
    m_order.flagPlane = display.Flags().data();
    m_order.gePlane = display.Plane(TOrv3270display::kGePlane).data();
    m_order.colourPlane = display.Plane(TOrv3270display::kColorPlane).data();
    m_order.highlightPlane = display.Plane(TOrv3270display::kHighlightPlane).data();
}

bool TOrv3270stream::ProcessOrders(std::span<const std::uint8_t> orders) {
    auto& display = Display3270();
    m_order = OrderState{};
    // Taking the planes counts as writing them; a Write of its control character alone
    // writes no cell.
    if (!orders.empty()) TakeOrderPlanes();
    // Writing starts at the cursor, which an erase has just set to 0. A plain Write without an SBA
    // thus begins wherever the cursor stands.
    m_order.pos = display.CursorPos();
    m_order.size = display.GetSize();
    m_printStart = m_printEnd = m_order.pos;
    m_printArea = false;
    for (std::size_t i = 0; i < orders.size(); ++i) {
        const std::uint8_t b = orders[i];
        // While an SA has chosen the graphic-escape set, plain bytes have to go through
        // ProcessCharacter, which stores them untranslated.
        if (IsPlainText(b) && !m_order.charsetGE) {
            i = WriteText(orders, i);
            continue;
        }
        if (IsOrder(b)) {
            // Text before the first order is laid out in the print line length. From the first
            // order on the screen's own column count applies, so it comes back here, before that
            // order is carried out.
            if (m_recordFlag && m_savedCols > 0 && !m_order.orderSeen) {
                RestoreSavedCols();
                TakeOrderPlanes();  // a size beyond the buffer's grows it, which moves the planes
                m_order.size = display.GetSize();
                // The restored buffer can be smaller than the one printed into, and cell writes
                // rely on a position inside it.
                if (m_order.pos >= m_order.size) m_order.pos = 0;
            }
            m_order.orderSeen = true;
            if (!ProcessOrder(orders, i)) return false;
        } else {
            ProcessCharacter(orders, i);
        }
        // b is still the order byte, although i may now stand on its last operand. OrderPT reads
        // this to tell whether text came right before it, and GE and MF count as text there.
        m_order.previousWasOrder = CountsAsOrder(b);
        if (m_recordFlag) m_printEnd = std::max(m_printEnd, m_order.pos);
    }
    // An SSCP reply starts from here, after the host's text, so the prompt is not sent back as
    // input.
    m_readStart = display.CursorPos();
    if (!m_formattedInput) SetOwnStatusText({});
    return true;
}

bool TOrv3270stream::TakeAddress(std::span<const std::uint8_t> orders, std::size_t i, const char* order,
                                 int& addr) {
    // The order byte and two address bytes must be present. i lies inside orders, so the
    // subtraction cannot wrap.
    if (orders.size() - i < 3) return Fail(Format("%s: missing buffer address", order));
    addr = DecodeAddress(orders[i + 1], orders[i + 2]);
    // Cells count from 0: with 24 by 80 the last valid address is 1919, and 1920 fails. Later cell
    // writes depend on this and do not check again.
    if (addr >= m_order.size) {
        return Fail(Format("%s: address %d outside the buffer of %d cells", order, addr, m_order.size));
    }
    m_formattedInput = true;
    return true;
}

// On entry i is the order byte; on return it is the order's last operand byte.
bool TOrv3270stream::ProcessOrder(std::span<const std::uint8_t> orders, std::size_t& i) {
    auto& display = Display3270();
    // The orders that have operands test this before reading them, because indexing a span past
    // its end is not caught.
    const std::size_t left = orders.size() - i - 1;  // operand bytes the record still holds
    int addr = 0;
    switch (orders[i]) {
        case kPt:
            OrderPT();
            return true;
        case kGe: {
            if (left < 1) return Fail("GE: missing character");
            const std::uint8_t x = orders[++i];
            // With graphic escape off, the byte is translated like ordinary text and its cell is
            // not marked.
            WriteCell(m_order.pos, m_enableGE ? x : m_inboundTable[x], m_enableGE);
            Advance();
            return true;
        }
        case kSba:
            if (!TakeAddress(orders, i, "SBA", addr)) return false;
            i += 2;
            m_order.pos = addr;
            if (m_recordFlag) m_printArea = true;
            return true;
        case kEua:
            if (!TakeAddress(orders, i, "EUA", addr)) return false;
            i += 2;
            // The address itself is not erased, so the range ends one cell before it, and for
            // address 0 at the buffer's last cell. With position and address both 5 the range is 5
            // to 4, which EraseUnprotected wraps into the whole buffer.
            EraseUnprotected(m_order.pos, addr == 0 ? m_order.size - 1 : addr - 1);
            m_order.pos = addr;
            return true;
        case kIc:
            // Moves the cursor alone; text that follows still goes to m_order.pos.
            display.SetCursor(m_order.pos);
            return true;
        case kSf: {
            if (left < 1) return Fail("SF: missing attribute");
            const auto cell = static_cast<std::size_t>(m_order.pos);
            display.SetFieldAttribute(m_order.pos, orders[++i]);
            // SF carries no extended attributes, so those left by an earlier field at this cell
            // are removed. The cell index is taken before Advance moves the position.
            display.Plane(TOrv3270display::kColorPlane)[cell] = 0;
            display.Plane(TOrv3270display::kHighlightPlane)[cell] = 0;
            display.Plane(TOrv3270display::kValidationPlane)[cell] = 0;
            Advance();
            m_formattedInput = true;
            return true;
        }
        case kSa:
            if (left < 2) return Fail("SA: missing attribute type and value");
            i += 2;
            OrderSA(orders[i - 1], orders[i]);
            return true;
        case kSfe:
        case kMf: {
            const char* name = orders[i] == kSfe ? "SFE" : "MF";
            if (left < 1) return Fail(Format("%s: missing pair count", name));
            const std::size_t pairs = orders[i + 1];
            // The count byte is itself one of the operands left, hence the minus one: 2 pairs need
            // 5 bytes. This must come before subspan, which requires a range inside the span.
            if (left - 1 < 2 * pairs) return Fail(Format("%s: missing attribute pairs", name));
            const auto operands = orders.subspan(i + 2, 2 * pairs);
            const bool sfe = orders[i] == kSfe;
            // Two pairs move i by 5, onto the value of the last pair. orders[i] is a different
            // byte from here on, so the kind of order is read before.
            i += 1 + 2 * pairs;
            if (sfe) {
                OrderSFE(operands);
            } else {
                OrderMF(operands);
            }
            return true;
        }
        case kRa: {
            if (left < 2) return Fail("RA: missing buffer address");
            if (left < 3) return Fail("RA: missing character");
            // The byte after the address tells a plain repeat, with three operand bytes, from one
            // with graphic escape, which has four.
            const bool escaped = orders[i + 3] == kGe;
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
    // A tab out of text just written nulls the rest of that field: from position 100 with the next
    // attribute at 120, cells 100 to 119. Right after an order, or on an attribute cell, nothing
    // is nulled.
    if (!m_order.previousWasOrder) {
        const int next = display.FindNextAttribute(m_order.pos);
        // A negative result means no attribute up to the end of the buffer; the nulling then stops
        // at the last cell and does not wrap.
        if (next != m_order.pos) NullCells(m_order.pos, next < 0 ? m_order.size - 1 : next - 1, true);
    }
    m_order.pos = target;
}

void TOrv3270stream::OrderSA(std::uint8_t type, std::uint8_t value) {
    // Sets what the following characters are written with. No cell changes except for kTypeField,
    // which stores a field attribute and takes up one position. An unknown type is ignored.
    auto& display = Display3270();
    switch (type) {
        case kTypeReset:
            if (value == 0) m_order.highlight = m_order.colour = 0;
            break;
        case kTypeHighlight: m_order.highlight = value; break;
        case kTypeColour: m_order.colour = value; break;
        // Values 0xF1 to 0xF7 switch the following text to the graphic-escape set. Any other value
        // switches back, and with graphic escape off no value switches it on.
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
    // Pairs apply in order, so a later one of the same type wins. attrs.cell records where the
    // attribute went, because Advance has moved the position by the time StoreExtended runs.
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
    // attrs.cell must name a cell, so callers test it or set it first. Colour and highlighting are
    // also kept for the rest of the record, as starting values for a later MF.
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
    // SFE makes a field in any case: without a kTypeField pair, for example with a pair count of
    // 0, an attribute of value 0 is stored.
    if (attrs.cell < 0) {
        Display3270().SetFieldAttribute(m_order.pos, 0);
        attrs.cell = m_order.pos;
        Advance();
    }
    StoreExtended(attrs);
    // A new field ends the colour and highlighting that an SA chose for single characters.
    m_order.highlight = m_order.colour = 0;
}

// Without an attribute at the position, colour and highlighting start from what the last
// SFE or MF of the record left.
void TOrv3270stream::OrderMF(std::span<const std::uint8_t> pairs) {
    auto& display = Display3270();
    ExtendedAttrs attrs{m_recordColour, m_recordHighlight, 0, -1};
    // On an attribute cell the present values are loaded first, so that a pair replaces the one it
    // names and the others carry over.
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
    // The test comes last, so a stop equal to the start fills the whole buffer. From 1918 to 2 in
    // 1920 cells it writes 1918, 1919, 0 and 1. The stop must lie inside the buffer, as
    // TakeAddress has checked, or the loop would not end.
    do {
        // The display has to give up the field before WriteCell puts a character over its
        // attribute.
        if (display.IsAttribute(m_order.pos)) display.RemoveFieldAttribute(m_order.pos);
        WriteCell(m_order.pos, ch, ge);
        Advance();
    } while (m_order.pos != stop);
}

void TOrv3270stream::ProcessCharacter(std::span<const std::uint8_t> orders, std::size_t i) {
    auto& display = Display3270();
    const std::uint8_t b = orders[i];
    // In the graphic-escape set control codes are characters too; order bytes do not get here, as
    // ProcessOrders has taken them out.
    if (m_order.charsetGE) {
        WriteCell(m_order.pos, b, true);
        Advance();
        return;
    }
    // These codes steer the printer only from a start-printer write up to EM. Elsewhere they
    // become blanks or, for NL in unformatted text, a new line.
    if (m_printerMode && m_recordFlag && (b == kFf || b == kCr || b == kNl || b == kEm)) {
        switch (b) {
            case kFf:
                ProcessControlChar(kFf);
                m_order.pos = m_printStart = m_printEnd = 0;
                break;
            case kCr:
                // A carriage return right before EM writes no cell, since EM ends the print and
                // puts the position back to 0.
                if (i + 1 < orders.size() && orders[i + 1] == kEm) break;
                WriteCell(m_order.pos, m_fixedLineLength ? 0x00 : kCr, false);
                Advance();
                break;
            case kNl:
                if (m_fixedLineLength) break;
                WriteCell(m_order.pos, kNl, false);
                Advance();
                break;
            default:
                ProcessControlChar(kEm);
                m_order.pos = m_printStart = m_printEnd = 0;
                // Text after EM in the same record is treated as screen text again.
                m_recordFlag = false;
                break;
        }
        if (!m_order.orderSeen) display.SetCursor(m_order.pos);
        return;
    }
    if (b == kNl && !m_formattedInput) {
        const int cols = display.Cols();
        // With 80 columns and position 85, rowEnd is 160: cells 85 to 159 are nulled and text goes
        // on at 160. On the last row rowEnd reaches the buffer size and the position returns to 0;
        // nothing scrolls.
        const int rowEnd = (m_order.pos / cols + 1) * cols;
        NullCells(m_order.pos, rowEnd - 1, false);
        m_order.pos = rowEnd >= m_order.size ? 0 : rowEnd;
        display.SetCursor(m_order.pos);
        return;
    }
    const bool wasAttribute = display.IsAttribute(m_order.pos);
    if (wasAttribute) display.RemoveFieldAttribute(m_order.pos);
    if (b == kFf || b == kCr || b == kNl || b == kEm || b == kEo) {
        // Shown as blanks; over an attribute the cell stays null.
        WriteCell(m_order.pos, wasAttribute ? 0 : ' ', false);
    } else {
        // A null bypasses the table and stays a null, so that AppendCell can leave the cell out of
        // a reply.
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
    const std::size_t last = PlainTextEnd(orders, first);
    auto pos = static_cast<std::size_t>(m_order.pos);
    for (std::size_t i = first; i < last;) {
        // Ten characters at 1915 of 1920 cells are written as 5, then 5 more from cell 0. An
        // attribute in the stretch, or an open print line whose end must be tracked, cuts the step
        // to one cell.
        const std::size_t stretch = std::min(last - i, size - pos);  // up to the buffer's end
        const bool plain = !m_recordFlag && !std::memchr(chars + pos, TOrv3270display::kAttrChar, stretch);
        const std::size_t count = plain ? stretch : 1;
        if (!plain && chars[pos] == TOrv3270display::kAttrChar) display.RemoveFieldAttribute(static_cast<int>(pos));
        // Apart, so that the marks are set in vectors.
        for (std::size_t k = 0; k < count; ++k) chars[pos + k] = table[orders[i + k]];
        for (std::size_t k = 0; k < count; ++k) flags[pos + k] |= TOrvdisplay::kChangedFlag;
        std::memset(m_order.gePlane + pos, 0, count);
        std::memset(m_order.colourPlane + pos, colour, count);
        std::memset(m_order.highlightPlane + pos, highlight, count);
        i += count;
        pos = pos + count == size ? 0 : pos + count;
        // The maximum keeps the furthest end when the position has wrapped to 0.
        if (m_recordFlag) m_printEnd = std::max(m_printEnd, static_cast<int>(pos));
    }
    m_order.pos = static_cast<int>(pos);
    m_order.previousWasOrder = false;
    if (!m_formattedInput) display.SetCursor(m_order.pos);
    // The loop in ProcessOrders adds one, so this must be the byte consumed last. The run has at
    // least one byte, because the caller has tested the first.
    return last - 1;
}

// The cell is not range-checked: callers pass m_order.pos, which TakeAddress and Advance keep
// inside the buffer. Colour and highlighting are those currently held in m_order.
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
        // Only the character and its GE mark go; colour and highlighting of the cell stay.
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
    // The loop reads the protected bit from each cell's own flags, so the attributes must have
    // been spread over their fields first.
    display.ResolveFlags();
    const auto chars = display.Chars();
    const auto flags = display.Flags();
    const auto ges = display.Plane(TOrv3270display::kGePlane);
    // Both ends are included and the range may wrap: from 1900 to 10 in 1920 cells the formula
    // gives 30 + 1 = 31, which is 20 cells up to the end and 11 from the start.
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
    // EraseUnprotected nulls the cells but leaves the modified tags, hence the separate reset.
    // Clearing the AID and the status is what a Write does for its restore bit.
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
        // High byte first, and the length counts itself and the id, so 3 is the smallest field. A
        // length of 5 leaves two bytes after the id.
        const std::size_t length = (std::size_t{data[0]} << 8) | data[1];
        const std::uint8_t id = data[2];
        if (length == 0) {
            // Runs to the end of the record.
            return IsOutboundWrite(id) ? ProcessWrite(data.subspan(2)) : true;
        }
        if (length < 3) return Fail("WSF too small");
        // Together with the lower limit this keeps each step inside the record and moving forward,
        // so the loop ends.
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
                // Bytes 3 and 4 are read next: the partition, which must be 0, and then the reply
                // mode or the write command.
                if (length < 5) return Fail("WSF-OBDS too small");
                if (sf[3] != 0) return Fail("WSF-OBDS invalid PID");
                if (id == kSfSetReplyMode) {
                    // ReadBuffer looks at this later: any mode but 0 makes it return field
                    // attributes as SFE and not as SF.
                    m_replyMode = sf[4];
                    break;
                }
                if (!IsOutboundWrite(sf[4])) return Fail("WSF-OBDS unsupported");
                // The write starts at its command byte, as in a record of its own. If it fails,
                // the fields after it are dropped while those before it stay applied.
                if (!ProcessWrite(sf.subspan(4))) return false;
                break;
            case kSfFileTransfer:
                if (!m_ftHandler) break;
                m_transferMode = true;
                Display3270().SetChanged(false);
                // The handler gets the rest of the record, not just this field; the length tells
                // how much belongs to it. Its reply goes out before the next field is looked at.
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
    // Only queries are answered, and they must name partition 0xFF. Any other operation fails the
    // record.
    if (sf[4] != kOpQuery && sf[4] != kOpQueryList) return Fail("WSF-RP not a query op");
    if (sf[3] != kQueryPartition) return Fail("WSF-RP invalid PID");
    QueryReply(sf);
    return true;
}

void TOrv3270stream::EraseReset(std::span<const std::uint8_t> sf) {
    // A field that ends before the flag byte selects the default size.
    const bool alternate = sf.size() > 3 && (sf[3] & 0x80);
    auto& display = Display3270();
    SetOwnStatusText({});
    display.Clear();
    display.SetChanged(true);
    display.SetCursor(0);
    display.SetSize(alternate ? AltRows() : DefRows(), alternate ? AltCols() : DefCols());
}

void TOrv3270stream::CallFtHandler(std::span<const std::uint8_t> data, int length) {
    // The handler writes its reply into m_reply, which has a fixed size. The length carries the
    // size of the field in and the size of the reply out; zero or less means no reply.
    m_reply.assign(kFtReplySize, 0);
    m_ftHandler(data, length, m_reply);
    if (length <= 0) return;
    if (static_cast<std::size_t>(length) > kFtReplySize) {
        if (LogOn(kFaultLevel)) {
            LogLine(kFaultLevel, Format("File-transfer reply of %d bytes cut to %zu", length, kFtReplySize));
        }
        // first() must not ask for more than m_reply holds, so the surplus is cut before the send.
        length = static_cast<int>(kFtReplySize);
    }
    // This blocks the calling thread, and with it the remaining fields of the record.
    std::this_thread::sleep_for(m_ftReplyDelay);
    // Keeps SendInput on the file-transfer path for the next read, whatever the handler did in
    // between.
    m_transferMode = true;
    SendData(std::span(m_reply).first(static_cast<std::size_t>(length)));
}

void TOrv3270stream::QueryReply(std::span<const std::uint8_t> sf) {
    // Bit n stands for code 0x80 + n, so a listed 0x86 sets bit 6. Codes outside the range are
    // skipped, since bitset::set would throw on them.
    std::bitset<64> requested;  // query codes 0x80 .. 0xBF
    std::uint8_t requestType = kQueryListAll;
    const bool listed = sf.size() > 6;
    if (sf[4] == kOpQuery) {
        requested.set();
    } else {
        // A list without its type byte counts as explicit; with no codes either, it gets the null
        // reply below.
        requestType = sf.size() > 5 ? sf[5] : kQueryListExplicit;
        for (std::size_t i = 6; i < sf.size(); ++i) {
            if (sf[i] >= 0x80 && sf[i] <= 0xBF) requested.set(sf[i] - 0x80u);
        }
        if (requestType == kQueryListAll) requested.set();
    }
    m_reply.clear();
    m_reply.push_back(kAidStructuredField);
    if (requestType == kQueryListExplicit && !listed) {
        m_reply.insert(m_reply.end(), {0x00, 0x04, kSfQueryReply, kQueryNull});
    }
    for (const std::uint8_t code : kQueryOrder) {
        if (!requested.test(code - 0x80u)) continue;
        // File transfer is announced only while there is a handler to serve it.
        if (code == kQueryDdm && !m_ftHandler) continue;
        if (code == kQuerySummary && !m_enableGE) continue;
        AppendQueryReply(code);
    }
    SendData(m_reply);
}

void TOrv3270stream::AppendQueryReply(std::uint8_t code) {
    // The two length bytes go in as zeros and are filled in at the end, when the size is known.
    // They count themselves: reply modes take 4 + 3 bytes and so begin with 0x00 0x07.
    const std::size_t start = m_reply.size();
    m_reply.insert(m_reply.end(), {0x00, 0x00, kSfQueryReply, code});
    auto add = [this](std::initializer_list<std::uint8_t> bytes) { m_reply.insert(m_reply.end(), bytes); };
    auto add16 = [this](int value) { AppendBig16(m_reply, value); };
    switch (code) {
        case kQueryUsableArea:
            add({0x01, 0x00, 0x00, AltCols(), 0x00, AltRows(), 0x00, 0x00, 0x02, 0x00, 0x89, 0x00, 0x02, 0x00, 0x85,
                 0x09, 0x10});
            // The number of cells at the alternate size: 27 by 132 gives 3564, sent as 0x0D 0xEC.
            add16(AltRows() * AltCols());
            break;
        case kQueryAlphaPartitions:
            add({0x00, 0x0A, 0x00, 0x04});
            break;
        case kQueryCharsets: {
            const TORVCodePage* row = FindCodePage(m_codePageNumber);
            // A code page that is not in the table is reported under its own number, with
            // character set 697.
            const int gcsgid = row ? row->CharacterSet : 697;
            const int cpgid = row ? row->TableNumber : m_codePageNumber;
            if (m_enableGE) {
                add({0xF2, 0x40, 0x09, 0x10, 0x60, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00});
            } else {
                add({0x02, 0x00, 0x09, 0x10, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00});
            }
            add16(gcsgid);
            add16(cpgid);
            // Sent only with graphic escape on, just like the other opening bytes above, so both
            // places have to be changed together.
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
            // The same test as in QueryReply, so the summary names file transfer only when its
            // reply is available.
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
    // A copy, so that turning SCS into a response below does not change m_dataType for later
    // records.
    std::uint8_t type = m_dataType;
    std::uint8_t seq[2];
    if (type == kResponse) {
        seq[0] = m_recvSeq[0];
        seq[1] = m_recvSeq[1];
    } else if (type == kScsData) {
        type = kResponse;
        // An SCS answer carries this fixed number, neither the received one nor a new one, and
        // m_seqNumber does not move.
        seq[0] = 0x02;
        seq[1] = 0x00;
    } else {
        // Responses do not count, only data records. After 255 the number is 256 and goes out as
        // 0x01 0x00.
        ++m_seqNumber;
        seq[0] = static_cast<std::uint8_t>(m_seqNumber >> 8);
        seq[1] = static_cast<std::uint8_t>(m_seqNumber & 0xFF);
    }
    // bytes can be a view of m_reply, so the record is put together in a separate buffer.
    m_out.assign({type, 0x00, m_responseFlag, seq[0], seq[1]});
    m_out.insert(m_out.end(), bytes.begin(), bytes.end());
    m_responseFlag = 0;
    // HideInDump marked positions counted from the first data byte. The header moves the data up
    // by 5, so the marks have to move too before the record is passed on.
    ShiftDumpMask(kHeaderSize);
    TOrvStream::SendData(m_out);
}

void TOrv3270stream::SendInput() {
    if (!m_transferMode) {
        BuildInbound(false);
        return;
    }
    // An empty call with length 0 lets the handler supply data of its own; nothing is sent if it
    // leaves the length at 0.
    if (m_ftHandler) CallFtHandler({}, 0);
}

void TOrv3270stream::ReadBuffer() {
    auto& display = Display3270();
    display.ResolveFlags();
    m_reply.clear();
    m_reply.reserve(3 + 4 * static_cast<std::size_t>(display.GetSize()));  // at most: every cell an extended attribute
    m_reply.push_back(m_aid);
    AppendAddress(m_reply, display.CursorPos());
    const auto chars = display.Chars();
    const auto flags = display.Flags();
    const auto ges = display.Plane(TOrv3270display::kGePlane);
    // Every cell is sent, nulls as well, unlike in AppendCell, so that the host can count
    // positions from 0. An attribute or a GE pair takes several bytes but still stands for one
    // cell.
    for (int cell = 0; cell < display.GetSize(); ++cell) {
        const auto i = static_cast<std::size_t>(cell);
        if (chars[i] == TOrv3270display::kAttrChar) {
            if (m_replyMode != 0) {
                m_reply.insert(m_reply.end(), {kSfe, 0x01, kTypeField});
            } else {
                m_reply.push_back(kSf);
            }
            m_reply.push_back(display.GetReadAttrByte(cell));
            continue;
        }
        if (ges[i] & 1) {
            m_reply.push_back(kGe);
            m_reply.push_back(chars[i]);
        } else {
            m_reply.push_back(m_outboundTable[chars[i]]);
        }
        // Hides the character just added, and from the dump only; the host receives it.
        if (IsSecretCell(flags[i])) HideInDump(m_reply.size() - 1, 1);
    }
    SendData(m_reply);
}

void TOrv3270stream::BuildInbound(bool readAll) {
    auto& display = Display3270();
    SetStatus("SENDING");
    // The last record may have left another type, and input in an SSCP session has to go out as
    // SSCP data.
    if (m_snaState == ssSscpLu) m_dataType = kSscpLuData;
    if (m_aid == kAidClear) {
        display.Clear();
        display.SetChanged(true);
        display.SetCursor(0);
        m_readStart = 0;
        SetOwnStatusText({});
        // Unformatted input carries no AID, so there would be nothing to tell the host and Clear
        // stays local.
        if (!m_formattedInput && m_snaState == ssSscpLu) return;
    }
    m_reply.clear();
    if (m_formattedInput) {
        m_reply.push_back(m_aid);
        // Read Modified All passes by this and sends address and fields for these keys as well.
        if (!readAll && IsShortReadAid(m_aid)) {
            SendData(m_reply);
            return;
        }
        AppendAddress(m_reply, display.CursorPos());
    }
    display.ResolveFlags();
    if (m_formattedInput && display.FindNextAttribute(0) >= 0) {
        // A read caused by the selector pen reports just the addresses of modified fields, unless
        // all data is asked for.
        AppendModifiedFields(readAll || m_aid != kAidSelectorPen);
    } else {
        // Outside an SSCP session a Read Modified of an unformatted screen starts at cell 0.
        // Inside one it starts where the host's last text left the cursor.
        if (!readAll && m_snaState != ssSscpLu) m_readStart = 0;
        // m_readStart may date from a larger screen. Cut to the size, it gives a count of 0 and
        // not a negative one.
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
    // There must be an attribute, which BuildInbound has tested; the loop ends only by coming back
    // to it.
    const int first = display.FindNextAttribute(0);
    int attr = first;
    do {
        // An attribute in the last cell has no successor to search from. Either way, finding none
        // further on closes the ring at the first attribute.
        int next = attr + 1 < size ? display.FindNextAttribute(attr + 1) : -1;
        if (next < 0) next = first;
        if (display.IsModified(attr)) {
            const int start = attr + 1 == size ? 0 : attr + 1;
            m_reply.push_back(kSba);
            AppendAddress(m_reply, start);
            // With a single attribute at 10, next is 10 and start is 11, so (10 - 11 + 1920) %
            // 1920 gives 1919 cells. Two attributes side by side give 0, and the field goes out as
            // its address alone.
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
    // Characters close up over the gap: a field that holds A, null, B goes out as A, B.
    if (c == 0) return;
    m_reply.push_back(c == TOrv3270display::kDup || c == TOrv3270display::kFm ? c : m_outboundTable[c]);
    if (IsSecretCell(display.Flags()[i])) HideInDump(m_reply.size() - 1, 1);
}

}  // namespace orv
