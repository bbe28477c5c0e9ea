// TOrvTelnet: the connection string and the session profile mapping of the Telnet settings.
#include <algorithm>
#include <array>
#include <utility>

#include "engine/profiles/ConnectionProfile.h"
#include "engine/profiles/ConnectionXml.h"
#include "engine/log/LogLevels.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/session/OrvTelnet.h"
#include "engine/base/Variant.h"
#include "engine/profiles/XmlReadHelpers.h"

namespace orv {

namespace {

constexpr const char* kDefaultProfileType = "TN5250";
constexpr const char* kNoTable = "Default";  // a table name that means none

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

std::optional<std::int32_t> Decimal(std::string_view text) { return ParseInt32(text, {}); }

// The connection-string keys of the verify flags, with their member.
struct FlagKey {
    ConnectionKey key;
    TOrvSSLVerifyFlags flag;
};
constexpr std::array<FlagKey, kSSLVerifyFlagCount> kFlagKeys{{
    {ConnectionKey::SslDisplayCert, TOrvSSLVerifyFlags::sslDisplay},
    {ConnectionKey::SslSelfSigned, TOrvSSLVerifyFlags::sslAcceptSelfSigned},
    {ConnectionKey::SslExpired, TOrvSSLVerifyFlags::sslAcceptExpired},
    {ConnectionKey::SslNotYetValid, TOrvSSLVerifyFlags::sslAcceptNotYetValid},
    {ConnectionKey::SslInvalid, TOrvSSLVerifyFlags::sslAcceptInvalid},
    {ConnectionKey::SslInvalidCA, TOrvSSLVerifyFlags::sslAcceptInvalidCA},
}};

// The profile's attribute of each verify flag, in the order of kFlagKeys.
constexpr std::array<ProfileAttribute, kSSLVerifyFlagCount> kFlagAttributes{
    SslAttributes::kDisplayCertificate, SslAttributes::kAcceptSelfSigned,  SslAttributes::kAcceptExpired,
    SslAttributes::kAcceptNotYetValid,  SslAttributes::kAcceptInvalid,     SslAttributes::kAcceptInvalidCA};

struct SocksVersionName {
    std::string_view text;
    SocksVersion version;
};
constexpr std::array<SocksVersionName, 3> kSocksVersions{{
    {"svSocks4", SocksVersion::svSocks4},
    {"svSocks4A", SocksVersion::svSocks4A},
    {"svSocks5", SocksVersion::svSocks5},
}};

SocksVersion SocksVersionFromText(std::string_view text) {
    for (const SocksVersionName& name : kSocksVersions) {
        if (EqualsIgnoringCase(name.text, text)) return name.version;
    }
    return SocksVersion::svNoSocks;
}

std::string_view SocksVersionText(SocksVersion version) {
    for (const SocksVersionName& name : kSocksVersions) {
        if (name.version == version) return name.text;
    }
    return {};
}

std::string Text(const XmlNode& element, const ProfileAttribute& attribute) {
    return ReadProfileAttribute(element, attribute).Text();
}

bool Flag(const XmlNode& element, const ProfileAttribute& attribute) {
    return ReadProfileAttribute(element, attribute).Bool();
}

}  // namespace

// ---- Connection string ----

void TOrvTelnet::ApplyConnectionString(const std::string& text, ConnectionDialect dialect) {
    TOrvComApi::SetConnectionString(text);
    ResetConnectionDefaults(dialect);
    SetWrapperList({});
    // The verify flags hold exactly those the text names.
    m_settings.Tls.SSLVerifyFlags = {};
    const ParsedConnectionString parsed = ParseConnectionString(text, dialect);
    if (!parsed.hostIsPair) SetHost(parsed.host);
    for (const ConnectionPair& pair : parsed.pairs) ApplyConnectionPair(pair, dialect);
}

void TOrvTelnet::ResetConnectionDefaults(ConnectionDialect dialect) {
    SetPort(kTelnetPort);
    SetDeviceName({});
    SetSuffixType(TOrvUniqueType::utNone);
    SetHllApiAutoShortName(true);
    SetHllApiPreferredShortName('A');
    if (const std::string terminal = DefaultTerminalTypeName(); !terminal.empty()) SetTerminalTypeName(terminal);
    SetExtended(true);
    SetDebug(false);
    SetCodePage(std::string(kDefaultProfileCodePage));
    SetHotSpotList({});
    SetScreenStyle({});
    SetKbdProfile({});
    SetAutoConnect("0");
    SetSSL(false);
    if (dialect != ConnectionDialect::Tn5250) return;
    SetUserId({});
    SetPassword({});
    SetGatewayIP({});
    SetGatewayPort({});
    SetReplInvalidCharWithNull(false);
}

void TOrvTelnet::ApplyConnectionPair(const ConnectionPair& pair, ConnectionDialect dialect) {
    const std::string& v = pair.value;
    switch (pair.key) {
    case ConnectionKey::Tbl: SetConversionTable(v); break;
    case ConnectionKey::Cp: SetCodePage(v); break;
    case ConnectionKey::Host: SetHost(v); break;
    case ConnectionKey::Ka: SetKeepAlive(EqualsIgnoringCase(v, "Y")); break;
    case ConnectionKey::Dbg: SetDebug(Decimal(v).value_or(0) > 0); break;
    case ConnectionKey::Trm: SetTerminalTypeName(v); break;
    case ConnectionKey::Port: SetPort(Decimal(v).value_or(kTelnetPort)); break;
    case ConnectionKey::Dev:
    case ConnectionKey::DeviceName: SetDeviceName(v); break;
    case ConnectionKey::Suffix: {
        // A number that names no kind counts as none, like a text that is no number.
        const std::int32_t kind = Decimal(v).value_or(0);
        SetSuffixType(kind >= 0 && kind <= 2 ? static_cast<TOrvUniqueType>(kind) : TOrvUniqueType::utNone);
        break;
    }
    case ConnectionKey::HllApiAuto: SetHllApiAutoShortName(v == "Y"); break;
    case ConnectionKey::HllApiShortName: SetHllApiPreferredShortName(v.empty() ? 'A' : v.front()); break;
    case ConnectionKey::Ext:
        // The 3270 session only turns it off: it starts on.
        if (dialect == ConnectionDialect::Tn5250) SetExtended(EqualsIgnoringCase(v, "Y"));
        else if (!EqualsIgnoringCase(v, "Y")) SetExtended(false);
        break;
    case ConnectionKey::Gwe: SetGatewayEnabled(v == "1"); break;
    case ConnectionKey::GwIp: SetGatewayIP(v); break;
    case ConnectionKey::GwPort: SetGatewayPort(v); break;
    case ConnectionKey::GwUsr: SetGatewayUserName(v); break;
    case ConnectionKey::GwPwd: SetGatewayPassword(v); break;
    case ConnectionKey::AutoConnect: SetAutoConnect(v); break;
    case ConnectionKey::HotSpotList: SetHotSpotList(v); break;
    case ConnectionKey::ScreenStyle: SetScreenStyle(v); break;
    case ConnectionKey::KbdProfile: SetKbdProfile(v); break;
    case ConnectionKey::WrapperList: SetWrapperList(v); break;
    case ConnectionKey::Usr: SetUserId(v); break;
    case ConnectionKey::Pwd: SetPassword(v); break;
    case ConnectionKey::WtdReplInvalidCharWithNull: SetReplInvalidCharWithNull(v == "1"); break;
    default: ApplySslPair(pair); break;
    }
}

void TOrvTelnet::ApplySslPair(const ConnectionPair& pair) {
    const std::string& v = pair.value;
    for (const FlagKey& flag : kFlagKeys) {
        if (flag.key != pair.key) continue;
        if (v == "1") m_settings.Tls.SSLVerifyFlags.Include(flag.flag);
        else m_settings.Tls.SSLVerifyFlags.Exclude(flag.flag);
        return;
    }
    switch (pair.key) {
    case ConnectionKey::Ssl: SetSSL(v == "1"); break;
    case ConnectionKey::SslMethod: {
        static constexpr std::array kByNumber{TOrvSSLMethod::metSSL2, TOrvSSLMethod::metSSL3, TOrvSSLMethod::metTLS1};
        const std::int32_t number = Decimal(v).value_or(0);
        if (number >= 0 && number < static_cast<std::int32_t>(kByNumber.size())) {
            SetSSLMethod(kByNumber[static_cast<std::size_t>(number)]);
        }
        break;
    }
    case ConnectionKey::SslCertFile:
        SetSSLCertFile(v);
        SetSSLKeyFile(v);
        break;
    case ConnectionKey::SslCertKeyFile: SetSSLKeyFile(v); break;
    case ConnectionKey::SslPassword: SetSSLCertPassword(v); break;
    default: break;
    }
}

std::string TOrvTelnet::BuildConnectionString(ConnectionDialect dialect) {
    const bool is5250 = dialect == ConnectionDialect::Tn5250;
    std::string text = GetHost();
    const auto add = [&text](std::string_view key, std::string_view value) {
        text += ';';
        text += key;
        text += value;
    };
    if (GetPort() != kTelnetPort) add("PORT=", std::to_string(GetPort()));
    const std::string terminal = StoredTerminalTypeName();
    if (is5250 || terminal != DefaultTerminalTypeName()) add("TRM=", terminal);
    if (!GetDeviceName().empty()) add("DEV=", GetDeviceName());
    add("KA=", KeepAlive() ? "Y" : "N");
    if (Debug()) add("DBG=", "9");
    add("EXT=", Extended() ? "Y" : "N");
    if (is5250 && !IsBlank(UserId())) add("USR=", UserId());
    if (is5250 && !IsBlank(Password())) add("PWD=", Password());
    if (SSL()) add("SSL=", "1");
    if (is5250 ? !AutoConnect().empty() : AutoConnect() != "0") add("AUTOCONNECT=", AutoConnect());
    if (!HotSpotList().empty()) add("HOTSPOTLIST=", HotSpotList());
    if (!ScreenStyle().empty()) add("SCREENSTYLE=", ScreenStyle());
    if (!KbdProfile().empty()) add("KBDPROFILE=", KbdProfile());
    const std::pair<std::string_view, std::string> unlessBlank[] = {
        {"GWUSR=", GatewayUserName()}, {"GWPWD=", GatewayPassword()}, {"GWIP=", GatewayIP()},
        {"GWPORT=", GatewayPort()},    {"WRAPPERLIST=", WrapperList()}};
    for (const auto& [key, value] : unlessBlank) {
        if (!IsBlank(value)) add(key, value);
    }
    if (is5250 && ReplInvalidCharWithNull()) add("WTDReplInvalidCharWithNull=", "1");
    if (is5250 ? !CodePage().empty() : CodePage() != kDefaultProfileCodePage) add("CP=", CodePage());
    const std::string table = GetConversionTable();
    if (!table.empty() && table != kNoTable) add("TBL=", table);
    return text;
}

// ---- Session profile ----

void TOrvTelnet::LoadFromXml(const TXMLConnectionType& connection) {
    TOrvComApi::LoadFromXml(connection);
    ApplyProfileSessionType(GetAttributeDef(connection.Node(), "Type", Variant(kDefaultProfileType)).Text());
    LoadTlsFromXml(connection);
    LoadHostFromXml(connection);
    const TXMLDisplayTerminalType display = connection.Display();
    if (const std::string terminal = ReadProfileAttribute(display, DisplayAttributes::kTerminal, Variant(""))
                                         .Text();
        !terminal.empty()) {
        try {
            SetTerminalTypeName(terminal);
        } catch (const std::exception& e) {
            WriteLog(kLogErrors, "Terminal type " + terminal + " of the profile ignored: " + e.what());
        }
    }
    const TXMLPreferencesType preferences = connection.Preferences();
    SetScreenStyle(Text(preferences, PreferencesAttributes::kScreenStyle));
    SetKbdProfile(Text(preferences, PreferencesAttributes::kKeyboardMap));
    SetHotSpotList(Text(preferences, PreferencesAttributes::kHotSpots));
    SetWrapperList(Text(preferences, PreferencesAttributes::kGuiWrappers));
    const TXMLCharacterTableType table = connection.Table();
    SetConversionTable(Text(table, TableAttributes::kName));
    SetCodePage(Text(table, TableAttributes::kCodePage));
    LoadSocksFromXml(connection);
}

void TOrvTelnet::LoadTlsFromXml(const TXMLConnectionType& connection) {
    const TXMLSSLType ssl = connection.SSL();
    const std::string method = ssl.Method();
    // Without a method TLS is off and the other TLS settings stay as they are.
    SetSSL(!method.empty());
    if (method.empty()) return;
    SetSSLMethod(SSLMethodFromText(method));
    SetSSLRootCertFile(Text(ssl, SslAttributes::kRootCertFile));
    SetSSLCertFile(Text(ssl, SslAttributes::kCertFile));
    SetSSLKeyFile(Text(ssl, SslAttributes::kKeyFile));
    SetSSLCertPassword(Text(ssl, SslAttributes::kPassword));
    TOrvSSLVerifyFlagsSet flags;
    for (std::size_t i = 0; i < kFlagKeys.size(); ++i) {
        if (Flag(ssl, kFlagAttributes[i])) flags.Include(kFlagKeys[i].flag);
    }
    SetSSLVerifyFlags(flags);
    SetSSLEnableDialogs(Flag(ssl, SslAttributes::kEnableDialogs));
}

void TOrvTelnet::LoadHostFromXml(const TXMLConnectionType& connection) {
    const TXMLHostType host = connection.Host();
    SetIsHTTPGateway(Flag(host, HostAttributes::kIsHTTPGateway));
    SetGatewayIP(Text(host, HostAttributes::kGatewayIP));
    SetGatewayUserName(Text(host, HostAttributes::kGatewayUserName));
    SetGatewayPassword(ReadProfileAttribute(host, HostAttributes::kGatewayPassword, GatewayPassword()).Text());
    // Read back for HTTP gateways too: their agent port lives here as well.
    SetGatewayPort(ReadProfileAttribute(host, HostAttributes::kGatewayPort).Text());
    QelmAgentSettings qelm;
    qelm.IsQelmClient = Flag(host, HostAttributes::kIsQelmClient);
    if (qelm.IsQelmClient) {
        qelm.QelmAgentID = Text(host, HostAttributes::kQelmAgentID);
        qelm.QelmAgentName = Text(host, HostAttributes::kQelmAgentName);
        qelm.QelmConnectionKey = Text(host, HostAttributes::kQelmConnectionKey);
    }
    SetQelmSettings(std::move(qelm));
    SetKeepAlive(ReadProfileAttribute(host, HostAttributes::kKeepAlive, KeepAlive()).Bool());
    SetKeepAliveTime(static_cast<int>(
        ReadProfileAttribute(host, HostAttributes::kKeepAliveTime, static_cast<std::int32_t>(KeepAliveTime())).Int()));
    SetExtended(Flag(host, HostAttributes::kExtended));
}

void TOrvTelnet::LoadSocksFromXml(const TXMLConnectionType& connection) {
    const TXMLSocksType socks = connection.Socks();
    SocksInfo& info = GetSocksInfo();
    info.Version = SocksVersionFromText(socks.Version());
    if (info.Version == SocksVersion::svNoSocks) return;
    info.Host = socks.Host();
    try {
        info.Port = socks.Port();
    } catch (const EXmlConversionError&) {
        info.Port = SocksInfo{}.Port;
        WriteLog(kLogErrors, "Socks Port \"" + socks.GetText("Port") + "\" of the profile is no number; port " +
                                 std::to_string(info.Port) + " used");
    }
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

void TOrvTelnet::SaveToXml(TXMLConnectionType& connection) {
    TOrvComApi::SaveToXml(connection);
    WriteProfileAttribute(connection, ConnectionAttributes::kVersion, kConnectionFormatVersion);
    WriteProfileAttribute(connection, ConnectionAttributes::kType, ProfileType());
    TXMLHostType host = connection.Host();
    WriteProfileAttribute(host, HostAttributes::kAddress, GetHost());
    if (GetPort() != kTelnetPort) WriteProfileAttribute(host, HostAttributes::kPort, GetPort());
    SaveTlsToXml(connection);
    SaveHostToXml(connection);
    TXMLPreferencesType preferences = connection.Preferences();
    WriteProfileAttribute(preferences, PreferencesAttributes::kScreenStyle, ScreenStyle());
    WriteProfileAttribute(preferences, PreferencesAttributes::kKeyboardMap, KbdProfile());
    WriteProfileAttribute(preferences, PreferencesAttributes::kHotSpots, HotSpotList());
    WriteProfileAttribute(preferences, PreferencesAttributes::kGuiWrappers, WrapperList());
    WriteProfileAttribute(connection.Display(), DisplayAttributes::kTerminal, StoredTerminalTypeName());
    TXMLCharacterTableType table = connection.Table();
    WriteProfileAttribute(table, TableAttributes::kName, GetConversionTable());
    WriteProfileAttribute(table, TableAttributes::kCodePage, CodePage());
    SaveSocksToXml(connection);
}

void TOrvTelnet::LoadDisplaySessionFromXml(const TXMLConnectionType& connection) {
    SetDebug(Flag(connection.Host(), HostAttributes::kDump));
    const TXMLDisplayTerminalType display = connection.Display();
    const std::int32_t suffix = static_cast<std::int32_t>(ReadProfileAttribute(display, DisplayAttributes::kSuffixType).Int());
    // A number that names no kind counts as none, as in the connection string.
    SetSuffixType(suffix >= 0 && suffix <= 2 ? static_cast<TOrvUniqueType>(suffix) : TOrvUniqueType::utNone);
    SetHllApiAutoShortName(Flag(display, DisplayAttributes::kHllApiAutoShortName));
    SetHllApiPreferredShortName(Text(display, DisplayAttributes::kHllApiPreferredShortName).front());
    SetUseLastLUName(Flag(display, DisplayAttributes::kUseLastLUName));
}

void TOrvTelnet::SaveDisplaySessionToXml(TXMLConnectionType& connection) {
    TXMLDisplayTerminalType display = connection.Display();
    if (!GetDeviceName().empty()) WriteProfileAttribute(display, DisplayAttributes::kDeviceName, GetDeviceName());
    WriteProfileAttribute(display, DisplayAttributes::kSuffixType, static_cast<std::int32_t>(SuffixType()));
    WriteProfileAttribute(display, DisplayAttributes::kHllApiAutoShortName, HllApiAutoShortName());
    WriteProfileAttribute(display, DisplayAttributes::kHllApiPreferredShortName,
                          std::string(1, HllApiPreferredShortName()));
    WriteProfileAttribute(display, DisplayAttributes::kUseLastLUName, GetUseLastLUName());
    if (Debug()) WriteProfileAttribute(connection.Host(), HostAttributes::kDump, true);
}

void TOrvTelnet::SaveTlsToXml(TXMLConnectionType& connection) {
    if (!SSL()) return;
    TXMLSSLType ssl = connection.SSL();
    WriteProfileAttribute(ssl, SslAttributes::kMethod, std::string(SSLMethodText(SSLMethod())));
    WriteProfileAttribute(ssl, SslAttributes::kRootCertFile, SSLRootCertFile());
    WriteProfileAttribute(ssl, SslAttributes::kCertFile, SSLCertFile());
    WriteProfileAttribute(ssl, SslAttributes::kKeyFile, SSLKeyFile());
    WriteProfileAttribute(ssl, SslAttributes::kPassword, SSLCertPassword());
    for (std::size_t i = 0; i < kFlagKeys.size(); ++i) {
        WriteProfileAttribute(ssl, kFlagAttributes[i], SSLVerifyFlags().Contains(kFlagKeys[i].flag));
    }
    WriteProfileAttribute(ssl, SslAttributes::kEnableDialogs, SSLEnableDialogs());
}

void TOrvTelnet::SaveHostToXml(TXMLConnectionType& connection) {
    TXMLHostType host = connection.Host();
    if (!GatewayIP().empty()) {
        WriteProfileAttribute(host, HostAttributes::kIsHTTPGateway, IsHTTPGateway());
        WriteProfileAttribute(host, HostAttributes::kGatewayIP, GatewayIP());
        WriteProfileAttribute(host, HostAttributes::kGatewayPort, Decimal(GatewayPort()).value_or(kTelnetPort));
        WriteProfileAttribute(host, HostAttributes::kGatewayUserName, GatewayUserName());
        WriteProfileAttribute(host, HostAttributes::kGatewayPassword, GatewayPassword());
    }
    const QelmAgentSettings& qelm = QelmSettings();
    WriteProfileAttribute(host, HostAttributes::kIsQelmClient, qelm.IsQelmClient);
    WriteProfileAttribute(host, HostAttributes::kQelmAgentID, qelm.IsQelmClient ? qelm.QelmAgentID : "");
    WriteProfileAttribute(host, HostAttributes::kQelmAgentName, qelm.IsQelmClient ? qelm.QelmAgentName : "");
    WriteProfileAttribute(host, HostAttributes::kQelmConnectionKey, qelm.IsQelmClient ? qelm.QelmConnectionKey : "");
    WriteProfileAttribute(host, HostAttributes::kKeepAlive, KeepAlive());
    WriteProfileAttribute(host, HostAttributes::kKeepAliveTime, static_cast<std::int32_t>(KeepAliveTime()));
    WriteProfileAttribute(host, HostAttributes::kExtended, Extended());
    WriteProfileAttribute(host, HostAttributes::kDump, LogLevel() == kLogExits);
}

void TOrvTelnet::SaveSocksToXml(TXMLConnectionType& connection) {
    const SocksInfo& info = GetSocksInfo();
    if (info.Version == SocksVersion::svNoSocks) return;
    TXMLSocksType socks = connection.Socks();
    socks.SetVersion(SocksVersionText(info.Version));
    socks.SetHost(info.Host);
    socks.SetPort(info.Port);
    const bool withUser = info.Authentication == SocksAuthentication::saUsernamePassword;
    socks.SetAuthentication(withUser ? "saUsernamePassword" : "saNoAuthentication");
    if (!withUser) return;
    socks.SetUserId(info.UserName);
    WriteProfileAttribute(socks, SocksAttributes::kPassword, info.Password);
}

}  // namespace orv
