#include "platform/Format.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

TEST(Format, SystemFormatsGiveTheirTexts) {
    EXPECT_EQ("Unsupported(0x4512)", Format("Unsupported(0x%.4x)", 0x4512));
    EXPECT_EQ("Unsupported(0x00ab)", Format("Unsupported(0x%.4x)", 0xAB));
    EXPECT_EQ("ERROR. Invalid AidKey value:$2A", Format("ERROR. Invalid AidKey value:$%.2X", 42));
    EXPECT_EQ("ERROR. Invalid AidKey value:$07", Format("ERROR. Invalid AidKey value:$%.2X", 7));
    EXPECT_EQ("Answer(DO, TN_EOR)", Format("Answer(%s, %s)", "DO", "TN_EOR"));
    EXPECT_EQ("TN STREAM SENT (ASCII): 12 BYTES", Format("TN STREAM SENT (ASCII): %d BYTES", 12));
    EXPECT_EQ("100%", Format("%d%%", 100));
    EXPECT_EQ("", Format("%s", ""));
}

TEST(Format, KeepsEightBitBytesAndEmbeddedNulls) {
    EXPECT_EQ("caf\xE9 \x80", Format("%s \x80", "caf\xE9"));
    const std::string withNull = Format("a%cb", 0);
    EXPECT_EQ(std::string("a\0b", 3), withNull);
}

TEST(Format, LongTextIsNotCut) {
    const std::string big(5000, 'x');
    const std::string text = Format("[%s]", big.c_str());
    ASSERT_EQ(5002u, text.size());
    EXPECT_EQ('[', text.front());
    EXPECT_EQ(']', text.back());
    EXPECT_EQ(big, text.substr(1, 5000));
}

std::string Wrapper(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Wrapper(const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    std::string text = FormatV(fmt, args);
    va_end(args);
    return text;
}

TEST(Format, VariantTakesForwardedArguments) {
    EXPECT_EQ("level 6: 1F", Wrapper("level %d: %.2X", 6, 0x1F));
}

}  // namespace
}  // namespace orv
