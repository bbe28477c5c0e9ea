#pragma once
// The 3270 session control: a TN3270E display session (TOrv3270E) for clients of the
// library, on the shared session surface (OrvXComControl) with the 3270 settings, the page
// hooks, the certificate and SOCKS settings and the printer control it holds.
#include <cstdint>
#include <string>

#include "OrvLib.h"
#include "activex/AspPageHooks.h"
#include "activex/OrvXComControl.h"
#include "activex/PageIds.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/tn3270/Orv3270E.h"

namespace orv::activex {

class TORV3270X final : public OrvXComControl<TORV3270X, orvlib::IORV3270X, TOrv3270E> {
public:
    static constexpr const char* kAboutLine = "Orvane TN3270E ActiveX Control";
    static constexpr com::CLSID kPages[] = {kConnectionPage};
    // What a Printer get answers while the library has no 3287 control.
    static constexpr const char* kNoPrinterText = "The printer session control Orv3287X is not available";
    static const com::CoclassDesc& Coclass() { return orvlib::ORV3270XCoclass(); }
    static std::unique_ptr<TOrv3270E> MakeComponent() { return TOrvComApi::Make<TOrv3270E>(); }

    std::int32_t GetPort() override { return Current().GetPort(); }
    void SetPort(std::int32_t value) override { Current().SetPort(value); }
    bool GetDebug() override { return Current().Debug(); }
    void SetDebug(bool value) override { Current().SetDebug(value); }
    std::string GetDebugDir() override { return Current().DebugDir(); }
    void SetDebugDir(const std::string& value) override { Current().SetDebugDir(value); }
    std::string GetConversionTable() override { return Current().GetConversionTable(); }
    void SetConversionTable(const std::string& value) override { Current().SetConversionTable(value); }
    orvlib::ORV3270XTT GetTerminalType() override;
    // E_INVALIDARG outside tt3278m2..tt3278m5E; ignored while connected.
    void SetTerminalType(orvlib::ORV3270XTT value) override;
    std::string GetDeviceName() override { return Current().GetDeviceName(); }
    void SetDeviceName(const std::string& value) override { Current().SetDeviceName(value); }
    bool GetExtended() override { return Current().Extended(); }
    void SetExtended(bool value) override { Current().SetExtended(value); }
    std::string GetLocation() override { return Current().Location(); }
    void SetLocation(const std::string& value) override { Current().SetLocation(value); }
    bool GetIsExtended() override { return Current().Tn3270eMode(); }
    bool ClassNameIs(const std::string& name) override;
    // Never fails: a text without a number reads as 0.
    orvlib::ORVXCP GetCodePage() override;
    void SetCodePage(orvlib::ORVXCP value) override;
    std::int32_t GetXLockDelay() override { return Current().XLockDelay(); }
    void SetXLockDelay(std::int32_t value) override { Current().SetXLockDelay(value); }
    void ShowEditor(std::int32_t handleParent) override;
    void SetProfilesControl(const com::Variant& value) override;
    std::string GetSubKey() override { return Current().GetSubKey(); }
    void SetSubKey(const std::string& value) override { Current().SetSubKey(value); }
    std::string GetLastErrMsg() override { return Current().LastErrMsg(); }
    void CloseEditor(bool applyChanges) override { Current().CloseEditor(applyChanges); }
    bool GetKeepAlive() override { return Current().KeepAlive(); }
    void SetKeepAlive(bool value) override { Current().SetKeepAlive(value); }
    void OnStartPage(com::ComPtr<com::IUnknown>& myScriptingContext) override;
    void OnEndPage() override { m_page.OnEndPage(Current()); }
    void SetSocksInfo(std::int32_t iVersion, const std::string& sHost, std::int32_t iPort, const std::string& sUserId,
                      const std::string& sPassword) override;
    com::Variant AsVariant() override { return com::Variant(static_cast<com::IDispatch*>(this)); }
    bool GetSSL() override { return Current().SSL(); }
    void SetSSL(bool value) override { Current().SetSSL(value); }
    void SetCertificateOptions(bool acceptSelfSigned, bool acceptExpired, bool acceptInvalidCA, bool acceptAnyInvalid,
                               bool acceptNotValidYet, bool display) override;
    orvlib::ORVSSLMethod GetSSLMethod() override;
    // E_INVALIDARG outside metSSL23..metTLS1.
    void SetSSLMethod(orvlib::ORVSSLMethod value) override;
    // The held printer control; CLASS_E_CLASSNOTAVAILABLE while none is held.
    com::ComPtr<com::IDispatch> GetPrinter() override;
    void SetPrinter(const com::ComPtr<com::IDispatch>& value) override { m_printer = value; }
    std::string GetSSLCertFile() override { return Current().SSLCertFile(); }
    void SetSSLCertFile(const std::string& value) override { Current().SetSSLCertFile(value); }
    // A secret is never read back.
    std::string GetSSLCertPassword() override { return {}; }
    void SetSSLCertPassword(const std::string& value) override { Current().SetSSLCertPassword(value); }
    std::string GetSSLKeyFile() override { return Current().SSLKeyFile(); }
    void SetSSLKeyFile(const std::string& value) override { Current().SetSSLKeyFile(value); }
    std::string GetSSLRootCertFile() override { return Current().SSLRootCertFile(); }
    void SetSSLRootCertFile(const std::string& value) override { Current().SetSSLRootCertFile(value); }

private:
    AspPageHooks m_page;
    com::ComPtr<com::IDispatch> m_printer;
};

}  // namespace orv::activex
