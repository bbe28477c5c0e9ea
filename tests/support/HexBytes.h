#pragma once
// Hex text <-> bytes for golden-byte tests. Hex gives "06 01 2A": two upper-case digits a
// byte, one blank between. FromHex takes two digits a byte, in runs or separated by white
// space ("06 012A"), and throws std::invalid_argument on anything else, so that a typing
// slip in a table row fails the test instead of feeding other bytes.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv::test {

using Bytes = std::vector<std::uint8_t>;

// The bytes of a text, as a printer or a stream is written them.
inline Bytes TextBytes(std::string_view text) { return {text.begin(), text.end()}; }

inline std::string Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (const std::uint8_t b : bytes) {
        if (!text.empty()) text += ' ';
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

inline std::string Hex(const std::vector<std::uint8_t>& bytes) { return Hex(std::span<const std::uint8_t>(bytes)); }

inline std::string Hex(std::string_view bytes) {
    return Hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

inline std::vector<std::uint8_t> FromHex(std::string_view hex) {
    const auto digit = [hex](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        throw std::invalid_argument("not hex: \"" + std::string(hex) + "\"");
    };
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size();) {
        if (blank(hex[i])) {
            ++i;
            continue;
        }
        if (i + 1 >= hex.size() || blank(hex[i + 1])) {
            throw std::invalid_argument("odd hex digit in \"" + std::string(hex) + "\"");
        }
        bytes.push_back(static_cast<std::uint8_t>(digit(hex[i]) << 4 | digit(hex[i + 1])));
        i += 2;
    }
    return bytes;
}

}  // namespace orv::test
