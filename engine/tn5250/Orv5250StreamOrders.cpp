// TOrv5250stream: Write to Display with its orders, and the control characters that Write to
// Display shares with the read commands.
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "engine/tn5250/Orv5250Codes.h"
#include "engine/base/ByteWords.h"
#include "engine/tn5250/Orv5250Stream.h"

namespace orv {

namespace {

using namespace tn5250;

constexpr std::uint32_t kBadHeaderLength = 0x1005012B;  // negative response: SOH length not 1..7
constexpr std::uint32_t kUnknownOrder = 0x10030101;     // negative response: invalid WTD order
constexpr std::size_t kMaxHeaderBytes = 7;
constexpr std::uint8_t kResequenceByte = 2;  // index in the header bytes
constexpr std::uint8_t kErrorRowByte = 3;

constexpr bool IsData(std::uint8_t b) { return b == 0x00 || (b >= 0x1F && b <= 0xFE); }
constexpr bool IsAttribute(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }

// What a byte of a Write to Display is, looked up once per byte in the runs of data.
enum class ByteKind : std::uint8_t { Order, Character, Attribute };

constexpr std::array<ByteKind, 256> kByteKinds = [] {
    std::array<ByteKind, 256> kinds{};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        kinds[static_cast<std::size_t>(b)] =
            !IsData(byte) ? ByteKind::Order : IsAttribute(byte) ? ByteKind::Attribute : ByteKind::Character;
    }
    return kinds;
}();

}  // namespace

int TOrv5250stream::AddressOf(int row, int col) const {
    if (row < 1 || col < 1 || row > m_screen->Rows() || col > m_screen->Cols()) return -1;
    return (row - 1) * m_screen->Cols() + col - 1;
}

TOrv5250stream::Flow TOrv5250stream::WriteToDisplay(Orv5250Reader& in) {
    const auto controls = in.Take(2);
    if (!controls) {
        LogF(1, "ERROR:-> Command $%.2X is incomplete.", kWriteToDisplay);
        return Flow::EndRecord;
    }
    const std::uint8_t cc1 = (*controls)[0];
    const std::uint8_t cc2 = (*controls)[1];
    const int cursorBefore = m_screen->CursorPos();
    bool acted = false;
    WtdState st{m_screen->CursorPos(), 0};
    if (cc1 >> 5) {
        SetStatusBoth(kStatusWaiting);
        ResetFields(cc1 >> 5);
        acted = true;
    }
    // Taking the planes counts as writing them; a Write to Display of its control characters
    // alone writes no cell.
    const auto first = in.Peek();
    const Cells cells = first && *first != kEscape ? ScreenCells() : Cells{};
    while (const auto order = in.Peek()) {
        if (*order == kEscape) break;
        acted = true;
        // Runs of data bytes, the bulk of a screen, go straight to the planes.
        if (kByteKinds[*order] != ByteKind::Order) {
            in.Skip(WriteDataRun(in.Rest(), st, cells));
            continue;
        }
        in.Take();
        if (RunOrder(*order, in, st) == OrderFlow::Stop) {
            in.SkipToEnd();  // the host was told the record is rejected; none of it is a command
            break;
        }
    }
    FinishWriteToDisplay(cc2);
    if (acted || m_screen->CursorPos() != cursorBefore) m_screenChanged = true;
    return Flow::Continue;
}

TOrv5250stream::OrderFlow TOrv5250stream::RunOrder(std::uint8_t order, Orv5250Reader& in, WtdState& st) {
    switch (order) {
        case kSoh: return StartOfHeader(in, in.Pos());
        case kRa: return RepeatToAddress(in, st);
        case kEa: return EraseToAddress(in, st);
        case kSba: return SetBufferAddress(in, st);
        case kIc:
        case kMc: return InsertCursorOrder(order, in, st);
        case kSf: return StartOfField(in, st);
        case kDup:
        case kSo:
        case kSi:
            WriteCell(st.address, 0, st.attribute, 0);
            NextAddress(st);
            return OrderFlow::Continue;
        default:
            if (!IsData(order)) return InvalidOrder(order, st);
            WriteData(order, st);
            return OrderFlow::Continue;
    }
}

