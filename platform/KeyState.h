#pragma once
// The keyboard state the original platform keeps per thread and hands to its key hooks: one
// byte per virtual key (bit 0x80 down, bit 0x01 toggled), with left and right modifiers
// apart. Linux reports neither, so the state is tracked from the keys seen; a modifier whose
// release was missed (the focus left meanwhile) is put right from the modifiers an event
// reports.
//
// Threads: one thread at a time, like the keyboard it tracks.
#include <array>
#include <cstdint>

namespace orv {

using KeyStates = std::array<std::uint8_t, 256>;

inline constexpr int kVkShift = 0x10;
inline constexpr int kVkControl = 0x11;
inline constexpr int kVkMenu = 0x12;
inline constexpr int kVkNumLock = 0x90;
inline constexpr int kVkLShift = 0xA0;
inline constexpr int kVkRShift = 0xA1;
inline constexpr int kVkLControl = 0xA2;
inline constexpr int kVkRControl = 0xA3;
inline constexpr int kVkLMenu = 0xA4;
inline constexpr int kVkRMenu = 0xA5;
inline constexpr std::uint8_t kKeyDown = 0x80;
inline constexpr std::uint8_t kKeyToggled = 0x01;

inline bool IsKeyDown(const KeyStates& states, int virtualKey) {
    return (states[static_cast<std::size_t>(virtualKey)] & kKeyDown) != 0;
}

// The generic virtual key of a modifier's scan code (Shift, Ctrl or Alt of either side);
// 0 for any other key.
int ModifierVirtualKey(int scanCode);

class KeyState final {
public:
    KeyState() { m_states.fill(0); }

    void KeyDown(int scanCode) { Set(scanCode, true); }
    void KeyUp(int scanCode) { Set(scanCode, false); }
    // A keypad number key told whether it gave a digit, which only Num Lock makes it do.
    void KeypadKey(bool gaveDigit);
    // Drops the modifiers the event says are up; a side is kept when the event says down.
    void Reconcile(bool shift, bool control, bool alt);

    const KeyStates& States() const { return m_states; }
    bool Down(int virtualKey) const { return IsKeyDown(m_states, virtualKey); }
    bool NumLock() const { return (m_states[kVkNumLock] & kKeyToggled) != 0; }

private:
    void Set(int scanCode, bool down);
    void SetSide(int virtualKey, bool down);
    void UpdateGeneric();

    KeyStates m_states;
};

}  // namespace orv
