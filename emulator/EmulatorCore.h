#pragma once
// The emulator's editing half: a screen grid bound to a live session, with the host cursor,
// the input-inhibit state and its operator errors, and typing into input fields under the
// 3270 and 5250 field rules. No drawing: the widget fills the hooks (cursor, ruler, paint).
//
// Offsets are 0-based cells, row * columns + column, over the grid's rows (the 5250 message
// row included). A field changed in the view carries Template bit 0x80.
//
// Binding: the core is the component that subscribes to the session (thread mode 4, priority
// 5), so its link to the session clears itself when the session goes. ceReadFields is the one
// notification that may arrive on another thread; its handler hands PutFields to the main
// thread through the dispatcher and waits for it.
//
// Threads: everything else runs on the main thread; nothing here locks.
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/session/IMacroEmulator.h"
#include "emulator/LocalFunctions.h"
#include "emulator/ScreenGrid.h"
#include "emulator/style/ScreenProps.h"
#include "emulator/ScreenViewport.h"
#include "engine/session/IOrvHotspotPress.h"
#include "engine/session/SessionSubscriptions.h"
#include "platform/Component.h"
#include "platform/ComponentLink.h"

namespace orv {

class TOrvComApi;
class IOrvHotspots;

// What the widget adds. Every hook does nothing by default, so the core works headless.
class EmulatorHooks {
public:
    virtual ~EmulatorHooks() = default;
    virtual void ShowCursor() {}
    virtual void HideCursor() {}
    // The cursor moved: erase the drawn one and draw it at the new cell, when shown.
    virtual void RedrawCursor() {}
    virtual void ShowRuler() {}
    virtual void HideRuler() {}
    virtual void SetRulerPos(CellPoint /*cell*/) {}
    // The screen control's own rebuild of the grid.
    virtual void BaseUpdateScreen(ScreenGrid& grid) { grid.UpdateScreen(); }
    // ceSessionDisconnected: the blink timer goes.
    virtual void StopBlinkTimer() {}
    // Called at ceScreenChanged, before the core takes the new screen (Refresh).
    virtual void ScreenChanged() {}
    // An AID key the emulator itself asks for (auto-enter, double click): true when sent.
    virtual bool AidKeyPressed(const std::string& /*aid*/) { return false; }
    // The session raised error on the attention key the core handed it, inside the handler:
    // the core then logs it and answers false. A caller that shows the session's errors as
    // they are rethrows here.
    virtual void SessionRaised(const std::string& /*aid*/, const std::exception& /*error*/) {}
    // The byte a hex entry built.
    virtual void KeyPressed(std::uint8_t /*byte*/) {}
    // The screen's field-change callback; null after a paste.
    virtual void FieldEdited(const TOrvField* /*field*/) {}
    // Whether edits may go to the session; false until the published control answers.
    virtual bool CanSendKeys() { return false; }
    // True when the widget refreshes the screen itself at ceScreenChanged (deferred updates).
    virtual bool OwnsRefresh() const { return false; }
    // Whether the control is enabled and visible: keys of a hidden control do nothing.
    virtual bool Usable() const { return true; }
    // The modifier keys held now (LocalShift bits).
    virtual std::uint8_t KeyboardShift() const { return 0; }
    // The clipboard's text in the display code page.
    virtual std::string ClipboardText() const { return {}; }
    virtual void CopyAppend() {}
    virtual void PrintScreen() {}
    // "Restore": the control refreshes itself from the session, later.
    virtual void PostRefresh() {}
    // The whole screen is painted again.
    virtual void RepaintScreen() {}
    // "ViewRuler": a shown ruler goes, else the style's ruler (a cross hair at least) shows.
    virtual void ToggleRuler() {}
};

// The modifier keys a local function runs with.
struct LocalShift {
    static constexpr std::uint8_t None = 0;
    static constexpr std::uint8_t Shift = 1;
    static constexpr std::uint8_t Alt = 2;
    static constexpr std::uint8_t Ctrl = 4;
};

// One key typed while the host holds the keyboard.
struct TypeAheadEntry {
    enum Kind : std::uint8_t { LocalFunction = 1, Character = 2, Aid = 4 };
    std::uint8_t kind = Character;
    std::string text;          // the function's name, the character, or the AID name
    std::uint8_t extra = 0;    // the shift state of a local function
};

class EmulatorCore final : public Component, public IKeyStringTarget, public IMacroEmulator {
public:
    static constexpr std::uint32_t kThreadMode = 4;
    static constexpr std::int32_t kPriority = 5;
    static constexpr int kTypeAheadSize = 20;
    static constexpr char kMnemonicEscape = '@';

