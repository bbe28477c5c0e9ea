// The character codes of screen-mode transfers, against the component's own tables.
#include "automation/transfer/CutCodec.h"
#include "automation/transfer/OrvIndFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orv {
namespace {

class CutCodecTest : public ::testing::Test {
protected:
    TOrvIndFile m_file;  // its tables: "United States [CP037/2]"
    CutCodec m_codec{m_file.DisplayToEbcdic(), m_file.EbcdicToDisplay()};

    std::string Encode(std::vector<std::uint8_t> bytes, std::size_t* used = nullptr) {
        std::string out;
        const std::size_t n = m_codec.DownloadConvert(bytes, out);
        if (used) *used = n;
        return out;
    }
};

TEST_F(CutCodecTest, EveryByteGoesDownAndComesBack) {
    std::vector<std::uint8_t> bytes;
    for (int round = 0; round < 2; ++round) {
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<std::uint8_t>(round == 0 ? b : 255 - b));
    }
    std::size_t used = 0;
    const std::string chars = Encode(bytes, &used);
    ASSERT_EQ(bytes.size(), used);
    for (char c : chars) EXPECT_TRUE(CutAlphabet.find(c) != std::string_view::npos || std::string_view("=;*'").find(c) != std::string_view::npos) << c;
    CutCodec reader(m_file.DisplayToEbcdic(), m_file.EbcdicToDisplay());
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(reader.UploadConvert(chars, back));
    EXPECT_EQ(bytes, back);
}

TEST_F(CutCodecTest, ByteZeroCostsTheSelectorOfQuadrantTwoOnce) {
    EXPECT_EQ("*A", Encode({0}));  // selector 0x5C, then the null code
    EXPECT_EQ("A", Encode({0}));   // quadrant 2 is current now
    EXPECT_EQ(2, m_codec.Quadrant());
}

TEST_F(CutCodecTest, ASharedByteStaysInTheCurrentQuadrant) {
    // 0x4B is in quadrants 0 and 1: after 0xC1 (quadrant 1 only) no selector comes.
    EXPECT_EQ(";A.", Encode({0xC1, 0x4B}));
    EXPECT_EQ(1, m_codec.Quadrant());
    // From quadrant 2 it goes to quadrant 0, the first that has it.
    Encode({0});
    EXPECT_EQ("=K", Encode({0x4B}));
    EXPECT_EQ(0, m_codec.Quadrant());
}

TEST_F(CutCodecTest, AReplyHoldsAtMost1910Characters) {
    // Every byte costs two characters: the check before each byte lets the last pair pass.
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 2000; ++i) bytes.push_back(i % 2 == 0 ? 0x00 : 0x41);
    std::size_t used = 0;
    EXPECT_EQ(kCutMaxWrite, Encode(bytes, &used).size());
    EXPECT_EQ(955u, used);
    m_codec.ResetQuadrant();
    EXPECT_EQ(kCutMaxRead, Encode(std::vector<std::uint8_t>(3000, 0x41), &used).size());
    EXPECT_EQ(1908u, used);
}

TEST_F(CutCodecTest, DecodingStopsAtNullAndFailsOutsideTheCode) {
    struct Case {
        const char* name;
        std::string chars;
        bool ok;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"stops at a character of EBCDIC 0", std::string("=AB\0C", 5), true, {0x41, 0x42}},
        {"letters without a quadrant", "AB", false, {}},
        {"a quadrant left at an unused place, then no selector", "'A ", false, {0xA0}},
        {"a character outside 0x40..0xF9 in a quadrant", "=A\x01", false, {0x41}},
        {"null code and blank in quadrant 2", "*A ", true, {0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CutCodec codec(m_file.DisplayToEbcdic(), m_file.EbcdicToDisplay());
        std::vector<std::uint8_t> out;
        EXPECT_EQ(c.ok, codec.UploadConvert(c.chars, out));
        EXPECT_EQ(c.bytes, out);
    }
}

TEST_F(CutCodecTest, SixBitDigitsAndChecksums) {
    EXPECT_EQ(0, CutCodec::From6('a'));
    EXPECT_EQ(26, CutCodec::From6('&'));
    EXPECT_EQ(63, CutCodec::From6('5'));
    EXPECT_EQ(0, CutCodec::From6('!'));
    EXPECT_EQ('c', CutCodec::To6(2));
    EXPECT_EQ('a', CutCodec::To6(64));
    // "A" is 0xC1 and "B" 0xC2: their exclusive or is 3.
    EXPECT_EQ('d', m_codec.Checksum("AB"));
    EXPECT_EQ('a', m_codec.Checksum(""));
}

}  // namespace
}  // namespace orv
