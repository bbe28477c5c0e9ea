// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "engine/tn5250/Orv5250Stream.h"

#include <algorithm>
#include <cstdarg>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/tn5250/Orv5250Attributes.h"
#include "engine/tn5250/Orv5250Codes.h"
#include "engine/tn5250/Orv5250Replies.h"
#include "engine/tn5250/Orv5250SavedScreen.h"
#include "platform/Format.h"

namespace orv {

namespace {

using namespace tn5250;

// The attention record carries the ATN flag with "no operation": 0x60 is the attention
// AID, not an operation code, and hosts and trace decoders know no operation 0x60.
constexpr std::uint8_t kAttentionOpcode = kOpNone;

// Attention identifiers with records of their own.
constexpr std::uint8_t kAidAttention = 0x60;      // ATTN: attention
constexpr std::uint8_t kAidSystemRequest = 0x00;  // SYSREQ: system request
constexpr std::uint8_t kAidTestRequest = 0x3D;    // TESTREQ: test request
constexpr std::uint8_t kAidHelp = 0xF3;           // HELP: help
constexpr std::uint8_t kAidPrint = 0xF6;          // PRINT: print

// Start-up response data: code, system name, device name.
constexpr std::size_t kStartupCode = 6;
constexpr std::size_t kStartupSystem = 10;
constexpr std::size_t kStartupDevice = 18;
constexpr std::size_t kStartupSize = 28;

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

bool IsAttributeByte(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }

}  // namespace

TOrv5250stream::TOrv5250stream(IOrvSessionLog* session, int rows, int cols, int option)
    : TOrvStream(rows, cols, option), m_errorRow(static_cast<std::uint8_t>(rows)) {
    if (!TOrv5250display::Valid5250Size(rows, cols)) {
        throw std::invalid_argument("5250 stream size " + std::to_string(rows) + "x" + std::to_string(cols) +
                                    " is beyond 27x132");
    }
    SetSessionLog(session);
    auto display = TOrvdisplay::Create<TOrv5250display>(rows, cols);
    m_screen = display.get();
    SetDisplay(std::move(display));
    SetDefaultSize(24, 80);
    m_screen->SetSize(24, 80);
}

// ----------------------------------------------------------------------------- records

RecordStatus TOrv5250stream::ProcessData() {
    SetSessionState(ssLuLu);
    m_alarmCount = 0;
    m_outputOnly = false;
    if (RecordRefused()) return TOrvStream::ProcessData();

    const auto received = RecvData();
    m_inRecord = true;
    m_screenChanged = false;
    m_recordHasData = false;
    m_receivedHidden.clear();
    m_replies.clear();
    RecordStatus status = RecordStatus::Applied;
    try {
        ApplyRecord(received);
    } catch (const std::exception& e) {
        LogF(1, "ERROR:-> Record dropped: %s", e.what());
        status = RecordStatus::Dropped;
        if (m_recordHasData) m_replyPending = false;
        if (m_screenChanged) m_screen->CommitChanges();
    }
    m_inRecord = false;
    DumpReceived(received);
    if (TOrvStream::ProcessData() == RecordStatus::Dropped) status = RecordStatus::Dropped;
    FlushReplies();
    return status;
}

void TOrv5250stream::ApplyRecord(std::span<const std::uint8_t> received) {
    std::size_t start = 0;
    // Host text ahead of the first record starts with CR; a record whose length happens to
    // start with 0x0D still has the record type at bytes 2 and 3.
    const bool looksLikeRecord = LooksLike5250Record(received);
    if (!received.empty() && received[0] == 0x0D && !looksLikeRecord) {
        start = PutHostText(received);
        m_screenChanged = true;
    }
    const auto record = received.subspan(start);
    if (!record.empty()) {
        if (record.size() < kHeaderSize) {
            LogF(1, "ERROR:-> Record of %zu bytes is shorter than its header.", record.size());
        } else {
            const std::size_t length = static_cast<std::size_t>((record[0] << 8) | record[1]);
            const std::size_t after = record.size() - kHeaderSize;
            std::size_t dataLength = length >= kHeaderSize ? length - kHeaderSize : 0;
            if (dataLength != after || dataLength > kMaxRecordData) {
                LogF(1, "ERROR:-> Record length %zu does not match the %zu bytes received.", length, record.size());
            }
            dataLength = std::min({dataLength, after, kMaxRecordData});
            m_dataBase = start + kHeaderSize;
            const auto data = record.subspan(kHeaderSize, dataLength);
            m_recordHasData = !data.empty();
            const std::uint8_t opcode = record[9];
            ActOnOpcode(opcode);
            if (record[4] & kStartupFlag) {
                StartupResponse(data, opcode);
                if (m_recordHasData) m_replyPending = false;
                return;
            }
            m_errorState = false;
            Orv5250Reader in(data);
            RunCommands(in);
        }
    }
    if (m_recordHasData) m_replyPending = false;
    if (m_screenChanged) m_screen->CommitChanges();
    m_maySend = m_invited && !m_outputOnly;
}

std::size_t TOrv5250stream::PutHostText(std::span<const std::uint8_t> received) {
    const auto end = std::find_if(received.begin(), received.end(), [](std::uint8_t b) { return b <= 0x08; });
    const auto length = static_cast<std::size_t>(end - received.begin());
    const auto cells = static_cast<std::size_t>(m_screen->GetSize());
    if (length > cells) LogF(1, "ERROR:-> Host text of %zu bytes is longer than the screen.", length);
    for (std::size_t i = 0; i < std::min(length, cells); ++i) WriteCell(static_cast<int>(i), received[i], 0, 0);
    return length;
}

void TOrv5250stream::ActOnOpcode(std::uint8_t opcode) {
    switch (opcode) {
        case kOpInvite:
            m_invited = true;
            SetStatus({});
            break;
        case kOpOutputOnly:
            SetStatus(kStatusWaiting);
            m_screen->SetStatusText(kStatusStatusSending);
            m_screen->SetStatusText(kStatusWaiting);
            m_outputOnly = true;
            break;
        case kOpPutGet:
            m_invited = true;
            break;
        case kOpCancelInvite:
            m_invited = false;
            SendRecord({}, 0x00, 0x00, kOpCancelInvite);
            break;
        case kOpMessageLightOn:
            ++m_alarmCount;
            SetMessageLight(kCc2MessageLightOn);
            break;
        case kOpMessageLightOff:
            SetMessageLight(kCc2MessageLightOff);
            break;
        default:  // read screen and everything else: only the commands of the record act
            break;
    }
}

void TOrv5250stream::StartupResponse(std::span<const std::uint8_t> data, std::uint8_t opcode) {
    if (opcode != kOpNone) return;
    if (data.size() < kStartupSize) {
        LogF(1, "ERROR:-> Start-up response record is too short: %zu bytes.", data.size());
        return;
    }
    const auto text = [&](std::size_t from, std::size_t to) {
        std::string s;
        for (std::size_t i = from; i < to; ++i) s.push_back(static_cast<char>(InboundTable()[data[i]]));
        return s;
    };
    const std::string code = text(kStartupCode, kStartupSystem);
    m_hostSystem = text(kStartupSystem, kStartupDevice);
    m_hostDevice = text(kStartupDevice, kStartupSize);
    m_messageText = code + std::string(StartupResponseText(code)) + " System: " + Trim(m_hostSystem) +
                    " Object: " + Trim(m_hostDevice);
}

void TOrv5250stream::RunCommands(Orv5250Reader& in) {
    while (const auto b = in.Take()) {
        if (*b == kEscape) continue;
        if (RunCommand(*b, in) == Flow::EndRecord) return;
    }
}

TOrv5250stream::Flow TOrv5250stream::RunCommand(std::uint8_t command, Orv5250Reader& in) {
    switch (command) {
        case kSaveScreen: return SaveScreen(false, in);
        case kSavePartialScreen: return SaveScreen(true, in);
        case kWriteToDisplay: return WriteToDisplay(in);
        case kRestoreScreen:
        case kRestorePartialScreen: return RestoreScreen(in);
        case kCopyToPrinter:
            LogF(1, "$ERROR:-> Command 0x%.2X is not implemented", command);
            return Flow::Continue;
        case kClearUnitAlternate: return ClearUnit(true, in);
        case kWriteErrorCode: return WriteErrorCode(in);
        case kWriteErrorCodeToWindow:
            LogF(1, "ERROR:-> Command $%.2X is not implemented", command);
            return Flow::Continue;
        case kRoll: return Roll(in);
        case kClearUnit: return ClearUnit(false, in);
        case kReadInputFields: return ReadInputFields(in);
        case kClearFormatTable:
            ClearSteps();
            return Flow::Continue;
        case kReadMdtFields: return ReadMdtFields(rmMdtFields, in);
        case kReadScreenImmediate: return ReadScreenImmediate();
        case kReadScreenExtended:
            LogF(1, "$ERROR:-> Command $%.2X is not implemented", command);
            return Flow::Continue;
        case kReadImmediate: return ReadImmediate(false);
        case kReadMdtFieldsAlternate: return ReadMdtFields(rmMdtFieldsAlternate, in);
        case kReadImmediateAlternate: return ReadImmediate(true);
        case kWriteStructuredField: return WriteStructuredField(in);
        case kWriteSingleStructuredField: return WriteSingleStructuredField(in);
        default:
            LogF(1, "ERROR:-> Unknown Command: $%.2X in TOrv5250stream.ProcessData", command);
            return Flow::Continue;
    }
}

void TOrv5250stream::DumpReceived(std::span<const std::uint8_t> received) {
    if (!LogOn(6)) return;
    DumpTitle buffer;
    const std::string_view title = ReceivedTitle(buffer, received.size());
    if (m_receivedHidden.empty()) return LogData(6, title, true, received);
    std::vector<std::uint8_t> shown(received.begin(), received.end());
    for (const auto& [offset, count] : m_receivedHidden) {
        for (std::size_t i = offset; i < std::min(offset + count, shown.size()); ++i) shown[i] = kDumpMaskByte;
    }
    LogData(6, title, true, shown);
}

void TOrv5250stream::FlushReplies() {
    auto replies = std::move(m_replies);
    m_replies.clear();
    for (const auto& reply : replies) {
        for (const auto& [offset, count] : reply.hidden) HideInDump(offset, count);
        SendData(reply.record);
    }
}

bool TOrv5250stream::SendRecord(std::span<const std::uint8_t> data, std::uint8_t flag1, std::uint8_t flag2,
                                std::uint8_t opcode, const Orv5250OutRecord::Ranges& hidden) {
    m_maySend = false;
    if (data.size() > kMaxRecordData) {
        LogF(1, "ERROR:-> Record of %zu data bytes is too long to send.", data.size());
        return false;
    }
    const auto length = static_cast<std::uint16_t>(data.size() + kHeaderSize);
    PendingReply reply;
    reply.record = {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF), kRecordType1,
                    kRecordType2, 0x00, 0x00, kVariableHeaderLength, flag1, flag2, opcode};
    reply.record.insert(reply.record.end(), data.begin(), data.end());
    for (const auto& [offset, count] : hidden) reply.hidden.emplace_back(offset + kHeaderSize, count);
    if (m_inRecord) {
        m_replies.push_back(std::move(reply));
        return true;
    }
    for (const auto& [offset, count] : reply.hidden) HideInDump(offset, count);
    SendData(reply.record);
    return true;
}

