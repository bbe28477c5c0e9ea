#pragma once
// The 3270 session control: a TN3270E display session (TOrv3270E) for clients of the
// library, on the shared session surface (OrvXComControl) with the Telnet settings both
// display controls share (OrvXTelnetControl), the 3270 settings, SOCKS and the printer
// control it holds.
#include <cstdint>
#include <string>

#include "OrvLib.h"
#include "activex/OrvXTelnetControl.h"
#include "activex/PageIds.h"
#include "engine/tn3270/Orv3270E.h"

namespace orv::activex {

class TORV3270X final : public OrvXTelnetControl<TORV3270X, orvlib::IORV3270X, TOrv3270E> {
public:
    static constexpr const char* kAboutLine = "Orvane TN3270E ActiveX Control";
    static constexpr com::CLSID kPages[] = {kConnectionPage};
    static const com::CoclassDesc& Coclass() { return orvlib::ORV3270XCoclass(); }
    static std::unique_ptr<TOrv3270E> MakeComponent() { return TOrvComApi::Make<TOrv3270E>(); }

    orvlib::ORV3270XTT GetTerminalType() override;
    // E_INVALIDARG outside tt3278m2..tt3278m5E; ignored while connected.
    void SetTerminalType(orvlib::ORV3270XTT value) override;
    bool GetExtended() override { return Current().Extended(); }
    void SetExtended(bool value) override { Current().SetExtended(value); }
    bool GetIsExtended() override { return Current().Tn3270eMode(); }
    void SetSocksInfo(std::int32_t iVersion, const std::string& sHost, std::int32_t iPort, const std::string& sUserId,
                      const std::string& sPassword) override;
    // The held printer control; with none held, a new 3287 control made through its class
    // row is held from then on.
    com::ComPtr<com::IDispatch> GetPrinter() override;
    void SetPrinter(const com::ComPtr<com::IDispatch>& value) override { m_printer = value; }

private:
    com::ComPtr<com::IDispatch> m_printer;
};

}  // namespace orv::activex
