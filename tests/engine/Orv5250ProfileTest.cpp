// The 5250 session's connection string and its session profile document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/ConnectionXml.h"
#include "engine/Orv5250.h"
#include "engine/OrvExceptions.h"
#include "engine/PasswordProtection.h"
#include "tests/engine/ProfileTestSupport.h"
#include "tests/engine/TelnetTestSupport.h"
#include "tests/engine/XmlLint.h"

namespace orv {
namespace {

// Binary mode keeps line ends as stored, which a byte comparison needs. A file that cannot be
// opened gives an empty string, so a missing golden file shows up as a mismatch and not as an open
// error.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a folder and points the process-wide password key file into it, so that
// passwords are not protected with a key from elsewhere. The base class is set up first and torn
// down last.
class Orv5250ProfileTest : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        m_dir = test::TestFolder("profile5250");
        std::filesystem::create_directories(m_dir);
        SetPasswordKeyFile(m_dir + "/password.key");
        SetPasswordKey("");
    }
    void TearDown() override {
        // The key file setting is dropped before the folder goes, so it does not keep pointing at
        // a removed path.
        SetPasswordKeyFile("");
        std::filesystem::remove_all(m_dir);
        MainThreadTest::TearDown();
    }

    // Every setting of the profile away from its default; Debug stays off (it is the
    // process log level, switched by the test that needs it).
    static std::unique_ptr<TOrv5250> FullSession() {
        auto s = TOrvComApi::Make<TOrv5250>();
        test::SetEveryTelnetSetting(*s, "IBM-3477-FC");
        s->SetSuffixType(TOrvUniqueType::utDigits);
        s->SetHllApiAutoShortName(false);
        s->SetHllApiPreferredShortName('Q');
        s->SetUseLastLUName(true);
        // A password is written only together with a user, so without this line the one below
        // would be lost in the round trip.
        s->SetUserId("QUSER");
        s->SetPassword("SIGNON-SECRET");
        s->SetSysReqDlg(true);
        s->SetReplInvalidCharWithNull(true);
        return s;
    }

    // Turns the settings into text so that two sessions compare in one check. A new setting must
    // be added here or to the shared helpers, or its loss goes unnoticed.
    static std::string Snapshot(TOrv5250& s) {
        return test::TelnetProfileSnapshot(s) + test::DisplayProfileSnapshot(s) +
               "SysReqDlg " + std::to_string(s.SysReqDlg()) + "\n";
    }

    std::string m_dir;
};

TEST_F(Orv5250ProfileTest, ConnectionStringKeysOfThe5250Session) {
    struct Case {
        const char* name;
        const char* text;
        const char* built;  // GetConnectionString afterwards
    };
    // The reset gives AUTOCONNECT "0", and the 5250 string writes it whenever it is not empty.
    const Case kCases[] = {
        {"default terminal type always written", "h", "h;TRM=IBM-3179-2;KA=N;EXT=Y;AUTOCONNECT=0;CP=United States [CP037/2]"},
        {"sign-on values, terminal and option", "h;PORT=992;TRM=IBM-3180-2;USR=quser;WTDReplInvalidCharWithNull=1",
         "h;PORT=992;TRM=IBM-3180-2;KA=N;EXT=Y;USR=QUSER;AUTOCONNECT=0;WTDReplInvalidCharWithNull=1;CP=United States [CP037/2]"},
        {"USR and PWD trimmed", "h;USR=  quser ;PWD=  pw  ",
         "h;TRM=IBM-3179-2;KA=N;EXT=Y;USR=QUSER;PWD=PW;AUTOCONNECT=0;CP=United States [CP037/2]"},
        {"blank password not written", "h;USR=u;PWD=   ", "h;TRM=IBM-3179-2;KA=N;EXT=Y;USR=U;AUTOCONNECT=0;CP=United States [CP037/2]"},
        {"EXT on only for Y in any case", "h;EXT=y", "h;TRM=IBM-3179-2;KA=N;EXT=Y;AUTOCONNECT=0;CP=United States [CP037/2]"},
        {"EXT off for anything else", "h;EXT=1", "h;TRM=IBM-3179-2;KA=N;EXT=N;AUTOCONNECT=0;CP=United States [CP037/2]"},
        {"EXT value not trimmed", "h;EXT= Y", "h;TRM=IBM-3179-2;KA=N;EXT=N;AUTOCONNECT=0;CP=United States [CP037/2]"},
        {"option value not trimmed", "h;WTDReplInvalidCharWithNull= 1",
         "h;TRM=IBM-3179-2;KA=N;EXT=Y;AUTOCONNECT=0;CP=United States [CP037/2]"},
        {"code page without digits ignored", "h;CP=Latin", "h;TRM=IBM-3179-2;KA=N;EXT=Y;AUTOCONNECT=0;CP=United States [CP037/2]"},
        {"code page with digits taken", "h;CP=CP500", "h;TRM=IBM-3179-2;KA=N;EXT=Y;AUTOCONNECT=0;CP=CP500"},
        {"gateway texts", "h;GWIP=gw;GWPORT=99;GWUSR= u",
         "h;TRM=IBM-3179-2;KA=N;EXT=Y;AUTOCONNECT=0;GWUSR=u;GWIP=gw;GWPORT=99;CP=United States [CP037/2]"},
    };
    // One session serves all the cases, so leftovers from an earlier string would show. Keys are
    // written in a fixed order, not that of the input: GWIP, GWPORT, GWUSR come back as GWUSR,
    // GWIP, GWPORT. The user is trimmed and put in capitals, "  quser " giving QUSER, while the
    // gateway user is only trimmed.
    auto s = TOrvComApi::Make<TOrv5250>();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // After a string that sets everything the reset must clear.
        s->SetConnectionString("old;PORT=1;TRM=IBM-5251-11;USR=x;PWD=y;GWIP=g;GWPORT=2;EXT=N;"
                               "WTDReplInvalidCharWithNull=1;CP=CP273");
        // Must first undo the string before it. For plain "h" the terminal goes from IBM-5251-11
        // back to IBM-3179-2, EXT from N to Y, and the port, user, password and gateway keys
        // disappear.
        s->SetConnectionString(c.text);
        EXPECT_EQ(c.built, s->GetConnectionString());
    }
}