void TOrv5250stream::SetSessionState(std::uint8_t state) {
    if (state == m_sessionState) return;
    m_sessionState = state;
    if (EventProc()) EventProc()(ceSessionState);
}

// ---------------------------------------------------------------------------- commands

void TOrv5250stream::ClearSteps() {
    m_screen->RemoveFields();
    m_insertCursor = 0;
    m_insertCursorSet = false;
    m_screenChanged = true;
    m_messageText.clear();
}

TOrv5250stream::Flow TOrv5250stream::ClearUnit(bool alternate, Orv5250Reader& in) {
    if (alternate) {
        if (!in.Take()) {
            LogF(1, "ERROR:-> Command $%.2X is incomplete.", kClearUnitAlternate);
            return Flow::EndRecord;
        }
        m_screen->SetSize(AltRows(), AltCols());
    } else {
        SetStatusBoth(kStatusWaiting);
        m_screen->SetSize(DefRows(), DefCols());
    }
    m_screen->Clear();
    ClearSteps();
    return Flow::Continue;
}

TOrv5250stream::Flow TOrv5250stream::SaveScreen(bool partial, Orv5250Reader& in) {
    const int rows = m_screen->Rows();
    const int cols = m_screen->Cols();
    int left = 0;
    int top = 0;
    int bottom = rows - 1;
    int right = cols - 1;
    if (partial) {
        // The flag byte only asks for image and fax data, which this station has none of;
        // the window follows either way.
        const auto operands = in.Take(5);
        if (!operands) {
            LogF(1, "ERROR:-> Command $%.2X is incomplete.", kSavePartialScreen);
            return Flow::EndRecord;
        }
        top = (*operands)[1];
        left = (*operands)[2];
        bottom = top + (*operands)[3];
        right = left + (*operands)[4];
        if (top >= rows || left >= cols) {
            LogF(1, "ERROR:-> Save Partial Screen indicates an invalid window. Top:%d; Left:%d", top, left);
            return Flow::EndRecord;
        }
        if (bottom >= rows || right >= cols) {
            LogF(1, "ERROR:-> Save Partial Screen window cut to the screen. Bottom:%d; Right:%d", bottom, right);
            bottom = std::min(bottom, rows - 1);
            right = std::min(right, cols - 1);
        }
    }
    const Orv5250Window window{static_cast<std::uint8_t>(left), static_cast<std::uint8_t>(top),
                             static_cast<std::uint8_t>(bottom), static_cast<std::uint8_t>(right)};
    if (!window.Fits(rows, cols)) {
        LogF(1, "ERROR:-> Save Partial Screen indicates an invalid window. Top:%d; Left:%d", top, left);
        return Flow::EndRecord;
    }
    if (m_screen->FieldCount() > Orv5250SavedScreen::kMaxSavedFields) {
        LogF(1, "ERROR:-> Screen with %d fields cannot be saved.", m_screen->FieldCount());
        return Flow::EndRecord;
    }
    Orv5250OutRecord out;
    const bool locked = !GetStatusText().empty() && !m_replyPending;
    Orv5250SavedScreen::Encode(*m_screen, partial ? kRestorePartialScreen : kRestoreScreen, window, m_errorRow,
                             locked, out);
    SendRecord(out.Bytes(), 0x00, 0x00, kOpSaveScreen, out.Hidden());
    return Flow::EndRecord;
}

