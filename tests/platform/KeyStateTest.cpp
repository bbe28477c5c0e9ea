// Key data the keyboard hook works from: scan codes from the native key codes of the 102
// keys of a PC keyboard, and the key state tracked from the keys seen.
#include <gtest/gtest.h>

#include <vector>

#include "platform/KeyState.h"
#include "platform/ScanCodes.h"

namespace orv {
namespace {

// The 102 keys of the keyboard-map editor's picture, by scan code.
std::vector<int> EditorKeys() {
    std::vector<int> keys;
    for (int code = 0x01; code <= 0x53; ++code) keys.push_back(code);  // main block, F1-F10, keypad
    for (int code : {0x56, 0x57, 0x58, 0x11C, 0x11D, 0x135, 0x137, 0x138, 0x145, 0x147, 0x148, 0x149, 0x14B, 0x14D,
                     0x14F, 0x150, 0x151, 0x152, 0x153})
        keys.push_back(code);
    return keys;
}

TEST(ScanCodes, EveryEditorKeyComesFromItsNativeKeyCode) {
    const std::vector<int> keys = EditorKeys();
    ASSERT_EQ(keys.size(), 102u);
    for (int scanCode : keys) {
        const int linuxKey = LinuxKeyFromScanCode(scanCode);
        ASSERT_NE(linuxKey, 0) << std::hex << scanCode;
        EXPECT_EQ(ScanCodeFromNativeKey(linuxKey + 8), scanCode) << std::hex << scanCode;
    }
}

TEST(ScanCodes, NativeKeyCodesThatAreNoKey) {
    struct Case {
        int native;
        int scanCode;
    };
    for (const Case& c : {Case{0, 0}, Case{8, 0}, Case{9, 0x01}, Case{77, 0x145}, Case{127, 0x45}, Case{104, 0x11C},
                          Case{600, 0}}) {
        EXPECT_EQ(ScanCodeFromNativeKey(c.native), c.scanCode) << c.native;
    }
}

TEST(KeyState, SidesAndGenericModifiersFollowTheKeys) {
    KeyState keys;
    keys.KeyDown(0x11D);  // right Ctrl
    EXPECT_TRUE(keys.Down(kVkRControl));
    EXPECT_FALSE(keys.Down(kVkLControl));
    EXPECT_TRUE(keys.Down(kVkControl));
    keys.KeyDown(0x1D);
    keys.KeyUp(0x11D);
    EXPECT_TRUE(keys.Down(kVkControl)) << "the left one is still down";
    keys.KeyUp(0x1D);
    EXPECT_FALSE(keys.Down(kVkControl));
    keys.KeyDown(0x1E);  // a letter changes no modifier
    EXPECT_FALSE(keys.Down(kVkShift) || keys.Down(kVkMenu));
    EXPECT_EQ(ModifierVirtualKey(0x138), kVkMenu);
    EXPECT_EQ(ModifierVirtualKey(0x36), kVkShift);
    EXPECT_EQ(ModifierVirtualKey(0x1E), 0);
}

TEST(KeyState, AMissedReleaseIsPutRightByTheReportedModifiers) {
    KeyState keys;
    keys.KeyDown(0x2A);
    keys.KeyDown(0x138);
    keys.Reconcile(false, false, true);
    EXPECT_FALSE(keys.Down(kVkShift));
    EXPECT_TRUE(keys.Down(kVkRMenu)) << "the side seen is kept";
    keys.Reconcile(false, true, true);
    EXPECT_TRUE(keys.Down(kVkLControl)) << "a modifier never seen pressed counts as the left one";
}

TEST(KeyState, NumLockFollowsTheKeypad) {
    KeyState keys;
    EXPECT_FALSE(keys.NumLock());
    keys.KeypadKey(true);
    EXPECT_TRUE(keys.NumLock());
    EXPECT_EQ(keys.States()[kVkNumLock], kKeyToggled);
    keys.KeypadKey(false);
    EXPECT_FALSE(keys.NumLock());
}

}  // namespace
}  // namespace orv
