// Every list a 3270 session derives from its screens, compared byte for byte with the lists
// the session made when the golden file was written: the fuzz seeds, the demo host's screens
// and records made to reach the joined, split and wrapped cases. ORV_REGENERATE_GOLDEN=1
// rewrites the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/tn3270/Orv3270E.h"
#include "engine/tn3270/Orv3270Stream.h"
#include "tests/support/ScreenListsDump.h"
#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using test::Bytes;

const std::filesystem::path kData = std::filesystem::path(ORV_SOURCE_DIR) / "tests" / "data";

constexpr auto Walk = test::RecordsTranscript<TOrv3270E>;

void Sba(Bytes& out, int address) {
    out.push_back(0x11);
    TOrv3270stream::AppendAddress(out, address);
}

void Text(Bytes& out, int count, std::uint8_t first) {
    for (int i = 0; i < count; ++i) out.push_back(static_cast<std::uint8_t>(first + i % 9));
}

// On 20 rows a protected label and an input field with text; the cursor in the first input.
Bytes Form() {
    Bytes r = {0xF5, 0xC3};
    for (int row = 0; row < 20; ++row) {
        Sba(r, row * 80);
        r.insert(r.end(), {0x1D, 0x60});
        Text(r, 20, 0xC1);
        r.insert(r.end(), {0x1D, 0x40});
        Text(r, 12, 0xF0);
    }
    Sba(r, 22);
    r.push_back(0x13);
    return r;
}

// Inputs that run over row ends, one right after another, and a last one that runs from the
// screen's end into row 1 (no attribute in position 1); colours and highlights by SFE and SA.
Bytes Spanning() {
    Bytes r = {0xF5, 0xC3};
    Sba(r, 10);
    r.insert(r.end(), {0x1D, 0x60});
    Text(r, 5, 0xC1);
    Sba(r, 70);
    r.insert(r.end(), {0x1D, 0x40});
    Text(r, 20, 0x81);
    r.insert(r.end(), {0x1D, 0x40});
    Text(r, 4, 0xF1);
    r.insert(r.end(), {0x29, 0x03, 0xC0, 0x44, 0x42, 0xF2, 0x41, 0xF4});  // SFE: input, red, underscore
    Text(r, 150, 0xC1);
    r.insert(r.end(), {0x1D, 0xE8});  // protected, intensified
    r.insert(r.end(), {0x28, 0x42, 0xF5, 0x28, 0x41, 0xF1});  // SA: turquoise, blink
    Text(r, 10, 0xD1);
    Sba(r, 1900);
    r.insert(r.end(), {0x1D, 0x40});
    Text(r, 30, 0xE2);
    Sba(r, 75);
    r.push_back(0x13);
    return r;
}

Bytes OneCell() {
    Bytes r = {0xF1, 0xC3};
    Sba(r, 71);
    r.push_back(0xE7);
    return r;
}

// A seed is a settings byte, then records each ended by FF EF; the settings are the stream's
// and are left out here.
std::vector<Bytes> SeedRecords(const Bytes& seed) {
    std::vector<Bytes> records;
    if (seed.empty()) return records;
    Bytes current;
    for (std::size_t i = 1; i < seed.size(); ++i) {
        if (seed[i] == 0xFF && i + 1 < seed.size() && seed[i + 1] == 0xEF) {
            records.push_back(current);
            current.clear();
            ++i;
            continue;
        }
        current.push_back(seed[i]);
    }
    records.push_back(current);
    return records;
}

TEST(ScreenLists3270Test, FuzzSeedsGiveTheGoldenLists) {
    const std::string all = test::SeedsTranscript(kData / "fuzz" / "stream3270",
                                                  [](const Bytes& seed) { return Walk(SeedRecords(seed)); });
    ASSERT_FALSE(all.empty());
    test::ExpectGolden(all, kData / "screenlists" / "seeds3270.golden");
}

TEST(ScreenLists3270Test, DemoHostScreensGiveTheGoldenLists) {
    const auto records = test::ReadHexLines(kData / "screenlists" / "demo3270.hex");
    ASSERT_EQ(records.size(), 21u);
    test::ExpectGolden(Walk(records), kData / "screenlists" / "demo3270.golden");
}

// Each screen twice in a row and a Write that changes nothing: a record that leaves the
// cells as they were still announces what it announced before.
TEST(ScreenLists3270Test, JoinedSplitAndRepeatedScreensGiveTheGoldenLists) {
    const Bytes unchanged = {0xF1, 0xC3};
    const Bytes erase = {0xF5, 0xC3};
    const Bytes eraseUnprotected = {0x6F};
    test::ExpectGolden(Walk({Form(), Form(), unchanged, Spanning(), Spanning(), OneCell(), unchanged,
                             eraseUnprotected, erase, erase, Form()}),
                       kData / "screenlists" / "crafted3270.golden");
}

}  // namespace
}  // namespace orv
