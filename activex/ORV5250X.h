#pragma once
// The 5250 session control: a TN5250 display session (TOrv5250) for clients of the library,
// on the shared session surface with the Telnet settings both display controls share, the
// sign-on values sent in NEW-ENVIRON, the 5250 terminal types, field filtering, the
// certificate flags one by one and the two message-waiting events.
#include <cstdint>
#include <string>

#include "OrvLib.h"
#include "activex/OrvXTelnetControl.h"
#include "activex/PageIds.h"
#include "engine/tn5250/Orv5250.h"

namespace orv::activex {

// DISPIDs of the 5250 control's own events (IORVXEvents).
enum MessageWaitingEventId : com::DISPID {
    kOnMessageWaitingOn = 201,
    kOnMessageWaitingOff = 202,
};

class TORV5250X final : public OrvXTelnetControl<TORV5250X, orvlib::IORV5250X, TOrv5250> {
public:
    static constexpr const char* kAboutLine = "Orvane TN5250E ActiveX Control";
    static constexpr com::CLSID kPages[] = {kConnectionPage};
    static const com::CoclassDesc& Coclass() { return orvlib::ORV5250XCoclass(); }
    static std::unique_ptr<TOrv5250> MakeComponent() { return TOrvComApi::Make<TOrv5250>(); }

    // The session surface's events, then the message-waiting light.
    void BindEvents();

    std::string GetUserId() override { return Current().UserId(); }
    void SetUserId(const std::string& value) override { Current().SetUserId(value); }
    // A secret is never read back.
    std::string GetPassword() override { return {}; }
    void SetPassword(const std::string& value) override { Current().SetPassword(value); }
    std::string GetRandomSeed() override { return Current().RandomSeed(); }
    orvlib::ORV5250XTT GetTerminalType() override;
    // E_INVALIDARG outside 0..8 (the four named types and the five unnamed ones); ignored while
    // connected.
    void SetTerminalType(orvlib::ORV5250XTT value) override;
    bool GetExcludeEmptyFields() override { return Current().ExcludeEmptyFields(); }
    void SetExcludeEmptyFields(bool value) override { Current().SetExcludeEmptyFields(value); }
    bool GetSSLDisplay() override { return Flag(TOrvSSLVerifyFlags::sslDisplay); }
    void SetSSLDisplay(bool value) override { SetFlag(TOrvSSLVerifyFlags::sslDisplay, value); }
    bool GetSSLAcceptSelfSigned() override { return Flag(TOrvSSLVerifyFlags::sslAcceptSelfSigned); }
    void SetSSLAcceptSelfSigned(bool value) override { SetFlag(TOrvSSLVerifyFlags::sslAcceptSelfSigned, value); }
    bool GetSSLAcceptExpired() override { return Flag(TOrvSSLVerifyFlags::sslAcceptExpired); }
    void SetSSLAcceptExpired(bool value) override { SetFlag(TOrvSSLVerifyFlags::sslAcceptExpired, value); }
    bool GetSSLAcceptNotYetValid() override { return Flag(TOrvSSLVerifyFlags::sslAcceptNotYetValid); }
    void SetSSLAcceptNotYetValid(bool value) override { SetFlag(TOrvSSLVerifyFlags::sslAcceptNotYetValid, value); }
    bool GetSSLAcceptInvalid() override { return Flag(TOrvSSLVerifyFlags::sslAcceptInvalid); }
    void SetSSLAcceptInvalid(bool value) override { SetFlag(TOrvSSLVerifyFlags::sslAcceptInvalid, value); }
    bool GetSSLAcceptInvalidCA() override { return Flag(TOrvSSLVerifyFlags::sslAcceptInvalidCA); }
    void SetSSLAcceptInvalidCA(bool value) override { SetFlag(TOrvSSLVerifyFlags::sslAcceptInvalidCA, value); }
    bool GetSSLEnableDialogs() override { return Current().SSLEnableDialogs(); }
    void SetSSLEnableDialogs(bool value) override { Current().SetSSLEnableDialogs(value); }

private:
    bool Flag(TOrvSSLVerifyFlags flag) { return Current().SSLVerifyFlags().Contains(flag); }
    void SetFlag(TOrvSSLVerifyFlags flag, bool on);
};

}  // namespace orv::activex
