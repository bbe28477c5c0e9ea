#pragma once
// Text helpers of the screen: the screen's own text (colour names: ColorToText in
// engine/profiles/XmlReadHelpers.h).
#include <string>
#include <string_view>

#include "engine/profiles/XmlReadHelpers.h"

namespace orv {

// Drops trailing control characters (1 to 27, 29, 31) and blanks. A trailing NUL, 0x1C or
// 0x1E (the duplicate and field-mark characters) stops the trimming and stays.
std::string TrimScreenText(std::string_view text);

// The low byte of each code unit; no code-page conversion.
std::string WideToByteText(std::u16string_view text);

}  // namespace orv
