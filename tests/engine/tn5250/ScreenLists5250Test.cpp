// Every list a 5250 session derives from its screens, compared byte for byte with the lists
// the session made when the golden file was written: the fuzz seeds, the demo host's screens
// and records made to reach the joined and repeated cases. ORV_REGENERATE_GOLDEN=1 rewrites
// the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/tn5250/Orv5250.h"
#include "tests/support/ScreenListsDump.h"
#include "tests/support/StreamSetup.h"
#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using test::Bytes;

const std::filesystem::path kScreenData = std::filesystem::path(ORV_SOURCE_DIR) / "tests" / "data";

constexpr auto Walk5250 = test::RecordsTranscript<TOrv5250>;

void Put(Bytes& out, std::initializer_list<int> bytes) {
    for (const int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}

// 20 rows of a caption, an input field with text and an output field; a last input that
// runs over two row ends.
Bytes Form(bool spanning) {
    Bytes data;
    Put(data, {0x04, 0x11, 0x20, 0x08, 0x01, 0x03, 0x00, 0x00, 0x00});
    for (int row = 2; row <= 21; ++row) {
        Put(data, {0x11, row, 2, 0x22});
        for (const char c : std::string_view("Customer field . . :")) data.push_back(static_cast<std::uint8_t>(c | 0x80));
        Put(data, {0x11, row, 26, 0x1D, 0x40, 0x00, 0x24, 0x00, 20});
        for (int i = 0; i < 12; ++i) data.push_back(0xC1 + static_cast<std::uint8_t>(i % 9));
        Put(data, {0x11, row, 50, 0x1D, 0x60, 0x00, 0x20, 0x00, 10});
        for (int i = 0; i < 10; ++i) data.push_back(0xF0 + static_cast<std::uint8_t>(i));
    }
    if (spanning) {
        Put(data, {0x11, 22, 70, 0x1D, 0x40, 0x00, 0x24, 0x00, 100});
        for (int i = 0; i < 30; ++i) data.push_back(0x81 + static_cast<std::uint8_t>(i % 9));
    }
    return test::Host5250Record(tn5250::kOpPutGet, data);
}

// The steps of a seed read as the fuzz target reads them (its actions are skipped over): a
// settings byte, then records, each either raw with a length in front or an operation
// code, header byte 4, a length and the data; after each an action byte and its operands.
std::vector<Bytes> SeedRecords(std::span<const std::uint8_t> seed) {
    std::size_t pos = 0;
    const auto byte = [&] { return pos < seed.size() ? seed[pos++] : std::uint8_t{0}; };
    const auto bytes = [&](std::size_t count) {
        count = std::min(count, seed.size() - pos);
        const auto taken = seed.subspan(pos, count);
        pos += count;
        return taken;
    };
    const auto length = [&] {
        const std::size_t high = byte();
        return (high << 8) | byte();
    };
    std::vector<Bytes> records;
    const std::uint8_t settings = byte();
    while (pos < seed.size()) {
        if (settings & 0x10) {
            const auto raw = bytes(length());
            records.emplace_back(raw.begin(), raw.end());
        } else {
            const std::uint8_t opcode = byte();
            const std::uint8_t byte4 = byte();
            records.push_back(test::Host5250Record(opcode, bytes(length()), byte4));
        }
        const std::uint8_t action = byte();
        if (action & 0x01) byte();
        if (action & 0x04) bytes(byte());
    }
    return records;
}

TEST(ScreenLists5250Test, FuzzSeedsGiveTheGoldenLists) {
    const std::string all = test::SeedsTranscript(kScreenData / "fuzz" / "stream5250",
                                                  [](const Bytes& seed) { return Walk5250(SeedRecords(seed)); });
    ASSERT_FALSE(all.empty());
    test::ExpectGolden(all, kScreenData / "screenlists" / "seeds5250.golden");
}

TEST(ScreenLists5250Test, DemoHostScreensGiveTheGoldenLists) {
    const auto records = test::ReadHexLines(kScreenData / "screenlists" / "demo5250.hex");
    ASSERT_EQ(records.size(), 21u);
    test::ExpectGolden(Walk5250(records), kScreenData / "screenlists" / "demo5250.golden");
}

// Each screen twice in a row and records that change no cell: they still announce what
// they announced before.
TEST(ScreenLists5250Test, SpanningAndRepeatedScreensGiveTheGoldenLists) {
    const Bytes unchanged = test::Host5250Record(tn5250::kOpPutGet, Bytes{0x04, 0x11, 0x00, 0x00});
    const Bytes clear = test::Host5250Record(tn5250::kOpPutGet, Bytes{0x04, 0x40});
    test::ExpectGolden(Walk5250({Form(false), Form(false), unchanged, Form(true), Form(true), unchanged, clear, clear,
                             Form(false)}),
                       kScreenData / "screenlists" / "crafted5250.golden");
}

}  // namespace
}  // namespace orv
