// The connection string mapped onto the settings without a session: the session's setters
// come in the order the text names them, and a setter that raises stops everything after it.
#include "engine/session/TelnetConnectionString.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/engine/session/SettingsMappingSupport.h"

namespace orv {
namespace {

using test::RecordingSessionSettings;

constexpr const char* kDefaultTerminal = "IBM-3278-2-E";

// The text's own pairs, after the defaults and the host: their setter calls in their order.
TEST(TelnetConnectionStringTest, SessionSettersComeInTheOrderOfTheText) {
    struct Case {
        const char* name;
        ConnectionDialect dialect;
        const char* resets;  // the defaults, before the text
    };
    const Case kCases[] = {
        {"3270", ConnectionDialect::Tn3270,
         "Port=23|DeviceName=|Terminal=IBM-3278-2-E|Debug=0|CodePage=United States [CP037/2]|HotSpots=|Style=|"
         "Kbd=|AutoConnect=0|Wrappers="},
        {"5250", ConnectionDialect::Tn5250,
         "Port=23|DeviceName=|Terminal=IBM-3278-2-E|Debug=0|CodePage=United States [CP037/2]|HotSpots=|Style=|"
         "Kbd=|AutoConnect=0|UserId=|Password=|Repl=0|Wrappers="},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TelnetSettings settings;
        RecordingSessionSettings session;
        // A debug switch before a second host: the log files are named after the host of
        // that moment, so the order is part of the result.
        ApplyTelnetConnectionString("first;DBG=9;HOST=second;KA=Y;TRM=IBM-3278-4;CP=CP500;DEV=lu1", c.dialect,
                                    kDefaultTerminal, settings, session);
        EXPECT_EQ(std::string(c.resets) +
                      "|Host=first|Debug=1|Host=second|Terminal=IBM-3278-4|CodePage=CP500|DeviceName=lu1",
                  session.CallsFrom(0));
        EXPECT_TRUE(settings.KeepAlive);
    }
}

TEST(TelnetConnectionStringTest, ARaisingSetterStopsTheTelnetSettingsToo) {
    TelnetSettings settings;
    settings.Tls.SSLVerifyFlags = TOrvSSLVerifyFlags::sslAcceptExpired;
    RecordingSessionSettings session;
    EXPECT_THROW(ApplyTelnetConnectionString("h;KA=Y;SSL=1;GWIP=gw;SSLSelfSigned=1;TRM=IBM-9999;EXT=N;KA=N;PORT=99",
                                             ConnectionDialect::Tn3270, kDefaultTerminal, settings, session),
                 EParameterError);
    EXPECT_TRUE(settings.KeepAlive) << "pairs before it are applied";
    EXPECT_TRUE(settings.SSL);
    EXPECT_EQ("gw", settings.Gateway.GatewayIP);
    EXPECT_EQ(TOrvSSLVerifyFlagsSet(TOrvSSLVerifyFlags::sslAcceptSelfSigned), settings.Tls.SSLVerifyFlags)
        << "the flags the text names, no others";
    EXPECT_TRUE(settings.Extended) << "pairs after it are not: the default stays";
    EXPECT_EQ("Host=h", session.calls.back());
}

// Without a default terminal type (a session that has none) the reset sets none.
TEST(TelnetConnectionStringTest, NoDefaultTerminalSetsNone) {
    TelnetSettings settings;
    RecordingSessionSettings session;
    ApplyTelnetConnectionString("h", ConnectionDialect::Tn3270, "", settings, session);
    for (const std::string& call : session.calls) EXPECT_NE(0u, call.rfind("Terminal=", 0)) << call;
}

// What the builder writes, the applier reads back into fresh settings, also without a session.
TEST(TelnetConnectionStringTest, BuildAndApplyAgree) {
    for (const ConnectionDialect dialect : {ConnectionDialect::Tn3270, ConnectionDialect::Tn5250}) {
        SCOPED_TRACE(static_cast<int>(dialect));
        RecordingSessionSettings written;
        TelnetSettings settings;
        ApplyTelnetConnectionString("main.example;PORT=992;TRM=IBM-3278-4;DEV=LU01;KA=Y;DBG=9;EXT=N;USR=U;PWD=P;"
                                    "SSL=1;AUTOCONNECT=1;HOTSPOTLIST=spots;SCREENSTYLE=green;KBDPROFILE=keys;"
                                    "GWUSR=gu;GWPWD=gp;GWIP=gw;GWPORT=8023;WRAPPERLIST=w;"
                                    "WTDReplInvalidCharWithNull=1;CP=CP500;TBL=table.ini",
                                    dialect, kDefaultTerminal, settings, written);
        written.values.DefaultTerminalTypeName = kDefaultTerminal;
        const std::string text = BuildTelnetConnectionString(dialect, written.values, settings);

        RecordingSessionSettings read;
        TelnetSettings again;
        ApplyTelnetConnectionString(text, dialect, kDefaultTerminal, again, read);
        read.values.DefaultTerminalTypeName = kDefaultTerminal;
        EXPECT_EQ(text, BuildTelnetConnectionString(dialect, read.values, again));
        EXPECT_EQ(test::TelnetSettingsText(settings), test::TelnetSettingsText(again));
        EXPECT_NE(std::string::npos, text.find(";GWPORT=8023")) << text;
    }
}

}  // namespace
}  // namespace orv