TOrv5250stream::Flow TOrv5250stream::RestoreScreen(Orv5250Reader& in) {
    const std::size_t base = m_dataBase;
    const auto saved = Orv5250SavedScreen::Decode(in, m_screen->Rows(), m_screen->Cols());
    in.SkipToEnd();
    if (saved.status == Orv5250SavedScreen::Status::NoHeader) {
        LogF(1, "ERROR:-> Command $%.2X is incomplete.", kRestoreScreen);
        return Flow::EndRecord;
    }
    if (saved.status == Orv5250SavedScreen::Status::Invalid) {
        LogF(1, "ERROR:-> Restore indicates an invalid screen. Rows:%d; Cols:%d; Left:%d; Top:%d; Bottom:%d; Right:%d",
             saved.hasSize ? saved.rows : m_screen->Rows(), saved.hasSize ? saved.cols : m_screen->Cols(),
             saved.window.left, saved.window.top, saved.window.bottom, saved.window.right);
        return Flow::EndRecord;
    }
    if (saved.status == Orv5250SavedScreen::Status::Truncated) {
        LogF(1, "ERROR:-> Command $%.2X is incomplete.", kRestoreScreen);
    }
    ApplySavedScreen(saved);

    // The dump hides field data the screen does not show, on the planes and in the fields.
    const int cols = m_screen->Cols();
    const int first = saved.window.FirstCell(cols);
    std::vector<bool> hiddenCell(static_cast<std::size_t>(m_screen->GetSize()), false);
    for (const auto& field : saved.fields) {
        if (!Is5250NonDisplay(field.entry.Attribute)) continue;
        m_receivedHidden.emplace_back(base + field.dataOffset, field.entry.Length);
        const int dataCell = (field.entry.Row - 1) * cols + field.entry.Col - 1;
        for (int c = std::max(dataCell, 0); c < std::min(dataCell + field.entry.Length, m_screen->GetSize()); ++c) {
            hiddenCell[static_cast<std::size_t>(c)] = true;
        }
    }
    for (const auto& run : saved.charRuns) {
        const int from = first + run.firstCell;
        const bool secret = std::any_of(hiddenCell.begin() + from, hiddenCell.begin() + from + run.count,
                                        [](bool h) { return h; });
        if (secret) m_receivedHidden.emplace_back(base + run.offset, 1);
    }
    return Flow::EndRecord;
}

