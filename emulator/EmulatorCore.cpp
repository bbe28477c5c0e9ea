// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "emulator/EmulatorCore.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <optional>

#include "emulator/ScreenText.h"
#include "engine/base/AttentionKeys.h"
#include "engine/base/OrvConsts.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/SessionSubscriptions.h"
#include "platform/Dispatcher.h"

namespace orv {

namespace {

using A = TORVAttrTypes;

// The size test comes first so that the three-iterator std::equal cannot read past the end of b.
bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, so each char is widened through
               // unsigned char first.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsDigit(std::uint8_t ch) { return ch >= '0' && ch <= '9'; }

// Letters of the Windows-1252 display set, where the Latin code pages put theirs.
bool IsLetter(std::uint8_t ch) {
    // 0xD7 and 0xF7 are the multiplication and division signs, which sit inside the block of
    // accented letters.
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= 0xC0 && ch != 0xD7 && ch != 0xF7);
}

// In both ranges the capital sits 32 below the small letter, for example 0xE9 becomes 0xC9. 0xF7
// is the division sign, and 0xFF has its capital elsewhere in Windows-1252, so both come back
// unchanged.
std::uint8_t UpperCase(std::uint8_t ch) {
    if (ch >= 'a' && ch <= 'z') return static_cast<std::uint8_t>(ch - 32);
    if (ch >= 0xE0 && ch != 0xF7 && ch != 0xFF) return static_cast<std::uint8_t>(ch - 32);
    return ch;
}

// Returns -1 for anything that is not a hex digit; TypeHexDigit relies on that value being below
// its lower limits.
int HexValue(std::uint8_t ch) {
    if (IsDigit(ch)) return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

bool Has(const TOrvField& field, A attr) { return field.Attr().Contains(attr); }

// A negative group means the field belongs to no chain. Null pointers and a field compared with
// itself give false, so callers can pass the result of InputFieldAt unchecked.
bool SameChain(const TOrvField* a, const TOrvField* b) {
    return a && b && a != b && a->Group() >= 0 && a->Group() == b->Group();
}

// Shows the cursor again however the scope is left.
class CursorHidden final {
public:
    explicit CursorHidden(EmulatorHooks& hooks, bool ruler = false) : m_hooks(hooks), m_ruler(ruler) {
        if (m_ruler) m_hooks.HideRuler();
        m_hooks.HideCursor();
    }
    ~CursorHidden() {
        m_hooks.ShowCursor();
        if (m_ruler) m_hooks.ShowRuler();
    }
    CursorHidden(const CursorHidden&) = delete;
    CursorHidden& operator=(const CursorHidden&) = delete;

private:
    EmulatorHooks& m_hooks;
    bool m_ruler;
};

}  // namespace

// A null hooks pointer is replaced by m_noHooks, which is why the rest of the class calls through
// m_hooks without testing it.
EmulatorCore::EmulatorCore(ScreenGrid& grid, TScreenProps& props, EmulatorHooks* hooks)
    : m_grid(grid), m_props(props), m_hooks(hooks ? hooks : &m_noHooks), m_orvCom(MakeSessionLink()) {}

EmulatorCore::~EmulatorCore() {
    SetOrvCom(nullptr);
    BeginDestroy();
}

// ------------------------------------------------------------------ session

SessionLink EmulatorCore::MakeSessionLink() {
    using Entry = SessionSubscription<EmulatorCore>;
    static constexpr std::array<Entry, 4> kSynchronous{{
        {ceSessionDisconnected, &EmulatorCore::DoDisconnected},
        {ceKbdUnLocked, &EmulatorCore::DoKbdUnLocked},
        {ceScreenChanged, &EmulatorCore::DoScreenChanged},
        {ceSendAid, &EmulatorCore::DoSendAid},
    }};
    // Runs where the AID goes out or the host is read; the handler crosses to the GUI.
    static constexpr std::array<Entry, 1> kOnSessionThread{{
        {ceReadFields, &EmulatorCore::DoReadFields},
    }};
    return SessionLink(*this, *this, kSynchronous, {kThreadMode, kPriority, true}, kOnSessionThread);
}

void EmulatorCore::SetOrvCom(TOrvComApi* session) {
    // Goes on only when the link reports a change and there is a session to read from. The row and
    // column counts stored below are the ones UpdateScreen later compares with the session to
    // notice a change of size.
    if (!m_orvCom.Set(session) || !session) return;
    DetectTerminalType();
    m_grid.SetTerminalType(m_terminalType);
    m_sessionRows = session->GetRows();
    m_sessionCols = session->GetCols();
    m_grid.SetRows(m_sessionRows);
    m_grid.SetCols(m_sessionCols);
    if (m_hotspots) session->SetOrvHotSpots(m_hotspots);
}

void EmulatorCore::Notification(Component& component, Operation operation) {
    Component::Notification(component, operation);
    if (operation != Operation::Remove) return;
    // Forgetting a removed hotspot object here keeps SetOrvCom from handing a dangling pointer to
    // the next session. The cast is needed because IOrvHotspots is a separate interface from
    // Component.
    if (m_hotspots && dynamic_cast<Component*>(m_hotspots) == &component) m_hotspots = nullptr;
}

// Leaves exactly "TN3270" or "TN5250" in m_terminalType, so other code can compare it with a plain
// ==. Without a session the answer is TN3270. A non-empty session type that is not TN3270 in any
// letter case counts as TN5250, and the model is searched only when the type is empty.
void EmulatorCore::DetectTerminalType() {
    m_terminalType = "TN3270";
    TOrvComApi* session = m_orvCom.Get();
    if (!session) return;
    const std::string type = session->GetSessionType();
    if (!type.empty())
        m_terminalType = IEquals(type, "TN3270") ? "TN3270" : "TN5250";
    else
        m_terminalType = session->GetModel().find("TN3270") != std::string::npos ? "TN3270" : "TN5250";
}

bool EmulatorCore::IsConnected() const { return m_orvCom && m_orvCom->IsConnected(); }

void EmulatorCore::SetOrvHotSpots(IOrvHotspots* hotspots) {
    // The old object's notification is dropped before the new one is registered, so only the
    // current hotspots can reset the pointer. A null argument passes through both casts as null
    // and simply clears the setting.
    if (auto* old = dynamic_cast<Component*>(m_hotspots)) old->RemoveFreeNotification(*this);
    m_hotspots = hotspots;
    if (auto* target = dynamic_cast<Component*>(hotspots)) target->FreeNotification(*this);
    if (m_orvCom) m_orvCom->SetOrvHotSpots(hotspots);
}

void EmulatorCore::DoDisconnected(TOrvComApi& /*sender*/) { m_hooks->StopBlinkTimer(); }
// m_hostBusy is true from the moment an AID is sent until the keyboard unlocks; DoReadFields does
// nothing during that time.
void EmulatorCore::DoKbdUnLocked(TOrvComApi& /*sender*/) { m_hostBusy = false; }
void EmulatorCore::DoSendAid(TOrvComApi& /*sender*/) { m_hostBusy = true; }

void EmulatorCore::DoScreenChanged(TOrvComApi& /*sender*/) {
    m_undo.reset();
    m_hooks->ScreenChanged();
    // When the hooks own the refresh, the new screen is not loaded here and Refresh has to be
    // called from their side.
    if (!m_hooks->OwnsRefresh()) Refresh();
}

void EmulatorCore::DoReadFields(TOrvComApi& /*sender*/) {
    // The test runs on the calling thread, before the blocking call, so a read during host
    // processing returns without waiting for the GUI. Otherwise the caller waits until PutFields
    // has copied the typed text into the fields.
    if (m_hostBusy) return;
    Dispatcher::InvokeBlocking([this] { PutFields(); });
}

void EmulatorCore::Refresh() {
    TOrvComApi* session = m_orvCom.Get();
    if (!session) return;
    {
        CursorHidden hidden(*m_hooks);
        const auto info = session->GetScreenInfo();
        m_grid.SetFields(info->Fields());
        m_grid.SetInputFields(info->EditFields());
        // While this flag is set, UpdateScreen does not run the pending keys. They would otherwise
        // be typed from the old cursor position, because the host's cursor is applied only after
        // the update.
        m_refreshing = true;
        UpdateScreen();
        m_refreshing = false;
        // The host's cursor position counts from 1 and the offsets here count from 0: position 81
        // on an 80-column screen becomes offset 80, the first cell of the second row. Zero or less
        // means the top left cell.
        const int hostCursor = info->Fields()->CursorPos();
        MoveCursor(hostCursor > 0 ? hostCursor - 1 : 0, true);
    }
    // Pending keys type from the host's cursor of the new screen. A key the screen refuses
    // ends the run, as any failure of a screen update does.
    try {
        RunKeyList();
    } catch (const std::exception& e) {
        LogText(1, std::string("Emulator: the pending keys stopped: ") + e.what());
    }
}

// ------------------------------------------------------------------ properties

void EmulatorCore::SetInsertMode(bool on) {
    // Setting the current value again ends here, so the event fires only on a real change.
    if (on == m_insertMode) return;
    m_insertMode = on;
    if (OnInsertModeChange) OnInsertModeChange(*this);
}

// ------------------------------------------------------------------ input inhibit

void EmulatorCore::SetInputInhibit(const std::string& text, int error) {
    // A non-empty text locks input and an empty one asks to unlock it. "X-LOCK" also sets
    // m_lockedByError, which can make a later unlock request have no effect. OnInputInhibitChange
    // fires in both cases, after the cursor is shown again.
    if (!m_inputInhibitEnabled) return;
    {
        CursorHidden hidden(*m_hooks);
        m_inhibitText = text;
        TOrvComApi* session = m_orvCom.Get();
        if (!text.empty()) {
            m_inhibited = true;
            if (IEquals(text, "X-LOCK")) {
                m_lockedByError = true;
                // UpdateScreen passes -1 because the host's own message is already in the header
                // field; a real error number replaces that text with the operator message.
                if (error >= 0 && session && Is5250()) {
                    const std::string message = GetMessageText(OperatorErrorMessage(error));
                    session->SetMessageLine(message);
                    if (const auto fields = m_grid.GetFields()) {
                        THostBasicField& header = fields->HeaderField();
                        if (header.GetData() != message) header.PutData(message);
                        header.SetEab('P');
                    }
                    m_grid.DrawMessageLine();
                }
            }
        } else {
            // An error lock is lifted by an empty text only when there is no session or its state
            // is below ssLuLu. In a later state the input stays inhibited and the message line
            // stays visible.
            if (!session || session->GetSessionState() < ssLuLu) m_lockedByError = false;
            if (!m_lockedByError) {
                m_inhibited = false;
                m_grid.ClearMessageLine();
            }
        }
    }
    if (OnInputInhibitChange) OnInputInhibitChange(*this);
}

// ------------------------------------------------------------------ geometry

int EmulatorCore::Cols() const {
    const int cols = m_grid.GetCols();
    // The fallback keeps the divisor in CellOf and ClampOffset above zero while the grid has no
    // size yet.
    return cols > 0 ? cols : 80;
}

// Offsets count from 0 along the rows, so with 80 columns offset 165 is column 5 of row 2.
// Negative offsets are not normalised here; ClampOffset does that.
CellPoint EmulatorCore::CellOf(int offset) const {
    const int cols = Cols();
    return {offset % cols, offset / cols};
}

TOrvField* EmulatorCore::InputFieldAt(int offset) const {
    const CellPoint cell = CellOf(offset);
    if (m_grid.GetFieldIndexAt(cell.X, cell.Y) < 0) return nullptr;
    return m_grid.GetFieldAt(cell.X, cell.Y);
}

bool EmulatorCore::IsAttribute(int offset) const { return CharAt(offset) == ScreenGrid::kAttributeCell; }

std::uint8_t EmulatorCore::CharAt(int offset) const {
    const CellPoint cell = CellOf(offset);
    return m_grid.GetCharAt(cell.X, cell.Y);
}

void EmulatorCore::SetCharAt(int offset, std::uint8_t ch) {
    const CellPoint cell = CellOf(offset);
    // The cell is invalidated only if the grid reports that it took the character.
    if (m_grid.SetCharAt(cell.X, cell.Y, ch)) m_grid.InvalidateCell(cell.X, cell.Y);
}

// The viewport's edges count from 1 and are inclusive, while cells count from 0, hence the
// subtraction on every side.
bool EmulatorCore::InViewport(CellPoint cell) const {
    const TScreenViewport& v = m_grid.Viewport();
    return cell.X >= v.LeftCol() - 1 && cell.X <= v.RightCol() - 1 && cell.Y >= v.TopRow() - 1 &&
           cell.Y <= v.BottomRow() - 1;
}

// With a session its reported type alone decides; m_terminalType is used only when there is none.
bool EmulatorCore::Is3270Session() const {
    return m_orvCom ? IEquals(m_orvCom->GetSessionType(), "TN3270") : m_terminalType == "TN3270";
}

// ------------------------------------------------------------------ cursor

void EmulatorCore::FireCursorEvents() {
    if (OnCursorMove) OnCursorMove(*this);
    if (OnCursorPos) OnCursorPos(*this);
}

// An offset outside the viewport sends the cursor to 0 and then on to the next input field.
// NextField comes back here through MoveCursor with a clamped cell, which ends the recursion; if
// it finds no field the cursor stays at 0. The previous position is saved first because
// AfterTyping compares it with the current one.
void EmulatorCore::SetCursorPos(int offset) {
    m_prevCursor = m_cursor;
    const CellPoint cell = m_grid.OffsetToCell(offset);
    m_cursor = OffsetOf(cell.X, cell.Y);
    if (!InViewport(cell)) {
        m_cursor = 0;
        NextField(true);
    } else {
        const TScreenViewport& v = m_grid.Viewport();
        m_hooks->SetRulerPos({cell.X - (v.LeftCol() - 1), cell.Y - (v.TopRow() - 1)});
        m_hooks->RedrawCursor();
    }
    FireCursorEvents();
}

// Turns any offset into a cell of the viewport. C++ division rounds towards zero, so offset -1
// with 80 columns first gives column -1 of row 0 and is corrected to column 79 of row -1. On a
// full 24-row viewport, wrapping then yields row 23, and clamping yields row 0. Column and row
// wrap separately: running off the right edge of a narrow viewport returns to the left of the same
// row, unlike NextCell.
CellPoint EmulatorCore::ClampOffset(int offset, bool wrap) const {
    const int cols = Cols();
    int col = offset % cols;
    int row = offset / cols;
    if (col < 0) {
        col += cols;
        --row;
    }
    const TScreenViewport& v = m_grid.Viewport();
    const int left = v.LeftCol() - 1;
    const int right = v.RightCol() - 1;
    const int top = v.TopRow() - 1;
    const int bottom = v.BottomRow() - 1;
    if (wrap) {
        if (col > right) col = left;
        else if (col < left) col = right;
        if (row > bottom) row = top;
        else if (row < top) row = bottom;
    } else {
        // std::clamp is undefined when the upper bound is below the lower one, so the bound is
        // raised to at least the lower edge.
        col = std::clamp(col, left, std::max(left, right));
        row = std::clamp(row, top, std::max(top, bottom));
    }
    return {col, row};
}

void EmulatorCore::MoveCursor(int offset, bool wrap) {
    const CellPoint cell = ClampOffset(offset, wrap);
    SetCursorPos(OffsetOf(cell.X, cell.Y));
}

// Finds the editable field with the smallest tab order above the given one. Among equal orders the
// first in the list wins, and null means that no higher order exists.
const TOrvField* EmulatorCore::TabOrderSuccessor(const TOrvField& field) const {
    const auto inputs = m_grid.GetInputFields();
    if (!inputs) return nullptr;
    const TOrvField* best = nullptr;
    for (const FieldPtr& candidate : inputs->Snapshot()) {
        if (!candidate->GetEditable() || candidate->TabOrder() <= field.TabOrder()) continue;
        if (!best || candidate->TabOrder() < best->TabOrder()) best = candidate.get();
    }
    return best;
}

// Moves on in three stages: a check that the current field may be left, the explicit tab order,
// then a scan round the screen in cell order. If no stage finds a target the cursor does not move.
void EmulatorCore::NextField(bool skip) {
    const int cells = Cells();
    if (cells <= 0) return;
    const int start = m_cursor == 0 ? 1 : m_cursor;
    const TOrvField* startField = InputFieldAt(start);
    // Such a field may be left only empty or full: 3 characters in a field of length 5 give error
    // 14 and the cursor stays.
    if (startField && Has(*startField, A::attMandatoryFill) && (startField->Template() & 0x80) != 0) {
        const std::string text = TrimScreenText(m_grid.GetFieldViewText(*startField));
        if (!text.empty() && static_cast<int>(text.size()) != startField->Len()) return Error(14);
    }
    const int maxTab = m_grid.MaxInputTabOrder();
    // A field that already holds the highest tab order skips this step, so the scan below decides
    // where the cursor goes after it.
    if (maxTab > 1 && startField && startField->TabOrder() >= 0 && startField->TabOrder() != maxTab) {
        if (const TOrvField* next = TabOrderSuccessor(*startField)) return MoveCursor(FirstOffset(*next), true);
    }
    // During the scan, fields with a tab order are passed over and the one nearest the top left is
    // kept. It is used only if the whole round meets no other target, which takes the cursor from
    // the last tab stop back to the first on the screen.
    const bool rememberTabbed = maxTab >= 2 && startField && startField->GetEditable();
    const TOrvField* remembered = nullptr;
    for (int k = (start + 1) % cells; k != start; k = (k + 1) % cells) {
        const CellPoint cell = CellOf(k);
        if (!InViewport(cell)) continue;
        const bool attribute = IsAttribute(k);
        // Candidates are attribute cells and the cells of column 0, where part of a field can
        // begin without an attribute in front of it.
        if (!attribute && cell.X != 0) continue;
        const TOrvField* field = InputFieldAt(k);
        if (SameChain(field, startField)) continue;
        if (skip && (!field || !field->GetEditable() || Has(*field, A::attByPass) || field == startField)) continue;
        if (rememberTabbed && field && field->TabOrder() > 0) {
            if (!remembered || FirstOffset(*field) < FirstOffset(*remembered)) remembered = field;
            continue;
        }
        // An attribute cell holds no data, so the cursor goes one past it: an attribute at 84 puts
        // the cursor at 85.
        return MoveCursor(attribute ? k + 1 : k, true);
    }
    if (remembered) MoveCursor(FirstOffset(*remembered), true);
}

void EmulatorCore::PriorField() {
    const int cells = Cells();
    if (cells <= 0) return;
    const TOrvField* current = InputFieldAt(m_cursor);
    // Unlike NextField, this refuses to leave a partly filled field silently, without an error
    // number.
    if (current && Has(*current, A::attMandatoryFill) && current->GetModified() &&
        static_cast<int>(TrimScreenText(current->GetData()).size()) < current->Len())
        return;
    const int end = m_cursor;
    // The scan starts two cells back so that a cursor on a field's first cell does not find its
    // own attribute again. With the attribute at 84, cursor 85 starts at 83 and reaches an earlier
    // field, while cursor 88 starts at 86 and returns to 85. The double modulo keeps the start
    // non-negative: cursor 0 on 1920 cells starts at 1918.
    for (int k = ((m_cursor - 2) % cells + cells) % cells; k != end; k = (k - 1 + cells) % cells) {
        if (!IsAttribute(k)) continue;
        const TOrvField* field = InputFieldAt(k);
        // Later parts of the current field's chain are skipped, so moving back never lands further
        // on in the same chain.
        if (current && SameChain(field, current) && FirstOffset(*field) > FirstOffset(*current)) continue;
        if (!field || !field->GetEditable() || Has(*field, A::attByPass) || field->Len() <= 0) continue;
        return MoveCursor(k + 1, false);
    }
}

void EmulatorCore::FirstField(bool editable) {
    const auto fields = m_grid.GetFields();
    if (!fields) return;
    for (const FieldPtr& field : fields->Snapshot()) {
        // Takes the first match in list order that does not lie above the viewport; with no match
        // the cursor stays where it is.
        if (field->GetEditable() != editable || field->Row() < m_grid.Viewport().TopRow()) continue;
        return SetCursorPos(FirstOffset(*field));
    }
}

void EmulatorCore::NextLine() {
    const int cells = Cells();
    if (cells <= 0) return;
    // Starts at the first cell of the line below and wraps at the bottom: cursor 1900 on 24 rows
    // of 80 gives 24 * 80 = 1920, and modulo 1920 that is 0.
    const int start = ((m_cursor / Cols() + 1) * Cols()) % cells;
    int k = start;
    do {
        const TOrvField* field = InputFieldAt(k);
        if (field && field->GetEditable() && !Has(*field, A::attByPass) && field->Len() > 0)
            return MoveCursor(FirstOffset(*field), true);
        k = (k + 1) % cells;
    } while (k != start);
    // After a full round without an input field k is back at the start, so the cursor goes to the
    // beginning of the next line.
    MoveCursor(k, true);
}

// ------------------------------------------------------------------ screen

void EmulatorCore::NotifyEdited(const TOrvField* field) {
    m_edited = true;
    m_hooks->FieldEdited(field);
}

void EmulatorCore::UpdateScreen() {
    m_hooks->HideRuler();
    TOrvComApi* session = m_orvCom.Get();
    if (!session) {
        m_grid.ClearSelection();
        m_grid.ClearCells();
        m_hooks->BaseUpdateScreen(m_grid);
        return;
    }
    // Failures inside are logged and not passed on, so the ruler is shown again and m_edited is
    // cleared even after a partial update.
    try {
        // Reset before the header is examined, or the lock that a host message sets further down
        // would be lost.
        m_inhibited = false;
        m_lastTyped = 0;
        DetectTerminalType();
        if (m_grid.TerminalType() != m_terminalType) m_grid.SetTerminalType(m_terminalType);
        // Selection and cells are cleared while the grid still has its old size, and only then is
        // the new one applied.
        if (session->GetRows() != m_sessionRows) {
            m_grid.ClearSelection();
            m_grid.ClearCells();
            m_sessionRows = session->GetRows();
            m_grid.SetRows(m_sessionRows);
        }
        if (session->GetCols() != m_sessionCols) {
            m_grid.ClearSelection();
            m_grid.ClearCells();
            m_sessionCols = session->GetCols();
            m_grid.SetCols(m_sessionCols);
        }
        m_hooks->BaseUpdateScreen(m_grid);
        const auto fields = m_grid.GetFields();
        if (!DisableKbdLockOnError && fields && !TrimScreenText(fields->HeaderField().GetData()).empty())
            SetInputInhibit("X-LOCK", -1);
        // A new screen returns to overwriting unless m_pcInsertMode is set. On a TN5250 this
        // happens only if the screen has at least one editable field.
        if (!m_pcInsertMode) {
            bool editable = m_terminalType == "TN3270";
            if (!editable && m_terminalType == "TN5250") {
                if (const auto inputs = m_grid.GetInputFields()) {
                    for (const FieldPtr& field : inputs->Snapshot()) editable = editable || field->GetEditable();
                }
            }
            if (editable) SetInsertMode(false);
        }
        if (!m_refreshing) RunKeyList();
    } catch (const std::exception& e) {
        LogText(1, std::string("Emulator: the screen update failed: ") + e.what());
    }
    m_hooks->ShowRuler();
    m_edited = false;
}

// ------------------------------------------------------------------ typing

bool EmulatorCore::KeyChar(std::uint8_t ch) {
    // True means the key reached TypeChar, not that the screen accepted it. False means there is
    // no connection or the key was queued for later.
    if (!IsConnected()) return false;
    if (OnKeyPressed) OnKeyPressed(*this, ch);
    if (QueueTypeAhead(TypeAheadEntry::Character, std::string(1, static_cast<char>(ch)), 0)) return false;
    TypeChar(ch);
    return true;
}

void EmulatorCore::StartHexEntry() {
    m_hexEntry = true;
    m_hexDigits = 0;
}

// Collects two hex digits into one code, for example C then 1 gives 12 * 16 + 1 = 193. The first
// digit must be 4 or higher, a test that also catches the -1 of a non-hex key. Each error ends the
// hex entry.
void EmulatorCore::TypeHexDigit(std::uint8_t ch) {
    const int value = HexValue(ch);
    if (m_hexDigits == 0) {
        if (value < 4) {
            m_hexEntry = false;
            throw EOrvException("Invalid hexa key. Valid ranges are 4..9 , A..F");
        }
        m_hexFirst = static_cast<std::uint8_t>(value);
        m_hexDigits = 1;
        return;
    }
    // Cleared before the code is passed on, so that if the hook feeds it back through TypeChar it
    // is not read as another hex digit.
    m_hexEntry = false;
    m_hexDigits = 0;
    if (value < 0) throw EOrvException("Invalid hexa key. Valid ranges are 0..9 , A..F");
    m_hooks->KeyPressed(static_cast<std::uint8_t>(m_hexFirst * 16 + value));
}

// Makes room in insert mode, stores the character, then moves the cursor. m_inhibited is tested
// again after each step because the calls can report an error or press Enter, and a lock set
// meanwhile must stop the rest. The field and attribute state are read before PutChar, so
// AfterTyping judges the cell as it was.
void EmulatorCore::TypeChar(std::uint8_t ch) {
    CursorHidden hidden(*m_hooks, true);
    if (m_inhibited || ch < 32) return;
    if (m_hexEntry) return TypeHexDigit(ch);
    const CellPoint cell = CellOf(m_cursor);
    if (m_insertMode && (!InsertAtCursor(cell.X, cell.Y) || m_inhibited)) return;
    const int typed = m_cursor;
    const TOrvField* typedField = InputFieldAt(typed);
    const bool typedOnAttribute = IsAttribute(typed);
    if (!PutChar(ch, cell.X, cell.Y) || m_inhibited) return;
    m_grid.InvalidateCell(cell.X, cell.Y);
    AfterTyping(typed, typedField, typedOnAttribute);
    m_grid.PaintCells(false);
}

// Steps through the viewport in reading order. On a full 24 by 80 viewport, offset 79 leads to 80,
// and the last cell, 1919, leads back to 0.
int EmulatorCore::NextCell(int offset) const {
    const TScreenViewport& v = m_grid.Viewport();
    CellPoint cell = CellOf(offset);
    if (++cell.X > v.RightCol() - 1) {
        cell.X = v.LeftCol() - 1;
        ++cell.Y;
    }
    if (cell.Y > v.BottomRow() - 1) cell.Y = v.TopRow() - 1;
    return OffsetOf(cell.X, cell.Y);
}

// Skips at most one mask character within the same numeric field: in "12/34", typing over the 2
// puts the cursor on the 3. The last cell of an attNumericOnly field is never skipped.
int EmulatorCore::StepOverMask(int next, const TOrvField* field) const {
    if (!m_props.UseInvalidCharsAsMask() || !field || InputFieldAt(next) != field) return next;
    const bool numericOnly = Has(*field, A::attNumericOnly);
    if (numericOnly && next == LastOffset(*field)) return next;
    if ((numericOnly || Has(*field, A::attNumeric)) && IsMaskChar(*field, CharAt(next))) return next + 1;
    return next;
}

// Decides where the cursor goes after a stored character. Within the same field it just advances;
// at the end of a field it may be held, and otherwise it moves on by rules that differ between
// 3270 and 5250 sessions.
void EmulatorCore::AfterTyping(int typed, const TOrvField* typedField, bool typedOnAttribute) {
    int next = StepOverMask(NextCell(typed), typedField);
    const TOrvField* nextField = InputFieldAt(next);
    if (nextField == typedField) {
        MoveCursor(next, true);
        if (!typedField || !typedField->GetEditable() || typedOnAttribute) NextField(true);
    } else {
        const bool endsChain = typedField && typedField->NextPart() < 0;
        // A held field keeps the cursor on its last cell until the operator leaves it. In a chain,
        // attFieldExitRequired applies only to the final part, while numeric fields with right
        // adjustment hold at the end of any part.
        const bool holds = typedField && ((endsChain && Has(*typedField, A::attFieldExitRequired)) ||
                                          ((Has(*typedField, A::attNumericOnly) || Has(*typedField, A::attSignedNumeric)) &&
                                           (Has(*typedField, A::attRightBlank) || Has(*typedField, A::attRightZero))));
        if (holds) {
            // The first character typed into the last cell only records the position. Another one
            // typed there finds both positions equal and, if the field is full and longer than one
            // cell, reports error 18.
            if (m_cursor == m_prevCursor && typedField->Len() > 1 && FillsField(*typedField)) Error(18);
            m_prevCursor = m_cursor;
            return;
        }
        MoveCursor(next, true);
    }
    const TOrvField* now = InputFieldAt(m_cursor);
    if (!Is3270Session()) {
        if (now == typedField) return;
        if (!now || !now->GetEditable()) return NextField(true);
        if (IsAttribute(m_cursor)) {
            // Stepping back one cell makes this attribute the first cell that NextField's scan
            // looks at, so the field it opens is not missed.
            MoveCursor(m_cursor - 1, true);
            NextField(true);
        }
        return;
    }
    // From here on the cursor stands on an attribute of a 3270 screen. A field that is numeric but
    // not editable is a skip field, so the cursor goes on to the next input; one that is neither
    // leaves the cursor in place.
    if (!IsAttribute(m_cursor) || !now) return;
    const bool numeric = Has(*now, A::attNumeric);
    if (now->GetEditable() && numeric)
        MoveCursor(m_cursor + 2, true);
    else if (now->GetEditable())
        CursorRight();
    else if (numeric)
        NextField(true);
}

// Only kEmptyCell counts as unfilled, so a typed space fills its cell.
bool EmulatorCore::FillsField(const TOrvField& field) const {
    for (int k = FirstOffset(field); k <= LastOffset(field); ++k) {
        if (CharAt(k) == ScreenGrid::kEmptyCell) return false;
    }
    return true;
}

bool EmulatorCore::IsMaskChar(const TOrvField& field, std::uint8_t ch) const {
    if (ch == ScreenGrid::kEmptyCell || ch == ' ' || ch == ',' || ch == '.' || IsDigit(ch)) return false;
    return !(Has(field, A::attNumericOnly) && ch == '+');
}

// An attribute cell is refused unless its field continues an earlier part. A true result also
// proves that there is a field at the cell, which PutChar and DeleteAt depend on when they use
// GetFieldAt without a null test.
bool EmulatorCore::CanEditAt(int col, int row, bool report) {
    const int offset = OffsetOf(col, row);
    const TOrvField* field = m_grid.GetFieldIndexAt(col, row) >= 0 ? m_grid.GetFieldAt(col, row) : nullptr;
    const bool refused = !field || Has(*field, A::attProtected) || (IsAttribute(offset) && field->PreviousPart() < 0);
    if (refused && report) Error(5);
    return !refused;
}

// The first rule that fails reports its own error number and ends the check, so the order decides
// which message the operator sees. The range from '+' to '.' covers plus, comma, minus and full
// stop; the one from ',' leaves out the plus.
bool EmulatorCore::CheckCharacter(const TOrvField& field, std::uint8_t ch, int offset) {
    if (Is5250() && Has(field, A::attNumericOnly)) {
        const bool accepted = ch == ' ' || (ch >= '+' && ch <= '.') || IsDigit(ch);
        const std::uint8_t held = CharAt(offset);
        // With masks in use, the character already in the cell counts too: a cell holding a mask
        // character refuses even a valid digit.
        const bool maskOk = !m_props.UseInvalidCharsAsMask() || held == ScreenGrid::kEmptyCell ||
                            held == ScreenGrid::kAttributeCell || held == ' ' || (held >= '+' && held <= '.') ||
                            IsDigit(held) || held == '}';
        if (!accepted || !maskOk) return Error(9), false;
    }
    if (Is5250() && Has(field, A::attDigits) && ch != ' ' && !IsDigit(ch)) return Error(10), false;
    if (Has(field, A::attNumeric) && ch != ' ' && ch != ',' && ch != '.' && !IsDigit(ch)) return Error(10), false;
    if (Has(field, A::attSignedNumeric)) {
        // The last cell of a signed numeric field is kept for the sign, so it is refused before
        // the digit test.
        if (offset == LastOffset(field)) return Error(11), false;
        if (!IsDigit(ch)) return Error(10), false;
    }
    if (Has(field, A::attAlphabeticOnly) && ch != ' ' && ch != '\'' && !(ch >= ',' && ch <= '.') && !IsLetter(ch))
        return Error(8), false;
    return true;
}

bool EmulatorCore::PutChar(std::uint8_t ch, int col, int row) {
    if (!CanEditAt(col, row, true) || m_inhibited) return false;
    TOrvField* field = m_grid.GetFieldAt(col, row);
    if (m_grid.Selecting()) m_grid.ClearSelection();
    // Upper-casing comes before the check and the store, so both see the final character.
    if (Has(*field, A::attMonoCase)) ch = UpperCase(ch);
    const int offset = OffsetOf(col, row);
    if (m_terminalType != "TN3270" && !CheckCharacter(*field, ch, offset)) return false;
    // A magnetic stripe field accepts the key and records m_lastTyped but shows nothing. The false
    // result further down then keeps TypeChar from advancing the cursor.
    const bool stored = !Has(*field, A::attMagneticStripe);
    if (IsAttribute(offset) && Is5250() && !field->Eabs().empty()) field->SetEabs(std::string(field->Eabs().size(), ' '));
    if (stored) SetCharAt(offset, ch);
    m_lastTyped = offset;
    if (!stored) return false;
    ScreenGrid::MarkChangedInView(*field);
    NotifyEdited(field);
    // The next cell belonging to another field means this was the last one, so Enter is sent at
    // once.
    if (Has(*field, A::attAutoEnter) && InputFieldAt(offset + 1) != field) m_hooks->AidKeyPressed(AidName(akEnter));
    return true;
}

bool EmulatorCore::InsertAtCursor(int col, int row) {
    const int cursor = OffsetOf(col, row);
    const int cells = Cells();
    int last = -1;
    if (Is5250()) {
        // A 5250 insert needs an empty cell before the next attribute. Cells holding A, B and an
        // empty one become A, A, B, and PutChar then overwrites the first A. Without an empty cell
        // nothing moves and error 12 is reported.
        for (int k = cursor; k < cells && !IsAttribute(k); ++k) {
            if (CharAt(k) == ScreenGrid::kEmptyCell) {
                last = k;
                break;
            }
        }
        if (last < 0) return Error(12), false;
        // Copies from right to left, so each character is read before its cell is overwritten.
        for (int k = last; k > cursor; --k) SetCharAt(k, CharAt(k - 1));
    } else {
        const TOrvField* field = InputFieldAt(cursor);
        if (!field || !field->GetEditable()) return Error(12), false;
        // A neighbouring field starts at last + 2 because its attribute takes the cell between: a
        // field ending at 14 is continued by one whose first cell is 16.
        last = LastOffset(*field);
        // A run of editable fields on the same row continues the room.
        for (const TOrvField* next = InputFieldAt(last + 2);
             next && next != field && next->GetEditable() && next->Row() == field->Row() && FirstOffset(*next) == last + 2;
             next = InputFieldAt(last + 2))
            last = LastOffset(*next);
        const std::uint8_t end = CharAt(last);
        // On a 3270 the final cell of the room must be empty or a space, since its content would
        // be pushed out. The final cell itself cannot take an insert.
        if (cursor >= last || (end != ScreenGrid::kEmptyCell && end != ' ')) return Error(12), false;
        for (int k = last; k > cursor; --k) {
            if (!IsAttribute(k) && !IsAttribute(k - 1)) SetCharAt(k, CharAt(k - 1));
        }
        SetCharAt(cursor, ' ');
    }
    m_grid.RepaintRange(row + 1, 1, Cols() - 1);
    return true;
}

// Collects the cells that take part, then closes the gap by copying each one from its successor
// and empties the last. With masks in use, deleting the 1 from a numeric "12/34" gives "23/4" and
// an empty cell, with the slash in place.
void EmulatorCore::DeleteAt(int col, int row) {
    if (!CanEditAt(col, row, true) || m_inhibited) return;
    TOrvField* field = m_grid.GetFieldAt(col, row);
    ScreenGrid::MarkChangedInView(*field);
    // The cells that move: the run of field cells from here, mask characters left in place.
    std::vector<int> run;
    for (int k = OffsetOf(col, row); k < Cells(); ++k) {
        if (k != OffsetOf(col, row) && IsAttribute(k)) break;
        TOrvField* owner = InputFieldAt(k);
        if (!owner) break;
        const bool maskField = Has(*owner, A::attNumericOnly) || Has(*owner, A::attNumeric);
        if (k != OffsetOf(col, row) && m_props.UseInvalidCharsAsMask() && maskField && IsMaskChar(*owner, CharAt(k)))
            continue;
        ScreenGrid::MarkChangedInView(*owner);
        run.push_back(k);
    }
    for (std::size_t i = 0; i + 1 < run.size(); ++i) SetCharAt(run[i], CharAt(run[i + 1]));
    if (!run.empty()) SetCharAt(run.back(), ScreenGrid::kEmptyCell);
    NotifyEdited(field);
    m_grid.PaintCells(false);
}

// ------------------------------------------------------------------ session edits

void EmulatorCore::PutFields() {
    if (!m_hooks->CanSendKeys()) return;
    const auto inputs = m_grid.GetInputFields();
    // The macro player and the file transfer fill a list themselves and flag it.
    if (!inputs || inputs->FieldsSet() || inputs->Locked()) return;
    // Field objects change only under the screen lock. The thread that raised ceReadFields
    // holds the stream lock, never the screen lock, while it waits for this.
    std::optional<TOrvComApi::ScreenLockGuard> screenLock;
    if (TOrvComApi* session = m_orvCom.Get()) screenLock.emplace(*session);
    for (const FieldPtr& field : inputs->Snapshot()) {
        // Fields without this bit are left alone; the others are marked modified and take the text
        // now on the grid.
        if ((field->Template() & 0x80) == 0) continue;
        field->SetModified(true);
        field->SetData(m_grid.GetFieldViewText(*field));
    }
    // The host's position is replaced only while it is still the one the screen arrived with, so a
    // position set elsewhere survives. Both count from 1: with the host cursor at offset 80 and
    // CursorPos 81, a local cursor at 85 is sent as 86.
    if (const auto fields = m_grid.GetFields(); fields && inputs->CursorPos() == m_grid.HostCursorOffset() + 1)
        inputs->SetCursorPos(static_cast<std::int16_t>(m_cursor + 1));
}

// ---- Macros ----

void EmulatorCore::PutFieldText(const TOrvField& field) {
    // Copies from the field object to the grid, the opposite direction to PutFields.
    m_grid.PutFieldText(&field, field.GetData());
    m_hooks->RepaintScreen();
}

void EmulatorCore::TypeText(const std::string& text) {
    for (const char c : text) {
        // Stops at the first character that KeyChar does not pass to TypeChar; those typed before
        // it stay on the screen.
        if (!KeyChar(static_cast<std::uint8_t>(c))) break;
    }
}

}  // namespace orv
