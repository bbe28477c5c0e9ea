#include "platform/Guid.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace orv {
namespace {

const Guid kFieldsInfo{0x08FB9813, 0xAD44, 0x4B79, {0xAE, 0x18, 0xFA, 0x93, 0xFC, 0x35, 0xBC, 0x87}};

TEST(Guid, TextIsTheRegistryFormInUpperCase) {
    EXPECT_EQ("{08FB9813-AD44-4B79-AE18-FA93FC35BC87}", kFieldsInfo.ToString());
    EXPECT_EQ("{00000000-0000-0000-0000-000000000000}", Guid{}.ToString());
}

TEST(Guid, CreatedIdentifiersAreRandomVersion4AndDistinct) {
    const std::regex shape("\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string text = Guid::Create().ToString();
        ASSERT_TRUE(std::regex_match(text, shape)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(1000u, seen.size());
}

TEST(Guid, ParseRoundTrips) {
    const Guid created = Guid::Create();
    EXPECT_EQ(created, Guid::Parse(created.ToString()));
    EXPECT_EQ(kFieldsInfo, Guid::Parse("{08fb9813-ad44-4b79-ae18-fa93fc35bc87}"));
    EXPECT_NE(created, kFieldsInfo);
    EXPECT_TRUE(Guid{}.IsNull());
    EXPECT_FALSE(kFieldsInfo.IsNull());
}

TEST(Guid, ParseRefusesOtherShapes) {
    const char* const bad[] = {
        "",
        "08FB9813-AD44-4B79-AE18-FA93FC35BC87",    // no braces
        "{08FB9813-AD44-4B79-AE18-FA93FC35BC8}",   // one digit short
        "{08FB9813-AD44-4B79-AE18-FA93FC35BC871}", // one digit long
        "{08FB9813-AD44-4B79-AE18-FA93FC35BC8G}",  // not a hex digit
        "{08FB9813AAD44-4B79-AE18-FA93FC35BC87}",  // dash missing
        "{08FB981-3AD44-4B79-AE18-FA93FC35BC87}",  // dash misplaced
        "(08FB9813-AD44-4B79-AE18-FA93FC35BC87)",
        "{+8FB9813-AD44-4B79-AE18-FA93FC35BC87}",
    };
    for (const char* text : bad) EXPECT_EQ(std::nullopt, Guid::Parse(text)) << text;
}

}  // namespace
}  // namespace orv
