// The attention-key vocabulary itself: each reader's name of a key leads back to that key,
// no spelling or mnemonic means two keys to one reader, and an AID byte names one key.
#include "engine/base/AttentionKeys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orv {
namespace {

constexpr int kKeyCount = 42;  // 0 ... 39, 40 the 3270 selector-pen attention, 41 the keyboard test request

constexpr KeyReader kReaders[] = {KeyReader::Names,       KeyReader::Braces,   KeyReader::Session3270,
                                  KeyReader::Session5250, KeyReader::Emulator, KeyReader::Recorded,
                                  KeyReader::Keyboard};

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return out;
}

TEST(AttentionKeysTest, EveryReadersNameOfAKeyLeadsBackToThatKey) {
    for (const KeyReader reader : kReaders) {
        int named = 0;
        for (int number = 0; number < kKeyCount; ++number) {
            const auto n = static_cast<std::uint8_t>(number);
            const std::string_view name = AttentionKeyName(n, reader);
            if (name.empty()) continue;
            ++named;
            EXPECT_EQ(AttentionKeyNumber(name, reader), n) << name;
            EXPECT_EQ(AttentionKeyNumber(Upper(name), reader), n) << name;
        }
        // 1 = ENTER ... 31 = PA3 are known to every reader.
        EXPECT_GE(named, 31) << static_cast<int>(reader);
    }
    EXPECT_TRUE(AttentionKeyName(kKeyCount, KeyReader::Names).empty());
    EXPECT_TRUE(AttentionKeyName(255, KeyReader::Recorded).empty());
}

TEST(AttentionKeysTest, NoSpellingOrMnemonicMeansTwoKeysToOneReader) {
    for (const KeyReader reader : kReaders) {
        std::map<std::string, int> owner;
        for (int number = 0; number < kKeyCount; ++number) {
            const std::string name = Upper(AttentionKeyName(static_cast<std::uint8_t>(number), reader));
            if (name.empty()) continue;
            const auto [at, fresh] = owner.emplace(name, number);
            EXPECT_TRUE(fresh) << name << " names " << at->second << " and " << number;
        }
    }
    // A mnemonic is case-sensitive: "@H" is HELP, "@h" PF17.
    EXPECT_EQ(MnemonicKeyNumber('H', KeyReader::Session5250), 38);
    EXPECT_EQ(MnemonicKeyNumber('h', KeyReader::Session5250), 21);
    EXPECT_EQ(AlternateMnemonicKeyNumber('H'), 4);
    EXPECT_EQ(AlternateMnemonicKeyNumber('Q'), 3);
    EXPECT_FALSE(AlternateMnemonicKeyNumber('E'));
    EXPECT_FALSE(MnemonicKeyNumber('\0', KeyReader::Emulator));
}