void TOrv5250stream::ApplySavedScreen(const Orv5250SavedScreen& saved) {
    if (saved.hasSize && (saved.rows != m_screen->Rows() || saved.cols != m_screen->Cols())) {
        m_screen->SetSize(saved.rows, saved.cols);
    }
    const int rows = m_screen->Rows();
    const int cols = m_screen->Cols();
    if (saved.cursorRow >= rows || saved.cursorCol >= cols) {
        LogF(1, "ERROR:-> Restore indicates an invalid cursor position. Row:%d; Col:%d", saved.cursorRow,
             saved.cursorCol);
    }
    m_screen->SetCursor(saved.cursorRow * cols + saved.cursorCol);
    m_insertCursor = m_screen->CursorPos();
    m_insertCursorSet = true;
    m_errorRow = saved.errorRow;

    const Orv5250Window& w = saved.window;
    const bool wholeTable = w.left == 0 || w.top == 0 || w.right == 0 || w.bottom == 0;
    m_screen->RemoveFields(w.left, w.top, w.right, w.bottom);
    AddSavedFields(saved, wholeTable);

    // The planes go last, so that they win over what adding the fields wrote.
    const auto first = static_cast<std::size_t>(w.FirstCell(cols));
    std::copy(saved.chars.begin(), saved.chars.end(), m_screen->Chars().begin() + first);
    std::copy(saved.flags.begin(), saved.flags.end(), m_screen->Flags().begin() + first);
    std::copy(saved.attrs.begin(), saved.attrs.end(), m_screen->AttrCells().begin() + first);
    if (saved.lockByte) SetStatus(*saved.lockByte != 0 ? kStatusWaiting : std::string_view{});
    m_screenChanged = true;
}

