#include "platform/AnsiText.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(AnsiText, EveryByteSurvivesUtf8RoundTrip) {
    std::string all;
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    EXPECT_EQ(all, Utf8ToAnsi(AnsiToUtf8(all)));
}

TEST(AnsiText, ConversionTable) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string ansi;
    };
    const Case cases[] = {
        {"ascii", "Hello", "Hello"},
        {"latin-1 letter", "\xC3\xA9", "\xE9"},
        {"euro", "\xE2\x82\xAC", "\x80"},
        {"curly quote", "\xE2\x80\x9C", "\x93"},
        {"cyrillic has no byte", "\xD0\x96", "?"},
        {"four-byte emoji", "\xF0\x9F\x98\x80", "?"},
        {"lone continuation", "\x80" "A", "?A"},
        {"cut sequence", "A\xC3", "A?"},
        {"overlong slash", "\xC0\xAF", "?"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.ansi, Utf8ToAnsi(c.utf8)) << c.name;
}

TEST(AnsiText, Utf16SurrogatesAndSevenBit) {
    EXPECT_EQ("A?", Utf16ToAnsi(u"A\U0001F600"));
    EXPECT_EQ("\x9F", Utf16ToAnsi(u"\u0178"));
    EXPECT_TRUE(IsSevenBit("plain text"));
    EXPECT_FALSE(IsSevenBit("caf\xE9"));
}

}  // namespace
}  // namespace orv
