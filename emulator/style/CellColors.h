#pragma once
// What the colour selection answers for one cell: decorations, font style and colours.
#include <cstdint>

#include "engine/session/HotspotTypes.h"
#include "engine/base/EnumSet.h"
#include "engine/profiles/FontStyles.h"
#include "engine/profiles/XmlReadHelpers.h"

namespace orv {

class TOrvField;

// Member n is bit n: underline 0x01, blink 0x02, reverse 0x04, column separator 0x08,
// button 0x10.
enum class TOrvCellFlag : std::uint8_t { cfUnderline, cfBlink, cfReverse, cfColumnSeparator, cfButton };
inline constexpr unsigned kCellFlagCount = 5;
static_assert(static_cast<unsigned>(TOrvCellFlag::cfButton) + 1 == kCellFlagCount);
using TOrvCellFlags = EnumSet<TOrvCellFlag, kCellFlagCount>;

struct CellColors {
    TOrvCellFlags Flags;
    FontStyles FontStyle;
    ColorValue Back = 0;
    ColorValue Fore = 0;
    // The field whose colours these are; null for attribute cells and cells outside fields.
    const TOrvField* Field = nullptr;
};

// Windows colour values the colour selection uses.
inline constexpr ColorValue kColorBlack = 0x000000;
inline constexpr ColorValue kColorRed = 0x0000FF;
inline constexpr ColorValue kColorBlue = 0xFF0000;
inline constexpr ColorValue kColorBtnText = 0xFF000012;
inline constexpr ColorValue kColorBtnFace = 0xFF00000F;

}  // namespace orv
