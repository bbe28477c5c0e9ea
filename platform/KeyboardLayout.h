#pragma once
// Which character a key gives under a keyboard layout: the stand-in for the original
// platform's key-to-character translation. Keys are scan codes (platform/ScanCodes.h);
// modifiers follow the original platform's rule that Ctrl with Alt is AltGr.
//
// Threads: a layout object may be used by one thread at a time. The current layout is set
// and read on the main thread.
#include <memory>
#include <string>

namespace orv {

struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;  // with control: AltGr
};

struct KeyChars {
    std::u32string text;  // empty when the key gives no character
    bool dead = false;    // a dead key: text is the accent it puts on the next key
};

class KeyboardLayout {
public:
    virtual ~KeyboardLayout() = default;
    virtual KeyChars Translate(int scanCode, KeyModifiers modifiers) const = 0;
    // The layout's name as the layout service knows it ("us", "de").
    virtual std::string LayoutName() const = 0;
};

// The layout of that name from the system's XKB data (libxkbcommon); std::runtime_error
// when it cannot be compiled.
std::unique_ptr<KeyboardLayout> CreateXkbKeyboardLayout(const std::string& layout);

// The layout the user's desktop is set up with (XKBLAYOUT of /etc/default/keyboard, its
// first entry), else XKB_DEFAULT_LAYOUT, else "us".
std::string DesktopKeyboardLayoutName();

// The layout key names and characters are shown in: made from DesktopKeyboardLayoutName on
// first use; a layout that cannot be compiled gives one without characters, so only the
// fixed key names remain.
const KeyboardLayout& CurrentKeyboardLayout();
// Replaces the current layout (a program that knows better, or a test's fixed table);
// nullptr goes back to the desktop's layout on next use.
void SetCurrentKeyboardLayout(std::unique_ptr<KeyboardLayout> layout);

}  // namespace orv
