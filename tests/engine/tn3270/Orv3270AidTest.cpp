/*
 * Checks the tables that link key names, key numbers and 3270 AID bytes. A name or a mnemonic
 * character selects a number, and the number then gives the recorded name and, where the key has
 * one, the byte to send.
 */
#include "engine/tn3270/Orv3270Aid.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/base/OrvExceptions.h"

namespace orv {
namespace {

TEST(Orv3270AidTest, NamesSelectTheirNumbersInAnyCase) {
    struct Case {
        const char* name;
        int number;
    };
    // PF keys count from 5 and PA keys from 29, so PF09 is 9 + 4 = 13 and PA3 is 3 + 28 = 31.
    const Case cases[] = {
        {"enter", 1},  {"CLEAR", 2},  {"Attn", 3},    {"SYSREQ", 4},  {"pf1", 5},   {"PF01", 5},
        {"PF09", 13},  {"PF10", 14},  {"pf24", 28},   {"PA1", 29},    {"pa03", 31}, {"RESET", 32},
        {"NOOP", 0},   {"SelectorPenAttn", 40},
    };
    for (const Case& c : cases) EXPECT_EQ(AidNumberFromName(c.name), c.number) << c.name;
}

TEST(Orv3270AidTest, UnknownNamesAreRefused) {
    // A leading zero is fine in PF01, but three digits, a zero key, a missing number or a trailing
    // space are not.
    for (const char* name : {"PF25", "PF0", "PF00", "PF010", "PA4", "PA", "PF", "ENTERX", "", "PF1 "}) {
        try {
            AidNumberFromName(name);
            ADD_FAILURE() << name;
        } catch (const EParameterError& e) {
            EXPECT_STREQ(e.what(), "Invalid aid key") << name;
        }
    }
}

TEST(Orv3270AidTest, EachNumberRecordsItsNameAndSendsItsAidByte) {
    struct Case {
        int number;
        const char* name;
        int aid;  // -1: no AID byte
    };
    // The bytes do not follow the numbers in one run: PF09 is 0xF9 but PF10 is 0x7A, and PF21 is
    // 0xC9 but PF22 is 0x4A.
    const Case cases[] = {
        {1, "ENTER", 0x7D}, {2, "CLEAR", 0x6D}, {3, "ATTN", -1},  {4, "SYSREQ", -1}, {5, "PF01", 0xF1},
        {13, "PF09", 0xF9}, {14, "PF10", 0x7A}, {16, "PF12", 0x7C}, {17, "PF13", 0xC1}, {25, "PF21", 0xC9}, {26, "PF22", 0x4A},
        {28, "PF24", 0x4C}, {29, "PA1", 0x6C},  {30, "PA2", 0x6E},  {31, "PA3", 0x6B}, {32, "RESET", -1},
        {40, "SELECTORPENATTN", 0x7E},
    };
    for (const Case& c : cases) {
        const auto info = AidOfNumber(c.number);
        ASSERT_TRUE(info) << c.number;
        EXPECT_EQ(info->Name, c.name);
        EXPECT_EQ(info->Aid ? int(*info->Aid) : -1, c.aid) << c.number;
    }
    // NOOP parses to 0, yet 0 has no entry here.
    for (int number : {0, 33, 39, 41, -1}) EXPECT_FALSE(AidOfNumber(number)) << number;
}

TEST(Orv3270AidTest, MnemonicsSendTheirKeys) {
    EXPECT_EQ(MnemonicAidNumber('E'), 1);
    EXPECT_EQ(MnemonicAidNumber('C'), 2);
    EXPECT_EQ(MnemonicAidNumber('1'), 5);
    EXPECT_EQ(MnemonicAidNumber('9'), 13);
    EXPECT_EQ(MnemonicAidNumber('a'), 14);
    // Lower-case letters carry on after the digits: 'a' is PF10 and 'o' is PF24.
    EXPECT_EQ(MnemonicAidNumber('o'), 28);
    EXPECT_EQ(MnemonicAidNumber('x'), 29);
    EXPECT_EQ(MnemonicAidNumber('z'), 31);
    for (char c : {'0', 'p', 'w', 'T', 'B', 'F', '<', 'A', '@'}) EXPECT_FALSE(MnemonicAidNumber(c)) << c;
}

}  // namespace
}  // namespace orv
