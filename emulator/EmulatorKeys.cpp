// Unity builds compile this file alone: other sources of its library use the same file-local names.
// The local keyboard functions, field exit and erase, the keyboard reset, type-ahead, paste
// and undo, and the mouse on hotspot buttons.
#include <algorithm>
#include <string_view>

#include "emulator/style/CellColors.h"
#include "emulator/EmulatorCore.h"
#include "emulator/LocalFunctions.h"
#include "emulator/ScreenText.h"
#include "engine/base/AttentionKeys.h"
#include "engine/base/OrvConsts.h"
#include "engine/base/TextCase.h"
#include "engine/fields/OrvHotSpotField.h"
#include "engine/session/OrvComApi.h"
#include "platform/Prompter.h"

namespace orv {

namespace {

using A = TORVAttrTypes;

bool Has(const TOrvField& field, A attr) { return field.Attr().Contains(attr); }

constexpr std::uint8_t kDup = 0x1C;
constexpr std::uint8_t kFieldMark = 0x1E;
// A code the keyboard sends to the host: the attention keys spell it, and the editor shows
// that spelling unless the key has a name of its own there.
LocalFunction HostKeyRow(int key, std::string_view shown = {}) {
    const std::string_view code = AttentionKeyName(static_cast<std::uint8_t>(key), KeyReader::Keyboard);
    return {code, shown.empty() ? code : shown, nullptr};
}

}  // namespace

// ------------------------------------------------------------------ type-ahead

bool EmulatorCore::QueueTypeAhead(TypeAheadEntry::Kind kind, const std::string& text, std::uint8_t extra) {
    if (!m_waitingForUnlock || m_typeAheadCount >= kTypeAheadSize) return false;
    m_typeAhead[static_cast<std::size_t>(m_typeAheadCount++)] = {kind, text.substr(0, 255), extra};
    return true;
}

void EmulatorCore::ClearTypeAhead() {
    m_typeAheadCount = 0;
    m_typeAheadIndex = 0;
    m_waitingForUnlock = false;
}

void EmulatorCore::ReplayTypeAhead() {
    TOrvComApi* session = m_orvCom.Get();
    if (!session || session->GetIsLocked()) return;
    while (m_typeAheadIndex < m_typeAheadCount) {
        const TypeAheadEntry entry = m_typeAhead[static_cast<std::size_t>(m_typeAheadIndex)];
        m_waitingForUnlock = false;
        if (entry.kind == TypeAheadEntry::Aid) {
            if (session->GetIsLocked()) return;
            ++m_typeAheadIndex;
            // The host answers the AID; the keys after it wait for the next unlock.
            if (m_hooks->AidKeyPressed(entry.text)) return;
            continue;
        }
        ++m_typeAheadIndex;
        if (entry.kind == TypeAheadEntry::LocalFunction)
            RunLocalFunction(entry.text, entry.extra);
        else if (!entry.text.empty())
            TypeChar(static_cast<std::uint8_t>(entry.text[0]));
    }
    ClearTypeAhead();
}

// ------------------------------------------------------------------ local functions

bool EmulatorCore::HasSelection() const {
    const CellRect r = m_grid.SelRect();
    return m_grid.HasSelection() && (r.Left != 0 || r.Top != 0 || r.Right != 0 || r.Bottom != 0);
}

bool EmulatorCore::LocalKeyPressed(const std::string& name) {
    if (!m_hooks->Usable()) return false;
    RunLocalFunction(name, m_hooks->KeyboardShift());
    return true;
}

void EmulatorCore::RunLocalFunction(const std::string& name, std::uint8_t shift) {
    if (AttentionKeyNumber(name, KeyReader::Names) != akReset && QueueTypeAhead(TypeAheadEntry::LocalFunction, name, shift)) return;
    const LocalFunction* function = FindLocalFunction(name);
    if (function && !function->action) function = nullptr;
    if (m_keySelecting && !(function && function->selection == LocalFunction::Selection::Kept)) {
        m_grid.ClearSelection();
        m_keySelecting = false;
    }
    if (function) return function->action(*this, shift);
    // A name that is no function is typed.
    for (const char c : name) TypeChar(static_cast<std::uint8_t>(c));
}

void EmulatorCore::ExtendSelection(int dCol, int dRow) {
    if (!m_keySelecting || !m_grid.HasSelection()) {
        m_keySelStart = m_keySelEnd = CellOf(m_cursor);
        m_keySelecting = true;
    }
    const CellPoint end{m_keySelEnd.X + dCol, m_keySelEnd.Y + dRow};
    if (end.X < 0 || end.X >= Cols() || end.Y < 0 || end.Y >= m_grid.Rows()) return;
    m_keySelEnd = end;
    m_grid.SelectRect({std::min(m_keySelStart.X, end.X), std::min(m_keySelStart.Y, end.Y),
                       std::max(m_keySelStart.X, end.X), std::max(m_keySelStart.Y, end.Y)});
}

void EmulatorCore::LeftRight(bool select, int direction, std::uint8_t shift) {
    const int cols = Cols();
    const CellPoint cell = CellOf(m_cursor);
    const int step = (shift & LocalShift::Alt) != 0 ? 3 : 1;
    const int col = ((cell.X + direction * step) % cols + cols) % cols;
    if (select) {
        if ((direction < 0 && col < cell.X) || (direction > 0 && col > cell.X)) ExtendSelection(col - cell.X, 0);
        return;
    }
    MoveCursor(OffsetOf(col, cell.Y), true);
}

void EmulatorCore::DeleteKey() {
    if (HasSelection()) return m_grid.DeleteSelection();
    m_grid.ClearSelection();
    const CellPoint cell = CellOf(m_cursor);
    DeleteAt(cell.X, cell.Y);
}

void EmulatorCore::PrintScreenKey() {
    // A key has no caller to raise to: the failure ("No default printer") is a box.
    try {
        m_hooks->PrintScreen();
    } catch (const std::exception& error) {
        MessageBox("Print", error.what(), PromptButtons::Ok, PromptIcon::Error);
    }
}

void EmulatorCore::PriorFieldKey() {
    const TOrvField* field = InputFieldAt(m_cursor);
    if (!field) return;
    if (field->GetEditable() && m_cursor > FirstOffset(*field) && m_cursor <= LastOffset(*field))
        MoveCursor(FirstOffset(*field), true);
    else
        PriorField();
}

void EmulatorCore::FieldExitKey() {
    TOrvField* field = InputFieldAt(m_cursor);
    if (!field || !field->GetEditable()) return;
    FieldAdjust(' ', false);
    if (Has(*field, A::attMandatory)) return Error(18);
    const std::string text = TrimScreenText(m_grid.GetFieldViewText(*field));
    if (Has(*field, A::attMandatoryFill) && !text.empty() && static_cast<int>(text.size()) < field->Len())
        return Error(14);
    NextField(true);
    m_grid.PaintCells(false);
    if (Has(*field, A::attAutoEnter)) m_hooks->AidKeyPressed(AidName(akEnter));
}

void EmulatorCore::BackSpaceKey() {
    int left = m_cursor - 1;
    if (left < 0 || IsAttribute(left)) return;
    const TOrvField* owner = InputFieldAt(left);
    if (!owner || !owner->GetEditable() || Has(*owner, A::attByPass)) return;
    if (m_props.UseInvalidCharsAsMask() && (Has(*owner, A::attNumericOnly) || Has(*owner, A::attNumeric))) {
        while (left > FirstOffset(*owner) && IsMaskChar(*owner, CharAt(left))) --left;
        MoveCursor(left + 1, false);
    }
    const CellPoint cell = CellOf(left);
    DeleteAt(cell.X, cell.Y);
    MoveCursor(left, false);
}

void EmulatorCore::FieldSignKey(bool minus) {
    TOrvField* field = InputFieldAt(m_cursor);
    if (!field || !field->GetEditable()) return;
    if (!minus)
        FieldAdjust(' ', false);
    else if (Has(*field, A::attMandatory))
        return Error(18);
    else if (Has(*field, A::attSignedNumeric))
        FieldAdjust('-', false);
    else if (Has(*field, A::attNumericOnly))
        FieldAdjust(' ', true);
    else
        return Error(16);
    NextField(true);
    m_grid.PaintCells(false);
}

void EmulatorCore::EraseFieldKey() {
    TOrvField* field = InputFieldAt(m_cursor);
    if (!field || !field->GetEditable()) return;
    MoveCursor(FirstOffset(*field), true);
    m_lastTyped = 0;
    EraseEof();
    m_grid.PaintCells(false);
}

// The function without a name: to the last cell of the field, or of the editable field
// right after it.
void EmulatorCore::FieldLastCellKey() {
    const TOrvField* field = InputFieldAt(m_cursor);
    if (!field) return NextField(true);
    const TOrvField* after = InputFieldAt(LastOffset(*field) + 1);
    if (after && after != field && after->GetEditable())
        MoveCursor(LastOffset(*after), true);
    else
        MoveCursor(LastOffset(*field), true);
}

std::span<const LocalFunction> LocalFunctions() {
    using C = EmulatorCore;
    using S = std::uint8_t;
    constexpr auto kKept = LocalFunction::Selection::Kept;
    static const LocalFunction kFunctions[] = {
        // Listed after Clear, PF1 ... PF24 and PA1 ... PA3. The long texts are codes of their
        // own: a map storing "FieldMark" or "EraseEof" reaches the functions below.
        {"Field Mark", "FieldMark", nullptr},
        {"Erase End Of Field", "EraseEof", nullptr},
        {"Reset", "Reset", [](C& c, S) { c.Reset(); }},
        {"Dup", "Dup", [](C& c, S) { c.DupOrFieldMark(true); }},
        HostKeyRow(akSysReq, "System Request"),
        HostKeyRow(akEnter),
        {"Up", "Up", [](C& c, S) { c.MoveCursor(c.m_cursor - c.Cols(), true); }},
        {"Down", "Down", [](C& c, S) { c.MoveCursor(c.m_cursor + c.Cols(), true); }},
        {"Left", "Left", [](C& c, S shift) { c.LeftRight(false, -1, shift); }},
        {"Right", "Right", [](C& c, S shift) { c.LeftRight(false, 1, shift); }},
        {"UpSelect", "Up & Select", [](C& c, S) { c.ExtendSelection(0, -1); }, kKept},
        {"DownSelect", "Down & Select", [](C& c, S) { c.ExtendSelection(0, 1); }, kKept},
        {"LeftSelect", "Left & Select", [](C& c, S shift) { c.LeftRight(true, -1, shift); }, kKept},
        {"RightSelect", "Right & Select", [](C& c, S shift) { c.LeftRight(true, 1, shift); }, kKept},
        {"Insert", "Insert", [](C& c, S) { c.SetInsertMode(!c.m_insertMode); }},
        {"Delete", "Delete", [](C& c, S) { c.DeleteKey(); }, kKept},
        {"BackSpace", "Back Space", [](C& c, S) { c.BackSpaceKey(); }},
        {"ScreenBegin", "Beginning Of Screen", [](C& c, S) { c.SetCursorPos(0); }},
        {"ScreenEnd", "End Of Screen", [](C& c, S) { c.SetCursorPos(c.Cells() - 1); }},
        {"ViewRuler", "View Ruler", [](C& c, S) { c.m_hooks->ToggleRuler(); }},
        {"NextLine", "New Line", [](C& c, S) { c.NextLine(); }},
        {"PriorField", "Prior Field", [](C& c, S) { c.PriorFieldKey(); }},
        {"NextField", "Next Field", [](C& c, S) { c.NextField(true); }},
        {"Home", "Home", [](C& c, S) { c.Home(); }},
        {"End", "End", [](C& c, S) { c.EmptyFieldEnd(); }},
        {"EraseInput", "Erase Input", [](C& c, S) { c.EraseFieldKey(); }},
        HostKeyRow(akATTN),
        HostKeyRow(akHelp),
        HostKeyRow(akPgDown, "Roll Up"),
        HostKeyRow(akPgUp, "Roll Down"),
        {"FieldExit", "Field Exit", [](C& c, S) { c.FieldExitKey(); }},
        {"FieldMinus", "Field -", [](C& c, S) { c.FieldSignKey(true); }},
        HostKeyRow(kTestRequestKey, "Test Request"),
        // Not listed by name.
        {"Copy", "", [](C& c, S) { if (c.HasSelection()) c.m_grid.Copy(); }, kKept},
        {"Copy Append", "", [](C& c, S) { if (c.HasSelection()) c.m_hooks->CopyAppend(); }, kKept},
        {"Cut", "", [](C& c, S) { if (c.HasSelection()) c.m_grid.Cut(); }, kKept},
        {"Paste", "", [](C& c, S) { c.Paste(); }, kKept},
        {"Print Screen", "", [](C& c, S) { c.PrintScreenKey(); }, kKept},
        {"HEXA", "", [](C& c, S) { c.StartHexEntry(); }},
        {"FieldPlus", "", [](C& c, S) { c.FieldSignKey(false); }},
        {"EraseEof", "", [](C& c, S) { c.EraseEof(); c.m_grid.PaintCells(false); }},
        {"Restore", "", [](C& c, S) { c.m_hooks->PostRefresh(); }},
        {"EraseField", "", [](C& c, S) { c.EraseFieldKey(); }},
        {"FieldMark", "", [](C& c, S) { c.DupOrFieldMark(false); }},
        {"", "", [](C& c, S) { c.FieldLastCellKey(); }},
    };
    return kFunctions;
}

const LocalFunction* FindLocalFunction(std::string_view code) {
    for (const LocalFunction& function : LocalFunctions()) {
        if (SameText(function.code, code)) return &function;
    }
    return nullptr;
}

void EmulatorCore::EmptyFieldEnd() {
    const TOrvField* field = InputFieldAt(m_cursor);
    if (!field) return;
    const int cols = Cols();
    int k = m_cursor;
    while (CharAt(k) != ScreenGrid::kEmptyCell && k < LastOffset(*field) && !IsAttribute(k + 1) &&
           (k + 1) % cols != 0)
        ++k;
    SetCursorPos(k);
}

void EmulatorCore::Home() {
    if (!Is5250()) return FirstField(true);
    const int home = m_grid.HostCursorOffset();
    if (m_cursor == home) {
        Deliver(Door::Numbered, akRecordBackSpace, AidName(akRecordBackSpace));
        return;
    }
    SetCursorPos(home);
}

void EmulatorCore::DupOrFieldMark(bool dup) {
    TOrvField* field = InputFieldAt(m_cursor);
    if (dup && Is5250()) {
        if (!field || !field->GetEditable() || !Has(*field, A::attDupEnable)) return Error(19);
        if (m_inhibited) return;
        // Written straight into the cells: the dup mark is no character the field checks.
        for (int k = m_cursor; k <= LastOffset(*field); ++k) SetCharAt(k, kDup);
        ScreenGrid::MarkChangedInView(*field);
        NotifyEdited(field);
        MoveCursor(LastOffset(*field), true);
        NextField(true);
        m_grid.PaintCells(false);
        return;
    }
    if (!field || !field->GetEditable()) return;
    const CellPoint cell = CellOf(m_cursor);
    if (!PutChar(dup ? kDup : kFieldMark, cell.X, cell.Y)) return;
    ScreenGrid::MarkChangedInView(*field);
    CursorRight();
    m_grid.PaintCells(false);
}

// ------------------------------------------------------------------ erase and field adjust

void EmulatorCore::EraseEof() {
    const int cells = Cells();
    if (cells <= 0 || m_inhibited) return;
    int start = m_cursor;
    if (m_lastTyped != 0 && m_cursor == m_lastTyped) start = (m_cursor + 1) % cells;
    TOrvField* field = InputFieldAt(start);
    m_lastTyped = 0;
    if (!field || !field->GetEditable()) return;
    if ((Is5250() || Has(*field, A::attFieldExitRequired)) && m_cursor == m_prevCursor &&
        m_cursor == LastOffset(*field))
        return;
    bool wrapped = false;
    int k = start;
    do {
        if (k != start && IsAttribute(k)) break;
        TOrvField* owner = InputFieldAt(k);
        if (!owner || IsAttribute(k)) break;
        SetCharAt(k, ScreenGrid::kEmptyCell);
        ScreenGrid::MarkChangedInView(*owner);
        k = (k + 1) % cells;
        if (k == 0) wrapped = true;
    } while (k != m_cursor);
    NotifyEdited(field);
    if (wrapped) m_hooks->RepaintScreen();
}

void EmulatorCore::FieldAdjust(std::uint8_t sign, bool minus) {
    TOrvField* field = InputFieldAt(m_cursor);
    if (!field || !field->GetEditable() || m_inhibited) return;
    EraseEof();
    if (m_inhibited) return;
    const int first = FirstOffset(*field);
    const int last = LastOffset(*field);
    const bool signedNumeric = Has(*field, A::attSignedNumeric);
    if (Has(*field, A::attRightZero) || Has(*field, A::attRightBlank) || signedNumeric) {
        const int rowEnd = (first / Cols() + 1) * Cols() - 1;
        std::string chars;
        std::size_t pendingBlanks = 0;
        for (int k = first; k <= std::min(last, rowEnd) && !IsAttribute(k); ++k) {
            const std::uint8_t ch = CharAt(k);
            if (ch == ScreenGrid::kEmptyCell) {
                if (!chars.empty()) ++pendingBlanks;
                continue;
            }
            chars.append(pendingBlanks, ' ');
            pendingBlanks = 0;
            chars += static_cast<char>(ch);
        }
        const int end = (sign != ' ' || signedNumeric) ? last - 1 : last;
        const std::uint8_t fill = Has(*field, A::attRightZero) ? '0' : ' ';
        const int begin = end - static_cast<int>(chars.size()) + 1;
        for (int k = first; k <= end; ++k)
            SetCharAt(k, k >= begin ? static_cast<std::uint8_t>(chars[static_cast<std::size_t>(k - begin)]) : fill);
    }
    if (sign != ' ' && (signedNumeric || Has(*field, A::attNumericOnly))) SetCharAt(last, sign);
    if (sign == ' ' && minus) {
        int k = last;
        while (k > first && (CharAt(k) == ScreenGrid::kEmptyCell || CharAt(k) == ' ')) --k;
        const std::uint8_t ch = CharAt(k);
        SetCharAt(k, ch >= '1' && ch <= '9' ? static_cast<std::uint8_t>(ch + 25) : '}');
    }
    ScreenGrid::MarkChangedInView(*field);
    NotifyEdited(field);
    m_grid.PaintCells(false);
}

// ------------------------------------------------------------------ reset

void EmulatorCore::Reset() {
    if (!m_pcInsertMode) SetInsertMode(false);
    ClearTypeAhead();
    TOrvComApi* session = m_orvCom.Get();
    if (!session) return;
    m_waitingForUnlock = session->GetIsLocked();
    if (session->GetIsLocked() && session->GetSessionState() > ssSscpLu && Is3270Session()) {
        Deliver(Door::Numbered, akReset, AidName(akReset));
        return;
    }
    m_lockedByError = false;
    SetInputInhibit({}, -1);
}

// ------------------------------------------------------------------ paste and undo

void EmulatorCore::Paste() {
    const std::string pasteText = m_hooks->ClipboardText();
    m_undo.reset();
    const auto fields = m_grid.GetFields();
    const auto inputs = m_grid.GetInputFields();
    if (fields && fields->Count() > 0 && inputs) {
        m_undo = std::make_unique<THostFields>();
        m_undo->CopyFrom(inputs.get());
        // Undo puts the cursor back where the paste found it.
        m_undo->SetCursorPos(static_cast<std::int16_t>(m_cursor + 1));
        // The copy holds what the view shows, typed edits included.
        const auto originals = inputs->Snapshot();
        for (std::size_t i = 0; i < originals.size(); ++i) {
            if (!originals[i]->GetEditable()) continue;
            if (TOrvField* copy = m_undo->Items(static_cast<int>(i)).get()) {
                copy->PutData(m_grid.GetFieldViewText(*originals[i]));
                copy->SetTemplate(originals[i]->Template());
            }
        }
        NotifyEdited(nullptr);
    }
    const int cols = Cols();
    const int rows = m_grid.Rows();
    CellRect target;
    if (HasSelection()) {
        target = m_grid.SelRect();
        m_grid.ClearSelection();
        m_keySelecting = false;
    } else {
        const CellPoint cell = CellOf(m_cursor);
        target = {cell.X, cell.Y, cols - 1, rows - 1};
    }
    for (int col = 0; col <= target.Left; ++col) {
        const int k = OffsetOf(col, target.Top);
        TOrvField* owner = InputFieldAt(k);
        if (!owner || CharAt(k) != ScreenGrid::kEmptyCell) continue;
        SetCharAt(k, ' ');
        ScreenGrid::MarkChangedInView(*owner);
    }
    std::vector<std::string> lines;
    std::string line;
    for (const char c : pasteText) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));
    int row = target.Top;
    for (const std::string& text : lines) {
        int col = target.Left;
        for (const char c : text) {
            const int k = OffsetOf(col, row);
            TOrvField* owner = InputFieldAt(k);
            const auto ch = static_cast<std::uint8_t>(c);
            if (owner && owner->GetEditable() && !IsAttribute(k) && col <= target.Right && row <= target.Bottom &&
                ch >= 32) {
                SetCharAt(k, ch);
                ScreenGrid::MarkChangedInView(*owner);
            }
            if (++col >= cols) {
                col = 0;
                row = (row + 1) % rows;
            }
        }
        if (++row > target.Bottom) break;
    }
    m_grid.PaintCells(false);
}

