#pragma once
// The terminal screen control: a visible control over the engine's TOrvEmulator, which draws
// the screen of a linked session control, takes keys through a linked keyboard hook and shows
// a linked hotspot set. Positions of GetText, SetText, RowColToPos and PosToPixelX/Y count
// from 1, CursorPos from 0. ScreenProps crosses as the binary style form, lower bound 1.
//
// One sink at a time for the five events. A linked status bar takes handlers of its own, so
// OnInputInhibitChange and OnInsertModeChange keep coming after a bar links.
//
// Without a QApplication on this thread the control cannot be made.
//
// Threads: members, widget and events on the GUI thread, which is the apartment's (the
// emulator subscribes to its session synchronously).
#include <cstdint>
#include <memory>
#include <string>

#include "OrvLib.h"
#include "activex/EventRelay.h"
#include "activex/OrvXControl.h"
#include "activex/PageIds.h"
#include "emulator/qt/OrvEmulator.h"

namespace orv::activex {

// DISPIDs of the screen's events (IOrvXEmulatorEvents).
enum EmulatorEventId : com::DISPID {
    kOnClick = 2,
    kOnDblClick = 3,
    kOnInputInhibitChange = 17,
    kOnInsertModeChange = 18,
    kOnCursorPos = 19,
};

class TOrvXEmulator final
    : public OrvXControl<TOrvXEmulator, orvlib::IOrvXEmulator, TOrvEmulator, com::IWidgetControl> {
public:
    static constexpr const char* kAboutLine = "Orvane Screen Emulator";
    static constexpr com::CLSID kPages[] = {kEmulatorPage};
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXEmulatorCoclass(); }
    // Fails with kNeedsApplicationText without a QApplication on this thread.
    static std::unique_ptr<TOrvEmulator> MakeComponent();
    static void* MakeWidget(void* parking);

    void BindEvents();
    ~TOrvXEmulator() override;

    com::HRESULT GetWidget(com::NativeWindow* id) override { return WidgetId(id); }

    void Paste() override { Current().Paste(); }
    bool GetIsInputInhibited() override { return Current().IsInputInhibited(); }
    bool GetInputInhibitEnabled() override { return Current().InputInhibitEnabled(); }
    void SetInputInhibitEnabled(bool value) override { Current().SetInputInhibitEnabled(value); }
    void Copy() override { Current().Copy(); }
    // The default queue; "No default printer" when there is none.
    void PrintScreen() override { static_cast<TOrvScreen&>(Current()).PrintScreen(); }
    void ShowEditor() override;
    bool GetFontAutoSize() override { return Current().ScreenProps().FontAutoSize(); }
    void SetFontAutoSize(bool value) override;
    std::int32_t GetLeftMargin() override { return Current().LeftMargin(); }
    void SetLeftMargin(std::int32_t value) override { Current().SetLeftMargin(value); }
    std::int32_t GetTopMargin() override { return Current().TopMargin(); }
    void SetTopMargin(std::int32_t value) override { Current().SetTopMargin(value); }
    bool ClassNameIs(const std::string& name) override;
    void AboutBox() override { OrvXControl::AboutBox(); }
    com::Variant GetScreenProps() override;
    // Any lower bound. Bytes that do not read fail with the reader's text and change nothing.
    void SetScreenProps(const com::Variant& value) override;
    bool GetInsertMode() override { return Current().InsertMode(); }
    void SetInsertMode(bool value) override { Current().SetInsertMode(value); }
    std::int32_t GetControlHandle() override { return OrvXControl::GetControlHandle(); }
    bool GetEnableSelection() override { return Current().EnableSelection(); }
    void SetEnableSelection(bool value) override { Current().SetEnableSelection(value); }
    void SetProfilesControl(const com::Variant& value) override;
    void SetTelnetControl(const com::Variant& value) override;
    void SetAidHookControl(const com::Variant& value) override;
    std::string GetStyleName() override { return Current().StyleName(); }
    void SetStyleName(const std::string& value) override { Current().SetStyleName(value); }
    void PutFields() override { Current().PutFields(); }
    std::string GetSubKey() override { return Current().StyleSubKey(); }
    void SetSubKey(const std::string& value) override { Current().SetStyleSubKey(value); }
    com::Variant AsVariant() override { return com::Variant(static_cast<com::IDispatch*>(this)); }
    void Refresh() override { Current().Refresh(); }
    std::int32_t GetCursorPos() override { return Current().GetCursorPos(); }
    void SetCursorPos(std::int32_t value) override { Current().SetCursorPos(value); }
    bool GetVisible() override;
    void SetVisible(bool value) override;
    void SetHotSpotsControl(const com::Variant& value) override;
    orvlib::TxRulerType GetRulerType() override;
    // Only the four ruler types; anything else fails with E_INVALIDARG.
    void SetRulerType(orvlib::TxRulerType value) override;
    std::int32_t GetErrorLine() override { return Current().Grid().ErrorLine(); }
    void SetErrorLine(std::int32_t value) override { Current().Grid().SetErrorLine(value); }
    bool GetDisableKbdLockOnError() override { return Current().DisableKbdLockOnError(); }
    void SetDisableKbdLockOnError(bool value) override { Current().SetDisableKbdLockOnError(value); }
    void SendKeys(const std::string& value) override { Current().SendKeys(value); }
    bool AidKeyPressed(const std::string& value) override { return Current().AidKeyPressed(value); }
    bool LocalKeyPressed(const std::string& value) override { return Current().LocalKeyPressed(value); }
    void SetControlHandle(std::int32_t value) override { OrvXControl::SetControlHandle(value); }
    std::string GetText(std::int32_t from, std::int32_t to, bool attr, bool eab, bool showHidden) override;
    void SetText(std::int32_t pos, const std::string& text) override;
    std::string GetText() override { return GetText(1, 0, false, false, true); }
    bool GetEnabled() override;
    void SetEnabled(bool value) override;
    bool GetFocusOnPaint() override { return Current().Grid().FocusOnPaint(); }
    void SetFocusOnPaint(bool value) override { Current().Grid().SetFocusOnPaint(value); }
    bool GetFocusOnClick() override { return Current().FocusOnClick(); }
    void SetFocusOnClick(bool value) override { Current().SetFocusOnClick(value); }
    bool GetFocusOnTab() override { return Current().FocusOnTab(); }
    void SetFocusOnTab(bool value) override { Current().SetFocusOnTab(value); }
    std::int32_t PosToPixelY(std::int32_t pos) override;
    std::int32_t PosToPixelX(std::int32_t pos) override;
    std::int32_t RowColToPos(std::int32_t row, std::int32_t col) override;
    std::int32_t GetRowHeight() override { return Current().RowHeight(); }
    std::string GetFontName() override { return Current().ScreenProps().Font().Name; }
    // A face that is not installed is fitted as the screen fits any face.
    void SetFontName(const std::string& value) override;
    void BeginUpdate() override { Current().BeginUpdate(); }
    void EndUpdate() override { Current().EndUpdate(); }
    void Blink() override { Current().Blink(); }
    orvlib::TxDblClkAction GetDblClkAction() override;
    void SetDblClkAction(orvlib::TxDblClkAction value) override;
    std::string GetDblClkAidKey() override { return Current().DblClkAidKey(); }
    void SetDblClkAidKey(const std::string& value) override { Current().SetDblClkAidKey(value); }

private:
    std::shared_ptr<EventRelay> m_relay;
};

}  // namespace orv::activex
