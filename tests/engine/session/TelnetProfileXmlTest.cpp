// The Telnet part of the session profile mapped to and from the settings without a session.
#include "engine/session/TelnetProfileXml.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/session/SettingsMappingSupport.h"

namespace orv {
namespace {

using test::RecordingSessionSettings;

// Keeps the text of each line whatever its level, ended by a newline, so a test compares the whole
// log as one string and an empty string means nothing was logged. Data dumps are discarded.
class NullLog final : public IOrvSessionLog {
public:
    void WriteLog(int /*level*/, std::string_view text) override { lines += std::string(text) + "\n"; }
    void LogDataArr(int, std::string_view, bool, std::span<const std::uint8_t>) override {}
    std::string lines;
};

// Every Telnet setting away from its default; passwords empty, their protection is the
// profile attributes' own business.
TelnetSettings FullSettings() {
    TelnetSettings s;
    s.SSL = true;
    // The values go in by position, so they depend on the field order of the struct; the same
    // holds for the Socks, Gateway and Qelm lines below.
    s.Tls = TlsSettings{TOrvSSLMethod::metTLS1, "root.pem", "cert.pem", "key.pem", "",
                        {TOrvSSLVerifyFlags::sslDisplay, TOrvSSLVerifyFlags::sslAcceptInvalidCA}, false};
    s.Socks = SocksInfo{SocksVersion::svSocks5, "proxy", 1081, SocksAuthentication::saUsernamePassword, "suser", ""};
    s.Gateway = GatewaySettings{"gw.example", "8023", false};
    s.GatewayUserName = "gwuser";
    s.KeepAlive = true;
    s.KeepAliveTime = 45000;
    s.Extended = true;
    s.Qelm = {true, "agent-1", "Agent One", "key-1"};
    s.SuffixType = TOrvUniqueType::utDigits;
    s.HllApiAutoShortName = false;
    s.HllApiPreferredShortName = 'Q';
    return s;
}

// Host, Port, DeviceName and LogLevel are filled too, although the calls expected after loading
// carry none of them. UserId and Password stay unset.
SessionValues FullSessionValues() {
    SessionValues v;
    v.Host = "main.example";
    v.Port = 992;
    v.ProfileType = "3270";
    v.DeviceName = "LU01";
    v.StoredTerminalTypeName = "IBM-3278-4";
    v.Debug = true;
    v.LogLevel = 9;
    v.UseLastLUName = true;
    v.ScreenStyle = "Green";
    v.KbdProfile = "Keys";
    v.HotSpotList = "Spots";
    v.WrapperList = "Wraps";
    v.CodePage = "CP500";
    v.ConversionTable = "table.ini";
    return v;
}

// The profile goes through its text form between saving and loading, so writing and parsing the
// XML are part of the round trip.
TEST(TelnetProfileXmlTest, SettingsSurviveSaveAndLoadWithoutASession) {
    TXMLConnectionType written = NewConnection();
    const TelnetSettings settings = FullSettings();
    SaveTelnetProfile(written, FullSessionValues(), settings);
    SaveDisplayProfile(written, FullSessionValues(), settings);

    const TXMLConnectionType read = ParseConnection(ConnectionText(written));
    EXPECT_EQ("3270", ProfileSessionType(read));
    TelnetSettings loaded;
    RecordingSessionSettings session;
    NullLog log;
    LoadTelnetProfile(read, loaded, session, log);
    LoadDisplayProfile(read, loaded, session);
    EXPECT_EQ(test::TelnetSettingsText(settings), test::TelnetSettingsText(loaded));
    // Compares the order as well as the values: the conversion table is set before the code page,
    // and the debug switch comes after both.
    EXPECT_EQ("Terminal=IBM-3278-4|Style=Green|Kbd=Keys|HotSpots=Spots|Wrappers=Wraps|Table=table.ini|"
              "CodePage=CP500|Debug=1|LastLU=1",
              session.CallsFrom(0));
    EXPECT_EQ("", log.lines);
}

// The recorder throws on IBM-9999, and the loader must catch that, log the exception's message and
// go on. CodePage as the last call shows that it did; the Socks part shows the same for a port
// that is no number, where 1080 takes its place.
TEST(TelnetProfileXmlTest, ARefusedTerminalTypeIsLoggedAndTheRestLoads) {
    const TXMLConnectionType read = ParseConnection(
        R"(<Connection Type="3270"><Display Terminal="IBM-9999"/><Table CodePage="CP500"/>)"
        R"(<Socks Version="svSocks5" Host="p" Port="x"/></Connection>)");
    TelnetSettings loaded;
    RecordingSessionSettings session;
    NullLog log;
    LoadTelnetProfile(read, loaded, session, log);
    EXPECT_EQ("CodePage=CP500", session.calls.back());
    EXPECT_EQ(SocksVersion::svSocks5, loaded.Socks.Version);
    EXPECT_EQ(1080, loaded.Socks.Port);
    EXPECT_EQ("Terminal type IBM-9999 of the profile ignored: Invalid terminal type\n"
              "Socks Port \"x\" of the profile is no number; port 1080 used\n",
              log.lines);
}

TEST(TelnetProfileXmlTest, AProfileTypeMatchesItsOwnKindOnly) {
    struct Case {
        const char* type;
        const char* sessionType;
        bool matches;
    };
    // Upper and lower case are the same on both sides, and the profile type may leave out the TN
    // prefix. The session type may not, so "3270" against "3270" fails, and an empty profile type
    // does not match either.
    const Case kCases[] = {
        {"3270", "TN3270", true},  {"tn3270", "TN3270", true}, {"TN5250", "tn5250", true},
        {"3287", "TN3287", true},  {"3812", "TN3812", true},   {"5250", "TN3270", false},
        {"VT", "TN3270", false},   {"", "TN3270", false},     {"3270", "3270", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(c.matches, ProfileTypeMatches(c.type, c.sessionType)) << c.type << " / " << c.sessionType;
    }
}

}  // namespace
}  // namespace orv
