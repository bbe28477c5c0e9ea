#pragma once
// Small value types of hotspots: the display style and the host kinds a hotspot is meant for.
#include <cstdint>

#include "engine/base/EnumSet.h"
#include "engine/base/OrvConsts.h"

namespace orv {

// A byte: stored sets may hold any number, and a number above hsHover is kept as read.
enum class TOrvHotspotViewAs : std::uint8_t { hsNone = 0, hsPlain = 1, hsLink = 2, hsButton = 3, hsHover = 4 };

// Bit values 1, 2 and 4 in files.
using TOrvHostTypes = EnumSet<TOrvHostType, 3>;
inline constexpr TOrvHostTypes kAllHostTypes{TOrvHostType::ht3270, TOrvHostType::ht5250, TOrvHostType::htVt};

}  // namespace orv