    // grid, props and hooks outlive the core.
    EmulatorCore(ScreenGrid& grid, TScreenProps& props, EmulatorHooks* hooks = nullptr);
    ~EmulatorCore() override;

    // ---- What a macro records from and plays into ----
    Component& MacroComponent() override { return *this; }
    TOrvComApi* MacroSession() const override { return OrvCom(); }
    std::string GetTextAt(int row, int col, int count, bool showHidden) const override {
        return m_grid.GetTextAt(row, col, showHidden, false, false, count);
    }
    void PutFieldText(const TOrvField& field) override;
    // Character by character through KeyChar, as typed: braces and "@" are characters too.
    void TypeText(const std::string& text) override;

    // ---- Session ----
    void SetOrvCom(TOrvComApi* session);
    TOrvComApi* OrvCom() const { return m_orvCom.Get(); }
    void DetectTerminalType();
    const std::string& TerminalType() const { return m_terminalType; }
    bool IsConnected() const;
    // Stored here and handed to the bound session, which applies it to every new screen.
    void SetOrvHotSpots(IOrvHotspots* hotspots);
    IOrvHotspots* OrvHotSpots() const { return m_hotspots; }
    // The session's current screen into the grid, the cursor at the host's.
    void Refresh();

    // ---- Properties ----
    bool InsertMode() const { return m_insertMode; }
    void SetInsertMode(bool on);
    bool PCInsertMode() const { return m_pcInsertMode; }
    void SetPCInsertMode(bool on) { m_pcInsertMode = on; }
    bool InputInhibitEnabled() const { return m_inputInhibitEnabled; }
    void SetInputInhibitEnabled(bool on) { m_inputInhibitEnabled = on; }
    bool DisableKbdLockOnError = false;

    // ---- Input inhibit ----
    // error: an operator error number 0..29, or -1 for none.
    void SetInputInhibit(const std::string& text, int error);
    bool IsInputInhibited() const { return m_inhibited; }
    const std::string& InhibitText() const { return m_inhibitText; }
    bool LockedByError() const { return m_lockedByError; }
    bool HostBusy() const { return m_hostBusy; }

    // ---- Cursor ----
    int GetCursorPos() const override { return m_cursor; }
    int GetCursorRow() const { return m_cursor / Cols() + 1; }
    int GetCursorCol() const { return m_cursor % Cols() + 1; }
    int PreviousCursorPos() const { return m_prevCursor; }
    void SetCursorPos(int offset);
    void MoveCursor(int offset, bool wrap);
    CellPoint ClampOffset(int offset, bool wrap) const;
    void CursorRight() { MoveCursor(m_cursor + 1, true); }
    void NextField(bool skip);
    void PriorField();
    void FirstField(bool editable);
    void NextLine();

    // ---- Screen ----
    void UpdateScreen();
    int LastTypedCell() const { return m_lastTyped; }
    bool Edited() const { return m_edited; }
    void NotifyEdited(const TOrvField* field);

    // ---- Typing ----
    // The character route: needs a bound, connected session. ch is a display-set byte.
    bool KeyChar(std::uint8_t ch);
    void TypeChar(std::uint8_t ch);
    bool PutChar(std::uint8_t ch, int col, int row);
    bool CanEditAt(int col, int row, bool report);
    bool InsertAtCursor(int col, int row);
    void DeleteAt(int col, int row);
    // "HEXA": the next two characters are hex digits of one byte.
    void StartHexEntry();
    bool HexEntry() const { return m_hexEntry; }

    // ---- Session edits ----
    // Only with CanSendKeys: the view's changed fields into the input list.
    void PutFields();

