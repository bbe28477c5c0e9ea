#include "activex/ORV3270X.h"

#include "engine/base/TextCase.h"

namespace orv::activex {
namespace {

constexpr std::int32_t kLastTerminalType = orvlib::tt3278m5E;
constexpr std::int32_t kLastSSLMethod = orvlib::metTLS1;

}  // namespace

orvlib::ORV3270XTT TORV3270X::GetTerminalType() {
    return static_cast<orvlib::ORV3270XTT>(Current().TerminalType());
}

void TORV3270X::SetTerminalType(orvlib::ORV3270XTT value) {
    CheckEnumValue(value, 0, kLastTerminalType);
    Current().SetTerminalType(static_cast<TOrv3270TerminalType>(value));
}

bool TORV3270X::ClassNameIs(const std::string& name) {
    return SameText(Current().ClassName(), name);
}

orvlib::ORVXCP TORV3270X::GetCodePage() {
    try {
        return static_cast<orvlib::ORVXCP>(CodePageNumberOf(Current().CodePage()));
    } catch (const std::exception&) {
        return orvlib::cpDefault;
    }
}

void TORV3270X::SetCodePage(orvlib::ORVXCP value) { Current().SetCodePage(CodePageTextOf(value)); }

void TORV3270X::ShowEditor(std::int32_t handleParent) {
    Current().ShowEditor(reinterpret_cast<void*>(static_cast<std::intptr_t>(handleParent)));
}

void TORV3270X::SetProfilesControl(const com::Variant& value) {
    Current().SetOrvProfiles(LinkedComponent<TOrvProfiles>(value));
}

void TORV3270X::OnStartPage(com::ComPtr<com::IUnknown>& myScriptingContext) {
    m_page.OnStartPage(Current(), myScriptingContext.Get());
}

void TORV3270X::SetSocksInfo(std::int32_t iVersion, const std::string& sHost, std::int32_t iPort,
                             const std::string& sUserId, const std::string& sPassword) {
    ApplySocksInfo(Current().GetSocksInfo(), iVersion, sHost, iPort, sUserId, sPassword);
}

void TORV3270X::SetCertificateOptions(bool acceptSelfSigned, bool acceptExpired, bool acceptInvalidCA,
                                      bool acceptAnyInvalid, bool acceptNotValidYet, bool display) {
    Current().SetSSLVerifyFlags(CertificateFlagsOf(
        {acceptSelfSigned, acceptExpired, acceptInvalidCA, acceptAnyInvalid, acceptNotValidYet, display}));
}

orvlib::ORVSSLMethod TORV3270X::GetSSLMethod() { return static_cast<orvlib::ORVSSLMethod>(Current().SSLMethod()); }

void TORV3270X::SetSSLMethod(orvlib::ORVSSLMethod value) {
    CheckEnumValue(value, 0, kLastSSLMethod);
    Current().SetSSLMethod(static_cast<TOrvSSLMethod>(value));
}

com::ComPtr<com::IDispatch> TORV3270X::GetPrinter() {
    if (!m_printer) throw com::OleError(CLASS_E_CLASSNOTAVAILABLE, kNoPrinterText);
    return m_printer;
}

}  // namespace orv::activex
