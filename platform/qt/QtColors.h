#pragma once
// Windows colour values ($00BBGGRR, system colours $FF000000 + index) as Qt colours. The
// system colours are the classic Windows scheme, fixed, so a style looks the same on any
// desktop. "No colour" and "default" never reach painting; they read as black.
#include <QColor>

#include <cstdint>

namespace orv {

// The values are those of the profiles' colour type (a plain 32-bit word).
QColor ToQColor(std::uint32_t color);

inline constexpr std::uint32_t kQtSystemColorBase = 0xFF000000;

// System colour indexes the painter's frames use.
inline constexpr std::uint32_t kColor3DDkShadow = kQtSystemColorBase + 21;
inline constexpr std::uint32_t kColor3DLight = kQtSystemColorBase + 22;
inline constexpr std::uint32_t kColorBtnShadow = kQtSystemColorBase + 16;
inline constexpr std::uint32_t kColorBtnHighlight = kQtSystemColorBase + 20;

}  // namespace orv
