#include "platform/qt/QtColors.h"

#include <array>
#include <cstdint>

namespace orv {
namespace {

// Indexes 0 (scroll bar) to 30 (menu bar), as $00BBGGRR.
constexpr std::array<std::uint32_t, 31> kClassicSystemColors = {
    0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
    0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000,
    0xE1FFFF, 0xB5B5B5, 0x800000, 0xF0CAA6, 0xC0C0C0, 0xC56A31, 0xC8D0D4,
};

QColor FromBgr(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

}  // namespace

QColor ToQColor(std::uint32_t color) {
    if ((color & 0xFF000000) == kQtSystemColorBase) {
        const std::uint32_t index = color & 0xFF;
        return FromBgr(index < kClassicSystemColors.size() ? kClassicSystemColors[index] : 0);
    }
    if ((color & 0xFF000000) != 0) return Qt::black;
    return FromBgr(color);
}

}  // namespace orv
