#pragma once
// The terminal screen and status bar controls as the class table sees them. Their components
// are widgets, so the controls are made on the Qt side (activex/qt/); these declarations keep
// activex/ free of Qt.
#include "platform/com/Unknown.h"

namespace orv::activex {

// OrvXEmulator and OrvXStatusBar: made, aggregated when there is an outer, and initialised.
com::ComPtr<com::IUnknown> CreateEmulator(com::IUnknown* outer);
bool EmulatorImplements(const com::IID& iid);
com::ComPtr<com::IUnknown> CreateStatusBar(com::IUnknown* outer);
bool StatusBarImplements(const com::IID& iid);

}  // namespace orv::activex
