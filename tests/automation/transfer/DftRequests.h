#pragma once
// DFT requests as the host's IND$FILE program sends them, for tests that feed them directly.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orv::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Sf(std::uint16_t request, const Bytes& body) {
    const std::size_t length = 5 + body.size();
    Bytes sf{static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0xD0,
             static_cast<std::uint8_t>(request >> 8), static_cast<std::uint8_t>(request)};
    sf.insert(sf.end(), body.begin(), body.end());
    return sf;
}

inline Bytes OpenSf(const std::string& name) {
    Bytes body(23, 0x01);
    for (const char c : name) body.push_back(static_cast<std::uint8_t>(c));
    return Sf(0x0012, body);
}

// A data request; declared, when given, replaces the true data length + 5.
inline Bytes DataSf(const Bytes& data, int declared = -1) {
    const std::size_t field = declared >= 0 ? static_cast<std::size_t>(declared) : data.size() + 5;
    Bytes body{0xC0, 0x80, 0x61, static_cast<std::uint8_t>(field >> 8), static_cast<std::uint8_t>(field)};
    body.insert(body.end(), data.begin(), data.end());
    return Sf(0x4704, body);
}

}  // namespace orv::test
