#pragma once
// The status bar control: a visible control over the engine's TOrvStatusBar, which shows what
// a linked session control and a linked screen control report. Font is an OLE font object
// over the bar's own font: changes made through it reach the bar at once; put and putref copy
// another font's attributes into the bar. The control has no events.
//
// Without a QApplication on this thread the control cannot be made.
//
// Threads: members and widget on the GUI thread, which is the apartment's.
#include <cstdint>
#include <memory>
#include <string>

#include "OrvLib.h"
#include "activex/OrvXControl.h"
#include "emulator/qt/OrvStatusBar.h"

namespace orv::activex {

class TOrvXStatusBar final
    : public OrvXControl<TOrvXStatusBar, orvlib::IOrvXStatusBar, TOrvStatusBar, com::IWidgetControl> {
public:
    static constexpr const char* kAboutLine = "Orvane StatusBar";
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXStatusBarCoclass(); }
    static std::unique_ptr<TOrvStatusBar> MakeComponent();
    static void* MakeWidget(void* parking);

    void BindEvents();
    ~TOrvXStatusBar() override;

    com::HRESULT GetWidget(com::NativeWindow* id) override { return WidgetId(id); }

    void AboutBox() override { OrvXControl::AboutBox(); }
    bool GetVisible() override;
    void SetVisible(bool value) override;
    com::ComPtr<com::IDispatch> GetFont() override;
    // An object that is no font fails with DISP_E_TYPEMISMATCH.
    void SetFont(const com::ComPtr<com::IDispatch>& value) override;
    void SetRefFont(const com::ComPtr<com::IDispatch>& value) override { SetFont(value); }
    bool ClassNameIs(const std::string& name) override;
    void SetTelnetControl(const com::Variant& value) override;
    void SetEmulatorControl(const com::Variant& value) override;
    com::Variant AsVariant() override { return com::Variant(static_cast<com::IDispatch*>(this)); }
    std::int32_t GetControlHandle() override { return OrvXControl::GetControlHandle(); }
    void SetControlHandle(std::int32_t value) override { OrvXControl::SetControlHandle(value); }
};

}  // namespace orv::activex