TOrv5250stream::OrderFlow TOrv5250stream::InvalidOrder(std::uint8_t order, WtdState& st) {
    if (!m_replInvalidCharWithNull) {
        LogF(1, "ERROR:-> Unknown WTD Order: $%.2X in TOrv5250stream.writeToDisplay", order);
        SendNegativeResponse(kUnknownOrder);
        return OrderFlow::Stop;
    }
    if (order == kTd || order == kWea || order == kWdsf) {
        LogF(1, "ERROR:-> WTD Order $%.2X is not implemented.", order);
    } else {
        LogF(1, "ERROR:-> Invalid character found $%.2X. It will be replaced with null.", order);
    }
    WriteCell(st.address, 0, st.attribute, 0);
    NextAddress(st);
    return OrderFlow::Continue;
}

void TOrv5250stream::WriteCell(int cell, std::uint8_t ch, std::uint8_t flag, std::uint8_t attrCell) {
    const auto c = static_cast<std::size_t>(cell);
    m_screen->Chars()[c] = ch;
    m_screen->Flags()[c] = flag;
    m_screen->AttrCells()[c] = attrCell;
}

TOrv5250stream::Cells TOrv5250stream::ScreenCells() {
    return Cells{m_screen->Chars().data(), m_screen->Flags().data(), m_screen->AttrCells().data(), m_screen->GetSize()};
}

void TOrv5250stream::WriteData(std::uint8_t byte, WtdState& st) {
    if (IsAttribute(byte)) {
        st.attribute = byte;
        WriteCell(st.address, TOrv5250display::kAttrChar, byte, byte);
    } else {
        WriteCell(st.address, InboundTable()[byte], st.attribute, 0);
    }
    NextAddress(st);
}

// The state lives in locals: stores through the byte planes may alias anything, so members
// and references would be read again for every byte. Characters go a stretch at a time, up
// to the next byte that is not one or the screen end, where the address wraps.
std::size_t TOrv5250stream::WriteDataRun(std::span<const std::uint8_t> bytes, WtdState& st, const Cells& cells) const {
    const TranslationTable& table = InboundTable();
    const auto size = static_cast<std::size_t>(cells.size);
    auto address = static_cast<std::size_t>(st.address);
    std::uint8_t attribute = st.attribute;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t byte = bytes[i];
        const ByteKind kind = kByteKinds[byte];
        if (kind == ByteKind::Order) break;
        if (kind == ByteKind::Attribute) {
            attribute = byte;
            cells.chars[address] = TOrv5250display::kAttrChar;
            cells.flags[address] = byte;
            cells.attrs[address] = byte;
            ++i;
            if (++address >= size) address = 0;
            continue;
        }
        const std::size_t limit = std::min(bytes.size() - i, size - address);
        const std::uint8_t* const in = bytes.data() + i;
        std::uint8_t* const out = cells.chars + address;
        std::size_t n = 0;
        // Words of plain characters, the bulk of a run, need no look at each byte's kind.
        for (; n + 8 <= limit && !AnyControlByte(LoadWord(in + n)); n += 8) {
            for (std::size_t k = n; k < n + 8; ++k) out[k] = table[in[k]];
        }
        for (; n < limit && kByteKinds[in[n]] == ByteKind::Character; ++n) out[n] = table[in[n]];
        std::memset(cells.flags + address, attribute, n);
        std::memset(cells.attrs + address, 0, n);
        i += n;
        address += n;
        if (address >= size) address = 0;
    }
    st.address = static_cast<int>(address);
    st.attribute = attribute;
    return i;
}

void TOrv5250stream::NextAddress(WtdState& st) const {
    if (++st.address >= m_screen->GetSize()) st.address = 0;
}

TOrv5250stream::OrderFlow TOrv5250stream::StartOfHeader(Orv5250Reader& in, std::size_t lengthPos) {
    const auto length = in.Take();
    if (!length) {
        LogF(1, "ERROR:-> WTD Order $%.2X is incomplete.", kSoh);
        return OrderFlow::Stop;
    }
    if (*length == 0 || *length > kMaxHeaderBytes) {
        LogF(1, "ERROR:-> Sending negative response (processing error). Packet.BufPos=%zu", lengthPos);
        SendNegativeResponse(kBadHeaderLength);
        return OrderFlow::Stop;
    }
    const auto bytes = in.Take(*length);
    if (!bytes) {
        LogF(1, "ERROR:-> WTD Order $%.2X is incomplete.", kSoh);
        return OrderFlow::Stop;
    }
    m_screen->RemoveFields();
    m_insertCursor = 0;
    m_insertCursorSet = false;
    m_headerBytes.fill(0);
    std::copy(bytes->begin(), bytes->end(), m_headerBytes.begin());
    m_errorRow = m_headerBytes[kErrorRowByte];
    if (m_errorRow == 0) {
        const int rows = m_screen->Rows();
        m_errorRow = static_cast<std::uint8_t>(m_messageLineBelow ? rows + 1 : rows);
    }
    return OrderFlow::Continue;
}