TEST_F(Orv5250ProfileTest, TheGatewaySwitchIsNoKeyOfThe5250Session) {
    auto s = TOrvComApi::Make<TOrv5250>();
    s->SetConnectionString("h;GWE=1");
    // The key is passed over without an exception, and the switch stays off.
    EXPECT_FALSE(s->GatewayEnabled());
}

TEST_F(Orv5250ProfileTest, AnUnknownTerminalTypeStopsTheString) {
    auto s = TOrvComApi::Make<TOrv5250>();
    try {
        // Pairs are applied from left to right with no rollback, so the exception leaves the
        // session partly changed: port 992 is kept, and DEV is not reached.
        s->SetConnectionString("h;PORT=992;TRM=IBM-9999-9;DEV=LU1");
        FAIL() << "no exception";
    } catch (const EParameterError& e) {
        EXPECT_STREQ("Invalid terminal type", e.what());
    }
    EXPECT_EQ(992, s->GetPort()) << "pairs before it are applied";
    EXPECT_EQ("", s->GetDeviceName()) << "pairs after it are not";
    EXPECT_EQ("IBM-3179-2", s->GetTerminalTypeName());
}

TEST_F(Orv5250ProfileTest, EverySettingSurvivesWriteAndRead) {
    auto written = FullSession();
    const std::string xml = written->GetXml();
    EXPECT_TRUE(testing::XmlLintAccepts(xml));
    EXPECT_NE(std::string::npos, xml.find("Type=\"5250\""));
    EXPECT_EQ(std::string::npos, xml.find("SIGNON-SECRET")) << "sign-on password stored in clear";
    auto read = TOrvComApi::Make<TOrv5250>();
    read->SetXml(xml);
    EXPECT_EQ(Snapshot(*written), Snapshot(*read));
    EXPECT_EQ("TN5250", read->GetSessionType());

    // And back to the defaults from a document that has none of the Display attributes.
    read->SetXml("<Connection Type=\"5250\"><Host Address=\"h\"/></Connection>");
    auto fresh = TOrvComApi::Make<TOrv5250>();
    EXPECT_EQ(test::DisplayProfileSnapshot(*fresh), test::DisplayProfileSnapshot(*read));
    EXPECT_FALSE(read->SysReqDlg());
}

TEST_F(Orv5250ProfileTest, DebugTravelsAsHostDump) {
    // Debug is the log level of the whole process, so the test confines its change and its log
    // files to this scope.
    test::ProcessLogScope logs(m_dir + "/logs");
    auto written = TOrvComApi::Make<TOrv5250>();
    written->SetDebugLevel(1);  // on, though not the level the Telnet part marks as Dump
    const std::string xml = written->GetXml();
    EXPECT_NE(std::string::npos, xml.find("Dump=\"True\""));
    // Switches the shared level off again; otherwise the new session would report Debug as on
    // whether or not the document was read.
    written->SetDebug(false);
    auto read = TOrvComApi::Make<TOrv5250>();
    read->SetXml(xml);
    EXPECT_TRUE(read->Debug());
    read->SetXml("<Connection Type=\"5250\"/>");
    EXPECT_FALSE(read->Debug());
}

TEST_F(Orv5250ProfileTest, PasswordOnlyWithAUserAndPlainPasswordsReadAsTheyStand) {
    auto s = TOrvComApi::Make<TOrv5250>();
    s->SetPassword("PW");
    EXPECT_EQ(std::string::npos, s->GetXml().find("Password=")) << "no user: no password";
    // A password that is not in protected form is taken as it stands.
    s->SetXml("<Connection Type=\"5250\"><Display UserId=\"U\" Password=\"PLAIN\"/></Connection>");
    EXPECT_EQ("PLAIN", s->Password());
}

TEST_F(Orv5250ProfileTest, DocumentMatchesTheGoldenFileByteForByte) {
    auto s = FullSession();
    // The four passwords are emptied so that no protected text enters the comparison. A password
    // setting added to FullSession needs the same here.
    s->SetSSLCertPassword("");
    s->SetGatewayPassword("");
    s->GetSocksInfo().Password.clear();
    s->SetPassword("");
    const std::string xml = s->GetXml();
    EXPECT_TRUE(testing::XmlLintAccepts(xml));
    EXPECT_EQ(ReadWhole(std::string(ORV_TEST_DATA_DIR) + "/profiles/5250-session.xml"), xml);
}

}  // namespace
}  // namespace orv
