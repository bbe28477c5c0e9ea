#pragma once
// Windows colour values ($00BBGGRR, system colours $FF000000 + index) as Qt colours. The
// system colours are the classic Windows scheme, fixed, so a style looks the same on any
// desktop. "No colour" and "default" never reach painting; they read as black.
#include <QColor>

#include "engine/profiles/XmlReadHelpers.h"

namespace orv {

QColor ToQColor(ColorValue color);

// System colour indexes the painter's frames use.
inline constexpr ColorValue kColor3DDkShadow = kSystemColorBase + 21;
inline constexpr ColorValue kColor3DLight = kSystemColorBase + 22;
inline constexpr ColorValue kColorBtnShadow = kSystemColorBase + 16;
inline constexpr ColorValue kColorBtnHighlight = kSystemColorBase + 20;

}  // namespace orv
