// The display sessions' connection strings and their session profile documents.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "engine/profiles/ConnectionXml.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "engine/base/OrvExceptions.h"
#include "engine/profiles/PasswordProtection.h"
#include "tests/engine/profiles/ProfileTestSupport.h"
#include "tests/support/TelnetTestSupport.h"
#include "tests/engine/profiles/XmlLint.h"

namespace orv {
namespace {

// Gives each test its own folder and password key file, so protected passwords do not depend on a
// key left by another test.
class DisplaySessionProfileTest : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        m_dir = test::TestFolder("displayprofile");
        std::filesystem::create_directories(m_dir);
        // The folder has to exist before the key file is placed in it.
        SetPasswordKeyFile(m_dir + "/password.key");
        SetPasswordKey("");
    }
    void TearDown() override {
        // Moves the key file setting away from the folder before the folder is deleted; the base
        // class is torn down last, in reverse of SetUp.
        SetPasswordKeyFile("");
        std::filesystem::remove_all(m_dir);
        MainThreadTest::TearDown();
    }

    // Every setting of the profile away from its default; Debug stays off (it is the
    // process log level, switched by the test that needs it).
    static std::unique_ptr<TOrv5250> Full5250() {
        auto s = TOrvComApi::Make<TOrv5250>();
        test::SetEveryTelnetSetting(*s, "IBM-3477-FC");
        s->SetSuffixType(TOrvUniqueType::utDigits);
        s->SetHllApiAutoShortName(false);
        s->SetHllApiPreferredShortName('Q');
        s->SetUseLastLUName(true);
        // The password below is written to the profile only when a user is set, so leaving this
        // out would also drop the password from the round trip.
        s->SetUserId("QUSER");
        s->SetPassword("SIGNON-SECRET");
        s->SetSysReqDlg(true);
        s->SetReplInvalidCharWithNull(true);
        return s;
    }
    // Sets EnableGE in place of the 5250 sign-on values and SysReqDlg, which belong to the other
    // session kind.
    static std::unique_ptr<TOrv3270E> Full3270() {
        auto s = TOrvComApi::Make<TOrv3270E>();
        test::SetEveryTelnetSetting(*s, "IBM-3278-4");
        s->SetSuffixType(TOrvUniqueType::utLetters);
        s->SetHllApiAutoShortName(false);
        s->SetHllApiPreferredShortName('Z');
        s->SetUseLastLUName(true);
        s->SetEnableGE(true);
        return s;
    }

    // Joins the settings into one text, so a single comparison covers them and a failure shows the
    // lines that differ. Booleans appear as 0 or 1.
    static std::string Snapshot(TOrv5250& s) {
        return test::TelnetProfileSnapshot(s) + test::DisplayProfileSnapshot(s) +
               "SysReqDlg " + std::to_string(s.SysReqDlg()) + "\n";
    }
    // Adds the code page number besides EnableGE, since that is derived from the code page text.
    static std::string Snapshot(TOrv3270E& s) {
        return test::TelnetProfileSnapshot(s) + test::DisplayProfileSnapshot(s) + "EnableGE " +
               std::to_string(s.EnableGE()) + " CodePage " + std::to_string(s.CodePageNumber()) + "\n";
    }

    // Holds the key file and any log folder a test makes; TearDown removes it with its contents.
    std::string m_dir;
};

// The built string has a fixed key order that does not follow the input: GWUSR given last still
// comes out before GWIP. KA, EXT, AUTOCONNECT and CP appear even for the bare host "h". Sign-on
// values are trimmed and upper-cased, so "  quser " becomes QUSER, whereas EXT and the option
// value are compared untrimmed.
TEST_F(DisplaySessionProfileTest, ConnectionStringOfThe5250Session) {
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
    // One session serves all the cases, so what an earlier string set would leak into later ones
    // if the reset missed it.
    auto s = TOrvComApi::Make<TOrv5250>();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // After a string that sets everything the reset must clear.
        s->SetConnectionString("old;PORT=1;TRM=IBM-5251-11;USR=x;PWD=y;GWIP=g;GWPORT=2;EXT=N;"
                               "WTDReplInvalidCharWithNull=1;CP=CP273");
        // Must replace the old settings, not merge with them: after "h" neither PORT=1 nor the
        // gateway values may show up, and CP273 must give way to the default page.
        s->SetConnectionString(c.text);
        EXPECT_EQ(c.built, s->GetConnectionString());
    }
}

