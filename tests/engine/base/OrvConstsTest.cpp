#include "engine/base/OrvConsts.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

struct AidCase {
    const char* name;
    int code;
};

TEST(AidNameToCode, NamedKeys) {
    const AidCase cases[] = {
        {"ENTER", 1}, {"CLEAR", 2}, {"ATTN", 3}, {"SYSREQ", 4},
        {"PA1", 29}, {"PA2", 30}, {"PA3", 31}, {"RESET", 32},
        {"PGUP", 33}, {"PG-UP", 33}, {"PAGE-UP", 33}, {"PAGEUP", 33},
        {"PGDOWN", 34}, {"PG-DOWN", 34}, {"PAGE-DOWN", 34}, {"PAGEDOWN", 34},
        {"PGLEFT", 35}, {"PG-LEFT", 35}, {"PAGE-LEFT", 35}, {"PAGELEFT", 35},
        {"PGRIGHT", 36}, {"PG-RIGHT", 36}, {"PAGE-RIGHT", 36}, {"PAGERIGHT", 36},
        {"PRINT", 37}, {"HELP", 38}, {"RECBACKSPACE", 39},
        // case is ignored
        {"enter", 1}, {"Page-Down", 34}, {"pgRight", 36}, {"RecBackSpace", 39}, {"pa3", 31},
        // PF5 is key number 9 (PF1 is 5); both spellings name it
        {"pf05", 9}, {"PF5", 9}, {"Pf5", 9},
        // not keys
        {"", 0}, {"NOOP", 0}, {"PF0", 0}, {"PF00", 0}, {"PF25", 0}, {"PF005", 0}, {"PF010", 0},
        {"PA4", 0}, {"PAGE DOWN", 0}, {"PG_UP", 0}, {" ENTER", 0}, {"ENTER ", 0}, {"ENTERX", 0},
        {"RECORDBACKSPACE", 0}, {"SYS REQ", 0}, {"\xE9NTER", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.code, AidNameToCode(c.name)) << c.name;
}

TEST(AidNameToCode, EveryFunctionKeyForm) {
    for (int n = 1; n <= 24; ++n) {
        const std::string plain = "PF" + std::to_string(n);
        EXPECT_EQ(4 + n, AidNameToCode(plain)) << plain;
        EXPECT_EQ(4 + n, AidNameToCode("pf" + std::to_string(n))) << plain;
        if (n < 10) {
            const std::string padded = "PF0" + std::to_string(n);
            EXPECT_EQ(4 + n, AidNameToCode(padded)) << padded;
        }
    }
}

TEST(AidNameToCode, MatchesTheComNumbers) {
    EXPECT_EQ(akEnter, AidNameToCode("ENTER"));
    EXPECT_EQ(akPF1, AidNameToCode("PF1"));
    EXPECT_EQ(akPF24, AidNameToCode("PF24"));
    EXPECT_EQ(akPA1, AidNameToCode("PA1"));
    EXPECT_EQ(akRecordBackSpace, AidNameToCode("RECBACKSPACE"));
    EXPECT_EQ(39, akRecordBackSpace);
}

TEST(TelnetOptionName, ListedOptions) {
    const struct {
        int option;
        const char* name;
    } cases[] = {
        {0, "TN_TRANSMIT_BINARY"}, {1, "TN_ECHO"}, {2, "TN_RECONNECTION"}, {3, "TN_SUPPRESS_GA"},
        {4, "TN_MSG_SZ_NEGOC"}, {5, "TN_STATUS"}, {6, "TN_TIMING_MARK"}, {20, "TN_DET"},
        {23, "TN_SEND_LOC"}, {24, "TN_TERMTYPE"}, {25, "TN_EOR"}, {29, "TN_3270_REGIME"},
        {31, "TN_NAWS"}, {32, "TN_TERMSPEED"}, {33, "TN_TFC"}, {34, "TN_LINEMODE"},
        {35, "TN_XDISPLOC"}, {36, "TN_ENVIRONMENT"}, {37, "TN_AUTH"}, {38, "TN_ENCRYPT"},
        {39, "TN_NEW_ENVIRONMENT"}, {40, "TN_TNEXTENDED"}, {42, "TN_CHARSET"}, {47, "TN_KERMIT"},
        {128, "TN_ORV_HOSTNAME"}, {255, "TN_EXOPL"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.name, TelnetOptionName(static_cast<std::uint8_t>(c.option))) << c.option;
    }
}

TEST(TelnetOptionName, EveryOtherOptionIsUnknown) {
    const int listed[] = {0, 1, 2, 3, 4, 5, 6, 20, 23, 24, 25, 29, 31, 32, 33,
                          34, 35, 36, 37, 38, 39, 40, 42, 47, 128, 255};
    int unknown = 0;
    for (int option = 0; option < 256; ++option) {
        if (std::string(TelnetOptionName(static_cast<std::uint8_t>(option))) == "[Unknown]") ++unknown;
    }
    EXPECT_EQ(256 - static_cast<int>(std::size(listed)), unknown);
    for (int option : {7, 19, 21, 22, 26, 30, 41, 46, 48, 127, 129, 254}) {
        EXPECT_STREQ("[Unknown]", TelnetOptionName(static_cast<std::uint8_t>(option))) << option;
    }
}

TEST(TelnetVerbName, FourVerbsElseUnknown) {
    EXPECT_STREQ("WILL", TelnetVerbName(251));
    EXPECT_STREQ("WONT", TelnetVerbName(252));
    EXPECT_STREQ("DO", TelnetVerbName(253));
    EXPECT_STREQ("DONT", TelnetVerbName(254));
    for (int verb : {0, 240, 250, 255}) {
        EXPECT_STREQ("[Unknown]", TelnetVerbName(static_cast<std::uint8_t>(verb))) << verb;
    }
}

TEST(NotificationName, EveryCodeByItsLowSevenBits) {
    const char* const names[] = {
        "ceSessionConnected", "ceSessionConnectFail", "ceSessionDisconnected", "ceSessionState",
        "ceScreenChanged", "ceKbdLocked", "ceKbdUnLocked", "ceIsAlive", "ceSendAid", "ceNoevent",
        "ceConnecting", "ceDisconnecting", "ceStartDocument", "ceEndDocument",
        "ceMessageWaitingTurnOn", "ceMessageWaitingTurnOff", "ceActiveChannelChange", "ceRefresh",
        "ceEndRecord", "ceNegociateOption", "ceNegociateSubOption", "ceKbdTypeChanged",
        "ceReadFields",
    };
    ASSERT_EQ(23u, std::size(names));
    for (int code = 0; code < 23; ++code) {
        EXPECT_STREQ(names[code], NotificationName(static_cast<std::uint8_t>(code))) << code;
        EXPECT_STREQ(names[code], NotificationName(static_cast<std::uint8_t>(code | 0x80))) << code;
    }
    for (int code : {23, 24, 0x7F, 0x80 + 23, 0xFF}) {
        EXPECT_STREQ("[Unknown]", NotificationName(static_cast<std::uint8_t>(code))) << code;
    }
    EXPECT_STREQ("ceScreenChanged", NotificationName(0x84));
}

TEST(NotificationName, EnumeratorsCarryTheirNamedCodes) {
    EXPECT_STREQ("ceSessionConnected", NotificationName(ceSessionConnected));
    EXPECT_STREQ("ceNoevent", NotificationName(ceNoevent));
    EXPECT_STREQ("ceNegociateSubOption", NotificationName(ceNegociateSubOption));
    EXPECT_STREQ("ceReadFields", NotificationName(ceReadFields));
}

TEST(Enumerations, OneByteWithTheSystemValues) {
    static_assert(sizeof(TSessionState) == 1 && sizeof(TOrvHostType) == 1);
    static_assert(sizeof(ORVXAID) == 1 && sizeof(NotificationCode) == 1);
    EXPECT_EQ(0, ssNoSession);
    EXPECT_EQ(1, ssSscpLu);
    EXPECT_EQ(2, ssLuLu);
    EXPECT_EQ(0, ht3270);
    EXPECT_EQ(1, ht5250);
    EXPECT_EQ(2, htVt);
}

}  // namespace
}  // namespace orv