TOrv5250stream::OrderFlow TOrv5250stream::RepeatToAddress(Orv5250Reader& in, WtdState& st) {
    const int cells = m_screen->GetSize();
    const auto row = in.Take();
    if (!row) {
        LogF(1, "ERROR:-> WTD Order $%.2X is incomplete.", kRa);
        return OrderFlow::Stop;
    }
    int target = cells;  // row 0xFF: to the end of the screen with nulls
    std::uint8_t ch = 0x00;
    if (*row != 0xFF) {
        const auto rest = in.Take(2);
        if (!rest) {
            LogF(1, "ERROR:-> WTD Order $%.2X is incomplete.", kRa);
            return OrderFlow::Stop;
        }
        const int col = (*rest)[0];
        ch = (*rest)[1];
        const int address = AddressOf(*row, col);
        if (address < 0) {
            LogF(1, "ERROR:-> WTD RA indicates an invalid address. Row:%d; Col:%d", *row, col);
            return OrderFlow::Continue;
        }
        target = address + 1;
    }
    // From the write address up to the target, wrapping at the end: at least one cell.
    const int count = target > st.address ? target - st.address : cells - st.address + target;
    const std::uint8_t filler = InboundTable()[ch];
    const auto flag = static_cast<std::uint8_t>(st.attribute | TOrvdisplay::kChangedFlag);
    for (int i = 0; i < count; ++i) {
        WriteCell(st.address, filler, flag, 0);
        NextAddress(st);
    }
    return OrderFlow::Continue;
}

TOrv5250stream::OrderFlow TOrv5250stream::EraseToAddress(Orv5250Reader& in, WtdState& st) {
    const auto operands = in.Take(3);
    if (!operands) {
        LogF(1, "ERROR:-> WTD Order $%.2X is incomplete.", kEa);
        return OrderFlow::Stop;
    }
    const int row = (*operands)[0];
    const int col = (*operands)[1];
    const int length = (*operands)[2];
    if (length < 1) {
        LogF(1, "ERROR:-> WTD EA indicates an invalid length. Length:%d", length);
        return OrderFlow::Continue;
    }
    const auto types = in.Take(static_cast<std::size_t>(length - 1));
    if (!types) {
        LogF(1, "ERROR:-> WTD Order $%.2X is incomplete.", kEa);
        return OrderFlow::Stop;
    }
    const int target = AddressOf(row, col);
    if (target < 0) {
        LogF(1, "ERROR:-> WTD EA indicates an invalid address. Row:%d; Col:%d", row, col);
        return OrderFlow::Continue;
    }
    if (target < st.address) return OrderFlow::Continue;
    const bool display = std::any_of(types->begin(), types->end(), [](std::uint8_t t) { return t == 0x00 || t == 0xFF; });
    if (display) {
        auto chars = m_screen->Chars();
        std::fill(chars.begin() + st.address, chars.begin() + target + 1, std::uint8_t{0});
    }
    st.address = target;
    NextAddress(st);
    return OrderFlow::Continue;
}

TOrv5250stream::OrderFlow TOrv5250stream::SetBufferAddress(Orv5250Reader& in, WtdState& st) {
    const auto operands = in.Take(2);
    if (!operands) {
        LogF(1, "ERROR:-> WTD Order $%.2X is incomplete.", kSba);
        return OrderFlow::Stop;
    }
    const int row = (*operands)[0];
    int col = (*operands)[1];
    // Row 1, column 0 before Start of Field puts the attribute into the first cell.
    if (col == 0 && row == 1 && in.Peek() == kSf) col = 1;
    const int address = AddressOf(row, col);
    if (address < 0) {
        LogF(1, "ERROR:-> WTD SBA indicates an invalid cursor position. Row:%d; Col:%d; Addr:%d", row, col,
             (row - 1) * m_screen->Cols() + col - 1);
        return OrderFlow::Continue;
    }
    st.address = address;
    return OrderFlow::Continue;
}

