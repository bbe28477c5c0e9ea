#include "engine/base/AttentionKeys.h"

#include <algorithm>
#include <array>

namespace orv {
namespace {

using Readers = std::uint8_t;
constexpr Readers kN = static_cast<Readers>(KeyReader::Names);
constexpr Readers kB = static_cast<Readers>(KeyReader::Braces);
constexpr Readers k3 = static_cast<Readers>(KeyReader::Session3270);
constexpr Readers k5 = static_cast<Readers>(KeyReader::Session5250);
constexpr Readers kE = static_cast<Readers>(KeyReader::Emulator);
constexpr Readers kR = static_cast<Readers>(KeyReader::Recorded);
constexpr Readers kK = static_cast<Readers>(KeyReader::Keyboard);
constexpr Readers kM = static_cast<Readers>(KeyReader::Model);
constexpr Readers kAlt = k3 | k5 | kE | kM;  // "@A@H" and "@A@Q", which every "@" reader takes
constexpr std::int16_t kNone = -1;  // no AID byte

struct Spelling {
    std::string_view name;
    Readers readers = 0;
};

struct AttentionKey {
    std::uint8_t number;
    std::array<Spelling, 5> spellings;  // the first a reader knows is its name of the key
    // (the keyboard's keeps the case a keyboard map stores and its editor shows)
    char mnemonic;                      // "@" c; '\0' none
    Readers mnemonicReaders;
    char alternate;  // "@A@" c; '\0' none
    Readers alternateReaders;
    std::int16_t aid3270;
    std::int16_t aid5250;
};

// By number: 0 ... 39 are ORVXAID, 40 the 3270 selector-pen attention, 41 the test request a
// keyboard map may send (no session has a name for it yet).
constexpr AttentionKey kKeys[] = {
    {0, {{{"NOOP", k3}}}, '\0', 0, '\0', 0, kNone, kNone},
    {1, {{{"ENTER", kN | kB | k3 | k5 | kE | kR | kM}, {"Enter", kK}}}, 'E', k3 | k5 | kE | kM, '\0', 0, 0x7D, 0xF1},
    {2, {{{"CLEAR", kN | kB | k3 | k5 | kE | kR | kM}, {"Clear", kK}}}, 'C', k3 | k5 | kE | kM, '\0', 0, 0x6D, 0xBD},
    {3, {{{"ATTN", kN | kB | k3 | k5 | kE | kR | kK | kM}}}, '\0', 0, 'Q', kAlt, kNone, 0x60},
    {4, {{{"SYSREQ", kN | kB | k3 | k5 | kE | kR | kM}, {"SysReq", kK}, {"System Request", kK}}}, '\0', 0, 'H', kAlt, kNone, kNone},
    {5, {{{"PF1", kN | kB | k3 | k5 | kE | kK}, {"PF01", kN | k3 | k5 | kE | kR | kM}}}, '1', k3 | k5 | kE | kM, '\0', 0, 0xF1, 0x31},
    {6, {{{"PF2", kN | kB | k3 | k5 | kE | kK}, {"PF02", kN | k3 | k5 | kE | kR | kM}}}, '2', k3 | k5 | kE | kM, '\0', 0, 0xF2, 0x32},
    {7, {{{"PF3", kN | kB | k3 | k5 | kE | kK}, {"PF03", kN | k3 | k5 | kE | kR | kM}}}, '3', k3 | k5 | kE | kM, '\0', 0, 0xF3, 0x33},
    {8, {{{"PF4", kN | kB | k3 | k5 | kE | kK}, {"PF04", kN | k3 | k5 | kE | kR | kM}}}, '4', k3 | k5 | kE | kM, '\0', 0, 0xF4, 0x34},
    {9, {{{"PF5", kN | kB | k3 | k5 | kE | kK}, {"PF05", kN | k3 | k5 | kE | kR | kM}}}, '5', k3 | k5 | kE | kM, '\0', 0, 0xF5, 0x35},
    {10, {{{"PF6", kN | kB | k3 | k5 | kE | kK}, {"PF06", kN | k3 | k5 | kE | kR | kM}}}, '6', k3 | k5 | kE | kM, '\0', 0, 0xF6, 0x36},
    {11, {{{"PF7", kN | kB | k3 | k5 | kE | kK}, {"PF07", kN | k3 | k5 | kE | kR | kM}}}, '7', k3 | k5 | kE | kM, '\0', 0, 0xF7, 0x37},
    {12, {{{"PF8", kN | kB | k3 | k5 | kE | kK}, {"PF08", kN | k3 | k5 | kE | kR | kM}}}, '8', k3 | k5 | kE | kM, '\0', 0, 0xF8, 0x38},
    {13, {{{"PF9", kN | kB | k3 | k5 | kE | kK}, {"PF09", kN | k3 | k5 | kE | kR | kM}}}, '9', k3 | k5 | kE | kM, '\0', 0, 0xF9, 0x39},
    {14, {{{"PF10", kN | kB | k3 | k5 | kE | kR | kK | kM}}}, 'a', k3 | k5 | kE | kM, '\0', 0, 0x7A, 0x3A},
    {15, {{{"PF11", kN | kB | k3 | k5 | kE | kR | kK | kM}}}, 'b', k3 | k5 | kE | kM, '\0', 0, 0x7B, 0x3B},
    {16, {{{"PF12", kN | kB | k3 | k5 | kE | kR | kK | kM}}}, 'c', k3 | k5 | kE | kM, '\0', 0, 0x7C, 0x3C},
    {17, {{{"PF13", kN | kB | k3 | k5 | kE | kR | kK | kM}}}, 'd', k3 | k5 | kE | kM, '\0', 0, 0xC1, 0xB1},
    {18, {{{"PF14", kN | kB | k3 | k5 | kE | kR | kK | kM}}}, 'e', k3 | k5 | kE | kM, '\0', 0, 0xC2, 0xB2},
    {19, {{{"PF15", kN | kB | k3 | k5 | kE | kR | kK | kM}}}, 'f', k3 | k5 | kE | kM, '\0', 0, 0xC3, 0xB3},
    {20, {{{"PF16", kN | kB | k3 | k5 | kE | kR | kK | kM}}}, 'g', k3 | k5 | kE | kM, '\0', 0, 0xC4, 0xB4},
    {21, {{{"PF17", kN | kB | k3 | k5 | kE | kR | kK | kM}}}, 'h', k3 | k5 | kE | kM, '\0', 0, 0xC5, 0xB5},
    {22, {{{"PF18", kN | kB | k3 | k5 | kE | kR | kK | kM}}}, 'i', k3 | k5 | kE | kM, '\0', 0, 0xC6, 0xB6},
    {23, {{{"PF19", kN | kB | k3 | k5 | kE | kR | kK | kM}}}, 'j', k3 | k5 | kE | kM, '\0', 0, 0xC7, 0xB7},
    {24, {{{"PF20", kN | kB | k3 | k5 | kE | kR | kK | kM}}}, 'k', k3 | k5 | kE | kM, '\0', 0, 0xC8, 0xB8},
    {25, {{{"PF21", kN | kB | k3 | k5 | kE | kR | kK | kM}}}, 'l', k3 | k5 | kE | kM, '\0', 0, 0xC9, 0xB9},
    {26, {{{"PF22", kN | kB | k3 | k5 | kE | kR | kK | kM}}}, 'm', k3 | k5 | kE | kM, '\0', 0, 0x4A, 0xBA},
    {27, {{{"PF23", kN | kB | k3 | k5 | kE | kR | kK | kM}}}, 'n', k3 | k5 | kE | kM, '\0', 0, 0x4B, 0xBB},
    {28, {{{"PF24", kN | kB | k3 | k5 | kE | kR | kK | kM}}}, 'o', k3 | k5 | kE | kM, '\0', 0, 0x4C, 0xBC},
    {29, {{{"PA1", kN | kB | k3 | k5 | kE | kR | kK | kM}, {"PA01", k3}}}, 'x', k3 | k5 | kE | kM, '\0', 0, 0x6C, 0x6C},
    {30, {{{"PA2", kN | kB | k3 | k5 | kE | kR | kK | kM}, {"PA02", k3}}}, 'y', k3 | k5 | kE | kM, '\0', 0, 0x6E, 0x6E},
    {31, {{{"PA3", kN | kB | k3 | k5 | kE | kR | kK | kM}, {"PA03", k3}}}, 'z', k3 | k5 | kE | kM, '\0', 0, 0x6B, 0x6B},
    {32, {{{"RESET", kN | k3 | k5 | kR | kM}}}, 'R', kM, '\0', 0, kNone, kNone},
    {33, {{{"PGUP", kN | kB | k5 | kE | kR}, {"PG-UP", kN | k5}, {"PAGE-UP", kN | k5 | kM}, {"PAGEUP", kN | k5}, {"PgUp", kK}}}, 'u', k5 | kE | kM, '\0', 0, kNone, 0xF4},
    {34, {{{"PGDOWN", kN | kB | k5 | kE | kR}, {"PG-DOWN", kN | k5}, {"PAGE-DOWN", kN | k5 | kM}, {"PAGEDOWN", kN | k5}, {"PgDown", kK}}}, 'v', k5 | kE | kM, '\0', 0, kNone, 0xF5},
    {35, {{{"PGLEFT", kN | k5 | kR}, {"PG-LEFT", kN | k5}, {"PAGE-LEFT", kN | k5}, {"PAGELEFT", kN | k5}, {"PgLeft", kK}}}, '\0', 0, 'L', kM, kNone, 0xDA},
    {36, {{{"PGRIGHT", kN | k5 | kR}, {"PG-RIGHT", kN | k5}, {"PAGE-RIGHT", kN | k5}, {"PAGERIGHT", kN | k5}, {"PgRight", kK}}}, '\0', 0, 'R', kM, kNone, 0xD9},
    {37, {{{"PRINT", kN | kB | k5 | kE | kR}, {"Print", kK}}}, 'P', k5 | kE, '\0', 0, kNone, 0xF6},
    {38, {{{"HELP", kN | kB | k5 | kE | kR}, {"Help", kK}}}, 'H', k5 | kE | kM, '\0', 0, kNone, 0xF3},
    {39, {{{"RECBACKSPACE", kN | k5 | kR}}}, '\0', 0, '\0', 0, kNone, 0xF8},
    {40, {{{"SELECTORPENATTN", k3 | kR}}}, '\0', 0, '\0', 0, 0x7E, kNone},
    {kTestRequestKey, {{{"TestReq", kK | kM}, {"Test Request", kK}}}, '\0', 0, 'C', kM, kNone, kNone},
};
static_assert(std::size(kKeys) == 42);

constexpr bool NumberedInOrder() {
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        if (kKeys[i].number != i) return false;
    }
    return true;
}
static_assert(NumberedInOrder());

bool Knows(Readers readers, KeyReader reader) { return (readers & static_cast<Readers>(reader)) != 0; }

bool SameAscii(std::string_view a, std::string_view b) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

std::optional<std::uint8_t> Byte(std::int16_t aid) {
    if (aid == kNone) return std::nullopt;
    return static_cast<std::uint8_t>(aid);
}

}  // namespace

