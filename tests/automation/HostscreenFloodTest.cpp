// hostscreen against a host that sends at full speed and never ends a record: the connection
// and the first screen share the one --timeout, so the program gives up within it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/InProcessHost.h"

#ifndef ORV_HOSTSCREEN
#error "the flood test needs ORV_HOSTSCREEN, the path of examples/hostscreen"
#endif

namespace orv {
namespace {

using std::chrono::milliseconds;

TEST(HostscreenFloodTest, AFloodWithoutAnEndOfRecordEndsWithinTheTimeout) {
    constexpr int kTimeoutMs = 8000;  // taken twice, it passes the bound below
    constexpr milliseconds kMargin{7000};  // start-up and teardown under a sanitizer on a loaded machine
    InProcessHost host;
    ASSERT_NE(0, host.Port());
    std::atomic<bool> stop = false;
    std::thread flood([&] {
        if (!host.WaitForClient(10000)) return;
        // An Erase/Write with its write control character, then screen bytes without end.
        std::vector<std::uint8_t> chunk(64 * 1024, 0xC1);
        chunk[0] = 0xF5;
        chunk[1] = 0xC3;
        while (!stop && host.SendRaw(chunk)) {
            chunk[0] = chunk[1] = 0xC1;
        }
    });
    const auto start = std::chrono::steady_clock::now();
    ChildProcess run({ORV_HOSTSCREEN, "--timeout", std::to_string(kTimeoutMs), "127.0.0.1:" + std::to_string(host.Port())});
    const bool ended = run.Wait(milliseconds(kTimeoutMs) + kMargin + milliseconds(5000));
    const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    stop = true;
    ASSERT_TRUE(ended) << run.Describe();
    EXPECT_EQ(1, run.ExitCode()) << run.Errors();
    EXPECT_LT(took, milliseconds(kTimeoutMs) + kMargin);
    flood.join();
}

}  // namespace
}  // namespace orv