void EmulatorCore::Undo() {
    if (!m_undo) return;
    const auto inputs = m_grid.GetInputFields();
    if (inputs) {
        const auto fields = inputs->Snapshot();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const TOrvField* saved = m_undo->Items(static_cast<int>(i)).get();
            if (!saved) break;
            fields[i]->PutData(saved->GetData());
            fields[i]->SetTemplate(saved->Template());
        }
    }
    const int cursor = m_undo->CursorPos() - 1;
    m_undo.reset();
    UpdateScreen();
    MoveCursor(std::max(cursor, 0), true);
    NotifyEdited(nullptr);
}

// ------------------------------------------------------------------ mouse on hotspots

// A button hotspot's frame reaches the cells either side of its text: they paint again.
void EmulatorCore::RepaintButtonEdges(const TOrvHotSpotField& hotspot) {
    if (hotspot.ViewAs() != static_cast<std::uint8_t>(TOrvHotspotViewAs::hsButton)) return;
    m_grid.InvalidateCell(std::max(hotspot.Col() - 2, 0), hotspot.Row() - 1);
    m_grid.InvalidateCell(std::min(hotspot.Col() + hotspot.Len(), Cols() - 1), hotspot.Row() - 1);
    m_grid.PaintCells(false);
}

bool EmulatorCore::MousePress(int col, int row) {
    const auto* hotspot = dynamic_cast<const TOrvHotSpotField*>(m_grid.GetFieldAt(col, row));
    if (!hotspot) return false;
    m_pressedHotspot = hotspot;
    m_pressedUpdate = m_grid.UpdateCount();
    RepaintButtonEdges(*hotspot);
    return true;
}

void EmulatorCore::MouseRelease(int col, int row) {
    const TOrvHotSpotField* pressed = m_pressedHotspot;
    m_pressedHotspot = nullptr;
    // A new screen since the press took the hotspot's field with it.
    if (!pressed || m_pressedUpdate != m_grid.UpdateCount()) return;
    RepaintButtonEdges(*pressed);
    if (m_grid.GetFieldAt(col, row) != pressed) return;
    if (auto* set = dynamic_cast<IOrvHotspotPress*>(m_hotspots))
        set->Press(this, *const_cast<TOrvHotSpotField*>(pressed));
}

}  // namespace orv
