// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "engine/session/TelnetProfileXml.h"

#include <array>
#include <exception>
#include <optional>
#include <utility>

#include "engine/base/Variant.h"
#include "engine/log/LogLevels.h"
#include "engine/profiles/ConnectionProfile.h"
#include "engine/profiles/XmlReadHelpers.h"

namespace orv {

namespace {

// Stands in for the Type attribute when a profile has none.
constexpr const char* kDefaultProfileType = "TN5250";

// The profile's attribute of each verify flag.
struct FlagAttribute {
    ProfileAttribute attribute;
    TOrvSSLVerifyFlags flag;
};
// LoadTls and SaveTls both walk this table, so one row makes a flag both read and written. The
// size is the flag count; a missing row would leave a zero-initialised entry.
constexpr std::array<FlagAttribute, kSSLVerifyFlagCount> kFlagAttributes{{
    {SslAttributes::kDisplayCertificate, TOrvSSLVerifyFlags::sslDisplay},
    {SslAttributes::kAcceptSelfSigned, TOrvSSLVerifyFlags::sslAcceptSelfSigned},
    {SslAttributes::kAcceptExpired, TOrvSSLVerifyFlags::sslAcceptExpired},
    {SslAttributes::kAcceptNotYetValid, TOrvSSLVerifyFlags::sslAcceptNotYetValid},
    {SslAttributes::kAcceptInvalid, TOrvSSLVerifyFlags::sslAcceptInvalid},
    {SslAttributes::kAcceptInvalidCA, TOrvSSLVerifyFlags::sslAcceptInvalidCA},
}};

struct SocksVersionName {
    std::string_view text;
    SocksVersion version;
};
// Serves both directions, text to version and back. svNoSocks has no row on purpose of the
// lookups: it is the answer for text that matches none.
constexpr std::array<SocksVersionName, 3> kSocksVersions{{
    {"svSocks4", SocksVersion::svSocks4},
    {"svSocks4A", SocksVersion::svSocks4A},
    {"svSocks5", SocksVersion::svSocks5},
}};

// Letter case does not matter, so "SVSOCKS5" gives svSocks5. Empty or unknown text gives
// svNoSocks, which makes LoadSocks stop after setting the version.
SocksVersion SocksVersionFromText(std::string_view text) {
    for (const SocksVersionName& name : kSocksVersions) {
        if (EqualsIgnoringCase(name.text, text)) return name.version;
    }
    return SocksVersion::svNoSocks;
}

// Gives an empty view for svNoSocks; SaveSocks returns before it would ask for that.
std::string_view SocksVersionText(SocksVersion version) {
    for (const SocksVersionName& name : kSocksVersions) {
        if (name.version == version) return name.text;
    }
    return {};
}

// Reads with the attribute's own default; callers that want the present setting as the fallback
// call ReadProfileAttribute with a third argument instead.
std::string Text(const XmlNode& element, const ProfileAttribute& attribute) {
    return ReadProfileAttribute(element, attribute).Text();
}

bool Flag(const XmlNode& element, const ProfileAttribute& attribute) {
    return ReadProfileAttribute(element, attribute).Bool();
}

// The method doubles as the on/off switch of TLS: there is no separate flag in the profile, which
// is why SaveTelnetProfile calls SaveTls just when TLS is on.
void LoadTls(const TXMLSSLType& ssl, TelnetSettings& settings) {
    const std::string method = ssl.Method();
    // Without a method TLS is off and the other TLS settings stay as they are.
    settings.SSL = !method.empty();
    if (method.empty()) return;
    TlsSettings& tls = settings.Tls;
    tls.SSLMethod = SSLMethodFromText(method);
    tls.SSLRootCertFile = Text(ssl, SslAttributes::kRootCertFile);
    tls.SSLCertFile = Text(ssl, SslAttributes::kCertFile);
    tls.SSLKeyFile = Text(ssl, SslAttributes::kKeyFile);
    tls.SSLCertPassword = Text(ssl, SslAttributes::kPassword);
    // Cleared first because the loop below can add flags but not remove them; otherwise flags from
    // earlier settings would survive the load.
    tls.SSLVerifyFlags = {};
    for (const FlagAttribute& flag : kFlagAttributes) {
        if (Flag(ssl, flag.attribute)) tls.SSLVerifyFlags.Include(flag.flag);
    }
    tls.SSLEnableDialogs = Flag(ssl, SslAttributes::kEnableDialogs);
}

// Most values fall back to the attribute's default, but the gateway password, the keep-alive
// switch and its time pass the current setting as the default.
void LoadHost(const TXMLHostType& host, TelnetSettings& settings) {
    GatewaySettings& gateway = settings.Gateway;
    gateway.IsHTTPGateway = Flag(host, HostAttributes::kIsHTTPGateway);
    gateway.GatewayIP = Text(host, HostAttributes::kGatewayIP);
    settings.GatewayUserName = Text(host, HostAttributes::kGatewayUserName);
    settings.GatewayPassword =
        ReadProfileAttribute(host, HostAttributes::kGatewayPassword, settings.GatewayPassword).Text();
    // Read back for HTTP gateways too: their agent port lives here as well.
    gateway.GatewayPort = ReadProfileAttribute(host, HostAttributes::kGatewayPort).Text();
    // Starts from an empty value and replaces the old one as a whole, so a profile that is no Qelm
    // client also clears the ID, name and key held before.
    QelmAgentSettings qelm;
    qelm.IsQelmClient = Flag(host, HostAttributes::kIsQelmClient);
    if (qelm.IsQelmClient) {
        qelm.QelmAgentID = Text(host, HostAttributes::kQelmAgentID);
        qelm.QelmAgentName = Text(host, HostAttributes::kQelmAgentName);
        qelm.QelmConnectionKey = Text(host, HostAttributes::kQelmConnectionKey);
    }
    settings.Qelm = std::move(qelm);
    settings.KeepAlive = ReadProfileAttribute(host, HostAttributes::kKeepAlive, settings.KeepAlive.Load()).Bool();
    settings.KeepAliveTime = static_cast<int>(
        ReadProfileAttribute(host, HostAttributes::kKeepAliveTime, static_cast<std::int32_t>(settings.KeepAliveTime))
            .Int());
    settings.Extended = Flag(host, HostAttributes::kExtended);
}

// With svNoSocks the function returns early and the host, port and user stay as they were; the
// version alone tells that they are not in use.
void LoadSocks(const TXMLSocksType& socks, SocksInfo& info, IOrvSessionLog& log) {
    info.Version = SocksVersionFromText(socks.Version());
    if (info.Version == SocksVersion::svNoSocks) return;
    info.Host = socks.Host();
    try {
        info.Port = socks.Port();
    } catch (const EXmlConversionError&) {
        // The fallback is the port of a freshly made SocksInfo, not the one the settings held
        // before, so the result does not depend on what was loaded earlier.
        info.Port = SocksInfo{}.Port;
        // Asking LogOn first spares building the message when the level is off. The raw text is
        // read with GetText because Port() has just failed to convert it.
        if (log.LogOn(kLogErrors)) {
            log.WriteLog(kLogErrors, "Socks Port \"" + socks.GetText("Port") + "\" of the profile is no number; port " +
                                         std::to_string(info.Port) + " used");
        }
    }
    // The comparison is exact, and any other text counts as user name and password. Without
    // authentication the old user and password are cleared, so they do not linger in the settings.
    if (socks.Authentication() == "saNoAuthentication") {
        info.Authentication = SocksAuthentication::saNoAuthentication;
        info.UserName.clear();
        info.Password.clear();
        return;
    }
    info.Authentication = SocksAuthentication::saUsernamePassword;
    info.UserName = socks.UserId();
    info.Password = Text(socks, SocksAttributes::kPassword);
}

// Called with TLS on. The method written here is what makes LoadTls switch TLS on again, so it
// must not be left empty.
void SaveTls(TXMLSSLType ssl, const TelnetSettings& settings) {
    const TlsSettings& tls = settings.Tls;
    WriteProfileAttribute(ssl, SslAttributes::kMethod, std::string(SSLMethodText(tls.SSLMethod)));
    WriteProfileAttribute(ssl, SslAttributes::kRootCertFile, tls.SSLRootCertFile);
    WriteProfileAttribute(ssl, SslAttributes::kCertFile, tls.SSLCertFile);
    WriteProfileAttribute(ssl, SslAttributes::kKeyFile, tls.SSLKeyFile);
    WriteProfileAttribute(ssl, SslAttributes::kPassword, tls.SSLCertPassword);
    // Passes both set and unset flags on, so that an unset one is handed over as false rather than
    // skipped.
    for (const FlagAttribute& flag : kFlagAttributes) {
        WriteProfileAttribute(ssl, flag.attribute, tls.SSLVerifyFlags.Contains(flag.flag));
    }
    WriteProfileAttribute(ssl, SslAttributes::kEnableDialogs, tls.SSLEnableDialogs);
}

void SaveHost(TXMLHostType host, const SessionValues& session, const TelnetSettings& settings) {
    const GatewaySettings& gateway = settings.Gateway;
    // The gateway address decides for the whole group: while it is empty, the port, user name and
    // password are not written either.
    if (!gateway.GatewayIP.empty()) {
        WriteProfileAttribute(host, HostAttributes::kIsHTTPGateway, gateway.IsHTTPGateway);
        WriteProfileAttribute(host, HostAttributes::kGatewayIP, gateway.GatewayIP);
        // The settings hold the port as text but the profile takes a number: "8080" is written as
        // 8080, and text that does not parse as 23.
        WriteProfileAttribute(host, HostAttributes::kGatewayPort,
                              ParseInt32(gateway.GatewayPort, {}).value_or(kTelnetPort));
        WriteProfileAttribute(host, HostAttributes::kGatewayUserName, settings.GatewayUserName);
        WriteProfileAttribute(host, HostAttributes::kGatewayPassword, settings.GatewayPassword);
    }
    const QelmAgentSettings& qelm = settings.Qelm;
    WriteProfileAttribute(host, HostAttributes::kIsQelmClient, qelm.IsQelmClient);
    // The three values are written as empty strings when the session is no Qelm client, matching
    // LoadHost, which ignores them in that case.
    WriteProfileAttribute(host, HostAttributes::kQelmAgentID, qelm.IsQelmClient ? qelm.QelmAgentID : "");
    WriteProfileAttribute(host, HostAttributes::kQelmAgentName, qelm.IsQelmClient ? qelm.QelmAgentName : "");
    WriteProfileAttribute(host, HostAttributes::kQelmConnectionKey, qelm.IsQelmClient ? qelm.QelmConnectionKey : "");
    WriteProfileAttribute(host, HostAttributes::kKeepAlive, settings.KeepAlive.Load());
    WriteProfileAttribute(host, HostAttributes::kKeepAliveTime, static_cast<std::int32_t>(settings.KeepAliveTime));
    WriteProfileAttribute(host, HostAttributes::kExtended, settings.Extended.Load());
    // SaveDisplayProfile may write this same attribute again for a session with Debug on, so it
    // has to run after this function.
    WriteProfileAttribute(host, HostAttributes::kDump, session.LogLevel == kLogExits);
}

// Writes nothing when no SOCKS version is set. Otherwise the version text comes from the same
// table that LoadSocks reads it with.
void SaveSocks(const TXMLConnectionType& connection, const SocksInfo& info) {
    if (info.Version == SocksVersion::svNoSocks) return;
    TXMLSocksType socks = connection.Socks();
    socks.SetVersion(SocksVersionText(info.Version));
    socks.SetHost(info.Host);
    socks.SetPort(info.Port);
    const bool withUser = info.Authentication == SocksAuthentication::saUsernamePassword;
    socks.SetAuthentication(withUser ? "saUsernamePassword" : "saNoAuthentication");
    // User name and password are written just for the user name method; LoadSocks clears both when
    // it reads "saNoAuthentication".
    if (!withUser) return;
    socks.SetUserId(info.UserName);
    WriteProfileAttribute(socks, SocksAttributes::kPassword, info.Password);
}

}  // namespace

std::string ProfileSessionType(const TXMLConnectionType& connection) {
    return GetAttributeDef(connection.Node(), "Type", Variant(kDefaultProfileType)).Text();
}

// The prefix is added to the profile's side alone: "5250" becomes "TN5250" and matches a session
// type "tn5250", but a bare "5250" as sessionType would not match. Other names are compared
// unchanged apart from letter case.
bool ProfileTypeMatches(std::string_view type, std::string_view sessionType) {
    const bool bare = type == "3270" || type == "5250" || type == "3287" || type == "3812";
    return EqualsIgnoringCase(bare ? "TN" + std::string(type) : std::string(type), sessionType);
}

// Reads into settings and session step by step, without undoing anything if a later step throws.
// The host address and port that SaveTelnetProfile writes are not read here; they belong to the
// base part that comes before.
void LoadTelnetProfile(const TXMLConnectionType& connection, TelnetSettings& settings,
                       ISessionSettingsTarget& session, IOrvSessionLog& log) {
    LoadTls(connection.SSL(), settings);
    LoadHost(connection.Host(), settings);
    const TXMLDisplayTerminalType display = connection.Display();
    // The explicit empty default tells a missing terminal type from a given one; when it is
    // missing, the session keeps the type it has.
    if (const std::string terminal = ReadProfileAttribute(display, DisplayAttributes::kTerminal, Variant(""))
                                         .Text();
        !terminal.empty()) {
        // The exception is caught so that the preferences, tables and SOCKS settings below still
        // load. In a connection string the same failure ends the apply.
        try {
            session.SetTerminalTypeName(terminal);
        } catch (const std::exception& e) {
            if (log.LogOn(kLogErrors)) {
                log.WriteLog(kLogErrors, "Terminal type " + terminal + " of the profile ignored: " + e.what());
            }
        }
    }
    const TXMLPreferencesType preferences = connection.Preferences();
    session.SetScreenStyle(Text(preferences, PreferencesAttributes::kScreenStyle));
    session.SetKbdProfile(Text(preferences, PreferencesAttributes::kKeyboardMap));
    session.SetHotSpotList(Text(preferences, PreferencesAttributes::kHotSpots));
    session.SetWrapperList(Text(preferences, PreferencesAttributes::kGuiWrappers));
    const TXMLCharacterTableType table = connection.Table();
    session.SetConversionTable(Text(table, TableAttributes::kName));
    session.SetCodePage(Text(table, TableAttributes::kCodePage));
    LoadSocks(connection.Socks(), settings.Socks, log);
}

// The order of the writes is the order the stored files have, so moving a call here changes the
// layout of the output.
void SaveTelnetProfile(TXMLConnectionType& connection, const SessionValues& session,
                       const TelnetSettings& settings) {
    WriteProfileAttribute(connection, ConnectionAttributes::kVersion, kConnectionFormatVersion);
    WriteProfileAttribute(connection, ConnectionAttributes::kType, session.ProfileType);
    TXMLHostType host = connection.Host();
    WriteProfileAttribute(host, HostAttributes::kAddress, session.Host);
    // Port 23 is left out as the default; any other port is written.
    if (session.Port != kTelnetPort) WriteProfileAttribute(host, HostAttributes::kPort, session.Port);
    // With TLS off no TLS attribute is written, and LoadTls takes a missing method as off.
    if (settings.SSL) SaveTls(connection.SSL(), settings);
    SaveHost(connection.Host(), session, settings);
    TXMLPreferencesType preferences = connection.Preferences();
    WriteProfileAttribute(preferences, PreferencesAttributes::kScreenStyle, session.ScreenStyle);
    WriteProfileAttribute(preferences, PreferencesAttributes::kKeyboardMap, session.KbdProfile);
    WriteProfileAttribute(preferences, PreferencesAttributes::kHotSpots, session.HotSpotList);
    WriteProfileAttribute(preferences, PreferencesAttributes::kGuiWrappers, session.WrapperList);
    WriteProfileAttribute(connection.Display(), DisplayAttributes::kTerminal, session.StoredTerminalTypeName);
    TXMLCharacterTableType table = connection.Table();
    WriteProfileAttribute(table, TableAttributes::kName, session.ConversionTable);
    WriteProfileAttribute(table, TableAttributes::kCodePage, session.CodePage);
    SaveSocks(connection, settings.Socks);
}

// Debug comes from the Dump attribute, which has two writers: SaveHost sets it from the log level
// and SaveDisplayProfile from Debug. A profile saved at level kLogExits therefore loads with Debug
// on.
void LoadDisplayProfile(const TXMLConnectionType& connection, TelnetSettings& settings,
                        ISessionSettingsTarget& session) {
    session.SetDebug(Flag(connection.Host(), HostAttributes::kDump));
    const TXMLDisplayTerminalType display = connection.Display();
    // A number that names no kind counts as none, as in the connection string.
    settings.SuffixType = SuffixTypeFromNumber(
        static_cast<std::int32_t>(ReadProfileAttribute(display, DisplayAttributes::kSuffixType).Int()));
    settings.HllApiAutoShortName = Flag(display, DisplayAttributes::kHllApiAutoShortName);
    settings.HllApiPreferredShortName =
        PreferredShortName(Text(display, DisplayAttributes::kHllApiPreferredShortName).front());
    session.SetUseLastLUName(Flag(display, DisplayAttributes::kUseLastLUName));
}

// Has to follow SaveTelnetProfile, whose SaveHost writes Dump from the log level and would
// otherwise overwrite the value set at the end here.
void SaveDisplayProfile(TXMLConnectionType& connection, const SessionValues& session,
                        const TelnetSettings& settings) {
    TXMLDisplayTerminalType display = connection.Display();
    if (!session.DeviceName.empty()) WriteProfileAttribute(display, DisplayAttributes::kDeviceName, session.DeviceName);
    // Stored as the number of the enumerator, which SuffixTypeFromNumber turns back into the kind
    // on load; renumbering the enum would change the meaning of stored profiles.
    WriteProfileAttribute(display, DisplayAttributes::kSuffixType, static_cast<std::int32_t>(settings.SuffixType.Load()));
    WriteProfileAttribute(display, DisplayAttributes::kHllApiAutoShortName, settings.HllApiAutoShortName.Load());
    // Parentheses matter here: they build a string of one character, while braces would build one
    // of two characters, the first with the code 1.
    WriteProfileAttribute(display, DisplayAttributes::kHllApiPreferredShortName,
                          std::string(1, settings.HllApiPreferredShortName));
    WriteProfileAttribute(display, DisplayAttributes::kUseLastLUName, session.UseLastLUName);
    // Writes true or nothing. With Debug off the attribute keeps what SaveHost wrote, so a Dump
    // set because of the log level is not turned off.
    if (session.Debug) WriteProfileAttribute(connection.Host(), HostAttributes::kDump, true);
}

}  // namespace orv
