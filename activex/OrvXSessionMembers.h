#pragma once
// Members that controls over different interfaces share with the same meaning: the
// connection members every session control has, and the Telnet settings the display and the
// printer session controls have. Each interface gives them DISPIDs of its own, and some
// interfaces lack one of them, so they are written once here, over any control base, and
// override a member of the control's interface only where that interface declares it.
//
// Threads: members on the apartment thread.
#include <cstdint>
#include <exception>
#include <string>

#include "OrvLib.h"
#include "activex/OrvXControl.h"
#include "activex/SessionControlRules.h"
#include "engine/profiles/OrvProfiles.h"

namespace orv::activex {

template <class Base>
class OrvXConnectMembers : public Base {
public:
    void Connect() { this->Current().Connect(); }
    void Disconnect() { this->Current().Disconnect(); }
    std::string GetHost() { return this->Current().GetHost(); }
    void SetHost(const std::string& value) { this->Current().SetHost(value); }
    bool IsConnected() { return this->Current().IsConnected(); }

protected:
    OrvXConnectMembers() = default;
};

template <class Base>
class OrvXTelnetMembers : public Base {
public:
    std::int32_t GetPort() { return this->Current().GetPort(); }
    void SetPort(std::int32_t value) { this->Current().SetPort(value); }
    bool GetDebug() { return this->Current().Debug(); }
    void SetDebug(bool value) { this->Current().SetDebug(value); }
    std::string GetDebugDir() { return this->Current().DebugDir(); }
    void SetDebugDir(const std::string& value) { this->Current().SetDebugDir(value); }
    std::string GetConversionTable() { return this->Current().GetConversionTable(); }
    void SetConversionTable(const std::string& value) { this->Current().SetConversionTable(value); }
    std::string GetDeviceName() { return this->Current().GetDeviceName(); }
    void SetDeviceName(const std::string& value) { this->Current().SetDeviceName(value); }
    // Never fails: a text without a number reads as 0.
    orvlib::ORVXCP GetCodePage() {
        try {
            return static_cast<orvlib::ORVXCP>(CodePageNumberOf(this->Current().CodePage()));
        } catch (const std::exception&) {
            return orvlib::cpDefault;
        }
    }
    void SetCodePage(orvlib::ORVXCP value) { this->Current().SetCodePage(CodePageTextOf(value)); }
    void SetProfilesControl(const com::Variant& value) {
        this->Current().SetOrvProfiles(LinkedComponent<TOrvProfiles>(value));
    }
    std::string GetSubKey() { return this->Current().GetSubKey(); }
    void SetSubKey(const std::string& value) { this->Current().SetSubKey(value); }

protected:
    OrvXTelnetMembers() = default;
};

}  // namespace orv::activex