int TOrv5250stream::TakeCursorAddress(std::uint8_t order, Orv5250Reader& in) {
    const auto operands = in.Take(2);
    if (!operands) {
        LogF(1, "ERROR:-> WTD Order $%.2X is incomplete.", order);
        return kIncomplete;
    }
    const int row = (*operands)[0];
    const int col = (*operands)[1];
    const int address = AddressOf(row, col);
    if (address < 0) {
        LogF(1, "ERROR:-> WTD IC indicates an invalid cursor position. Row:%d; Col:%d; Addr:%d", row, col,
             (row - 1) * m_screen->Cols() + col - 1);
        return kInvalidAddress;
    }
    return address;
}

TOrv5250stream::OrderFlow TOrv5250stream::InsertCursorOrder(std::uint8_t order, Orv5250Reader& in, WtdState& st) {
    const int address = TakeCursorAddress(order, in);
    if (address == kIncomplete) return OrderFlow::Stop;
    if (address == kInvalidAddress) return OrderFlow::Continue;
    st.address = address;
    m_insertCursor = address;
    m_insertCursorSet = true;
    return OrderFlow::Continue;
}

TOrv5250stream::OrderFlow TOrv5250stream::StartOfField(Orv5250Reader& in, WtdState& st) {
    const auto incomplete = [&] {
        LogF(1, "ERROR:-> WTD Order $%.2X is incomplete.", kSf);
        return OrderFlow::Stop;
    };
    TOrv5250FormatEntry entry;
    if (const auto b = in.Peek(); b && (*b & 0x40)) {
        const auto ffw = in.Take(2);
        if (!ffw) return incomplete();
        entry.FFW = {(*ffw)[0], (*ffw)[1]};
        if (const auto n = in.Peek(); n && !(*n & 0x20)) {
            const auto fcw = in.Take(2);
            if (!fcw) return incomplete();
            entry.FCW = {(*fcw)[0], (*fcw)[1]};
            while (const auto more = in.Peek()) {
                if (!(*more & 0x80)) break;
                if (!in.Take(2)) return incomplete();
            }
        }
    }
    const auto attribute = in.Take();
    const auto length = in.Take16();
    if (!attribute || !length) return incomplete();

    const int cells = m_screen->GetSize();
    // A field must end on the screen; the attribute cell is the write address.
    if (*length > cells || st.address + *length >= cells) {
        LogF(1, "ERROR:-> WTD SF indicates an invalid field length. Length:%d", *length);
        return OrderFlow::Continue;
    }
    // Once per write: reading the status takes its lock and a copy, and after the first
    // field it is set; a caller clearing it meanwhile is as if it cleared it after the write.
    if (!std::exchange(st.statusChecked, true) && GetStatusText().empty()) SetStatusBoth(kStatusWaiting);
    if (entry.FCW[0] == kFcwCursorProgression && m_headerBytes[kResequenceByte] != 0) entry.FCW = {0, 0};
    if (entry.FCW[0] == kFcwCursorProgression && entry.FCW[1] != 0) {
        entry.Progression = static_cast<std::uint8_t>(entry.FCW[1] - 1);
    }
    entry.Attribute = *attribute;
    entry.Length = *length;
    entry.Modified = (entry.FFW[0] & 0x08) ? 1 : 0;
    const int cols = m_screen->Cols();
    const int first = st.address + 1;
    const int after = st.address + *length + 1;
    entry.Row = static_cast<std::uint8_t>(first / cols + 1);
    entry.Col = static_cast<std::uint8_t>(first % cols + 1);
    entry.EndRow = static_cast<std::uint8_t>(after / cols + 1);
    entry.EndCol = static_cast<std::uint8_t>(after % cols + 1);
    entry.RowCount = static_cast<std::uint8_t>(entry.EndRow - entry.Row + 1);
    st.attribute = *attribute;
    if (m_screen->AddField(std::move(entry)) == 0) {
        LogF(1, "ERROR:-> WTD SF dropped: the format table holds %d fields.", TOrv5250display::kMaxFields);
    }
    NextAddress(st);
    return OrderFlow::Continue;
}

void TOrv5250stream::FinishWriteToDisplay(std::uint8_t cc2) {
    m_blinkCursor = (cc2 & kCc2BlinkCursor) != 0;
    if (cc2 & kCc2Unlock) {
        SetStatus({});
        if (!(cc2 & kCc2CursorStays)) MoveCursorOnUnlock();
    }
    if (cc2 & kCc2Alarm) ++m_alarmCount;
    SetMessageLight(cc2);
    SyncFieldData();
}

