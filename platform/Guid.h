#pragma once
// 128-bit identifiers in the host platform's layout, with its registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex digits).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    // A new random identifier (version 4) from the kernel's random source. Throws
    // std::system_error when that source fails.
    static Guid Create();
    // The text form, braces required, hex digits in either case; nothing for anything else.
    static std::optional<Guid> Parse(std::string_view text);

    std::string ToString() const;
    bool IsNull() const { return *this == Guid{}; }

    friend bool operator==(const Guid&, const Guid&) = default;
};

}  // namespace orv
