/*
 * Sets up a Telnet session with distinctive values and turns a session's settings back into
 * labelled text, so that two sessions compare as two strings. SetEveryTelnetSetting writes through
 * the session's setters, and the snapshot functions read through its getters. A setting that is
 * added to the profile has to go into the setter and into a snapshot, or a round trip that loses
 * it goes unnoticed.
 */
#pragma once
// Sessions with every profile setting away from its default, and those settings as text,
// so that a round trip compares in one assertion and a difference shows which setting moved.
#include <string>

#include "engine/session/OrvTelnet.h"
#include "platform/Format.h"

namespace orv::test {

inline constexpr const char* kFixedProfileId = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

// Every setting of the Telnet part away from its default, with a fixed profile Id.
inline void SetEveryTelnetSetting(TOrvTelnet& s, const std::string& terminal) {
    // This must stay the first call. SetXml reads a whole document and resets some settings the
    // document lacks, such as Extended and the code page, so a later call would undo the setters
    // below.
    s.SetXml(std::string("<Connection Id=\"") + kFixedProfileId + "\"/>");
    s.SetConnectionName("Full & <profile>");
    // Holds a single byte above 0x7F and double quotes, so that both the encoding and the escaping
    // of attribute values are exercised.
    s.SetDesc("D\xE9scription \"quoted\"");
    s.SetHost("main.example");
    s.SetPort(992);
    s.SetDeviceName("LU01");
    // Two backups with different ports, the second without a device name, so that a mixed-up order
    // or a dropped empty value shows in the snapshot.
    s.AddHost("backup1", "LU02", 2023);
    s.AddHost("backup2", "", 23);
    s.SetSSL(true);
    s.SetSSLMethod(TOrvSSLMethod::metTLS1);
    s.SetSSLRootCertFile("root.pem");
    s.SetSSLCertFile("cert.pem");
    s.SetSSLKeyFile("key.pem");
    s.SetSSLCertPassword("tls-secret");
    s.SetSSLVerifyFlags({TOrvSSLVerifyFlags::sslDisplay, TOrvSSLVerifyFlags::sslAcceptExpired,
                          TOrvSSLVerifyFlags::sslAcceptInvalidCA});
    s.SetSSLEnableDialogs(false);
    s.SetIsHTTPGateway(false);
    s.SetGatewayIP("gw.example");
    s.SetGatewayPort("8023");
    s.SetGatewayUserName("gwuser");
    s.SetGatewayPassword("gw-secret");
    s.SetQelmSettings({true, "agent-1", "Agent One", "key-1"});
    s.SetKeepAlive(true);
    s.SetKeepAliveTime(45000);
    s.SetExtended(true);
    s.SetTerminalTypeName(terminal);
    s.SetScreenStyle("Green");
    s.SetKbdProfile("Keys");
    s.SetHotSpotList("Spots");
    s.SetWrapperList("Wraps");
    s.SetConversionTable("table.ini");
    s.SetCodePage("CP500");
    // GetSocksInfo returns a reference into the session, so this assignment replaces all the Socks
    // fields at once.
    s.GetSocksInfo() = SocksInfo{SocksVersion::svSocks4A, "proxy", 1081,
                              SocksAuthentication::saUsernamePassword, "suser", "socks-secret"};
}

// Every setting the Telnet part of the profile carries, one per line.
inline std::string TelnetProfileSnapshot(TOrvTelnet& s) {
    const SocksInfo& socks = s.GetSocksInfo();
    const QelmAgentSettings& q = s.QelmSettings();
    std::string text = Format("Name=%s Id=%s Desc=%s Type=%s\n", s.GetConnectionName().c_str(),
                              s.ProfileId().c_str(), s.Desc().c_str(), s.GetSessionType().c_str());
    // Hosts are printed in list order, so a backup that is lost or moved changes the text.
    for (const TOrvHostInfo& h : s.Hosts()) text += Format("Host %s %s %d\n", h.Address.c_str(), h.DeviceName.c_str(), h.Port);
    // The method text is copied into a std::string to give %s a terminated string; the temporary
    // lives until Format returns. Passwords are printed in clear, so equal snapshots also prove
    // that they were decrypted.
    text += Format("SSL %d %s %s %s %s %s %u %d\n", s.SSL(), std::string(SSLMethodText(s.SSLMethod())).c_str(),
                   s.SSLRootCertFile().c_str(), s.SSLCertFile().c_str(), s.SSLKeyFile().c_str(),
                   s.SSLCertPassword().c_str(), s.SSLVerifyFlags().Bits(), s.SSLEnableDialogs());
    text += Format("Gateway %d %s %s %s %s\n", s.IsHTTPGateway(), s.GatewayIP().c_str(), s.GatewayPort().c_str(),
                   s.GatewayUserName().c_str(), s.GatewayPassword().c_str());
    text += Format("Qelm %d %s %s %s\n", q.IsQelmClient, q.QelmAgentID.c_str(), q.QelmAgentName.c_str(),
                   q.QelmConnectionKey.c_str());
    text += Format("KeepAlive %d %d Extended %d Terminal %s\n", s.KeepAlive(), s.KeepAliveTime(), s.Extended(),
                   s.GetTerminalTypeName().c_str());
    // The bars keep an empty name visible between its neighbours.
    text += Format("Prefs %s|%s|%s|%s\n", s.ScreenStyle().c_str(), s.KbdProfile().c_str(), s.HotSpotList().c_str(),
                   s.WrapperList().c_str());
    text += Format("Table %s|%s\n", s.GetConversionTable().c_str(), s.CodePage().c_str());
    text += Format("Socks %d %s %d %d %s %s\n", static_cast<int>(socks.Version), socks.Host.c_str(), socks.Port,
                   static_cast<int>(socks.Authentication), socks.UserName.c_str(), socks.Password.c_str());
    return text;
}

// The Display settings both display sessions carry, and Debug (Host Dump).
inline std::string DisplayProfileSnapshot(TOrvTelnet& s) {
    // SetEveryTelnetSetting touches none of these, so a caller has to move them off their defaults
    // itself before a comparison proves anything.
    return Format("Suffix %d HllApi %d %c LastLU %d User %s|%s Repl %d Debug %d\n",
                  static_cast<int>(s.SuffixType()), s.HllApiAutoShortName(), s.HllApiPreferredShortName(),
                  s.GetUseLastLUName(), s.UserId().c_str(), s.Password().c_str(), s.ReplInvalidCharWithNull(),
                  s.Debug());
}

}  // namespace orv::test
