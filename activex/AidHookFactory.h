#pragma once
// The keyboard hook control as the class table sees it. The control watches widgets, so it
// is made on the Qt side (activex/qt/OrvXAidHook.h); these declarations keep activex/ free
// of Qt.
#include "platform/com/Unknown.h"

namespace orv::activex {

// OrvXAidHook: made, aggregated when there is an outer, and initialised.
com::ComPtr<com::IUnknown> CreateAidHook(com::IUnknown* outer);
bool AidHookImplements(const com::IID& iid);

}  // namespace orv::activex
