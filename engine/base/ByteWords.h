#pragma once
// Eight bytes tested at once in a 64-bit word, for the screen scans that look for a mark or
// a null among many cells. Each answer flags bytes with their high bit; the lowest flagged
// byte is exact, flags above it may be false.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orv {

inline constexpr std::uint64_t kByteOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kByteHighs = 0x8080808080808080ULL;

// The eight bytes at p as one word, the first byte in memory lowest on a little-endian machine.
inline std::uint64_t LoadWord(const std::uint8_t* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Bytes below bound (exact for bounds up to 0x80).
constexpr std::uint64_t BytesBelow(std::uint64_t word, std::uint8_t bound) {
    return (word - kByteOnes * bound) & ~word & kByteHighs;
}

constexpr std::uint64_t ZeroBytes(std::uint64_t word) { return BytesBelow(word, 1); }

constexpr std::uint64_t BytesEqualTo(std::uint64_t word, std::uint8_t value) { return ZeroBytes(word ^ (kByteOnes * value)); }

// A host byte that is not a plain character: one below 0x40 (a control or an order) or 0xFF.
constexpr bool IsControlByte(std::uint8_t byte) { return byte < 0x40 || byte == 0xFF; }

// Whether one of eight host bytes is IsControlByte (0xFF: its complement has a byte below 1).
constexpr bool AnyControlByte(std::uint64_t word) { return BytesBelow(word, 0x40) != 0 || ZeroBytes(~word) != 0; }

// The length of bytes[0, end) without its trailing nulls.
inline std::size_t NonZeroEnd(const std::uint8_t* bytes, std::size_t end) {
    while (end >= 8 && LoadWord(bytes + end - 8) == 0) end -= 8;
    while (end > 0 && bytes[end - 1] == 0) --end;
    return end;
}

// Whether shows(b) holds for one of bytes[0, count). A block at a time without a branch inside
// it, so that the compiler takes the bytes in vectors; a hit usually lies in the first block.
template <class Shows>
bool AnyByteInBlocks(const std::uint8_t* bytes, std::size_t count, Shows shows) {
    constexpr std::size_t kBlock = 64;
    for (std::size_t from = 0; from < count; from += kBlock) {
        const std::size_t end = from + kBlock < count ? from + kBlock : count;
        unsigned char any = 0;
        for (std::size_t i = from; i < end; ++i) any |= static_cast<unsigned char>(shows(bytes[i]));
        if (any != 0) return true;
    }
    return false;
}

// out[i] = from[i] wherever from[i] is not null; the other bytes of out stay. Words of
// nulls are skipped and words without one copied whole.
inline void CopyNonZeroBytes(const std::uint8_t* from, char* out, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::uint64_t word = LoadWord(from + i);
        if (word == 0) continue;
        if (ZeroBytes(word) == 0) {
            std::memcpy(out + i, &word, sizeof word);
            continue;
        }
        for (std::size_t k = i; k < i + 8; ++k) {
            if (from[k] != 0) out[k] = static_cast<char>(from[k]);
        }
    }
    for (; i < count; ++i) {
        if (from[i] != 0) out[i] = static_cast<char>(from[i]);
    }
}

}  // namespace orv