void TOrv5250stream::AddSavedFields(const Orv5250SavedScreen& saved, bool wholeTable) {
    const int first = saved.window.FirstCell(m_screen->Cols());
    const int last = saved.window.LastCell(m_screen->Cols());
    for (const auto& field : saved.fields) {
        const TOrv5250FormatEntry& entry = field.entry;
        if (!m_screen->FieldFits(entry)) {
            LogF(1, "ERROR:-> Restore indicates an invalid field. Row:%d; Col:%d; Length:%d", entry.Row, entry.Col,
                 entry.Length);
            continue;
        }
        const int attrCell = m_screen->AttributeCell(entry);
        if (!wholeTable && (attrCell < first || attrCell > last)) continue;  // kept from before
        m_screen->AddField(entry, field.index);
    }
}

TOrv5250stream::Flow TOrv5250stream::WriteErrorCode(Orv5250Reader& in) {
    const Flow flow = m_messageLineBelow ? WriteErrorCodeToMessage(in) : WriteErrorCodeToRow(in);
    m_errorState = true;
    m_screenChanged = true;
    if (!m_outputOnly) SetStatus({});
    return flow;
}

TOrv5250stream::Flow TOrv5250stream::WriteErrorCodeToMessage(Orv5250Reader& in) {
    const auto limit = static_cast<std::size_t>(m_screen->Cols());
    std::string text;
    while (const auto b = in.Peek()) {
        if (*b == kIc) {
            in.Take();
            const int address = TakeCursorAddress(kIc, in);
            if (address == kIncomplete) break;
            if (address == kInvalidAddress) continue;
            m_screen->SetCursor(address);
            m_insertCursorSet = false;
            continue;
        }
        if ((*b >= 0x01 && *b <= 0x1E) || *b == 0xFF) break;  // left for the command loop
        in.Take();
        if (IsAttributeByte(*b)) continue;
        // Text beyond one line is read but not kept, so it cannot pass for commands.
        if (text.size() < limit) text.push_back(*b == 0x00 ? ' ' : static_cast<char>(InboundTable()[*b]));
    }
    m_messageText = Trim(text);
    return Flow::Continue;
}

TOrv5250stream::Flow TOrv5250stream::WriteErrorCodeToRow(Orv5250Reader& in) {
    const int rows = m_screen->Rows();
    const int cols = m_screen->Cols();
    int row = m_errorRow;
    if (row < 1 || row > rows) {
        LogF(1, "ERROR:-> Error row %d is outside the screen; the last row is used.", row);
        row = rows;
    }
    WtdState st{(row - 1) * cols, 0};
    while (const auto b = in.Peek()) {
        if (*b == kEscape) break;
        in.Take();
        if (*b != kIc) {
            WriteData(*b, st);
            continue;
        }
        const int address = TakeCursorAddress(kIc, in);
        if (address == kIncomplete) break;
        if (address == kInvalidAddress) continue;
        m_screen->SetCursor(address);
        m_insertCursorSet = false;
        st.address = (row - 1) * cols;
    }
    return Flow::Continue;
}

