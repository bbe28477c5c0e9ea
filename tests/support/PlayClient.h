#pragma once

// The client side of a scripted exchange with a host, one step per string:
//   "> HEX"  the client sends the bytes
//   "< HEX"  the client reads and checks the bytes
//   "end"    the host has closed the connection
//   "close"  the client closes the connection
// HEX is two digits a byte, in runs or separated by blanks. Header-only.

#include "tests/support/LoopbackClient.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace orv {

inline std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(hex);
    std::string token;
    while (in >> token)
        for (std::size_t i = 0; i + 1 < token.size(); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(token.substr(i, 2), nullptr, 16)));
    return bytes;
}

inline std::string ToHex(const std::vector<std::uint8_t>& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const auto b : bytes) {
        if (!text.empty())
            text += ' ';
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

inline void PlayClient(LoopbackClient& client, const std::vector<std::string>& steps) {
    for (const auto& step : steps) {
        SCOPED_TRACE(step);
        if (step == "end") {
            EXPECT_TRUE(client.ReadsEnd());
        } else if (step == "close") {
            client.Close();
        } else if (step.rfind("> ", 0) == 0) {
            ASSERT_TRUE(client.Send(FromHex(step.substr(2))));
        } else {
            ASSERT_EQ(0u, step.rfind("< ", 0));
            const auto want = FromHex(step.substr(2));
            ASSERT_EQ(ToHex(want), ToHex(client.Read(want.size())));
        }
    }
}

}  // namespace orv