std::optional<std::uint8_t> AttentionKeyNumber(std::string_view name, KeyReader reader) {
    if (name.empty()) return std::nullopt;
    for (const AttentionKey& key : kKeys) {
        for (const Spelling& spelling : key.spellings) {
            if (Knows(spelling.readers, reader) && SameAscii(spelling.name, name)) return key.number;
        }
    }
    return std::nullopt;
}

std::string_view AttentionKeyName(std::uint8_t number, KeyReader reader) {
    if (number >= std::size(kKeys)) return {};
    for (const Spelling& spelling : kKeys[number].spellings) {
        if (Knows(spelling.readers, reader)) return spelling.name;
    }
    return {};
}

std::optional<std::uint8_t> MnemonicKeyNumber(char mnemonic, KeyReader reader) {
    if (mnemonic == '\0') return std::nullopt;
    for (const AttentionKey& key : kKeys) {
        if (key.mnemonic == mnemonic && Knows(key.mnemonicReaders, reader)) return key.number;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> AlternateMnemonicKeyNumber(char mnemonic, KeyReader reader) {
    if (mnemonic == '\0') return std::nullopt;
    for (const AttentionKey& key : kKeys) {
        if (key.alternate == mnemonic && Knows(key.alternateReaders, reader)) return key.number;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> AlternateMnemonicKeyNumber(char mnemonic) {
    return AlternateMnemonicKeyNumber(mnemonic, KeyReader::Emulator);
}

std::string AttentionKeyMnemonic(std::uint8_t number, KeyReader reader) {
    if (number >= std::size(kKeys)) return {};
    const AttentionKey& key = kKeys[number];
    if (key.mnemonic != '\0' && Knows(key.mnemonicReaders, reader)) return {'@', key.mnemonic};
    if (key.alternate != '\0' && Knows(key.alternateReaders, reader)) return {'@', 'A', '@', key.alternate};
    return {};
}

std::string AidName(std::uint8_t number) { return std::string(AttentionKeyName(number, KeyReader::Names)); }

std::vector<std::string_view> AttentionKeySpellings(KeyReader reader) {
    std::vector<std::string_view> names;
    for (const AttentionKey& key : kKeys) {
        for (const Spelling& spelling : key.spellings) {
            if (Knows(spelling.readers, reader)) names.push_back(spelling.name);
        }
    }
    return names;
}

std::optional<std::uint8_t> Aid3270Byte(std::uint8_t number) {
    return number < std::size(kKeys) ? Byte(kKeys[number].aid3270) : std::nullopt;
}

std::optional<std::uint8_t> Aid5250Byte(std::uint8_t number) {
    return number < std::size(kKeys) ? Byte(kKeys[number].aid5250) : std::nullopt;
}

}  // namespace orv
