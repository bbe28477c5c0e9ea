#pragma once
// Bytes as hexadecimal text, the way registry values, stored sets and printed byte arrays
// carry them: two upper-case digits a byte, no separators.
#include <cstdint>
#include <span>
#include <string>

namespace orv {

std::string HexOfBytes(std::span<const std::uint8_t> bytes);
// The value of one hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char c);

}  // namespace orv
