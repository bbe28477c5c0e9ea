#include "engine/base/ByteWords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orv {
namespace {

std::vector<std::uint8_t> CellBytes(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (const char c : text) bytes.push_back(c == '.' ? 0 : static_cast<std::uint8_t>(c));
    return bytes;
}

// '.' stands for a null; the cases cross the eight-byte words at every kind of boundary.
TEST(ByteWordsTest, NonZeroEndDropsOnlyTrailingNulls) {
    const struct {
        std::string cells;
        std::size_t end;
    } cases[] = {
        {"", 0},
        {"........", 0},
        {"................a", 17},
        {"a...............", 1},
        {"ab.cd...", 5},
        {"abcdefgh........", 8},
        {"abcdefghi.......", 9},
        {"........x.......", 9},
    };
    for (const auto& c : cases) {
        const auto bytes = CellBytes(c.cells);
        EXPECT_EQ(NonZeroEnd(bytes.data(), bytes.size()), c.end) << c.cells;
    }
}

// Any byte below 0x40 or equal to 0xFF, wherever it lies in the word and whatever the others.
TEST(ByteWordsTest, AnyControlByteFindsControlsAndOnlyThem) {
    const struct {
        std::vector<std::uint8_t> bytes;
        bool control;
    } cases[] = {
        {{0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40}, false},
        {{0xFE, 0xC1, 0x80, 0x7F, 0x40, 0xF0, 0x4B, 0xFE}, false},
        {{0x3F, 0xC1, 0xC1, 0xC1, 0xC1, 0xC1, 0xC1, 0xC1}, true},
        {{0xC1, 0xC1, 0xC1, 0xC1, 0xC1, 0xC1, 0xC1, 0x00}, true},
        {{0xC1, 0xC1, 0xC1, 0xFF, 0xC1, 0xC1, 0xC1, 0xC1}, true},
        {{0x80, 0x80, 0x80, 0x80, 0x1D, 0x80, 0x80, 0x80}, true},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(AnyControlByte(LoadWord(c.bytes.data())), c.control) << int{c.bytes[0]};
}

// A hit in the first block, in a later one, in the last byte of a partial block, or none.
TEST(ByteWordsTest, AnyByteInBlocksFindsAHitInAnyBlock) {
    const auto upper = [](std::uint8_t c) { return c >= 'A' && c <= 'Z'; };
    const struct {
        std::size_t count;
        std::size_t hit;  // count: none
    } cases[] = {{0, 0}, {1, 0}, {64, 63}, {64, 64}, {200, 0}, {200, 64}, {200, 130}, {200, 199}, {200, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " bytes, hit at " << c.hit);
        std::vector<std::uint8_t> bytes(c.count + 1, 'a');
        bytes[c.hit] = 'Q';  // beyond the count when there is none
        EXPECT_EQ(c.hit < c.count, AnyByteInBlocks(bytes.data(), c.count, upper));
    }
}

TEST(ByteWordsTest, CopyNonZeroBytesLeavesTheNullsOfTheSource) {
    const std::string cases[] = {
        "",
        "abc",
        "........",
        "abcdefgh",
        "abcdefghijklmnopq",
        "a.c.e.g.i.k.m.o.q",
        "........abcdefgh..",
        "abcdefgh........ab.",
    };
    for (const std::string& cells : cases) {
        const auto source = CellBytes(cells);
        std::string out(cells.size(), '#');
        CopyNonZeroBytes(source.data(), out.data(), source.size());
        std::string expected = cells;
        for (char& c : expected) c = c == '.' ? '#' : c;
        EXPECT_EQ(out, expected) << cells;
    }
}

}  // namespace
}  // namespace orv
