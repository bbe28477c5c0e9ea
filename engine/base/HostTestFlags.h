#pragma once
// What the workbench's host-application model tests on a screen field. Stored in the two
// flag bytes of a THostBasicField.
#include "engine/base/EnumSet.h"

#include <cstdint>

namespace orv {

enum class THostTestFieldType : std::uint8_t { tfNone = 0, tfRequired = 1, tfNotRequired = 2 };

enum class HostTestFlag : std::uint8_t { tfRow = 0, tfCol = 1, tfLen = 2, tfData = 3, tfType = 4 };

using THostTestFlags = EnumSet<HostTestFlag, 5>;

inline std::int32_t TestFlagsToInt(THostTestFlags flags) { return static_cast<std::int32_t>(flags.Bits()); }
// Bits above 4 are dropped.
inline THostTestFlags IntToTestFlags(std::int32_t value) {
    return THostTestFlags::FromBits(static_cast<std::uint32_t>(value));
}

}  // namespace orv
