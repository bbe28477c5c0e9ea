/*
 * Finds a host colour by trying the seven names in turn, and copies a whole colour map after the
 * class check.
 */
#include "emulator/style/HostExtendedColors.h"

#include "engine/base/Variant.h"

namespace orv {

std::optional<HostColor> HostColorOfName(std::string_view name) {
    for (const HostColor c : kHostColors) {
        // So "lime" gives Lime, while "Green" falls through to none.
        if (EqualsIgnoringCase(HostColorName(c), name)) return c;
    }
    return std::nullopt;
}

void THostExtendedColors::Assign(const Persistent& source) {
    *this = SourceAs<THostExtendedColors>(source);
}

}  // namespace orv