TOrv5250stream::Flow TOrv5250stream::Roll(Orv5250Reader& in) {
    const auto operands = in.Take(3);
    if (!operands) {
        LogF(1, "ERROR:-> Command $%.2X is incomplete.", kRoll);
        return Flow::EndRecord;
    }
    const bool down = ((*operands)[0] & 0x80) != 0;
    const int count = (*operands)[0] & 0x3F;
    const int top = (*operands)[1];
    const int bottom = (*operands)[2];
    if (top < 1 || bottom > m_screen->Rows() || top > bottom) {
        LogF(1, "ERROR:-> Roll indicates an invalid area. Top:%d; Bottom:%d", top, bottom);
        return Flow::Continue;
    }
    m_screenChanged = true;
    const int cols = m_screen->Cols();
    const int lines = bottom - top + 1;
    const int steps = std::min(count, lines);
    if (steps == 0) return Flow::Continue;
    const int kept = (lines - steps) * cols;
    const int areaStart = (top - 1) * cols;
    const int from = down ? areaStart : areaStart + steps * cols;
    const int to = down ? areaStart + steps * cols : areaStart;
    const int vacated = down ? areaStart : areaStart + kept;
    for (const int plane : {TOrvdisplay::kCharPlane, TOrvdisplay::kFlagPlane, TOrv5250display::kAttrCellPlane}) {
        auto cells = m_screen->Plane(plane);
        const auto source = cells.begin() + from;
        if (down) {
            std::copy_backward(source, source + kept, cells.begin() + to + kept);
        } else {
            std::copy(source, source + kept, cells.begin() + to);
        }
        const std::uint8_t fill = plane == TOrvdisplay::kFlagPlane ? TOrvdisplay::kChangedFlag : 0;
        std::fill_n(cells.begin() + vacated, steps * cols, fill);
    }
    return Flow::Continue;
}

// ------------------------------------------------------------------------ read commands

TOrv5250stream::Flow TOrv5250stream::ReadInputFields(Orv5250Reader& in) {
    const auto operands = in.Take(2);
    if (!operands) {
        LogF(1, "ERROR:-> Command $%.2X is incomplete.", kReadInputFields);
        return Flow::EndRecord;
    }
    m_invited = true;
    const std::uint8_t cc1 = (*operands)[0];
    const std::uint8_t cc2 = (*operands)[1];
    if (cc1 > 0x1F) {
        SetStatusBoth(kStatusWaiting);
        ResetFields(cc1 >> 5);
    }
    if (cc2 & kCc2Unlock) {
        if (!(cc2 & kCc2CursorStays)) m_insertCursorSet = false;
        MoveCursorOnUnlock();
        SetStatus({});
    }
    SetMessageLight(cc2);
    if (!m_errorState) SetStatus({});
    m_readMode = rmInputFields;
    return Flow::Continue;
}

TOrv5250stream::Flow TOrv5250stream::ReadMdtFields(InputReadMode mode, Orv5250Reader& in) {
    const auto operands = in.Take(2);
    if (!operands) {
        LogF(1, "ERROR:-> Command $%.2X is incomplete.",
             mode == rmMdtFields ? kReadMdtFields : kReadMdtFieldsAlternate);
        return Flow::EndRecord;
    }
    m_invited = true;
    m_pendingCC1 = (*operands)[0];
    m_pendingCC2 = (*operands)[1];
    m_readMode = mode;
    return Flow::Continue;
}

TOrv5250stream::Flow TOrv5250stream::ReadImmediate(bool alternate) {
    m_invited = true;
    Orv5250OutRecord out;
    auto chars = m_screen->Chars();
    for (int k = 1; k <= TOrv5250display::kMaxFields; ++k) {
        const auto* entry = m_screen->Field(k);
        if (!entry || (alternate && !entry->Modified)) continue;
        out.Put(kSba);
        out.Put(entry->Row);
        out.Put(entry->Col);
        const std::size_t start = out.Size();
        const bool secret = Is5250NonDisplay(entry->Attribute);
        const int first = m_screen->FirstDataCell(*entry);
        const int onScreen = m_screen->DataCellsOnScreen(*entry);
        for (int i = 0; i < onScreen; ++i) {
            std::uint8_t& ch = chars[static_cast<std::size_t>(first + i)];
            if (!alternate && ch == 0) ch = ' ';
            out.Put(ch == kDup || ch == kFm ? ch : OutboundTable()[ch], secret);
        }
        if (alternate) out.TrimNulls(start);
    }
    SendRecord(out.Bytes(), 0x00, 0x00, kOpReadScreen, out.Hidden());
    return Flow::Continue;
}

