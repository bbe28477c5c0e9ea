/*
 * Keeps a colour and a font style for each kind of field in two parallel arrays, both indexed by
 * the kind's number. The named getters go through Color and Style, which share Index with the
 * setters. Copying carries both arrays and equality compares both, so a fresh copy equals its
 * source.
 */
#pragma once
// The colours and font styles of the four basic kinds of host field. Everything is black
// without style until a style is applied.
#include <array>
#include <cstddef>
#include <cstdint>

#include "emulator/style/Persistent.h"
#include "engine/profiles/FontStyles.h"
#include "engine/profiles/XmlReadHelpers.h"

namespace orv {

// In the order the stored forms keep them.
enum class BasicKind : std::uint8_t { ProtectedNormal, ProtectedHigh, UnprotectedNormal, UnprotectedHigh };
// Must grow with BasicKind: it sizes both arrays.
inline constexpr std::size_t kBasicKindCount = 4;

class THostBasicColors final : public Persistent {
public:
    THostBasicColors() = default;
    THostBasicColors(const THostBasicColors&) = default;
    THostBasicColors& operator=(const THostBasicColors&) = default;

    // A source of another Persistent class raises EInvalidCast and leaves this object unchanged.
    void Assign(const Persistent& source) override;

    ColorValue Color(BasicKind kind) const { return m_colors[Index(kind)]; }
    void SetColor(BasicKind kind, ColorValue color) { m_colors[Index(kind)] = color; }
    FontStyles Style(BasicKind kind) const { return m_styles[Index(kind)]; }
    void SetStyle(BasicKind kind, FontStyles style) { m_styles[Index(kind)] = style; }

    ColorValue ProtectedNormal() const { return Color(BasicKind::ProtectedNormal); }
    ColorValue ProtectedHigh() const { return Color(BasicKind::ProtectedHigh); }
    ColorValue UnprotectedNormal() const { return Color(BasicKind::UnprotectedNormal); }
    ColorValue UnprotectedHigh() const { return Color(BasicKind::UnprotectedHigh); }
    FontStyles ProtectedNormalStyle() const { return Style(BasicKind::ProtectedNormal); }
    FontStyles ProtectedHighStyle() const { return Style(BasicKind::ProtectedHigh); }
    FontStyles UnprotectedNormalStyle() const { return Style(BasicKind::UnprotectedNormal); }
    FontStyles UnprotectedHighStyle() const { return Style(BasicKind::UnprotectedHigh); }

    bool operator==(const THostBasicColors& other) const {
        return m_colors == other.m_colors && m_styles == other.m_styles;
    }

private:
    // The enumerator's value is the slot, so UnprotectedNormal is 2. There is no range check: a
    // number of 4 or more cast to BasicKind would index past both arrays.
    static constexpr std::size_t Index(BasicKind kind) { return static_cast<std::size_t>(kind); }

    // The empty braces zero the colours; without them a new object would hold indeterminate
    // values.
    std::array<ColorValue, kBasicKindCount> m_colors{};
    std::array<FontStyles, kBasicKindCount> m_styles{};
};

}  // namespace orv
