#pragma once
// The screen font as plain data; the widget turns it into a real font.
#include <cstdint>
#include <string>

#include "engine/profiles/FontStyles.h"

namespace orv {

// Stored as 0, 1, 2.
enum class FontPitch : std::uint8_t { fpDefault, fpVariable, fpFixed };

struct ScreenFont {
    std::string Name;
    int Size = 10;              // points
    std::uint8_t Charset = 0;   // 0 is ANSI
    FontStyles Style;
    FontPitch Pitch = FontPitch::fpDefault;

    bool operator==(const ScreenFont&) const = default;
};

}  // namespace orv
