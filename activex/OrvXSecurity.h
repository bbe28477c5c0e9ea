#pragma once
// The security object: the FIPS mode of the TLS layer, process-wide (FipsMode), so every
// security object of the process sees the same mode. A switch the TLS layer cannot make fails
// with its own text and changes nothing; the mode is never merely noted.
//
// Threads: members on the apartment thread.
#include "OrvLib.h"
#include "activex/OrvLibModule.h"
#include "engine/net/FipsMode.h"
#include "platform/com/DispatchObject.h"

namespace orv::activex {

class TOrvXSecurity final : public com::DispatchObject<TOrvXSecurity, orvlib::IOrvXSecurity> {
public:
    static const com::CoclassDesc& Coclass() { return orvlib::OrvXSecurityCoclass(); }
    static com::ComPtr<com::IUnknown> Create(com::IUnknown* outer) {
        if (outer) throw com::OleError(CLASS_E_NOAGGREGATION, "The security object is not aggregated");
        com::ComPtr<com::IDispatch> made(com::New<TOrvXSecurity>());
        return com::ComPtr<com::IUnknown>(made);
    }

    bool GetFIPSMode() override { return FipsModeEnabled(); }
    void SetFIPSMode(bool value) override { SetFipsMode(value); }

private:
    com::ModuleReference m_hold{OrvLibModule()};
};

}  // namespace orv::activex
