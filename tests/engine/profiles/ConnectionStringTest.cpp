// The connection string: the key table and its parser, and a session that applies and
// builds it like the 3270 and the 5250 sessions.
#include "engine/profiles/ConnectionString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/profiles/PasswordProtection.h"
#include "tests/engine/profiles/DialectSession.h"
#include "tests/support/TelnetTestSupport.h"

namespace orv {
namespace {

constexpr auto k3270 = ConnectionDialect::Tn3270;
constexpr auto k5250 = ConnectionDialect::Tn5250;

// The pairs as "KEY=value|KEY=value", keys as the table spells them.
std::string PairsText(const ParsedConnectionString& parsed) {
    std::string text;
    for (const ConnectionPair& pair : parsed.pairs) {
        for (const ConnectionKeyRow& row : kConnectionKeys) {
            // The text of a row already ends in "=", so the value follows directly. Because the
            // key is spelled from the table, a segment "port=992" shows as "PORT=992".
            if (row.key == pair.key) text += (text.empty() ? "" : "|") + std::string(row.text) + pair.value;
        }
    }
    return text;
}

// The first segment is the host, and later ones count only if they begin with a key of the
// dialect, "=" included. Pairs keep their order and their duplicates; deciding between them is
// left to whoever applies them.
TEST(ConnectionStringParseTest, SegmentsKeysAndTrimming) {
    struct Case {
        const char* name;
        ConnectionDialect dialect;
        const char* text;
        const char* host;
        const char* pairs;
    };
    // Trimming depends on the position of the pair. "DEV= LU1 ;KA=Y" gives "LU1 " with its
    // trailing blank, but as the last pair "DEV=  LU1  " loses the blanks on both sides. Whether a
    // key is trimmed can also depend on the dialect, as EXT shows. The first segment is examined
    // as a pair too, so "PORT=x" alone is both the host and a port.
    const Case kCases[] = {
        {"host only", k3270, "myhost", "myhost", ""},
        {"keys in any case", k3270, "h;port=992;Ssl=1", "h", "PORT=992|SSL=1"},
        {"unknown segment ignored", k3270, "h;FOO=1;;KA=Y", "h", "KA=Y"},
        {"whole key with '=' must match", k3270, "h;PORTX=1;DEVICE=x;DEV", "h", ""},
        {"DEV and DEVICENAME apart", k3270, "h;DEVICENAME=A;DEV=B", "h", "DEVICENAME=A|DEV=B"},
        {"host segment that is a key", k3270, "PORT=x", "PORT=x", "PORT=x"},
        {"trimmed key keeps inner trailing blanks", k3270, "h;DEV= LU1 ;KA=Y", "h", "DEV=LU1 |KA=Y"},
        {"trimmed last pair loses both ends", k3270, "h;DEV=  LU1  ", "h", "DEV=LU1"},
        {"untrimmed key keeps blanks", k3270, "h;TBL= t ;CP= 500 ", "h", "TBL= t |CP= 500 "},
        {"blank-only trimmed value", k3270, "h;DEV=   ;KA=N", "h", "DEV=|KA=N"},
        {"EXT trimmed in 3270", k3270, "h;EXT= N ", "h", "EXT=N"},
        {"EXT as it stands in 5250", k5250, "h;EXT= N ", "h", "EXT= N "},
        {"GWE only in 3270", k5250, "h;GWE=1", "h", ""},
        {"GWE trimmed in 3270", k3270, "h;GWE= 1", "h", "GWE=1"},
        {"USR and PWD only in 5250", k3270, "h;USR=u;PWD=p;WTDReplInvalidCharWithNull=1", "h", ""},
        {"USR and PWD trimmed in 5250", k5250, "h;USR= u ;PWD= p ", "h", "USR=u |PWD=p"},
        {"later pair kept after earlier", k3270, "h;PORT=1;PORT=2", "h", "PORT=1|PORT=2"},
        {"empty text", k3270, "", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ParsedConnectionString parsed = ParseConnectionString(c.text, c.dialect);
        EXPECT_EQ(c.host, parsed.host);
        EXPECT_EQ(c.pairs, PairsText(parsed));
    }
}

TEST(ConnectionStringParseTest, EveryKeyOfTheTableIsFoundInItsDialects) {
    // The row must be taken by reference, since the checks below compare its address with the
    // pointer that the matcher returns.
    for (const ConnectionKeyRow& row : kConnectionKeys) {
        SCOPED_TRACE(std::string(row.text));
        const std::string segment = std::string(row.text) + "v";
        // A row is limited to one dialect or shared by both, so excluding the other dialect's
        // scope is enough to tell where it must be found.
        const bool in3270 = row.scope != ConnectionKeyScope::Only5250;
        const bool in5250 = row.scope != ConnectionKeyScope::Only3270;
        const ConnectionKeyRow* found3270 = MatchConnectionKey(segment, k3270);
        const ConnectionKeyRow* found5250 = MatchConnectionKey(segment, k5250);
        // Comparing addresses demands this very row, so a key that an earlier row catches first
        // fails as well. In the dialect that does not know the key the result must be null.
        EXPECT_EQ(in3270 ? &row : nullptr, found3270);
        EXPECT_EQ(in5250 ? &row : nullptr, found5250);
    }
}

// ---- A session applying and building the string ----

class ConnectionStringSessionTest : public MainThreadTest {
protected:
    std::unique_ptr<test::TDialectSession> Session(ConnectionDialect dialect) {
        return TOrvComApi::Make<test::TDialectSession>(dialect);
    }
};

// Applies a string and builds it again. The builder has its own fixed order, which is why the long
// 5250 case names its keys in nearly the reverse order and still expects the usual one.
TEST_F(ConnectionStringSessionTest, ReadBackInTheBuildersOrder) {
    struct Case {
        const char* name;
        ConnectionDialect dialect;
        const char* text;
        const char* built;
    };
    // KA and EXT are written in every case, but a port of 23 is left out, so "PORT=x" leaves no
    // PORT behind. An EXT other than N has no effect on 3270, so "EXT=N;EXT=Y" stays N there,
    // while on 5250 the later pair decides. An empty CP or AUTOCONNECT removes the item that a
    // 5250 session would otherwise write by default.
    const Case kCases[] = {
        {"lower-case key on 3270", k3270, "hostA;PORT=992;ssl=1", "hostA;PORT=992;KA=N;EXT=Y;SSL=1"},
        {"5250 always names its terminal and code page", k5250, "hostA",
         "hostA;TRM=IBM-3179-2;KA=N;EXT=Y;AUTOCONNECT=0;CP=United States [CP037/2]"},
        {"not a port gives 23", k3270, "h;PORT=x", "h;KA=N;EXT=Y"},
        {"KA any case", k3270, "h;KA=y", "h;KA=Y;EXT=Y"},
        {"EXT=n on 3270", k3270, "h;EXT=n", "h;KA=N;EXT=N"},
        {"3270 EXT=Y does not turn it back on", k3270, "h;EXT=N;EXT=Y", "h;KA=N;EXT=N"},
        {"5250 EXT: later pair wins", k5250, "h;EXT=N;EXT=y;TRM=IBM-3477-FC;CP=",
         "h;TRM=IBM-3477-FC;KA=N;EXT=Y;AUTOCONNECT=0"},
        {"later pairs override", k3270, "h;PORT=1;DEV=A;PORT=2;DEV=B", "h;PORT=2;DEV=B;KA=N;EXT=Y"},
        {"every written item, 3270", k3270,
         "h;PORT=24;TRM=IBM-3278-4;DEV=LU1;KA=Y;EXT=N;SSL=1;AUTOCONNECT=1;HOTSPOTLIST=hs;SCREENSTYLE=st;"
         "KBDPROFILE=kb;GWUSR=gu;GWPWD=gp;GWIP=gw;GWPORT=99;WRAPPERLIST=wl;CP=CP500;TBL=t.ini",
         "h;PORT=24;TRM=IBM-3278-4;DEV=LU1;KA=Y;EXT=N;SSL=1;AUTOCONNECT=1;HOTSPOTLIST=hs;SCREENSTYLE=st;"
         "KBDPROFILE=kb;GWUSR=gu;GWPWD=gp;GWIP=gw;GWPORT=99;WRAPPERLIST=wl;CP=CP500;TBL=t.ini"},
        {"every written item, 5250", k5250,
         "h;TBL=t.ini;CP=CP037;WTDReplInvalidCharWithNull=1;WRAPPERLIST=wl;GWPORT=99;GWIP=gw;GWPWD=gp;GWUSR=gu;"
         "KBDPROFILE=kb;SCREENSTYLE=st;HOTSPOTLIST=hs;AUTOCONNECT=0;SSL=1;PWD=pw;USR=us;EXT=Y;KA=Y;DEV=LU1;"
         "PORT=24",
         "h;PORT=24;TRM=IBM-3179-2;DEV=LU1;KA=Y;EXT=Y;USR=us;PWD=pw;SSL=1;AUTOCONNECT=0;HOTSPOTLIST=hs;"
         "SCREENSTYLE=st;KBDPROFILE=kb;GWUSR=gu;GWPWD=gp;GWIP=gw;GWPORT=99;WRAPPERLIST=wl;"
         "WTDReplInvalidCharWithNull=1;CP=CP037;TBL=t.ini"},
        {"table Default and blank gateway texts are left out", k3270, "h;TBL=Default;GWUSR=  ;GWPORT= ",
         "h;KA=N;EXT=Y"},
        {"5250 blank user and password are left out", k5250, "h;USR= ;PWD=  ;CP=;AUTOCONNECT=",
         "h;TRM=IBM-3179-2;KA=N;EXT=Y"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new session, because some settings, such as the gateway user name,
        // survive the next string and would show up in its result.
        auto session = Session(c.dialect);
        session->SetConnectionString(c.text);
        EXPECT_EQ(c.built, session->GetConnectionString());
    }
}

// The built string cannot prove these keys, so the settings are read from the session. The later
// strings go to the same session on purpose, to show what a new string resets and what it leaves
// alone.
TEST_F(ConnectionStringSessionTest, KeysThatTheBuilderLeavesOutStillSetTheirSettings) {
    auto s = Session(k3270);
    s->SetConnectionString(
        "h;SUFFIX=2;HLLAPI_AUTO=y;HLLAPI_SHORTNAME=Qx;GWE=1;SSLMethod=2;SSLDisplayCert=1;SSLSelfSigned=1;"
        "SSLExpired=0;SSLNotYetValid=1;SSLInvalid=1;SSLInvalidCA=1;SSLCertFile=c.pem;SSLPassword=pw");
    EXPECT_EQ(TOrvUniqueType::utDigits, s->SuffixType());
    // The default is true, so false shows that the lower-case "y" was applied and switched it off.
    EXPECT_FALSE(s->HllApiAutoShortName()) << "only an upper-case Y turns it on";
    EXPECT_EQ('Q', s->HllApiPreferredShortName());
    EXPECT_TRUE(s->GatewayEnabled());
    EXPECT_EQ(TOrvSSLMethod::metTLS1, s->SSLMethod());
    // Five flags are expected from six keys: SSLExpired=0 adds none.
    const TOrvSSLVerifyFlagsSet expected{TOrvSSLVerifyFlags::sslDisplay, TOrvSSLVerifyFlags::sslAcceptSelfSigned,
                                         TOrvSSLVerifyFlags::sslAcceptNotYetValid, TOrvSSLVerifyFlags::sslAcceptInvalid,
                                         TOrvSSLVerifyFlags::sslAcceptInvalidCA};
    EXPECT_EQ(expected, s->SSLVerifyFlags());
    EXPECT_EQ("c.pem", s->SSLCertFile());
    EXPECT_EQ("c.pem", s->SSLKeyFile()) << "the certificate file names the key file too";
    EXPECT_EQ("pw", s->SSLCertPassword());

    // The certificate pair sets both file names, and the key file pair after it then replaces the
    // second, which gives k.pem.
    s->SetConnectionString("h;SSLCertFile=c.pem;SSLCertKeyFile=k.pem;SUFFIX=7;HLLAPI_SHORTNAME=;SSLMethod=x");
    EXPECT_EQ("k.pem", s->SSLKeyFile());
    EXPECT_TRUE(s->SSLVerifyFlags().Empty()) << "flags hold exactly those the new text names";
    EXPECT_EQ(TOrvUniqueType::utNone, s->SuffixType()) << "a number naming no kind";
    EXPECT_EQ('A', s->HllApiPreferredShortName());
    EXPECT_EQ(TOrvSSLMethod::metSSL2, s->SSLMethod()) << "not a number counts as 0";
    EXPECT_TRUE(s->HllApiAutoShortName()) << "reset to its default";

    // The numbers 0, 1 and 2 select SSL2, SSL3 and TLS1. Setting 1 first gives a known value, and
    // the 7 in the next string must leave it standing.
    s->SetConnectionString("h;SSLMethod=1");
    s->SetConnectionString("h;SSLMethod=7");
    EXPECT_EQ(TOrvSSLMethod::metSSL3, s->SSLMethod()) << "other numbers leave it unchanged";
}

// The first string moves many settings away from their defaults and the second names only a host,
// so whatever still has its old value afterwards was not reset. The conversion table and the root
// certificate file are set directly, as neither string names them.
TEST_F(ConnectionStringSessionTest, ResetsDefaultsAndKeepsWhatTheStringDoesNotName) {
    auto s = Session(k5250);
    s->SetConversionTable("keep.ini");
    s->SetSSLRootCertFile("root.pem");
    s->SetConnectionString("h;PORT=5;DEV=D;USR=u;PWD=p;GWIP=g;GWPORT=7;GWUSR=gu;SSL=1;AUTOCONNECT=1;KBDPROFILE=k;"
                           "WTDReplInvalidCharWithNull=1;EXT=N;WRAPPERLIST=w;TRM=IBM-3477-FC");
    s->SetConnectionString("other");
    EXPECT_EQ("other", s->GetHost());
    EXPECT_EQ(23, s->GetPort());
    EXPECT_EQ("", s->GetDeviceName());
    EXPECT_EQ("", s->UserId());
    EXPECT_EQ("", s->Password());
    EXPECT_EQ("", s->GatewayIP());
    EXPECT_EQ("", s->GatewayPort());
    // The gateway address and port are cleared while its user name stays, so a caller that
    // switches gateways by string has to name the user again.
    EXPECT_EQ("gu", s->GatewayUserName()) << "not among the reset settings";
    EXPECT_FALSE(s->SSL());
    EXPECT_EQ("0", s->AutoConnect());
    EXPECT_EQ("", s->KbdProfile());
    EXPECT_EQ("", s->WrapperList());
    EXPECT_FALSE(s->ReplInvalidCharWithNull());
    EXPECT_TRUE(s->Extended());
    EXPECT_EQ("IBM-3179-2", s->GetTerminalTypeName());
    EXPECT_EQ("keep.ini", s->GetConversionTable());
    EXPECT_EQ("root.pem", s->SSLRootCertFile());
}

TEST_F(ConnectionStringSessionTest, AnUnknownTerminalTypeStopsAtItsPair) {
    auto s = Session(k3270);
    // A try block is used instead of EXPECT_THROW so that the message can be checked too.
    try {
        s->SetConnectionString("h;PORT=100;TRM=IBM-9999;DEV=LATE");
        FAIL() << "no exception";
    } catch (const EParameterError& e) {
        EXPECT_STREQ("Invalid terminal type", e.what());
    }
    // Pairs are applied one after the other and nothing is rolled back, so a caller that catches
    // the exception holds a session with only the first part of the string in effect.
    EXPECT_EQ(100, s->GetPort()) << "pairs before it are applied";
    EXPECT_EQ("", s->GetDeviceName()) << "pairs after it are not";
}

TEST_F(ConnectionStringSessionTest, DebugFollowsANumberAboveZero) {
    const std::string folder = test::TestFolder("dbg");
    test::ProcessLogScope logs(folder);
    auto s = Session(k3270);
    struct Case {
        const char* value;
        bool on;
    };
    // On and off alternate at first, so that a value which is ignored would leave the previous
    // state and fail. Text that is no number counts as off, and so does a negative number.
    for (const Case& c : {Case{"9", true}, Case{"0", false}, Case{"1", true}, Case{"x", false}, Case{"-3", false}}) {
        SCOPED_TRACE(c.value);
        s->SetConnectionString(std::string("h;DBG=") + c.value);
        EXPECT_EQ(c.on, s->Debug());
        // The builder writes 9 for any debug state that is on, so "DBG=1" comes back as "DBG=9".
        EXPECT_EQ(c.on, s->GetConnectionString().find(";DBG=9") != std::string::npos);
    }
    // Debugging is switched off and the session destroyed first, so that the session no longer
    // uses the folder when it is deleted.
    s->SetDebug(false);
    s.reset();
    std::filesystem::remove_all(folder);
}

// ---- Passwords in a stored string ----

class StoredConnectionStringTest : public ::testing::Test {
protected:
    // The key file is placed in a folder of its own, which has to exist before a password is
    // protected and the key is needed.
    void SetUp() override {
        m_dir = test::TestFolder("key");
        std::filesystem::create_directories(m_dir);
        SetPasswordKeyFile(m_dir + "/password.key");
        SetPasswordKey("");
    }
    void TearDown() override {
        // The path is a setting outside the fixture and would otherwise still name the deleted
        // folder in later tests.
        SetPasswordKeyFile("");
        std::filesystem::remove_all(m_dir);
    }
    std::string m_dir;
};

TEST_F(StoredConnectionStringTest, PasswordValuesAreProtectedAndComeBack) {
    // The second key is in lower case and its value has blanks at both ends. Both must come back
    // exactly, so protecting replaces the value alone and neither respells the key nor trims.
    const std::string plain = "h;USR=u;PWD=Secret1;GWIP=g;gwpwd= Secret2 ;DEV=x";
    const std::string stored = ProtectConnectionStringPasswords(plain);
    EXPECT_EQ(std::string::npos, stored.find("Secret")) << stored;
    // Finding this at position 0 shows that everything before the first password is unchanged and
    // that the value carries the prefix of the protected form.
    EXPECT_EQ(0u, stored.find("h;USR=u;PWD=orv1:"));
    EXPECT_NE(std::string::npos, stored.find(";gwpwd=orv1:"));
    EXPECT_NE(std::string::npos, stored.find(";DEV=x"));
    EXPECT_EQ(plain, UnprotectConnectionStringPasswords(stored));
    EXPECT_EQ(plain, UnprotectConnectionStringPasswords(plain)) << "values stored in clear read as they stand";
    // An empty password stays empty and gets no prefix.
    EXPECT_EQ("h;PWD=;GWPWD=", ProtectConnectionStringPasswords("h;PWD=;GWPWD="));
}

}  // namespace
}  // namespace orv
