#pragma once
// The emulator control: the screen widget bound to a live session. The editing lives in
// EmulatorCore (emulator/); this class owns it and adds the drawn cursor, focus and the
// control's own events.
//
// The cursor is an XOR rectangle on the canvas, white. It carries a drawn flag: every cell
// painting takes it off first and puts it back after, so no painting leaves it half toggled;
// hiding it repaints its cell.
//
// Events $5B4 (show or hide the cursor) and $5B5 (repaint the cursor cell) are Qt events of
// the types kShowCursorEvent and kRepaintCursorEvent.
//
// Threads: the GUI thread only, as the screen.
#include <QEvent>
#include <QPointer>

#include <functional>
#include <string>

#include "emulator/EmulatorCore.h"
#include "emulator/qt/OrvScreen.h"

namespace orv {

class TOrvCustomEmulator : public TOrvScreen, private EmulatorHooks {
public:
    static constexpr QEvent::Type kShowCursorEvent = static_cast<QEvent::Type>(QEvent::User + 0x5B4);
    static constexpr QEvent::Type kRepaintCursorEvent = static_cast<QEvent::Type>(QEvent::User + 0x5B5);
    // $5B3: refresh from the session (posted by the local function "Restore").
    static constexpr QEvent::Type kRefreshEvent = static_cast<QEvent::Type>(QEvent::User + 0x5B3);

    // $5B4: LParam above 0 shows the cursor.
    class CursorEvent final : public QEvent {
    public:
        CursorEvent(QEvent::Type type, int lParam) : QEvent(type), LParam(lParam) {}
        int LParam;
    };

    using Notify = std::function<void(TOrvCustomEmulator&)>;

    explicit TOrvCustomEmulator(QWidget* parent = nullptr);
    ~TOrvCustomEmulator() override;

    EmulatorCore& Core() { return m_core; }
    const EmulatorCore& Core() const { return m_core; }
    // The component the emulator takes part in the component tree with.
    Component& AsComponent() { return m_core; }

    // ---- Session ----
    void SetOrvCom(TOrvComApi* session);
    TOrvComApi* OrvCom() const override { return m_core.OrvCom(); }
    void SetOrvHotSpots(IOrvHotspots* hotspots) { m_core.SetOrvHotSpots(hotspots); }
    IOrvHotspots* OrvHotSpots() const { return m_core.OrvHotSpots(); }
    bool IsConnectedScreen() const override { return m_core.IsConnected(); }

    // ---- Published properties ----
    bool InsertMode() const { return m_core.InsertMode(); }
    void SetInsertMode(bool on) { m_core.SetInsertMode(on); }
    bool PCInsertMode() const { return m_core.PCInsertMode(); }
    void SetPCInsertMode(bool on) { m_core.SetPCInsertMode(on); }
    bool InputInhibitEnabled() const { return m_core.InputInhibitEnabled(); }
    void SetInputInhibitEnabled(bool on) { m_core.SetInputInhibitEnabled(on); }
    bool DisableKbdLockOnError() const { return m_core.DisableKbdLockOnError; }
    void SetDisableKbdLockOnError(bool on) { m_core.DisableKbdLockOnError = on; }
    bool FocusOnTab() const { return m_focusOnTab; }
    void SetFocusOnTab(bool on) { m_focusOnTab = on; }
    Notify OnInputInhibitChange;
    Notify OnInsertModeChange;
    Notify OnCursorPos;
    // Not published: a status bar's own, each before its published event, so that linking a
    // bar takes no handler from the emulator's other listeners.
    Notify OnCursorMove;
    Notify OnBarInputInhibitChange;
    Notify OnBarInsertModeChange;
    std::function<void(TOrvCustomEmulator&, std::uint8_t)> OnKeyPressed;
    // FocusScreen's activation of a hosting frame; the component layer fills it.
    std::function<void()> OnActivateFrame;

