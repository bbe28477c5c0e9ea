#pragma once
// Keys are identified as the original platform identifies them in its key messages and in
// every stored keyboard: the set-1 scan code, plus 0x100 for an extended key (right Ctrl is
// 0x11D, cursor Up 0x148, while keypad 8 is 0x48). Linux reports evdev key codes; these
// two functions translate between them.
#include <string_view>

namespace orv {

inline constexpr int kScanExtended = 0x100;

// The scan code of an evdev key code (linux/input-event-codes.h); 0 for a key the original
// keyboards have no scan code for.
int ScanCodeFromLinuxKey(int linuxKey);
// The evdev key code of a scan code; 0 when there is none.
int LinuxKeyFromScanCode(int scanCode);
// The scan code of a native key code as X11 and Wayland report it (evdev + 8); 0 for none.
int ScanCodeFromNativeKey(int nativeKey);

// The English name the original platform gives the key ("Num 8", "Right Ctrl", "F1"),
// for keys that produce no character; empty for character keys (letters, digits,
// punctuation), whose name is their character under the current layout.
std::string_view FixedKeyName(int scanCode);

// Whether the scan code is one of the numeric keypad's number and point keys, the keys
// whose meaning Num Lock switches.
bool IsNumLockKey(int scanCode);

}  // namespace orv
