#pragma once
// Attributes of a host field, independent of 3270 or 5250. As an integer, member n is bit n.
#include "engine/base/EnumSet.h"

#include <cstdint>

namespace orv {

enum class TORVAttrTypes : std::uint8_t {
    attProtected = 0,
    attUnProtected = 1,
    attAlphanumeric = 2,
    attNumeric = 3,
    attAlphabeticOnly = 4,
    attNumericOnly = 5,
    attSignedNumeric = 6,
    attDigits = 7,
    attMagneticStripe = 8,
    attHigh = 9,
    attNormal = 10,
    attInvisible = 11,
    attDisplay = 12,
    attNonDisplay = 13,
    attModified = 14,
    attNonModified = 15,
    attAlphanumericShift = 16,
    attNumericShift = 17,
    attDupEnable = 18,
    attByPass = 19,
    attAutoEnter = 20,
    attFieldExitRequired = 21,
    attMonoCase = 22,
    attMandatory = 23,
    attNoAdjust = 24,
    attRightZero = 25,
    attRightBlank = 26,
    attMandatoryFill = 27,
    attKataShift = 28,
    attGraphic = 29,
    attSelectable = 30,
};

inline constexpr unsigned kAttrCount = 31;  // bit 31 of the stored integer is never set
static_assert(static_cast<unsigned>(TORVAttrTypes::attSelectable) + 1 == kAttrCount);

using TORVFieldAttribute = EnumSet<TORVAttrTypes, kAttrCount>;

inline std::int32_t FieldAttrToInt(TORVFieldAttribute attr) { return static_cast<std::int32_t>(attr.Bits()); }
inline TORVFieldAttribute IntToFieldAttr(std::int32_t value) {
    return TORVFieldAttribute::FromBits(static_cast<std::uint32_t>(value));
}

}  // namespace orv