// Every field's data follows what its cells show; a null cell keeps what was typed. Nothing
// written since the last sync leaves nothing to follow.
void TOrv5250stream::SyncFieldData() {
    TOrv5250display& screen = *m_screen;
    if (m_syncedWrites == screen.Writes()) return;
    const std::uint8_t* const chars = std::as_const(screen).Chars().data();
    screen.ForEachField([&](TOrv5250FormatEntry& entry) {
        char* const data = entry.Data.data();
        const int onScreen = screen.DataCellsOnScreen(entry);
        if (onScreen > 0) CopyNonZeroBytes(chars + screen.FirstDataCell(entry), data, static_cast<std::size_t>(onScreen));
        data[entry.Length] = '\0';
    });
    m_syncedWrites = screen.Writes();
}

// ------------------------------------------------------------------ control characters

// The reset rules of a control character's top three bits: which modified tags go, and
// which non-bypass fields are nulled.
void TOrv5250stream::ResetFields(int rule) {
    const bool resetAll = rule == 3 || rule == 7;
    const bool resetInput = rule == 2 || rule == 5 || rule == 6;
    const bool nullAll = rule == 5 || rule == 7;
    const bool nullModified = rule == 4 || rule == 6;
    if (!resetAll && !resetInput && !nullAll && !nullModified) return;  // rules 0 and 1 reset nothing
    for (int k = 1; k <= TOrv5250display::kMaxFields; ++k) {
        auto* entry = m_screen->Field(k);
        if (!entry) continue;
        const bool wasModified = entry->Modified != 0;
        const bool bypass = entry->Bypass();
        if (resetAll || (resetInput && !bypass)) entry->Modified = 0;
        if (!bypass && (nullAll || (nullModified && wasModified))) NullField(*entry);
    }
}

void TOrv5250stream::NullField(TOrv5250FormatEntry& entry) {
    std::fill(entry.Data.begin(), entry.Data.end(), '\0');
    auto chars = m_screen->Chars();
    const int first = m_screen->FirstDataCell(entry);
    std::fill_n(chars.begin() + std::max(first, 0), m_screen->DataCellsOnScreen(entry), std::uint8_t{0});
}

int TOrv5250stream::FirstInputCell() {
    for (int k = 1; k <= TOrv5250display::kMaxFields; ++k) {
        const auto* entry = std::as_const(*m_screen).Field(k);
        if (entry && !entry->Bypass()) return m_screen->FirstDataCell(*entry);
    }
    return -1;
}

// Puts the cursor where the keyboard unlocks: the Insert Cursor address when one is set,
// else the first input field (or the old Insert Cursor address when there is none).
void TOrv5250stream::MoveCursorOnUnlock() {
    if (!m_insertCursorSet) {
        if (const int cell = FirstInputCell(); cell >= 0) m_insertCursor = cell;
    }
    // A cursor set where it stands is a write of the buffer; a record that changes nothing
    // unlocks the keyboard too.
    if (m_insertCursor != m_screen->CursorPos()) m_screen->SetCursor(m_insertCursor);
    m_insertCursorSet = false;
}

void TOrv5250stream::SetMessageLight(std::uint8_t cc2) {
    switch (cc2 & kCc2MessageLight) {
        case kCc2MessageLightOff:
            m_messageLight = false;
            if (m_onMessageOff) m_onMessageOff(*this);
            break;
        case kCc2MessageLightOn:
        case kCc2MessageLight:
            m_messageLight = true;
            if (m_onMessageOn) m_onMessageOn(*this);
            break;
        default: break;
    }
}

void TOrv5250stream::ApplyPendingControls() {
    const std::uint8_t cc1 = std::exchange(m_pendingCC1, 0);
    const std::uint8_t cc2 = std::exchange(m_pendingCC2, 0);
    if (cc1 > 0x1F) {
        SetStatusBoth(kStatusWaiting);
        ResetFields(cc1 >> 5);
    }
    if ((cc2 & kCc2Unlock) && !m_outputOnly) {
        if (!(cc2 & kCc2CursorStays)) m_insertCursorSet = false;
        MoveCursorOnUnlock();
        SetStatus({});
    }
    SetMessageLight(cc2);
}

}  // namespace orv
