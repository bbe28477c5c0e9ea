// Bytes as hexadecimal text and the value of one digit.
#include "platform/HexText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace orv {
namespace {

TEST(HexTextTest, EveryByteIsTwoUpperCaseDigits) {
    EXPECT_EQ(HexOfBytes({}), "");
    const std::vector<std::uint8_t> bytes{0x00, 0x0F, 0xA0, 0xFF, 0x7E};
    EXPECT_EQ(HexOfBytes(bytes), "000FA0FF7E");
}

TEST(HexTextTest, DigitsOfEitherCaseHaveTheirValueAndOthersNone) {
    struct Case {
        char c;
        int value;
    };
    for (const Case& c : {Case{'0', 0}, Case{'9', 9}, Case{'a', 10}, Case{'F', 15}, Case{'f', 15}, Case{'g', -1},
                          Case{'G', -1}, Case{' ', -1}, Case{'/', -1}, Case{':', -1}, Case{'@', -1}, Case{'\0', -1}}) {
        EXPECT_EQ(HexDigitValue(c.c), c.value) << "'" << c.c << "'";
    }
}

}  // namespace
}  // namespace orv