TOrv5250stream::Flow TOrv5250stream::ReadScreenImmediate() {
    SetStatusBoth(kStatusWaiting);
    SetStatusBoth(kStatusSending);
    Orv5250OutRecord out;
    const auto chars = m_screen->Chars();
    const auto flags = m_screen->Flags();
    const auto attrs = m_screen->AttrCells();
    std::uint8_t attribute = 0;
    for (int cell = 0; cell < m_screen->GetSize(); ++cell) {
        const auto c = static_cast<std::size_t>(cell);
        const bool secret = m_screen->IsHiddenCell(cell);
        if (flags[c] != attribute) {
            attribute = flags[c];
            out.Put(attrs[c], secret);
        } else if (chars[c] == TOrv5250display::kAttrChar) {
            out.Put(attrs[c], secret);
        } else {
            out.Put(OutboundTable()[chars[c]], secret);
        }
    }
    SendRecord(out.Bytes(), 0x00, 0x00, kOpReadScreen, out.Hidden());
    return Flow::EndRecord;
}

TOrv5250stream::Flow TOrv5250stream::WriteStructuredField(Orv5250Reader& in) {
    const std::size_t start = in.Pos();
    const auto length = in.Take16();
    const auto head = in.Take(3);
    if (!length || !head) {
        LogF(1, "ERROR:-> Command $%.2X is incomplete.", kWriteStructuredField);
        return Flow::EndRecord;
    }
    const std::uint8_t sfClass = (*head)[0];
    const std::uint8_t sfType = (*head)[1];
    if (sfClass == kWsfClass && sfType == kWsfQuery) {
        SendRecord(Build5250QueryReply(m_terminalType, m_extendedQuery, AltCols(), Option(), OutboundTable()), 0x00,
                   0x00, kOpPutGet);
    } else if (sfClass == kWsfClass && sfType == kWsfQueryStationState) {
        SendRecord(k5250StationStateReply, 0x00, 0x00, kOpPutGet);
        in.Skip(1);
    }
    // The rest of a longer structured field is its own data, never commands.
    if (start + *length > in.Pos()) in.Skip(start + *length - in.Pos());
    return Flow::Continue;
}

TOrv5250stream::Flow TOrv5250stream::WriteSingleStructuredField(Orv5250Reader& in) {
    const auto length = in.Take16();
    if (!length) {
        LogF(1, "ERROR:-> Command $%.2X is incomplete.", kWriteSingleStructuredField);
        return Flow::EndRecord;
    }
    if (*length > 2) in.Skip(*length - 2u);
    return Flow::Continue;
}

// ---------------------------------------------------------------------------- input

void TOrv5250stream::SendInput() {
    if (!m_invited || !m_maySend) {
        LogLine(1, "ERROR:-> You are not invited to send user data to the server.");
        return;
    }
    const auto r = static_cast<std::uint8_t>(m_screen->CursorRow());
    const auto c = static_cast<std::uint8_t>(m_screen->CursorCol());
    m_replyPending = true;
    SetStatusBoth(kStatusWaiting);
    Orv5250OutRecord out;
    switch (m_aid) {
        case kAidAttention:
            SendRecord({}, kAtnFlag, 0x00, kAttentionOpcode);
            m_maySend = true;
            break;
        case kAidSystemRequest:
            SendRecord({}, kSrqFlag, 0x00, kOpNone);
            break;
        case kAidTestRequest:
            for (const std::uint8_t b : {std::uint8_t{0x06}, r, c, kAidTestRequest, std::uint8_t{0x00},
                                         std::uint8_t{0x00}, r, c, kAidTestRequest}) {
                out.Put(b);
            }
            SendRecord(out.Bytes(), kTrqFlag, 0x80, kOpPutGet);
            break;
        case kAidHelp:
            if (!m_messageText.empty()) {
                PutHelpCode(out);
                SendRecord(out.Bytes(), kHlpFlag, 0x00, kOpNone);
            } else {
                for (const std::uint8_t b : {r, c, kAidHelp}) out.Put(b);
                SendRecord(out.Bytes(), 0x00, 0x80, kOpPutGet);
            }
            break;
        case kAidPrint:
            m_messageText.clear();
            for (const std::uint8_t b : {r, c, kAidPrint}) out.Put(b);
            SendRecord(out.Bytes(), 0x00, 0x00, kOpPutGet);
            break;
        default:
            m_messageText.clear();
            for (const std::uint8_t b : {r, c, m_aid}) out.Put(b);
            if (!PfKeySendsNoData(m_aid)) {
                for (int k = 1; k <= TOrv5250display::kMaxFields; ++k) {
                    const auto* entry = std::as_const(*m_screen).Field(k);
                    if (entry && (entry->Modified || m_readMode == rmInputFields)) PutFieldData(out, *entry);
                }
            }
            SendRecord(out.Bytes(), 0x00, 0x00, kOpPutGet, out.Hidden());
            break;
    }
    ApplyPendingControls();
}

