#pragma once

// The client side of a scripted exchange with a host, one step per string:
//   "> HEX"  the client sends the bytes
//   "< HEX"  the client reads and checks the bytes
//   "end"    the host has closed the connection
//   "close"  the client closes the connection
// HEX is two digits a byte, in runs or separated by blanks. Header-only.

#include "tests/support/HexBytes.h"
#include "tests/support/LoopbackClient.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

inline void PlayClient(LoopbackClient& client, const std::vector<std::string>& steps) {
    for (const auto& step : steps) {
        SCOPED_TRACE(step);
        if (step == "end") {
            EXPECT_TRUE(client.ReadsEnd());
        } else if (step == "close") {
            client.Close();
        } else if (step.rfind("> ", 0) == 0) {
            ASSERT_TRUE(client.Send(test::FromHex(step.substr(2))));
        } else {
            ASSERT_EQ(0u, step.rfind("< ", 0));
            const auto want = test::FromHex(step.substr(2));
            ASSERT_EQ(test::Hex(want), test::Hex(client.Read(want.size())));
        }
    }
}

}  // namespace orv