// Where one spelling means different things to the two sessions, both stay pinned.
TEST(AttentionKeysTest, SessionsDifferWhereTheyAlwaysHave) {
    struct Case {
        const char* name;
        KeyReader reader;
        std::optional<std::uint8_t> number;
    };
    const Case cases[] = {
        {"PA01", KeyReader::Session3270, 29}, {"PA01", KeyReader::Session5250, std::nullopt},
        {"PAGE-UP", KeyReader::Session5250, 33}, {"PAGE-UP", KeyReader::Session3270, std::nullopt},
        {"PGUP", KeyReader::Emulator, 33},    {"PGLEFT", KeyReader::Emulator, std::nullopt},
        {"NOOP", KeyReader::Session3270, 0},  {"NOOP", KeyReader::Names, std::nullopt},
        {"RESET", KeyReader::Names, 32},      {"RESET", KeyReader::Braces, std::nullopt},
        {"PF01", KeyReader::Names, 5},        {"PF01", KeyReader::Braces, std::nullopt},
        {"", KeyReader::Names, std::nullopt}, {"PF25", KeyReader::Names, std::nullopt},
        {"PgLeft", KeyReader::Keyboard, 35},  {"PF01", KeyReader::Keyboard, std::nullopt},
        {"System Request", KeyReader::Keyboard, 4}, {"System Request", KeyReader::Names, std::nullopt},
        {"TestReq", KeyReader::Keyboard, 41}, {"TestReq", KeyReader::Session5250, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(AttentionKeyNumber(c.name, c.reader), c.number) << c.name;
    EXPECT_EQ(MnemonicKeyNumber('u', KeyReader::Session5250), 33);
    EXPECT_FALSE(MnemonicKeyNumber('u', KeyReader::Session3270));
}

// The model reader: a screen action's key names and the mnemonics its virtual session plays,
// the page keys and the test request among them; the other readers' mnemonics stay as they were.
TEST(AttentionKeysTest, TheModelReaderNamesTheModelsKeysAndTheVirtualSessionsMnemonics) {
    struct Case {
        std::uint8_t number;
        const char* name;
        const char* mnemonic;
    };
    const Case cases[] = {
        {0, "", ""},           {1, "ENTER", "@E"},        {2, "CLEAR", "@C"},        {3, "ATTN", "@A@Q"},
        {4, "SYSREQ", "@A@H"}, {5, "PF01", "@1"},         {13, "PF09", "@9"},        {14, "PF10", "@a"},
        {28, "PF24", "@o"},    {29, "PA1", "@x"},         {31, "PA3", "@z"},         {32, "RESET", "@R"},
        {33, "PAGE-UP", "@u"}, {34, "PAGE-DOWN", "@v"},   {35, "", "@A@L"},          {36, "", "@A@R"},
        {37, "", ""},          {38, "", "@H"},            {39, "", ""},              {40, "", ""},
        {41, "TestReq", "@A@C"}, {kKeyCount, "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AttentionKeyName(c.number, KeyReader::Model), c.name) << int{c.number};
        EXPECT_EQ(AttentionKeyMnemonic(c.number, KeyReader::Model), c.mnemonic) << int{c.number};
    }
    EXPECT_EQ(AttentionKeyNumber("page-down", KeyReader::Model), 34);
    EXPECT_EQ(AttentionKeyNumber("TESTREQ", KeyReader::Model), 41);
    EXPECT_FALSE(AttentionKeyNumber("PGDOWN", KeyReader::Model));
    EXPECT_EQ(AlternateMnemonicKeyNumber('L', KeyReader::Model), 35);
    EXPECT_FALSE(AlternateMnemonicKeyNumber('L'));
    EXPECT_FALSE(AlternateMnemonicKeyNumber('C'));
    EXPECT_FALSE(MnemonicKeyNumber('R', KeyReader::Emulator));
    EXPECT_EQ(AttentionKeyMnemonic(4, KeyReader::Session3270), "@A@H");
    EXPECT_EQ(AttentionKeyMnemonic(33, KeyReader::Session3270), "");
    EXPECT_EQ(AttentionKeyMnemonic(33, KeyReader::Session5250), "@u");
}

TEST(AttentionKeysTest, AnAidByteNamesOneKeyPerSession) {
    const auto check = [](std::optional<std::uint8_t> (*byteOf)(std::uint8_t), const char* session) {
        std::map<std::uint8_t, int> owner;
        for (int number = 0; number < kKeyCount; ++number) {
            const auto byte = byteOf(static_cast<std::uint8_t>(number));
            if (!byte) continue;
            const auto [at, fresh] = owner.emplace(*byte, number);
            EXPECT_TRUE(fresh) << session << " byte " << int{*byte} << " of " << at->second << " and " << number;
        }
        EXPECT_FALSE(byteOf(kKeyCount)) << session;
        return owner.size();
    };
    EXPECT_EQ(check(Aid3270Byte, "3270"), 30u);  // ENTER, CLEAR, PF1-24, PA1-3, selector pen
    EXPECT_EQ(check(Aid5250Byte, "5250"), 37u);
    EXPECT_EQ(Aid3270Byte(1), 0x7D);
    EXPECT_EQ(Aid5250Byte(1), 0xF1);
    EXPECT_FALSE(Aid3270Byte(3));  // ATTN goes as a Telnet command
    EXPECT_EQ(Aid5250Byte(3), 0x60);
}

}  // namespace
}  // namespace orv