bool TOrv5250stream::PfKeySendsNoData(std::uint8_t aid) const {
    int pf = 0;
    if (aid >= 0x31 && aid <= 0x3C) pf = aid - 0x30;
    if (aid >= 0xB1 && aid <= 0xBC) pf = aid - 0xB0 + 12;
    if (pf == 0) return false;
    // Byte 7 holds PF1..8, byte 6 PF9..16, byte 5 PF17..24; bit 0 is the lowest key.
    const std::uint8_t switches = m_headerBytes[static_cast<std::size_t>(6 - (pf - 1) / 8)];
    return (switches >> ((pf - 1) % 8)) & 1;
}

void TOrv5250stream::PutFieldData(Orv5250OutRecord& out, const TOrv5250FormatEntry& entry) {
    std::string s = entry.Data.substr(0, entry.Length);
    if (m_readMode != rmInputFields) {
        while (!s.empty() && s.back() == '\0') s.pop_back();
        out.Put(kSba);
        out.Put(entry.Row);
        out.Put(entry.Col);
    }
    bool negative = false;
    if (entry.SignedNumeric() && !s.empty() && s.size() == entry.Length) {
        const char sign = s.back();
        s.pop_back();  // the sign position is not sent
        negative = !(sign == ' ' || sign == '+' || (sign >= '0' && sign <= '9'));
    }
    const bool secret = Is5250NonDisplay(entry.Attribute);
    const int first = m_screen->FirstDataCell(entry);
    const auto attrs = m_screen->AttrCells();
    bool sent = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto ch = static_cast<std::uint8_t>(s[i]);
        if (ch == 0 && m_readMode != rmMdtFieldsAlternate) continue;
        const int cell = first + static_cast<int>(i);
        std::uint8_t byte = OutboundTable()[ch];
        if (ch == TOrv5250display::kAttrChar) {
            byte = cell < m_screen->GetSize() ? attrs[static_cast<std::size_t>(cell)] : 0;
        } else if (ch == kDup || ch == kFm) {
            byte = ch;
        }
        out.Put(byte, secret);
        sent = true;
    }
    if (negative && sent) out.Back() &= 0xDF;  // zone D marks a negative number
    if (m_readMode == rmMdtFieldsAlternate) out.TrimNulls();
}

// The error code of the message line as four BCD digits in two bytes.
void TOrv5250stream::PutHelpCode(Orv5250OutRecord& out) {
    const auto t = [&](std::size_t i) {
        const auto ch = static_cast<std::uint8_t>(i < m_messageText.size() ? m_messageText[i] : '\0');
        return OutboundTable()[ch];
    };
    out.Put(static_cast<std::uint8_t>((t(0) << 4) | (t(1) & 0x0F)));
    out.Put(static_cast<std::uint8_t>((t(2) << 4) | (t(3) & 0x0F)));
}

void TOrv5250stream::ResetMDT() {
    for (int k = 1; k <= TOrv5250display::kMaxFields; ++k) {
        if (auto* entry = m_screen->Field(k)) entry->Modified = 0;
    }
}

// ------------------------------------------------------------------ status and logging

void TOrv5250stream::SetStatus(std::string_view text) { SetOwnStatusText(text); }

void TOrv5250stream::SetStatusBoth(std::string_view text) {
    SetOwnStatusText(text);
    m_screen->SetStatusText(text);
}

void TOrv5250stream::LogF(int level, const char* fmt, ...) {
    if (!LogOn(level)) return;
    std::va_list args;
    va_start(args, fmt);
    std::string text;
    try {
        text = FormatV(fmt, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
    LogLine(level, text);
}

void TOrv5250stream::SendNegativeResponse(std::uint32_t code) {
    const std::array<std::uint8_t, 4> data = {static_cast<std::uint8_t>(code >> 24),
                                              static_cast<std::uint8_t>((code >> 16) & 0xFF),
                                              static_cast<std::uint8_t>((code >> 8) & 0xFF),
                                              static_cast<std::uint8_t>(code & 0xFF)};
    SendRecord(data, 0x80, 0x00, kOpNone);
}

}  // namespace orv
