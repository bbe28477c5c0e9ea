#pragma once
// The session's own setters, as the connection-string and profile mappings set them: each
// one the session's member with all its effects.
#include <cstdint>
#include <string>

#include "engine/session/OrvTelnet.h"
#include "engine/session/SessionValues.h"

namespace orv {

class SessionSettingsTarget final : public ISessionSettingsTarget {
public:
    explicit SessionSettingsTarget(TOrvTelnet& session) : m_session(session) {}

    void SetHost(const std::string& value) override { m_session.SetHost(value); }
    void SetPort(std::int32_t value) override { m_session.SetPort(value); }
    void SetDeviceName(const std::string& value) override { m_session.SetDeviceName(value); }
    void SetTerminalTypeName(const std::string& name) override { m_session.SetTerminalTypeName(name); }
    void SetDebug(bool value) override { m_session.SetDebug(value); }
    void SetCodePage(const std::string& value) override { m_session.SetCodePage(value); }
    void SetConversionTable(const std::string& name) override { m_session.SetConversionTable(name); }
    void SetUserId(const std::string& value) override { m_session.SetUserId(value); }
    void SetPassword(const std::string& value) override { m_session.SetPassword(value); }
    void SetReplInvalidCharWithNull(bool value) override { m_session.SetReplInvalidCharWithNull(value); }
    void SetUseLastLUName(bool value) override { m_session.SetUseLastLUName(value); }
    void SetAutoConnect(const std::string& text) override { m_session.SetAutoConnect(text); }
    void SetHotSpotList(const std::string& text) override { m_session.SetHotSpotList(text); }
    void SetScreenStyle(const std::string& text) override { m_session.SetScreenStyle(text); }
    void SetKbdProfile(const std::string& text) override { m_session.SetKbdProfile(text); }
    void SetWrapperList(const std::string& text) override { m_session.SetWrapperList(text); }

private:
    TOrvTelnet& m_session;
};

}  // namespace orv
