#pragma once
// The 3287 printer control: a TN3270E printer session (TOrv3287) for clients of the library,
// with how it attaches to the host and the document waits on the session's own wait object.
#include <cstdint>

#include "OrvLib.h"
#include "activex/OrvXPrinterControl.h"
#include "activex/PageIds.h"
#include "printing/tn3287/Orv3287.h"

namespace orv::activex {

// DISPIDs of IOrv3287XEvents.
struct Orv3287EventIds {
    static constexpr com::DISPID kOnStartDocument = 1;
    static constexpr com::DISPID kOnEndDocument = 2;
    static constexpr com::DISPID kOnDataAvailable = 3;
    static constexpr com::DISPID kOnConnect = 4;
    static constexpr com::DISPID kOnConnectionFail = 5;
    static constexpr com::DISPID kOnDisconnect = 6;
};

class TOrv3287X final : public OrvXPrinterControl<TOrv3287X, orvlib::IOrv3287X, TOrv3287, Orv3287EventIds> {
public:
    static constexpr const char* kAboutLine = "Orvane TN3287E ActiveX Control";
    static constexpr com::CLSID kPages[] = {kPrinterPage3287};
    static const com::CoclassDesc& Coclass() { return orvlib::Orv3287XCoclass(); }
    static std::unique_ptr<TOrv3287> MakeComponent() { return TOrvComApi::Make<TOrv3287>(); }

    orvlib::TxAttachMode GetAttachMode() override { return static_cast<orvlib::TxAttachMode>(Current().AttachMode()); }
    // E_INVALIDARG outside amDirect..amAssociate.
    void SetAttachMode(orvlib::TxAttachMode value) override {
        CheckEnumValue(value, 0, orvlib::amAssociate);
        Current().SetAttachMode(static_cast<TOrvAttachMode>(value));
    }
    // The waits pump the apartment's calls, so a sink may wait from inside a document event.
    bool WaitForStartDoc(std::int32_t timeOut) override { return Current().Sync().WaitForStartDoc(timeOut); }
    bool WaitForEndDoc(std::int32_t timeOut) override { return Current().Sync().WaitForEndDoc(timeOut); }
    bool WaitForData(std::int32_t timeOut) override { return Current().Sync().WaitForData(timeOut); }
};

}  // namespace orv::activex
