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

TEST(AnsiText, Utf8AndUtf16CarryEveryCharacterAndMarkWhatIsMalformed) {
    const std::u16string text = u"A\u00E9\u20AC\U0001F600";
    const std::string utf8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(utf8, Utf16ToUtf8(text));
    EXPECT_EQ(text, Utf8ToUtf16(utf8));
    EXPECT_EQ("\xEF\xBF\xBD" "A\xEF\xBF\xBD", Utf16ToUtf8(std::u16string{u'\xDC00', u'A', u'\xD800'}));
    EXPECT_EQ(u"\uFFFDA\uFFFD", Utf8ToUtf16("\x80" "A\xC3"));
    EXPECT_EQ(u"\uFFFD\uFFFD\uFFFD\uFFFD", Utf8ToUtf16("\xF4\x90\x80\x80"));  // past U+10FFFF
    EXPECT_EQ(u"/", Utf8ToUtf16("\xC0\xAF"));
}

// Text is converted eight units at a time: every character must come out as the character
// map gives it wherever it sits, inside a block, at a block's edge or in the tail.
TEST(AnsiText, Utf16ConversionFollowsTheCharacterMapAtEveryPlace) {
    constexpr std::size_t kLength = 17;
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        const auto byte = UnicodeToAnsi(u);
        for (const std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{16}}) {
            std::u16string text(kLength, u'a');
            text[at] = static_cast<char16_t>(u);
            std::string expected(kLength, 'a');
            expected[at] = static_cast<char>(byte ? *byte : '?');
            ASSERT_EQ(expected, Utf16ToAnsi(text)) << "U+" << std::hex << static_cast<unsigned>(u) << " at " << at;
        }
    }
    EXPECT_EQ("A?B", Utf16ToAnsi(u"A\xD800" u"B"));  // a lone high half
    EXPECT_EQ("A?B", Utf16ToAnsi(u"A\xDC00" u"B"));  // a lone low half
    EXPECT_EQ("abcdefg?", Utf16ToAnsi(u"abcdefg\U0001F600"));  // a pair across a block's edge
    EXPECT_EQ("?", Utf16ToAnsi(u"\xD83D"));                  // a high half that ends the text
}

TEST(AnsiText, EveryByteBecomesItsCharacterAtEveryPlaceAndBack) {
    std::string all;
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    for (std::size_t shift = 0; shift < 8; ++shift) {
        const std::string text = std::string(shift, 'x') + all + std::string(shift, 'y');
        std::u16string wide(text.size(), u'\0');
        AnsiToUtf16(text, wide.data());
        for (std::size_t i = 0; i < text.size(); ++i)
            ASSERT_EQ(AnsiToUnicode(static_cast<unsigned char>(text[i])), wide[i]) << "byte " << i << " shift " << shift;
        EXPECT_EQ(text, Utf16ToAnsi(wide));
    }
}

}  // namespace
}  // namespace orv
