/*
 * Resets a Telnet session's settings, overlays them with the pairs of a connection string, and
 * turns the settings back into such a string. Applying runs through an Applier that lives for one
 * call: defaults first, then the host, then the pairs from left to right, so a later pair can
 * override an earlier one or the reset. A pair lands directly in TelnetSettings or in a setter of
 * the session, and a key the main switch does not handle goes on to the TLS step. Building changes
 * neither source and appends its keys in a fixed order, with rules for leaving a key out that
 * differ between the 5250 dialect and the other one.
 */
#include "engine/session/TelnetConnectionString.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "engine/base/Variant.h"
#include "engine/profiles/ConnectionProfile.h"

namespace orv {

namespace {

constexpr const char* kNoTable = "Default";  // a table name that means none

// Empty text counts as blank too, since all_of holds on an empty range. The cast to unsigned char
// keeps bytes from 0x80 up from comparing as negative and so passing for blanks.
bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

// Gives no value for text that does not parse, so each caller picks its own fallback with
// value_or.
std::optional<std::int32_t> Decimal(std::string_view text) { return ParseInt32(text, {}); }

// The connection-string keys of the verify flags.
struct FlagKey {
    ConnectionKey key;
    TOrvSSLVerifyFlags flag;
};
// Sized by the flag count: an entry too many does not compile, but one too few would leave a
// zero-initialised entry at the end, so a new flag needs its row here.
constexpr std::array<FlagKey, kSSLVerifyFlagCount> kFlagKeys{{
    {ConnectionKey::SslDisplayCert, TOrvSSLVerifyFlags::sslDisplay},
    {ConnectionKey::SslSelfSigned, TOrvSSLVerifyFlags::sslAcceptSelfSigned},
    {ConnectionKey::SslExpired, TOrvSSLVerifyFlags::sslAcceptExpired},
    {ConnectionKey::SslNotYetValid, TOrvSSLVerifyFlags::sslAcceptNotYetValid},
    {ConnectionKey::SslInvalid, TOrvSSLVerifyFlags::sslAcceptInvalid},
    {ConnectionKey::SslInvalidCA, TOrvSSLVerifyFlags::sslAcceptInvalidCA},
}};

// Applies pairs to the settings and the session; the reset of the defaults is one of them.
class Applier {
public:
    Applier(ConnectionDialect dialect, TelnetSettings& settings, ISessionSettingsTarget& session)
        : m_dialect(dialect), m_settings(settings), m_session(session) {}

    void ResetDefaults(const std::string& defaultTerminal);
    void Apply(const ConnectionPair& pair);

private:
    void ApplySsl(const ConnectionPair& pair);

