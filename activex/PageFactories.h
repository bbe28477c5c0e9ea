#pragma once
// The factories of the library's property pages. Pages are forms, so they are made on the Qt
// side (activex/qt/); the class table reaches them through these declarations. Pages are not
// aggregated: an outer object fails with CLASS_E_NOAGGREGATION.
#include "platform/com/Unknown.h"

namespace orv::activex {

// "Keyboard Mapping" of the keyboard hook control (kAidHookPage).
com::ComPtr<com::IUnknown> CreateAidHookPage(com::IUnknown* outer);
// "Connection Setting" of the display session controls (kConnectionPage).
com::ComPtr<com::IUnknown> CreateTelnetPage(com::IUnknown* outer);
// "Printer Setup" of the 3287 control (kPrinterPage3287) and of the 3812 control (kPrinterPage3812).
com::ComPtr<com::IUnknown> CreatePrinterPage3287(com::IUnknown* outer);
com::ComPtr<com::IUnknown> CreatePrinterPage3812(com::IUnknown* outer);
// "Hot Spots Settings" of the hotspot control (kHotSpotsPage).
com::ComPtr<com::IUnknown> CreateHotSpotsPage(com::IUnknown* outer);
// "Screen Settings" of the screen control (kEmulatorPage).
com::ComPtr<com::IUnknown> CreateEmulatorPage(com::IUnknown* outer);
// "Printer Setup" of the LPD control, on its default queue's printer (kLpdPrinterPage).
com::ComPtr<com::IUnknown> CreateLpdPrinterPage(com::IUnknown* outer);

}  // namespace orv::activex
