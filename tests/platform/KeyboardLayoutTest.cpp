#include "platform/KeyboardLayout.h"

#include <gtest/gtest.h>

#include "platform/ScanCodes.h"

namespace orv {
namespace {

struct CharCase {
    const char* layout;
    int scanCode;
    KeyModifiers modifiers;
    std::u32string text;
    bool dead;
};

constexpr KeyModifiers kPlain{};
constexpr KeyModifiers kShift{true, false, false};
constexpr KeyModifiers kAltGr{false, true, true};
constexpr KeyModifiers kCtrl{false, true, false};

const CharCase kCases[] = {
    {"us", 0x10, kPlain, U"q", false},
    {"us", 0x10, kShift, U"Q", false},
    {"us", 0x03, kShift, U"@", false},
    {"us", 0x15, kPlain, U"y", false},
    {"us", 0x2C, kPlain, U"z", false},
    {"us", 0x13, kCtrl, U"\x12", false},  // Ctrl+R is the control character
    {"us", 0x3B, kPlain, U"", false},     // F1 gives no character
    {"de", 0x15, kPlain, U"z", false},
    {"de", 0x2C, kPlain, U"y", false},
    {"de", 0x1A, kPlain, U"\u00FC", false},
    {"de", 0x1A, kShift, U"\u00DC", false},
    {"de", 0x10, kAltGr, U"@", false},
    {"de", 0x03, kShift, U"\"", false},
    {"de", 0x29, kPlain, U"^", true},
    {"de", 0x0D, kPlain, U"\u00B4", true},
    {"de", 0x0D, kShift, U"`", true},
};

TEST(KeyboardLayout, CharactersOfKeysUnderModifiers) {
    for (const CharCase& c : kCases) {
        const auto layout = CreateXkbKeyboardLayout(c.layout);
        const KeyChars chars = layout->Translate(c.scanCode, c.modifiers);
        EXPECT_EQ(c.text, chars.text) << c.layout << " " << c.scanCode;
        EXPECT_EQ(c.dead, chars.dead) << c.layout << " " << c.scanCode;
    }
}

TEST(KeyboardLayout, UnknownLayoutIsRefusedAndCurrentCanBeReplaced) {
    EXPECT_THROW(CreateXkbKeyboardLayout("no-such-layout"), std::runtime_error);
    SetCurrentKeyboardLayout(CreateXkbKeyboardLayout("de"));
    EXPECT_EQ("de", CurrentKeyboardLayout().LayoutName());
    SetCurrentKeyboardLayout(nullptr);
    EXPECT_FALSE(DesktopKeyboardLayoutName().empty());
}

TEST(ScanCodes, LinuxKeysAndNames) {
    struct Row {
        int scanCode;
        int linuxKey;
        const char* name;
    };
    const Row rows[] = {
        {0x3B, 59, "F1"},         {0x1D, 29, "Ctrl"},     {0x11D, 97, "Right Ctrl"}, {0x48, 72, "Num 8"},
        {0x148, 103, "Up"},       {0x45, 119, "Pause"},   {0x145, 69, "Num Lock"},   {0x11C, 96, "Num Enter"},
        {0x137, 99, "Prnt Scrn"}, {0x13, 19, ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.linuxKey, LinuxKeyFromScanCode(r.scanCode)) << r.scanCode;
        EXPECT_EQ(r.scanCode, ScanCodeFromLinuxKey(r.linuxKey)) << r.scanCode;
        EXPECT_EQ(r.name, FixedKeyName(r.scanCode)) << r.scanCode;
    }
    EXPECT_EQ(0, LinuxKeyFromScanCode(0));
    EXPECT_EQ(0, ScanCodeFromLinuxKey(240));
    EXPECT_TRUE(IsNumLockKey(0x48));
    EXPECT_TRUE(IsNumLockKey(0x53));
    EXPECT_FALSE(IsNumLockKey(0x4A));
    EXPECT_FALSE(IsNumLockKey(0x4E));
    EXPECT_FALSE(IsNumLockKey(0x148));
}

}  // namespace
}  // namespace orv
