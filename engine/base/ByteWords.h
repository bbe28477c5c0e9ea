#pragma once
// Eight bytes tested at once in a 64-bit word, for the screen scans that look for a mark or
// a null among many cells. Each answer flags bytes with their high bit; the lowest flagged
// byte is exact, flags above it may be false.
#include <cstdint>

namespace orv {

inline constexpr std::uint64_t kByteOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kByteHighs = 0x8080808080808080ULL;

// Bytes below bound (exact for bounds up to 0x80).
constexpr std::uint64_t BytesBelow(std::uint64_t word, std::uint8_t bound) {
    return (word - kByteOnes * bound) & ~word & kByteHighs;
}

constexpr std::uint64_t ZeroBytes(std::uint64_t word) { return BytesBelow(word, 1); }

constexpr std::uint64_t BytesEqualTo(std::uint64_t word, std::uint8_t value) { return ZeroBytes(word ^ (kByteOnes * value)); }

}  // namespace orv