    // ---- Local functions (EmulatorKeys.cpp) ----
    // The local-function table (LocalFunctions.h); names ignore case, an unknown name is typed.
    void RunLocalFunction(const std::string& name, std::uint8_t shift);
    // The keyboard hook's local-key route: false while the control is not usable.
    bool LocalKeyPressed(const std::string& name);
    // Keyboard reset: insert mode, type-ahead, the operator-error lock.
    void Reset();
    void EraseEof();
    // Field Exit, Field+ and Field-: erase, right-adjust, sign.
    void FieldAdjust(std::uint8_t sign, bool minus);
    // The clipboard's text over the input cells from the cursor or into the selection.
    void Paste();
    void Undo();
    bool HasUndo() const { return m_undo != nullptr; }
    // A press and release of the left button on a cell (0-based).
    // Press answers true when it took the press (a hotspot), so the screen's own must not run.
    bool MousePress(int col, int row);
    void MouseRelease(int col, int row);
    const TOrvHotSpotField* PressedHotspot() const { return m_pressedHotspot; }

    // ---- Type-ahead ----
    bool WaitingForUnlock() const { return m_waitingForUnlock; }
    void SetWaitingForUnlock(bool on) { m_waitingForUnlock = on; }
    int TypeAheadCount() const { return m_typeAheadCount; }
    const TypeAheadEntry& TypeAheadAt(int index) const { return m_typeAhead[static_cast<std::size_t>(index)]; }
    void ClearTypeAhead();
    void ReplayTypeAhead();

    // ---- AID keys and key strings (EmulatorAid.cpp) ----
    // Checks an AID key before it goes out: true when it may go now.
    bool AidKeyPressed(const std::string& aid);
    // Hands the edits over and sends the AID of that number (0 sends nothing).
    void SendAidNumber(int number);
    // An AID key by name (a double click, auto-enter, a caller): the checks, the edits written
    // back, and the session's SendAid; false when a check held it or the session refused.
    bool SendAttentionKey(const std::string& aid);
    // An AID key a keyboard map numbered (AttentionKeys), with the code events publish: the
    // same checks and edits, then the session's SendAttentionKey (number).
    bool SendAttentionKey(std::uint8_t number, const std::string& name);
    // Whether the last AID the session reports was sent here; reading clears the mark.
    bool TakeOwnAid();
    // The 5250 system request, with the command box when the session asks for one; the
    // command goes to the session through Deliver.
    bool SysReq();
    // Token syntax ("{ENTER}") or, with an '@' anywhere, mnemonic syntax ("@E").
    void SendKeys(const std::string& keys) override;
    void RunKeyList();
    const std::vector<std::string>& PendingKeys() const { return m_pendingKeys; }
    bool KeyListSuspended() const { return m_keysSuspended; }
    void SetKeyListSuspended(bool on) { m_keysSuspended = on; }
    bool CanSendKeys() { return m_hooks->CanSendKeys(); }

    // Events; the sender is the core (the widget relays them with itself).
    std::function<void(EmulatorCore&)> OnInputInhibitChange;
    std::function<void(EmulatorCore&)> OnInsertModeChange;
    std::function<void(EmulatorCore&)> OnCursorMove;
    std::function<void(EmulatorCore&)> OnCursorPos;
    std::function<void(EmulatorCore&, std::uint8_t)> OnKeyPressed;
    // Before an AID key is handled; clearing proceed drops the key.
    std::function<void(EmulatorCore&, const std::string&, bool& proceed)> OnAidKeyPressed;

protected:
    void Notification(Component& component, Operation operation) override;

private:
    SessionLink MakeSessionLink();
    void DoDisconnected(TOrvComApi& sender);
    void DoKbdUnLocked(TOrvComApi& sender);
    void DoScreenChanged(TOrvComApi& sender);
    void DoSendAid(TOrvComApi& sender);
    void DoReadFields(TOrvComApi& sender);