// Differs from the 5250 string in several ways: the default terminal type and code page are left
// out, KA defaults to Y, EXT is trimmed before the comparison, and AUTOCONNECT is omitted when it
// is 0. The lower-case key ssl is accepted and written back as SSL.
TEST_F(DisplaySessionProfileTest, ConnectionStringOfThe3270Session) {
    struct Case {
        const char* name;
        const char* text;
        const char* built;  // GetConnectionString afterwards
        int codePage;       // CodePageNumber afterwards
    };
    const Case kCases[] = {
        {"defaults left out", "h", "h;KA=Y;EXT=Y", 37},
        {"terminal, port and TLS", "h;TRM=IBM-3278-5;PORT=992;ssl=1", "h;PORT=992;TRM=IBM-3278-5;KA=Y;EXT=Y;SSL=1", 37},
        {"EXT trimmed and kept on for y", "h;EXT= y ", "h;KA=Y;EXT=Y", 37},
        {"EXT off for anything but Y", "h;EXT=1", "h;KA=Y;EXT=N", 37},
        {"5250 keys ignored", "h;USR=u;PWD=p;WTDReplInvalidCharWithNull=1", "h;KA=Y;EXT=Y", 37},
        {"auto-connect written unless 0", "h;AUTOCONNECT= 1", "h;KA=Y;EXT=Y;AUTOCONNECT=1", 37},
        {"code page digits name the page", "h;CP=CP500", "h;KA=Y;EXT=Y;CP=CP500", 500},
        {"code page without digits ignored", "h;CP=Latin", "h;KA=Y;EXT=Y", 37},
    };
    auto s = TOrvComApi::Make<TOrv3270E>();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // After a string that sets everything the reset must clear.
        s->SetConnectionString("old;PORT=1;TRM=IBM-3278-3-E;EXT=N;SSL=1;AUTOCONNECT=2;CP=CP273;DEV=LU9");
        s->SetConnectionString(c.text);
        EXPECT_EQ(c.built, s->GetConnectionString());
        // Checked separately because the built string says nothing about the default page: for
        // CP=Latin the key is absent and the number must still be 37. CP=CP500 gives 500 from its
        // digits.
        EXPECT_EQ(c.codePage, s->CodePageNumber());
    }
}

// For GWE the value is trimmed and only 1 turns it on, so Y leaves the gateway off, unlike EXT,
// where Y means on. A 5250 session ignores the key altogether.
TEST_F(DisplaySessionProfileTest, TheGatewaySwitchIsA3270KeyOnly) {
    struct Case {
        std::unique_ptr<TOrvTelnet> session;
        const char* text;
        bool enabled;
    };
    Case cases[] = {
        {TOrvComApi::Make<TOrv3270E>(), "h;GWE= 1", true},
        {TOrvComApi::Make<TOrv3270E>(), "h;GWE=Y", false},
        {TOrvComApi::Make<TOrv5250>(), "h;GWE=1", false},
    };
    // Taken by reference, since the session pointer inside a case cannot be copied.
    for (Case& c : cases) {
        SCOPED_TRACE(c.session->GetSessionType() + " " + c.text);
        c.session->SetConnectionString(c.text);
        EXPECT_EQ(c.enabled, c.session->GatewayEnabled());
    }
}

// Both display sessions, fresh, with the terminal type each starts from.
struct DisplayKind {
    // This is the value of the document's Type attribute, not the session type name, which is
    // TN3270 or TN5250.
    const char* type;
    // A plain function pointer suffices because the lambdas capture nothing. Each call makes a new
    // session, so callers can compare a changed one with a fresh one.
    std::unique_ptr<TOrvTelnet> (*make)();
    const char* defaultTerminal;
};
const DisplayKind kDisplayKinds[] = {
    {"3270", [] { return std::unique_ptr<TOrvTelnet>(TOrvComApi::Make<TOrv3270E>()); }, "IBM-3278-2-E"},
    {"5250", [] { return std::unique_ptr<TOrvTelnet>(TOrvComApi::Make<TOrv5250>()); }, "IBM-3179-2"},
};

// The string is applied pair by pair from the left with no rollback: PORT=992 takes effect, TRM
// raises, and DEV=LU1 is not reached. The terminal type stays at the default of the session kind.
TEST_F(DisplaySessionProfileTest, AnUnknownTerminalTypeStopsTheString) {
    for (const DisplayKind& kind : kDisplayKinds) {
        SCOPED_TRACE(kind.type);
        auto s = kind.make();
        try {
            s->SetConnectionString("h;PORT=992;TRM=IBM-9999-9;DEV=LU1");
            // Does not end the test, so the state checks below still run and show how far the
            // string was applied.
            ADD_FAILURE() << "no exception";
        } catch (const EParameterError& e) {
            EXPECT_STREQ("Invalid terminal type", e.what());
        }
        EXPECT_EQ(992, s->GetPort()) << "pairs before it are applied";
        EXPECT_EQ("", s->GetDeviceName()) << "pairs after it are not";
        EXPECT_EQ(kind.defaultTerminal, s->GetTerminalTypeName());
    }
}

TEST_F(DisplaySessionProfileTest, Every5250SettingSurvivesWriteAndRead) {
    auto written = Full5250();
    // The random-looking form of protected passwords is not compared; the test only asserts that
    // the clear text is absent and, further down, that the password reads back.
    const std::string xml = written->GetXml();
    EXPECT_TRUE(testing::XmlLintAccepts(xml));
    EXPECT_EQ(std::string::npos, xml.find("SIGNON-SECRET")) << "sign-on password stored in clear";
    auto read = TOrvComApi::Make<TOrv5250>();
    read->SetXml(xml);
    EXPECT_EQ(Snapshot(*written), Snapshot(*read));
    EXPECT_EQ("TN5250", read->GetSessionType());
    // The same session reads a second document without a display element, so the SysReqDlg it took
    // from the first must fall back to off rather than persist.
    read->SetXml("<Connection Type=\"5250\"><Host Address=\"h\"/></Connection>");
    EXPECT_FALSE(read->SysReqDlg());
}

