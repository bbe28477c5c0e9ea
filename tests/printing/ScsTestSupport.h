#pragma once
// Shared helpers of the SCS tests: jobs written as hex with quoted text, and text with its
// line and page ends made visible.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codepage/OrvCodePageData.h"
#include "engine/codepage/OrvTables.h"
#include "tests/support/HexBytes.h"

namespace orv::test {

// The code page the tests write their text in.
inline const TranslationTable& Cp037() {
    static const TranslationTable table = [] {
        TranslationTable t{};
        if (!LoadHostToDisplay("CP037/2", t))
            throw std::runtime_error("no CP037/2 table");
        return t;
    }();
    return table;
}

// Host bytes from "2B C1 'AB' 15": hex tokens, and quoted text in CP037.
inline std::vector<std::uint8_t> Job(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    std::string hex;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\'') {
            hex += text[i];
            continue;
        }
        const auto end = text.find('\'', i + 1);
        if (end == std::string_view::npos)
            throw std::invalid_argument("unclosed text in \"" + std::string(text) + "\"");
        for (const auto& b : FromHex(hex))
            bytes.push_back(b);
        hex.clear();
        for (const char c : text.substr(i + 1, end - i - 1)) {
            std::size_t e = 0x40;
            while (e < 256 && Cp037()[e] != static_cast<std::uint8_t>(c))
                ++e;
            if (e == 256)
                throw std::invalid_argument(std::string("no CP037 byte for ") + c);
            bytes.push_back(static_cast<std::uint8_t>(e));
        }
        i = end;
    }
    for (const auto& b : FromHex(hex))
        bytes.push_back(b);
    return bytes;
}

// A CR LF pair shows as "/", a lone CR as "<", a form feed as "#", other bytes below the
// blank as "{XX}".
inline std::string Visible(std::string_view text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            shown += '/';
            ++i;
        } else if (c == '\r') {
            shown += '<';
        } else if (c == '\f') {
            shown += '#';
        } else if (c < 0x20) {
            shown += "{" + Hex(std::string_view(text.data() + i, 1)) + "}";
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

}  // namespace orv::test