    int Cols() const;
    int Cells() const { return Cols() * m_grid.Rows(); }
    CellPoint CellOf(int offset) const;
    int OffsetOf(int col, int row) const { return row * Cols() + col; }
    int FirstOffset(const TOrvField& field) const { return OffsetOf(field.Col() - 1, field.Row() - 1); }
    int LastOffset(const TOrvField& field) const { return FirstOffset(field) + field.Len() - 1; }
    // The field of a cell of the screen (never the message line), or null.
    TOrvField* InputFieldAt(int offset) const;
    bool IsAttribute(int offset) const;
    std::uint8_t CharAt(int offset) const;
    void SetCharAt(int offset, std::uint8_t ch);
    bool InViewport(CellPoint cell) const;
    bool Is5250() const { return m_terminalType == "TN5250"; }
    bool Is3270Session() const;
    void Error(int number) { SetInputInhibit("X-LOCK", number); }
    bool CheckCharacter(const TOrvField& field, std::uint8_t ch, int offset);
    bool IsMaskChar(const TOrvField& field, std::uint8_t ch) const;
    int NextCell(int offset) const;
    int StepOverMask(int next, const TOrvField* field) const;
    bool FillsField(const TOrvField& field) const;
    void TypeHexDigit(std::uint8_t ch);
    void StoreTyped(int col, int row);
    void AfterTyping(int typed, const TOrvField* typedField, bool typedOnAttribute);
    const TOrvField* TabOrderSuccessor(const TOrvField& field) const;
    void FireCursorEvents();
    bool QueueTypeAhead(TypeAheadEntry::Kind kind, const std::string& text, std::uint8_t extra);
    bool HasSelection() const;
    // The local functions' own steps (LocalFunctions.h holds the table).
    void DeleteKey();
    void PrintScreenKey();
    void PriorFieldKey();
    void FieldExitKey();
    void BackSpaceKey();
    void FieldSignKey(bool minus);
    void EraseFieldKey();
    void FieldLastCellKey();
    friend std::span<const LocalFunction> LocalFunctions();
    void ExtendSelection(int dCol, int dRow);
    void LeftRight(bool select, int direction, std::uint8_t shift);
    void DupOrFieldMark(bool dup);
    void EmptyFieldEnd();
    void Home();
    bool CheckMandatory();
    // key: the AID's number, when it has one.
    bool CheckAidKey(const std::string& aid, std::optional<std::uint8_t> key);
    // How Deliver hands a key to the session.
    enum class Door : std::uint8_t {
        Named,          // SendAid (name): a key a caller named, read as the session reads names
        Numbered,       // SendAttentionKey (number): a key a keyboard map or the core numbered
        KeyString,      // SetAidKey (number): a key string's key, as the session's own strings send it
        SystemRequest,  // SystemRequest (command): the 5250 system request
    };
    // The one place the emulator hands an attention key to the session; the caller has written
    // the view's edits back and marked the key as its own where the widget must not write them
    // again. text: the key's name (SystemRequest: the command). A session that raises is
    // answered false, the error logged and handed to SessionRaised; a key string's key raises
    // to the caller, as the session's own key strings do.
    bool Deliver(Door door, std::uint8_t number, const std::string& text);
    void RunMnemonics(const std::string& keys);
    void RunToken(const std::string& name, int& fieldIndex);
    void MoveToInputField(int index);
    void RepaintButtonEdges(const TOrvHotSpotField& hotspot);

    ScreenGrid& m_grid;
    TScreenProps& m_props;
    EmulatorHooks* m_hooks;
    EmulatorHooks m_noHooks;
    SessionLink m_orvCom;
    IOrvHotspots* m_hotspots = nullptr;
    std::string m_terminalType = "TN3270";
    int m_sessionRows = 0;
    int m_sessionCols = 0;

    bool m_insertMode = false;
    bool m_pcInsertMode = false;
    bool m_inputInhibitEnabled = true;
    bool m_inhibited = false;
    std::string m_inhibitText;
    bool m_lockedByError = false;
    bool m_hostBusy = false;

    int m_cursor = 0;
    int m_prevCursor = 0;
    int m_lastTyped = 0;
    bool m_edited = false;

    std::array<TypeAheadEntry, kTypeAheadSize> m_typeAhead{};
    int m_typeAheadCount = 0;
    int m_typeAheadIndex = 0;
    bool m_waitingForUnlock = false;

    std::vector<std::string> m_pendingKeys;
    bool m_ownAid = false;  // an AID sent here, until the widget's ceSendAid handler reads it
    bool m_keysSuspended = false;

    std::unique_ptr<THostFields> m_undo;
    const TOrvHotSpotField* m_pressedHotspot = nullptr;
    int m_pressedUpdate = 0;
    bool m_keySelecting = false;
    CellPoint m_keySelStart{0, 0};
    CellPoint m_keySelEnd{0, 0};
    bool m_refreshing = false;

    bool m_hexEntry = false;
    int m_hexDigits = 0;  // digits held: 0 or 1
    std::uint8_t m_hexFirst = 0;
};

}  // namespace orv
