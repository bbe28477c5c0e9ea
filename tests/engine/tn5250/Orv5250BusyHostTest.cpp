// The 5250 session against a host that keeps writing while the user types: every Enter
// reaches the host as Enter with its typed field, and no key string fails on a screen change.
#include "engine/tn5250/Orv5250.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/OrvExceptions.h"
#include "tests/support/BusyHostTest.h"

namespace orv {
namespace {

constexpr std::uint8_t kEsc = 0x04;
constexpr std::uint8_t kClearUnit = 0x40;
constexpr std::uint8_t kWriteToDisplay = 0x11;
constexpr std::uint8_t kCc2Unlock = 0x08;
constexpr std::uint8_t kOpPutGet = 0x03;  // every record invites input
constexpr std::uint8_t kAidEnter5250 = 0xF1;
constexpr std::size_t kHeader = 10;       // the record header; cursor row, column and AID follow

// A put/get record: the 10-byte header, then `data`.
std::vector<std::uint8_t> PutGet(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> record(kHeader + data.size());
    record[0] = static_cast<std::uint8_t>(record.size() >> 8);
    record[1] = static_cast<std::uint8_t>(record.size());
    record[2] = 0x12;  // general data stream
    record[3] = 0xA0;
    record[6] = 0x04;  // the variable header's length
    record[9] = kOpPutGet;
    std::copy(data.begin(), data.end(), record.begin() + kHeader);
    return record;
}

// A form of `inputs` rows: a label, then an input field of 10 cells, the cursor in the first
// input field. `mark` varies the label so each screen differs.
std::vector<std::uint8_t> FormScreen(int inputs, int mark) {
    std::vector<std::uint8_t> data = {kEsc, kClearUnit, kEsc, kWriteToDisplay, 0x00, kCc2Unlock};
    for (int row = 1; row <= inputs; ++row) {
        const auto r = static_cast<std::uint8_t>(row);
        data.insert(data.end(), {0x11, r, 1, 0x20, static_cast<std::uint8_t>(0xC1 + (row + mark) % 9), 0x7A});  // "A:"
        data.insert(data.end(), {0x11, r, 4, 0x1D, 0x40, 0x00, 0x24, 0x00, 0x0A});  // SF: input, 10 cells
        data.insert(data.end(), {0x11, r, 15, 0x20});
    }
    data.insert(data.end(), {0x13, 1, 5});  // IC: the first input field
    return PutGet(data);
}

class BusyHost5250Test : public test::BusyHostTest<TOrv5250> {
protected:
    void SetUp() override {
        BusyHostTest::SetUp();
        Open(FormScreen(4, 0), 4);
        if (HasFatalFailure()) return;
        // The lock indicator settles after each block, not after a quiet time this host
        // seldom leaves.
        session->SetXLockDelay(0);
        ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
    }
};

TEST_F(BusyHost5250Test, AnEnterTypedBetweenHostWritesArrivesAsEnterWithItsField) {
    constexpr int kEnters = 150;
    // Writes that keep the screen, free the keyboard and invite input, every 100 us or so;
    // the writer stops (and is joined) before the host goes.
    std::jthread writer([&](std::stop_token stop) {
        const auto unlock = PutGet({kEsc, kWriteToDisplay, 0x00, kCc2Unlock});
        while (!stop.stop_requested()) {
            if (!host.SendRecord(unlock)) return;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    for (int i = 0; i < kEnters; ++i) {
        // An AID the keyboard refuses is dropped after a short wait; under a loaded machine the
        // host's restoring Write can take longer than that to be seen, so wait for it here. A
        // Write may still lock the keyboard between that wait and the key, and the Enter is
        // dropped as a terminal drops it: it is typed again, a few times at most. An Enter that
        // comes late is taken by a later round; every record must be an Enter with its field.
        std::optional<std::vector<std::uint8_t>> record;
        for (int attempt = 0; attempt < 5 && !record; ++attempt) {
            ASSERT_TRUE(session->WaitForUnlock(kBoundMs)) << "the keyboard stayed locked before Enter " << i;
            session->SendKeys("X{ENTER}");
            record = host.NextRecord(2000);
        }
        ASSERT_TRUE(record.has_value()) << "Enter " << i << " never reached the host";
        ASSERT_GT(record->size(), kHeader + 2);
        EXPECT_EQ(kAidEnter5250, (*record)[kHeader + 2]) << "Enter " << i << " went out with another AID";
        // SBA row column, then the field's text.
        EXPECT_GE(record->size(), kHeader + 3 + 4) << "Enter " << i << " went out without its field";
        if (HasFailure()) break;
    }
}

TEST_F(BusyHost5250Test, KeyStringsTypedWhileTheHostRewritesTheScreenNeverFail) {
    constexpr int kStrings = 60;
    // Whole new screens, each one a little different, with room between them for the lock
    // indicator to settle.
    std::jthread writer([&](std::stop_token stop) {
        for (int mark = 1; !stop.stop_requested(); ++mark) {
            if (!host.SendRecord(FormScreen(4, mark))) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    for (int i = 0; i < kStrings; ++i) {
        // A screen that locks the keyboard just as the Enter is checked drops it, as a terminal
        // does: the string is typed again, a few times at most.
        std::optional<std::vector<std::uint8_t>> record;
        for (int attempt = 0; attempt < 3 && !record; ++attempt) {
            ASSERT_TRUE(session->WaitForUnlock(10000)) << "key string " << i;
            ASSERT_NO_THROW(session->SendKeys(i % 2 ? "ab@Tcd@E" : "ab{TAB}cd{ENTER}")) << "key string " << i;
            record = host.NextRecord(attempt == 2 ? 10000 : 2000);
        }
        ASSERT_TRUE(record.has_value()) << "key string " << i << " sent nothing";
        ASSERT_GT(record->size(), kHeader + 2);
        EXPECT_EQ(kAidEnter5250, (*record)[kHeader + 2]) << "key string " << i << " went out with another AID";
        if (HasFailure()) break;
    }
}

TEST_F(BusyHost5250Test, AMessageLineSetWhileTheHostWritesIsTheOneShown) {
    constexpr int kLines = 300;
    std::jthread writer([&](std::stop_token stop) {
        const auto unlock = PutGet({kEsc, kWriteToDisplay, 0x00, kCc2Unlock});
        while (!stop.stop_requested()) {
            if (!host.SendRecord(unlock)) return;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    for (int i = 0; i < kLines; ++i) {
        const std::string text = "NOTE " + std::to_string(i);
        session->SetMessageLine(text);
        TOrvComApi::ScreenLockGuard lock(*session);
        ASSERT_EQ(text, session->GetHostFields()->HeaderField().GetData()) << "line " << i;
    }
}

// The keyboard flag is raised a moment before the unlock event is reset. An Enter typed in
// that moment must wait for the keyboard, not take the old unlock and be dropped.
class FlagAheadSession : public TOrv5250 {
public:
    using TOrv5250::TOrv5250;
    void RaiseLockFlagOnly() { SetIsLocked(true); }
};

class LockFlagAhead5250Test : public test::BusyHostTest<FlagAheadSession> {};

TEST_F(LockFlagAhead5250Test, AnEnterTypedBeforeTheLockEventWaitsForTheUnlock) {
    Open(FormScreen(1, 0), 1);
    if (HasFatalFailure()) return;
    session->SetXLockDelay(0);
    ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
    session->RaiseLockFlagOnly();
    std::jthread unlocker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        host.SendRecord(FormScreen(1, 1));  // locks and frees the keyboard
    });
    session->SendKeys("X{ENTER}");
    const auto record = host.NextRecord(kBoundMs);
    ASSERT_TRUE(record.has_value()) << "the Enter was dropped";
    ASSERT_GT(record->size(), kHeader + 2);
    EXPECT_EQ(kAidEnter5250, (*record)[kHeader + 2]);
}

}  // namespace
}  // namespace orv
