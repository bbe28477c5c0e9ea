#pragma once
// The settings both display session controls share over a Telnet session (TOrvTelnet): port,
// logging, code page, profile store, page hooks, keep-alive, TLS files and options. The 3270
// and the 5250 control derive from it with their own interface, which names these members
// with DISPIDs of its own.
//
// Threads: members on the apartment thread.
#include <cstdint>
#include <string>

#include "activex/AspPageHooks.h"
#include "activex/OrvXComControl.h"
#include "activex/OrvXSessionMembers.h"
#include "activex/SessionControlRules.h"
#include "engine/base/TextCase.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/session/SessionEditor.h"
#include "platform/com/OleControl.h"

namespace orv::activex {

inline constexpr std::int32_t kLastSSLMethod = orvlib::metTLS1;

template <class Derived, class Primary, class Engine>
class OrvXTelnetControl : public OrvXTelnetMembers<OrvXComControl<Derived, Primary, Engine>> {
public:
    std::string GetLocation() override { return this->Current().Location(); }
    void SetLocation(const std::string& value) override { this->Current().SetLocation(value); }
    bool ClassNameIs(const std::string& name) override { return SameText(this->Current().ClassName(), name); }
    std::int32_t GetXLockDelay() override { return this->Current().XLockDelay(); }
    void SetXLockDelay(std::int32_t value) override { this->Current().SetXLockDelay(value); }
    // A handle that names a widget of this process gets the editor embedded in it; 0, or any
    // other number, opens it as a dialog over the active window. The number is only looked up.
    void ShowEditor(std::int32_t handleParent) override {
        if (!SessionEditorInstalled()) throw com::OleError(E_FAIL, com::kNeedsDisplayText);
        const auto id = static_cast<com::NativeWindow>(static_cast<std::uint32_t>(handleParent));
        this->Current().ShowEditor(com::WidgetOfWindow(id));
    }
    std::string GetLastErrMsg() override { return this->Current().LastErrMsg(); }
    void CloseEditor(bool applyChanges) override { this->Current().CloseEditor(applyChanges); }
    bool GetKeepAlive() override { return this->Current().KeepAlive(); }
    void SetKeepAlive(bool value) override { this->Current().SetKeepAlive(value); }
    void OnStartPage(com::ComPtr<com::IUnknown>& myScriptingContext) override {
        m_page.OnStartPage(this->Current(), myScriptingContext.Get());
    }
    void OnEndPage() override { m_page.OnEndPage(this->Current()); }
    com::Variant AsVariant() override { return com::Variant(static_cast<com::IDispatch*>(this)); }
    bool GetSSL() override { return this->Current().SSL(); }
    void SetSSL(bool value) override { this->Current().SetSSL(value); }
    void SetCertificateOptions(bool acceptSelfSigned, bool acceptExpired, bool acceptInvalidCA, bool acceptAnyInvalid,
                               bool acceptNotValidYet, bool display) override {
        this->Current().SetSSLVerifyFlags(CertificateFlagsOf(
            {acceptSelfSigned, acceptExpired, acceptInvalidCA, acceptAnyInvalid, acceptNotValidYet, display}));
    }
    orvlib::ORVSSLMethod GetSSLMethod() override {
        return static_cast<orvlib::ORVSSLMethod>(this->Current().SSLMethod());
    }
    // E_INVALIDARG outside metSSL23..metTLS1.
    void SetSSLMethod(orvlib::ORVSSLMethod value) override {
        CheckEnumValue(value, 0, kLastSSLMethod);
        this->Current().SetSSLMethod(static_cast<TOrvSSLMethod>(value));
    }
    std::string GetSSLCertFile() override { return this->Current().SSLCertFile(); }
    void SetSSLCertFile(const std::string& value) override { this->Current().SetSSLCertFile(value); }
    // A secret is never read back.
    std::string GetSSLCertPassword() override { return {}; }
    void SetSSLCertPassword(const std::string& value) override { this->Current().SetSSLCertPassword(value); }
    std::string GetSSLKeyFile() override { return this->Current().SSLKeyFile(); }
    void SetSSLKeyFile(const std::string& value) override { this->Current().SetSSLKeyFile(value); }
    std::string GetSSLRootCertFile() override { return this->Current().SSLRootCertFile(); }
    void SetSSLRootCertFile(const std::string& value) override { this->Current().SetSSLRootCertFile(value); }

protected:
    OrvXTelnetControl() = default;

private:
    AspPageHooks m_page;
};

}  // namespace orv::activex
