// A presentation space is made for its model and grows when the host asks for a larger
// screen. Whatever the host sends, a grown buffer must hold, show and send exactly what a
// buffer of the largest size would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/tn3270/Stream3270Harness.h"

namespace orv {
namespace {

using test::Stream3270Harness;

std::string Bind(const std::string& sizes) {
    std::string hex = "03 00 00 00 00";
    for (int i = 5; i < 25; ++i) hex += " 00";
    return hex + " " + sizes;
}

// `count` EBCDIC letters A to I, as hex.
std::string Letters(int count) {
    std::string hex;
    for (int i = 0; i < count; ++i) hex += test::Hex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(0xC1 + i % 9)}) + " ";
    return hex;
}

struct GrowCase {
    const char* name;
    bool headers;     // TN3270E headers in front of each record
    std::string hex;  // records, separated by "|"
    int size;         // the screen's cells afterwards
};

const GrowCase kGrowCases[] = {
    {"BIND 43 x 132, EWA, text in the last cells", true,
     Bind("18 50 2B 84") + " | 00 00 00 00 01 7E C2 11 16 2A C1 C2", 43 * 132},
    {"BIND 66 x 132, EWA, RA fills every cell, Read Buffer", true,
     Bind("42 84 42 84") + " | 00 00 00 00 01 7E C2 1D 60 C1 3C 40 40 C3 | 00 00 00 00 02 F2", 66 * 132},
    {"BIND 27 x 132, EWA with fields, EW back to 24 x 80, Read Buffer", true,
     Bind("18 50 1B 84") + " | 00 00 00 00 01 7E C2 1D 40 " + Letters(40) +
         "11 0D 40 1D 60 C1 | 00 00 00 00 02 F5 C2 C1 | 00 00 00 00 03 F2",
     24 * 80},
    {"BIND 43 x 132, EWA, UNBIND back to the default", true,
     Bind("18 50 2B 84") + " | 00 00 00 00 01 7E C2 3C 40 40 C5 | 04 00 00 00 00", 24 * 80},
    {"start print at 132 columns, text beyond 24 x 80", false, "F1 08 " + Letters(2500), 24 * 132},
    {"start print at 132 columns, then a write restores 80", false,
     "F1 08 " + Letters(2200) + " | F1 00 11 40 40 C1 | F2", 24 * 80},
    {"start print at 132 columns, its first order restores 80", false, "F1 08 11 40 40 " + Letters(2200) + " | F2",
     24 * 80},
};

// Every plane over the screen, the cursor and the size.
std::vector<std::uint8_t> Picture(TOrv3270display& screen) {
    screen.ResolveFlags();
    std::vector<std::uint8_t> picture = {static_cast<std::uint8_t>(screen.Rows()), static_cast<std::uint8_t>(screen.Cols())};
    const auto cells = static_cast<std::size_t>(screen.GetSize());
    for (int plane = 0; plane < TOrvdisplay::kPlaneCount; ++plane) {
        const auto span = screen.Plane(plane);
        picture.insert(picture.end(), span.begin(), span.begin() + static_cast<std::ptrdiff_t>(cells));
    }
    const int cursor = screen.CursorPos();
    picture.insert(picture.end(), {static_cast<std::uint8_t>(cursor >> 8), static_cast<std::uint8_t>(cursor)});
    return picture;
}

TEST(Stream3270Grow, AGrownBufferMatchesOneOfTheLargestSize) {
    for (const auto& c : kGrowCases) {
        Stream3270Harness grown(24, 80);
        Stream3270Harness largest(24, 80);
        // What a buffer made at the largest size was: every plane 8712 cells from the start.
        ASSERT_TRUE(largest.Screen().SetSize(66, 132));
        ASSERT_TRUE(largest.Screen().SetSize(24, 80));
        largest.Screen().Clear();
        ASSERT_EQ(grown.Screen().Capacity(), 24 * 80) << c.name;
        for (auto* h : {&grown, &largest}) {
            h->stream.SetHeaderMode(c.headers);
            h->Feed(c.hex);
        }
        EXPECT_EQ(grown.Screen().GetSize(), c.size) << c.name;
        EXPECT_GE(grown.Screen().Capacity(), c.size) << c.name;
        EXPECT_EQ(Picture(grown.Screen()), Picture(largest.Screen())) << c.name;
        EXPECT_EQ(grown.sent, largest.sent) << c.name;
        EXPECT_EQ(grown.log.At(1), largest.log.At(1)) << c.name;
    }
}

TEST(Stream3270Grow, ABufferGrowsOnlyWhenTheHostAsks) {
    Stream3270Harness h(27, 132);  // model 5: the alternate size is the model's
    EXPECT_EQ(h.Screen().Capacity(), 27 * 132);
    h.Feed("F5 C2 C1 | 7E C2 C1 | F5 C2");
    EXPECT_EQ(h.Screen().Capacity(), 27 * 132);
    h.stream.SetHeaderMode(true);
    h.Feed(Bind("18 50 42 84") + " | 00 00 00 00 01 7E C2 11 21 FF C1");
    EXPECT_EQ(h.Screen().Capacity(), 66 * 132);
    EXPECT_EQ(h.Cells(8703, 1), "A");
    h.Feed("00 00 00 00 02 F5 C2");
    EXPECT_EQ(h.Screen().GetSize(), 1920);
    EXPECT_EQ(h.Screen().Capacity(), 66 * 132);  // kept: the host may ask again
}

}  // namespace
}  // namespace orv
