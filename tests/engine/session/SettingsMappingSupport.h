/*
 * Lets tests run the settings mapping against a recorder and compare the outcome as plain strings.
 * The mapping calls the recorder through ISessionSettingsTarget; each setter stores its value in
 * values and then appends an entry to calls, so a test can check the end state, the order, or
 * both. TelnetSettings is a plain object the mapping fills beside those setters, so
 * TelnetSettingsText turns it into a text of its own.
 */
#pragma once
// The settings mapping without a session: a recording stand-in for the session's setters,
// and the Telnet settings as text, so that a comparison shows which setting moved.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/OrvExceptions.h"
#include "engine/session/SessionValues.h"
#include "engine/session/TelnetSettings.h"
#include "platform/Format.h"

namespace orv::test {

// Every setter call is noted in order and kept as a value, so a test sees what was set and
// when, and can build or save from it again.
class RecordingSessionSettings final : public ISessionSettingsTarget {
public:
    // The names SetTerminalTypeName accepts; a test that wants a refusal uses a name outside this
    // list, such as IBM-9999.
    static constexpr std::array<std::string_view, 3> kTerminals{"IBM-3278-2-E", "IBM-3278-4", "IBM-3179-2"};

    SessionValues values;
    std::vector<std::string> calls;  // "Name=value", in the order made

    // The assignment is itself the argument, so the value is stored first and the noted text comes
    // from the stored field.
    void SetHost(const std::string& value) override { Note("Host", values.Host = value); }
    void SetPort(std::int32_t value) override { Note("Port", std::to_string(values.Port = value)); }
    void SetDeviceName(const std::string& value) override { Note("DeviceName", values.DeviceName = value); }
    void SetTerminalTypeName(const std::string& name) override {
        // The check comes before the assignment and the note, so a refused name leaves values and
        // calls as they were, and the last entry is still that of the setter before it.
        if (std::find(kTerminals.begin(), kTerminals.end(), name) == kTerminals.end()) {
            throw EParameterError("Invalid terminal type");
        }
        Note("Terminal", values.StoredTerminalTypeName = name);
    }
    void SetDebug(bool value) override { Note("Debug", Flag(values.Debug = value)); }
    void SetCodePage(const std::string& value) override { Note("CodePage", values.CodePage = value); }
    void SetConversionTable(const std::string& name) override { Note("Table", values.ConversionTable = name); }
    void SetUserId(const std::string& value) override { Note("UserId", values.UserId = value); }
    void SetPassword(const std::string& value) override { Note("Password", values.Password = value); }
    void SetReplInvalidCharWithNull(bool value) override { Note("Repl", Flag(values.ReplInvalidCharWithNull = value)); }
    void SetUseLastLUName(bool value) override { Note("LastLU", Flag(values.UseLastLUName = value)); }
    void SetAutoConnect(const std::string& text) override { Note("AutoConnect", values.AutoConnect = text); }
    void SetHotSpotList(const std::string& text) override { Note("HotSpots", values.HotSpotList = text); }
    void SetScreenStyle(const std::string& text) override { Note("Style", values.ScreenStyle = text); }
    void SetKbdProfile(const std::string& text) override { Note("Kbd", values.KbdProfile = text); }
    void SetWrapperList(const std::string& text) override { Note("Wrappers", values.WrapperList = text); }

    // The calls from the n-th on, joined by "|".
    std::string CallsFrom(std::size_t n) const {
        std::string text;
        // The bar goes in front of each entry but the first one taken: with calls A, B, C and n =
        // 1 the result is "B|C". An n at or past the end skips the loop and gives an empty string.
        for (std::size_t i = n; i < calls.size(); ++i) text += (i == n ? "" : "|") + calls[i];
        return text;
    }

private:
    static std::string Flag(bool value) { return value ? "1" : "0"; }
    void Note(std::string_view name, const std::string& value) { calls.push_back(std::string(name) + "=" + value); }
};

inline std::string TelnetSettingsText(const TelnetSettings& s) {
    const TlsSettings& tls = s.Tls;
    const SocksInfo& socks = s.Socks;
    const QelmAgentSettings& q = s.Qelm;
    // One line per group, so a failed comparison points at the group that differs. Passwords are
    // written out as well, so a lost one shows up too.
    std::string text = Format("SSL %d %s %s %s %s %s %u %d\n", s.SSL, std::string(SSLMethodText(tls.SSLMethod)).c_str(),
                              tls.SSLRootCertFile.c_str(), tls.SSLCertFile.c_str(), tls.SSLKeyFile.c_str(),
                              tls.SSLCertPassword.c_str(), tls.SSLVerifyFlags.Bits(), tls.SSLEnableDialogs);
    text += Format("Gateway %d %s %s %s %s %d\n", s.Gateway.IsHTTPGateway, s.Gateway.GatewayIP.c_str(),
                   s.Gateway.GatewayPort.c_str(), s.GatewayUserName.c_str(), s.GatewayPassword.c_str(), s.GatewayEnabled);
    text += Format("Socks %d %s %d %d %s %s\n", static_cast<int>(socks.Version), socks.Host.c_str(), socks.Port,
                   static_cast<int>(socks.Authentication), socks.UserName.c_str(), socks.Password.c_str());
    // Load() takes the plain value out of the wrapped fields, as the printf-style placeholders
    // need.
    text += Format("KeepAlive %d %d Extended %d\n", s.KeepAlive.Load(), s.KeepAliveTime.Load(), s.Extended.Load());
    text += Format("Qelm %d %s %s %s\n", q.IsQelmClient, q.QelmAgentID.c_str(), q.QelmAgentName.c_str(),
                   q.QelmConnectionKey.c_str());
    text += Format("Suffix %d HllApi %d %c\n", static_cast<int>(s.SuffixType.Load()), s.HllApiAutoShortName.Load(),
                   s.HllApiPreferredShortName.Load());
    return text;
}

}  // namespace orv::test
