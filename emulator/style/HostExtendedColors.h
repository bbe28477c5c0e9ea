#pragma once
// How the seven host extended colours are shown: for each a text colour (MapToX), a
// background (MapToXBack; kColorNone keeps the field's own background) and a font style
// (MapToXStyle). Everything is zero until a style is applied.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "emulator/style/Persistent.h"
#include "engine/profiles/FontStyles.h"
#include "engine/profiles/XmlReadHelpers.h"

namespace orv {

// In the order the stored forms keep them.
enum class HostColor : std::uint8_t { Lime, Blue, Aqua, Red, Yellow, Fuchsia, White };
inline constexpr std::size_t kHostColorCount = 7;

// Each host colour's name, which is also the name of its own colour value.
inline constexpr std::array<std::string_view, kHostColorCount> kHostColorNames{
    "Lime", "Blue", "Aqua", "Red", "Yellow", "Fuchsia", "White"};
inline constexpr std::array<HostColor, kHostColorCount> kHostColors{
    HostColor::Lime, HostColor::Blue, HostColor::Aqua, HostColor::Red,
    HostColor::Yellow, HostColor::Fuchsia, HostColor::White};

constexpr std::string_view HostColorName(HostColor color) {
    return kHostColorNames[static_cast<std::size_t>(color)];
}
// The host colour of a name in any letter case; none for any other text.
std::optional<HostColor> HostColorOfName(std::string_view name);

class THostExtendedColors final : public Persistent {
public:
    THostExtendedColors() = default;
    THostExtendedColors(const THostExtendedColors&) = default;
    THostExtendedColors& operator=(const THostExtendedColors&) = default;

    void Assign(const Persistent& source) override;

    ColorValue MapTo(HostColor c) const { return m_entries[Index(c)].color; }
    void SetMapTo(HostColor c, ColorValue color) { m_entries[Index(c)].color = color; }
    ColorValue MapToBack(HostColor c) const { return m_entries[Index(c)].back; }
    void SetMapToBack(HostColor c, ColorValue color) { m_entries[Index(c)].back = color; }
    FontStyles MapToStyle(HostColor c) const { return m_entries[Index(c)].style; }
    void SetMapToStyle(HostColor c, FontStyles style) { m_entries[Index(c)].style = style; }

    bool operator==(const THostExtendedColors& other) const { return m_entries == other.m_entries; }

private:
    struct Entry {
        ColorValue color = 0;
        ColorValue back = 0;
        FontStyles style;
        bool operator==(const Entry&) const = default;
    };

    static constexpr std::size_t Index(HostColor c) { return static_cast<std::size_t>(c); }

    std::array<Entry, kHostColorCount> m_entries{};
};

}  // namespace orv
