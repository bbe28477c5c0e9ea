#include "platform/KeyState.h"

namespace orv {
namespace {

struct Side {
    int scanCode;
    int virtualKey;
};

constexpr std::array<Side, 6> kSides{{
    {0x2A, kVkLShift},
    {0x36, kVkRShift},
    {0x1D, kVkLControl},
    {0x11D, kVkRControl},
    {0x38, kVkLMenu},
    {0x138, kVkRMenu},
}};

int SideOf(int scanCode) {
    for (const Side& side : kSides) {
        if (side.scanCode == scanCode) return side.virtualKey;
    }
    return 0;
}

}  // namespace

int ModifierVirtualKey(int scanCode) {
    switch (SideOf(scanCode)) {
    case kVkLShift:
    case kVkRShift:
        return kVkShift;
    case kVkLControl:
    case kVkRControl:
        return kVkControl;
    case kVkLMenu:
    case kVkRMenu:
        return kVkMenu;
    default:
        return 0;
    }
}

void KeyState::Set(int scanCode, bool down) {
    if (const int side = SideOf(scanCode)) {
        SetSide(side, down);
        UpdateGeneric();
    }
}

void KeyState::SetSide(int virtualKey, bool down) {
    auto& state = m_states[static_cast<std::size_t>(virtualKey)];
    state = down ? static_cast<std::uint8_t>(state | kKeyDown) : static_cast<std::uint8_t>(state & ~kKeyDown);
}

void KeyState::UpdateGeneric() {
    SetSide(kVkShift, Down(kVkLShift) || Down(kVkRShift));
    SetSide(kVkControl, Down(kVkLControl) || Down(kVkRControl));
    SetSide(kVkMenu, Down(kVkLMenu) || Down(kVkRMenu));
}

void KeyState::KeypadKey(bool gaveDigit) {
    auto& state = m_states[kVkNumLock];
    state = gaveDigit ? static_cast<std::uint8_t>(state | kKeyToggled) : static_cast<std::uint8_t>(state & ~kKeyToggled);
}

void KeyState::Reconcile(bool shift, bool control, bool alt) {
    auto settle = [this](bool reported, int left, int right) {
        if (reported) {
            // A modifier down on a side this tracker never saw pressed counts as the left one.
            if (!Down(left) && !Down(right)) SetSide(left, true);
        } else {
            SetSide(left, false);
            SetSide(right, false);
        }
    };
    settle(shift, kVkLShift, kVkRShift);
    settle(control, kVkLControl, kVkRControl);
    settle(alt, kVkLMenu, kVkRMenu);
    UpdateGeneric();
}

}  // namespace orv