// Follows the 5250 round trip, with EnableGE as the setting that must fall back to off when a
// second document does not mention it.
TEST_F(DisplaySessionProfileTest, Every3270SettingSurvivesWriteAndRead) {
    auto written = Full3270();
    const std::string xml = written->GetXml();
    EXPECT_TRUE(testing::XmlLintAccepts(xml));
    auto read = TOrvComApi::Make<TOrv3270E>();
    read->SetXml(xml);
    EXPECT_EQ(Snapshot(*written), Snapshot(*read));
    EXPECT_EQ("TN3270", read->GetSessionType());
    read->SetXml("<Connection Type=\"3270\"><Host Address=\"h\"/></Connection>");
    EXPECT_FALSE(read->EnableGE());
}

TEST_F(DisplaySessionProfileTest, MissingDisplayAttributesGiveTheDefaults) {
    for (const DisplayKind& kind : kDisplayKinds) {
        SCOPED_TRACE(kind.type);
        auto s = kind.make();
        // These values differ from the defaults, so the final comparison can only succeed if
        // SetXml resets them; a new session would pass even without a reset.
        s->SetSuffixType(TOrvUniqueType::utDigits);
        s->SetHllApiAutoShortName(false);
        s->SetHllApiPreferredShortName('X');
        s->SetUseLastLUName(true);
        s->SetUserId("U");
        s->SetPassword("P");
        s->SetReplInvalidCharWithNull(true);
        // Type is filled in from the kind, and the document has a host but no display element.
        s->SetXml(std::string("<Connection Type=\"") + kind.type + "\"><Host Address=\"h\"/></Connection>");
        // Compared with a new session instead of listed values, so the expectation follows a
        // change of the defaults.
        EXPECT_EQ(test::DisplayProfileSnapshot(*kind.make()), test::DisplayProfileSnapshot(*s));
    }
}

TEST_F(DisplaySessionProfileTest, DebugTravelsAsHostDump) {
    // Keeps the logs under the test folder while the debug level is raised.
    test::ProcessLogScope logs(m_dir + "/logs");
    for (const DisplayKind& kind : kDisplayKinds) {
        SCOPED_TRACE(kind.type);
        auto written = kind.make();
        written->SetDebugLevel(1);  // on, though not the level the Telnet part marks as Dump
        const std::string xml = written->GetXml();
        EXPECT_NE(std::string::npos, xml.find("Dump=\"True\""));
        // The level belongs to the process, not to the session, so it must be off before reading;
        // otherwise Debug would be true below whatever the document said.
        written->SetDebug(false);
        auto read = kind.make();
        read->SetXml(xml);
        EXPECT_TRUE(read->Debug());
        // A document without a host element must switch debugging off again, which also leaves the
        // level off for the next kind.
        read->SetXml(std::string("<Connection Type=\"") + kind.type + "\"/>");
        EXPECT_FALSE(read->Debug());
    }
}

// A password without a user is not stored at all. In the other direction, a value that is not in
// protected form is accepted unchanged.
TEST_F(DisplaySessionProfileTest, PasswordOnlyWithAUserAndPlainPasswordsReadAsTheyStand) {
    auto s = TOrvComApi::Make<TOrv5250>();
    s->SetPassword("PW");
    // The text searched for also matches longer names that end in it, such as GatewayPassword, so
    // none of those may be written here either.
    EXPECT_EQ(std::string::npos, s->GetXml().find("Password=")) << "no user: no password";
    s->SetXml("<Connection Type=\"5250\"><Display UserId=\"U\" Password=\"PLAIN\"/></Connection>");
    EXPECT_EQ("PLAIN", s->Password());
}

TEST_F(DisplaySessionProfileTest, DocumentsMatchTheGoldenFilesByteForByte) {
    // Passwords are left out: their protected form differs with every write.
    const auto withoutPasswords = [](TOrvTelnet& s) {
        // The passwords are cleared after the session has been filled, so the remaining settings
        // still differ from their defaults in the golden files.
        s.SetSSLCertPassword("");
        s.SetGatewayPassword("");
        s.GetSocksInfo().Password.clear();
        s.SetPassword("");
        return s.GetXml();
    };
    // Each temporary session lives until its entry has been built, and the XML is kept as a
    // string, so nothing refers to a destroyed session.
    const std::pair<std::string, std::string> kDocuments[] = {
        {"5250-session.xml", withoutPasswords(*Full5250())},
        {"3270-session.xml", withoutPasswords(*Full3270())},
    };
    for (const auto& [file, xml] : kDocuments) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(testing::XmlLintAccepts(xml));
        // Compares the whole text, so attribute order, indentation and line ends count as well as
        // the values.
        EXPECT_EQ(testing::ReadFile(std::string(ORV_TEST_DATA_DIR) + "/profiles/" + file), xml);
    }
}

}  // namespace
}  // namespace orv
