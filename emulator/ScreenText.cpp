/*
 * Trims the right end of screen text and narrows wide text to bytes, one for each code unit.
 */
#include "emulator/ScreenText.h"

#include <algorithm>

namespace orv {
namespace {

bool IsTrimmed(unsigned char c) {
    return (c >= 1 && c <= 27) || c == 29 || c == 31 || c == 32;
}

}  // namespace

std::string TrimScreenText(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsTrimmed(static_cast<unsigned char>(text[end - 1]))) --end;
    return std::string(text.substr(0, end));
}

std::string WideToByteText(std::u16string_view text) {
    std::string bytes(text.size(), '\0');
    // The high byte is lost: 0x20AC gives 0xAC.
    std::ranges::transform(text, bytes.begin(), [](char16_t unit) { return static_cast<char>(unit & 0xFF); });
    return bytes;
}

}  // namespace orv
