#pragma once
// The style set of a font, as screen styles and printer settings store it.
#include <cstdint>
#include <initializer_list>

namespace orv {

// Bit order as stored: bold 0, italic 1, underline 2, strike-out 3.
enum class FontStyle : std::uint8_t { Bold, Italic, Underline, StrikeOut };

inline constexpr unsigned kFontStyleCount = 4;
static_assert(kFontStyleCount <= 8, "FontStyles keeps its members in one byte");

class FontStyles final {
public:
    constexpr FontStyles() = default;
    constexpr FontStyles(std::initializer_list<FontStyle> styles) {
        for (const FontStyle s : styles) Include(s);
    }

    constexpr bool Has(FontStyle s) const { return (m_bits & Bit(s)) != 0; }
    constexpr void Include(FontStyle s) { m_bits = static_cast<std::uint8_t>(m_bits | Bit(s)); }
    constexpr void Exclude(FontStyle s) { m_bits = static_cast<std::uint8_t>(m_bits & ~Bit(s)); }
    constexpr bool IsEmpty() const { return m_bits == 0; }
    constexpr std::uint8_t Bits() const { return m_bits; }

    constexpr bool operator==(const FontStyles&) const = default;

private:
    static constexpr std::uint8_t Bit(FontStyle s) {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(s));
    }

    std::uint8_t m_bits = 0;
};

}  // namespace orv
