#pragma once
// Hex text <-> bytes for golden-byte tests: "06 01 2A".
#include <cstdint>
#include <iomanip>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace orv::test {

inline std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::ostringstream out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out << ' ';
        out << std::uppercase << std::hex << std::setw(2) << std::setfill('0') << int{bytes[i]};
    }
    return out.str();
}

inline std::string Hex(std::span<const std::uint8_t> bytes) { return Hex(std::vector<std::uint8_t>(bytes.begin(), bytes.end())); }

inline std::string Hex(std::string_view bytes) { return Hex(std::vector<std::uint8_t>(bytes.begin(), bytes.end())); }

inline std::vector<std::uint8_t> FromHex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    std::istringstream in{std::string(hex)};
    std::string byte;
    while (in >> byte) out.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    return out;
}

}  // namespace orv::test