    // ---- Cursor ----
    int GetCursorPos() const { return m_core.GetCursorPos(); }
    void SetCursorPos(int offset) { m_core.SetCursorPos(offset); }
    int GetCursorRow() const { return m_core.GetCursorRow(); }
    int GetCursorCol() const { return m_core.GetCursorCol(); }
    void SetCursorShown(bool show);
    bool CursorShown() const { return m_cursorShown; }
    // Whether the XOR cursor is on the canvas now, and where.
    bool CursorDrawn() const { return m_cursorDrawn; }
    const QRect& CursorRect() const { return m_cursorRect; }
    bool KeepCursor() const { return m_keepCursor; }

    // ---- Input ----
    void SetInputInhibit(const std::string& text, int error) { m_core.SetInputInhibit(text, error); }
    bool IsInputInhibited() const { return m_core.IsInputInhibited(); }
    // The character route from the keyboard hook: Unicode becomes a display-set byte of the
    // session's page; a character the page lacks is not typed.
    bool KeyChar(QChar ch);

    // ---- Screen ----
    void UpdateScreen() override;
    // The selection's text, else every row of the session's screen; each row ends in CR LF.
    std::string GetScreenText() const;
    bool CanMoveCursorWithClick() const override;
    bool ClickCell(int col, int row) override;
    void SelectAll();
    void Loaded();

    // ---- Overrides of the screen's hooks ----
    void ShowCursor() override;
    void HideCursor() override;
    void BeginCellPaint() override;
    void EndCellPaint() override;
    void UpdateCaret() override;
    void FocusScreen() override;

    // ---- Keys ----
    // Checks an AID before it goes out (true: it may go); the published control sends it.
    bool AidKeyPressed(const std::string& aid) override;
    // The keyboard hook's local-key route, with the modifier keys held now.
    virtual bool LocalKeyPressed(const std::string& name) { return m_core.LocalKeyPressed(name); }
    void RunLocalFunction(const std::string& name, std::uint8_t shift) { m_core.RunLocalFunction(name, shift); }
    void SendAidNumber(int number) { m_core.SendAidNumber(number); }
    void SendKeys(const std::string& keys) { m_core.SendKeys(keys); }
    void RunKeyList() { m_core.RunKeyList(); }
    void ReplayTypeAhead() { m_core.ReplayTypeAhead(); }
    virtual void Reset() { m_core.Reset(); }
    virtual void PutFields() { m_core.PutFields(); }
    virtual bool SysReq() { return m_core.SysReq(); }
    // False here: the published control answers bound and connected.
    bool CanSendKeys() override { return false; }
    void Paste() { m_core.Paste(); }
    void Undo() { m_core.Undo(); }
    std::function<void(TOrvCustomEmulator&, const std::string&, bool&)> OnAidKeyPressed;

protected:
    bool IsConnected() const override { return m_core.IsConnected(); }
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // $5B3; the published control refits and replays type-ahead too.
    virtual void RefreshFromSession() { m_core.Refresh(); }

private:
    // EmulatorHooks
    void RedrawCursor() override;
    void ShowRuler() override { TOrvScreen::ShowRuler(false); }
    void HideRuler() override { TOrvScreen::HideRuler(); }
    void SetRulerPos(CellPoint cell) override { TOrvScreen::SetRulerPos(cell); }
    void BaseUpdateScreen(ScreenGrid& grid) override;
    void StopBlinkTimer() override;
    void KeyPressed(std::uint8_t byte) override;
    bool Usable() const override { return isEnabled() && isVisible(); }
    std::uint8_t KeyboardShift() const override;
    std::string ClipboardText() const override;
    void CopyAppend() override { TOrvScreen::CopyAppend(); }
    void PrintScreen() override { TOrvScreen::PrintScreen(); }
    void PostRefresh() override;
    void RepaintScreen() override { Repaint(); }
    void ToggleRuler() override;

    bool CursorMayShow() const;
    QRect CursorRectFor(const QRect& cell) const;
    void XorCursor(const QRect& rect);

    EmulatorCore m_core;
    bool m_focusOnTab = true;
    bool m_cursorShown = false;
    bool m_keepCursor = false;
    bool m_focusing = false;
    bool m_hiding = false;
    bool m_cursorDrawn = false;
    bool m_cursorOffForPaint = false;
    QRect m_cursorRect;
    QPointer<QWidget> m_lastOtherFocus;
};

}  // namespace orv
