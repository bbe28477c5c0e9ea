#include "platform/Guid.h"
#include "platform/HexText.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <system_error>

namespace orv {
namespace {

constexpr std::size_t kTextLength = 38;  // braces, 32 digits, 4 dashes
constexpr std::size_t kDashes[] = {9, 14, 19, 24};

void FillRandom(std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::getrandom(bytes + done, count - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        done += static_cast<std::size_t>(got);
    }
}

// The 16 bytes in text order, or nothing when the shape is wrong.
std::optional<std::array<std::uint8_t, 16>> TextBytes(std::string_view text) {
    if (text.size() != kTextLength || text.front() != '{' || text.back() != '}') return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t count = 0;
    std::size_t dash = 0;
    for (std::size_t i = 1; i + 1 < text.size();) {
        if (dash < std::size(kDashes) && i == kDashes[dash]) {
            if (text[i] != '-') return std::nullopt;
            ++dash;
            ++i;
            continue;
        }
        const int high = HexDigitValue(text[i]);
        const int low = HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[count++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return bytes;
}

Guid FromTextOrder(const std::array<std::uint8_t, 16>& b) {
    Guid guid;
    guid.data1 = static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
                 static_cast<std::uint32_t>(b[2]) << 8 | b[3];
    guid.data2 = static_cast<std::uint16_t>(b[4] << 8 | b[5]);
    guid.data3 = static_cast<std::uint16_t>(b[6] << 8 | b[7]);
    for (std::size_t i = 0; i < guid.data4.size(); ++i) guid.data4[i] = b[8 + i];
    return guid;
}

std::array<std::uint8_t, 16> ToTextOrder(const Guid& guid) {
    std::array<std::uint8_t, 16> b{};
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(guid.data1 >> (24 - 8 * i));
    b[4] = static_cast<std::uint8_t>(guid.data2 >> 8);
    b[5] = static_cast<std::uint8_t>(guid.data2);
    b[6] = static_cast<std::uint8_t>(guid.data3 >> 8);
    b[7] = static_cast<std::uint8_t>(guid.data3);
    for (std::size_t i = 0; i < guid.data4.size(); ++i) b[8 + i] = guid.data4[i];
    return b;
}

}  // namespace

Guid Guid::Create() {
    std::array<std::uint8_t, 16> bytes{};
    FillRandom(bytes.data(), bytes.size());
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4: random
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // the standard variant
    return FromTextOrder(bytes);
}

std::optional<Guid> Guid::Parse(std::string_view text) {
    const auto bytes = TextBytes(text);
    if (!bytes) return std::nullopt;
    return FromTextOrder(*bytes);
}

std::string Guid::ToString() const {
    // Every session makes one: the digits come from the byte table, not a formatted print.
    const std::string digits = HexOfBytes(ToTextOrder(*this));
    std::string text(kTextLength, '-');
    text.front() = '{';
    text.back() = '}';
    std::size_t dash = 0;
    std::size_t digit = 0;
    for (std::size_t at = 1; at + 1 < kTextLength; ++at) {
        if (dash < std::size(kDashes) && at == kDashes[dash]) {
            ++dash;
            continue;
        }
        text[at] = digits[digit++];
    }
    return text;
}

}  // namespace orv