    // The references are the caller's objects; changes show there at once, and those made before a
    // setter throws remain.
    ConnectionDialect m_dialect;
    TelnetSettings& m_settings;
    ISessionSettingsTarget& m_session;
};

// The keep-alive switch, the conversion table, and the TLS method and certificate files are not
// touched here: they keep their earlier values unless a pair sets them. The user, password and
// gateway address are cleared for the 5250 dialect alone.
void Applier::ResetDefaults(const std::string& defaultTerminal) {
    m_session.SetPort(kTelnetPort);
    m_session.SetDeviceName({});
    m_settings.SuffixType = TOrvUniqueType::utNone;
    m_settings.HllApiAutoShortName = true;
    m_settings.HllApiPreferredShortName = 'A';
    if (!defaultTerminal.empty()) m_session.SetTerminalTypeName(defaultTerminal);
    m_settings.Extended = true;
    m_session.SetDebug(false);
    m_session.SetCodePage(std::string(kDefaultProfileCodePage));
    m_session.SetHotSpotList({});
    m_session.SetScreenStyle({});
    m_session.SetKbdProfile({});
    m_session.SetAutoConnect("0");
    m_settings.SSL = false;
    if (m_dialect == ConnectionDialect::Tn5250) {
        m_session.SetUserId({});
        m_session.SetPassword({});
        m_settings.Gateway.GatewayIP.clear();
        m_settings.Gateway.GatewayPort.clear();
        m_session.SetReplInvalidCharWithNull(false);
    }
    m_session.SetWrapperList({});
    // The verify flags hold exactly those the text names.
    m_settings.Tls.SSLVerifyFlags = {};
}

// Yes/no values follow three rules: KA and EXT take "Y" in either case, HllApiAuto needs a capital
// "Y", and the numeric switches need exactly "1". Any other text counts as no.
void Applier::Apply(const ConnectionPair& pair) {
    const std::string& v = pair.value;
    switch (pair.key) {
    case ConnectionKey::Tbl: m_session.SetConversionTable(v); break;
    case ConnectionKey::Cp: m_session.SetCodePage(v); break;
    case ConnectionKey::Host: m_session.SetHost(v); break;
    case ConnectionKey::Ka: m_settings.KeepAlive = EqualsIgnoringCase(v, "Y"); break;
    // Any number above zero turns debugging on, so the "9" that the builder writes reads back as
    // true; "0", a negative number or plain text turns it off.
    case ConnectionKey::Dbg: m_session.SetDebug(Decimal(v).value_or(0) > 0); break;
    case ConnectionKey::Trm: m_session.SetTerminalTypeName(v); break;
    // "992" gives port 992 and "abc" gives 23; a number that parses goes to the session as it is.
    case ConnectionKey::Port: m_session.SetPort(Decimal(v).value_or(kTelnetPort)); break;
    case ConnectionKey::Dev:
    case ConnectionKey::DeviceName: m_session.SetDeviceName(v); break;
    // A number that names no kind counts as none, like a text that is no number.
    case ConnectionKey::Suffix: m_settings.SuffixType = SuffixTypeFromNumber(Decimal(v).value_or(0)); break;
    case ConnectionKey::HllApiAuto: m_settings.HllApiAutoShortName = v == "Y"; break;
    // The empty check must come before front(), which is undefined on an empty string. Just the
    // first character counts: "BX" gives 'B', while "b" gives 'A' because PreferredShortName
    // accepts capitals alone.
    case ConnectionKey::HllApiShortName:
        m_settings.HllApiPreferredShortName = PreferredShortName(v.empty() ? 'A' : v.front());
        break;
    case ConnectionKey::Ext:
        // The 3270 session only turns it off: it starts on.
        if (m_dialect == ConnectionDialect::Tn5250) m_settings.Extended = EqualsIgnoringCase(v, "Y");
        else if (!EqualsIgnoringCase(v, "Y")) m_settings.Extended = false;
        break;
    case ConnectionKey::Gwe: m_settings.GatewayEnabled = v == "1"; break;
    case ConnectionKey::GwIp: m_settings.Gateway.GatewayIP = v; break;
    case ConnectionKey::GwPort: m_settings.Gateway.GatewayPort = v; break;
    case ConnectionKey::GwUsr: m_settings.GatewayUserName = v; break;
    case ConnectionKey::GwPwd: m_settings.GatewayPassword = v; break;
    case ConnectionKey::AutoConnect: m_session.SetAutoConnect(v); break;
    case ConnectionKey::HotSpotList: m_session.SetHotSpotList(v); break;
    case ConnectionKey::ScreenStyle: m_session.SetScreenStyle(v); break;
    case ConnectionKey::KbdProfile: m_session.SetKbdProfile(v); break;
    case ConnectionKey::WrapperList: m_session.SetWrapperList(v); break;
    case ConnectionKey::Usr: m_session.SetUserId(v); break;
    case ConnectionKey::Pwd: m_session.SetPassword(v); break;
    case ConnectionKey::WtdReplInvalidCharWithNull: m_session.SetReplInvalidCharWithNull(v == "1"); break;
    default: ApplySsl(pair); break;
    }
}

void Applier::ApplySsl(const ConnectionPair& pair) {
    const std::string& v = pair.value;
    TlsSettings& tls = m_settings.Tls;
    // The verify flags are looked up in the table first; a match ends the call, so the switch
    // below sees just the remaining keys.
    for (const FlagKey& flag : kFlagKeys) {
        if (flag.key != pair.key) continue;
        // Anything but "1" removes the flag, so a later pair can take back what an earlier one
        // included.
        if (v == "1") tls.SSLVerifyFlags.Include(flag.flag);
        else tls.SSLVerifyFlags.Exclude(flag.flag);
        return;
    }
    switch (pair.key) {
    case ConnectionKey::Ssl: m_settings.SSL = v == "1"; break;
    case ConnectionKey::SslMethod: {
        static constexpr std::array kByNumber{TOrvSSLMethod::metSSL2, TOrvSSLMethod::metSSL3, TOrvSSLMethod::metTLS1};
        const std::int32_t number = Decimal(v).value_or(0);
        // The number is an index into kByNumber: 2 selects metTLS1, while 3 or -1 is out of range
        // and leaves the method as it was.
        if (number >= 0 && number < static_cast<std::int32_t>(kByNumber.size())) {
            tls.SSLMethod = kByNumber[static_cast<std::size_t>(number)];
        }
        break;
    }
    // The certificate file also serves as the key file. A separate key file must therefore follow
    // this pair in the string; placed before it, it is overwritten here.
    case ConnectionKey::SslCertFile:
        tls.SSLCertFile = v;
        tls.SSLKeyFile = v;
        break;
    case ConnectionKey::SslCertKeyFile: tls.SSLKeyFile = v; break;
    case ConnectionKey::SslPassword: tls.SSLCertPassword = v; break;
    default: break;
    }
}

}  // namespace

void ApplyTelnetConnectionString(std::string_view text, ConnectionDialect dialect, const std::string& defaultTerminal,
                                 TelnetSettings& settings, ISessionSettingsTarget& session) {
    Applier applier(dialect, settings, session);
    // Must run before the pairs are applied, or it would wipe out what they set.
    applier.ResetDefaults(defaultTerminal);
    const ParsedConnectionString parsed = ParseConnectionString(text, dialect);
    // When the host came as a pair of its own, Apply sets it in its turn within the loop.
    if (!parsed.hostIsPair) session.SetHost(parsed.host);
    for (const ConnectionPair& pair : parsed.pairs) applier.Apply(pair);
}

// The host comes first without a key, then ";KEY=value" for each setting. Outside the 5250
// dialect, a session "myhost" with the default values, keep-alive off and Extended on gives
// "myhost;KA=N;EXT=Y".
std::string BuildTelnetConnectionString(ConnectionDialect dialect, const SessionValues& session,
                                        const TelnetSettings& settings) {
    const bool is5250 = dialect == ConnectionDialect::Tn5250;
    std::string text = session.Host;
    // Copies key and value into the text at once, so a temporary such as the result of
    // std::to_string may be passed.
    const auto add = [&text](std::string_view key, std::string_view value) {
        text += ';';
        text += key;
        text += value;
    };
    if (session.Port != kTelnetPort) add("PORT=", std::to_string(session.Port));
    const std::string& terminal = session.StoredTerminalTypeName;
    if (is5250 || terminal != session.DefaultTerminalTypeName) add("TRM=", terminal);
    if (!session.DeviceName.empty()) add("DEV=", session.DeviceName);
    add("KA=", settings.KeepAlive ? "Y" : "N");
    if (session.Debug) add("DBG=", "9");
    add("EXT=", settings.Extended ? "Y" : "N");
    if (is5250 && !IsBlank(session.UserId)) add("USR=", session.UserId);
    if (is5250 && !IsBlank(session.Password)) add("PWD=", session.Password);
    if (settings.SSL) add("SSL=", "1");
    // A 5250 session writes any value that is not empty, "0" included; the other dialect leaves
    // out "0", which is what the reset sets.
    if (is5250 ? !session.AutoConnect.empty() : session.AutoConnect != "0") add("AUTOCONNECT=", session.AutoConnect);
    if (!session.HotSpotList.empty()) add("HOTSPOTLIST=", session.HotSpotList);
    if (!session.ScreenStyle.empty()) add("SCREENSTYLE=", session.ScreenStyle);
    if (!session.KbdProfile.empty()) add("KBDPROFILE=", session.KbdProfile);
    // The views point into settings and session, which outlive this loop.
    const std::pair<std::string_view, std::string_view> unlessBlank[] = {
        {"GWUSR=", settings.GatewayUserName},   {"GWPWD=", settings.GatewayPassword},
        {"GWIP=", settings.Gateway.GatewayIP},  {"GWPORT=", settings.Gateway.GatewayPort},
        {"WRAPPERLIST=", session.WrapperList}};
    for (const auto& [key, value] : unlessBlank) {
        if (!IsBlank(value)) add(key, value);
    }
    if (is5250 && session.ReplInvalidCharWithNull) add("WTDReplInvalidCharWithNull=", "1");
    // For 5250 even the default code page is written, as long as it is not empty; the other
    // dialect leaves the default out because the reset restores it.
    if (is5250 ? !session.CodePage.empty() : session.CodePage != kDefaultProfileCodePage) add("CP=", session.CodePage);
    const std::string& table = session.ConversionTable;
    if (!table.empty() && table != kNoTable) add("TBL=", table);
    return text;
}

}  // namespace orv
