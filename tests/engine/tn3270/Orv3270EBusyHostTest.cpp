// The 3270 session against a host that keeps writing while the user types: every Enter
// reaches the host as Enter with its typed field, and no key string fails on a screen change.
#include "engine/tn3270/Orv3270E.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/OrvExceptions.h"
#include "engine/telnet/ThSocketRead.h"
#include "engine/tn3270/Orv3270Stream.h"
#include "tests/support/BusyHostTest.h"

namespace orv {
namespace {

constexpr std::uint8_t kEraseWrite = 0xF5;
constexpr std::uint8_t kWrite = 0xF1;
constexpr std::uint8_t kWccRestore = 0xC2;  // keyboard restore
constexpr std::uint8_t kAidEnter = 0x7D;

// A form of `inputs` rows: a protected label, then an input field of 10 cells, the cursor in
// the first input field. `mark` varies the label so each screen differs.
std::vector<std::uint8_t> FormScreen(std::uint8_t command, int inputs, int mark) {
    std::vector<std::uint8_t> record = {command, kWccRestore};
    for (int row = 0; row < inputs; ++row) {
        record.push_back(0x11);  // SBA
        TOrv3270stream::AppendAddress(record, row * 80);
        record.insert(record.end(), {0x1D, 0x60, static_cast<std::uint8_t>(0xC1 + (row + mark) % 9), 0x7A});  // "A:"
        record.insert(record.end(), {0x1D, 0x40});
        record.insert(record.end(), 10, 0x00);
        record.insert(record.end(), {0x1D, 0x60});
    }
    record.push_back(0x11);
    TOrv3270stream::AppendAddress(record, 4);
    record.push_back(0x13);  // IC
    return record;
}

// A screen record of about 60 KB: the whole screen written over many times, the last time
// with letters that vary by `mark`.
std::vector<std::uint8_t> LargeScreen(int mark) {
    constexpr int kCells = 24 * 80;
    constexpr int kCoats = 32;
    std::vector<std::uint8_t> record = {kEraseWrite, kWccRestore};
    record.reserve(2 + kCoats * (3 + kCells));
    for (int coat = 0; coat < kCoats; ++coat) {
        record.push_back(0x11);  // SBA
        TOrv3270stream::AppendAddress(record, 0);
        record.insert(record.end(), kCells, static_cast<std::uint8_t>(0xC1 + (coat + mark) % 9));
    }
    return record;
}

class BusyHost3270Test : public test::BusyHostTest<TOrv3270E> {
protected:
    void SetUp() override {
        BusyHostTest::SetUp();
        Open(FormScreen(kEraseWrite, 4, 0), 4);
    }
};

TEST_F(BusyHost3270Test, AnEnterTypedBetweenHostWritesArrivesAsEnterWithItsField) {
    constexpr int kEnters = 150;
    std::atomic<bool> writing{true};
    // Writes that keep the screen and free the keyboard, every millisecond or so.
    std::jthread writer([&] {
        const std::vector<std::uint8_t> restore = {kWrite, kWccRestore};
        while (writing) {
            if (!host.SendRecord(restore)) return;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    // However the loop ends, the writer stops before the host goes.
    struct StopWriter {
        std::atomic<bool>& writing;
        ~StopWriter() { writing = false; }
    } stop{writing};
    for (int i = 0; i < kEnters; ++i) {
        // An AID the keyboard refuses is dropped after a short wait; under a loaded machine the
        // host's restoring Write can take longer than that to be seen, so wait for it here.
        ASSERT_TRUE(session->WaitForUnlock(kBoundMs)) << "the keyboard stayed locked before Enter " << i;
        session->SendKeys("X{ENTER}");
        const auto record = host.NextRecord(10000);
        ASSERT_TRUE(record.has_value()) << "Enter " << i << " never reached the host";
        ASSERT_FALSE(record->empty());
        EXPECT_EQ(kAidEnter, (*record)[0]) << "Enter " << i << " went out with another AID";
        EXPECT_GE(record->size(), 6u) << "Enter " << i << " went out without its field";
        if (HasFailure()) break;
    }
}

TEST_F(BusyHost3270Test, KeyStringsTypedWhileTheHostRewritesTheScreenNeverFail) {
    constexpr int kStrings = 60;
    std::atomic<bool> writing{true};
    // Whole new screens, each one a little different, with room between them for the lock
    // indicator to settle (it waits for a short silence after a record).
    std::jthread writer([&] {
        for (int mark = 1; writing; ++mark) {
            if (!host.SendRecord(FormScreen(kEraseWrite, 4, mark))) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    struct StopWriter {
        std::atomic<bool>& writing;
        ~StopWriter() { writing = false; }
    } stop{writing};
    for (int i = 0; i < kStrings; ++i) {
        // The last Enter locked the keyboard; the host's next screen frees it.
        ASSERT_TRUE(session->WaitForUnlock(10000)) << "key string " << i;
        ASSERT_NO_THROW(session->SendKeys(i % 2 ? "ab@Tcd@E" : "ab{TAB}cd{ENTER}")) << "key string " << i;
        const auto record = host.NextRecord(10000);
        ASSERT_TRUE(record.has_value()) << "key string " << i << " sent nothing";
        ASSERT_FALSE(record->empty());
        EXPECT_EQ(kAidEnter, (*record)[0]) << "key string " << i << " went out with another AID";
        if (HasFailure()) break;
    }
}

// A host that sends as fast as loopback allows is never cut off: far more reads than the
// reader's loop guard counts, within a few seconds, and every screen is announced.
TEST_F(BusyHost3270Test, AFiftyMegabyteBurstOfScreensIsReadWholeAndEveryScreenIsAnnounced) {
    constexpr std::size_t kBurstBytes = 50u << 20;
    static_assert(kBurstBytes / TThSocketRead::kReadSize > 3 * TThSocketRead::kLoopLimit);
    const int before = log->Count(ceScreenChanged);
    int screens = 0;
    for (std::size_t sent = 0; sent < kBurstBytes; ++screens) {
        const auto record = LargeScreen(screens);
        ASSERT_TRUE(host.SendRecord(record)) << "the connection ended after " << sent << " bytes";
        sent += record.size();
    }
    EXPECT_TRUE(log->WaitFor(ceScreenChanged, before + screens, 120000))
        << log->Count(ceScreenChanged) - before << " of " << screens << " screens announced";
    EXPECT_TRUE(session->IsConnected());
    EXPECT_EQ(std::string(80, 'A' + (screens - 1 + 31) % 9), session->GetScreenRow(1));
}

}  // namespace
}  // namespace orv
