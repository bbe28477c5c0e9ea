#include "engine/base/Variant.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

struct FromTextCase {
    const char* text;
    VariantKind kind;
    std::optional<Variant> expected;
};

TEST(VariantTest, FromTextConvertsByKindAndRange) {
    const FromTextCase kCases[] = {
        {"", VariantKind::Text, Variant("")},
        {"a b", VariantKind::Text, Variant("a b")},
        {"", VariantKind::Int32, std::nullopt},
        {"", VariantKind::Bool, std::nullopt},
        {"42", VariantKind::Int32, Variant(42)},
        {"+42", VariantKind::Int32, Variant(42)},
        {"-42", VariantKind::Int32, Variant(-42)},
        {"$1F", VariantKind::Int32, Variant(31)},
        {"$ffffffff", VariantKind::Int32, Variant(-1)},
        {"$FFFFFFFF", VariantKind::UInt32, Variant(std::uint32_t{0xFFFFFFFF})},
        {"$100000000", VariantKind::UInt32, std::nullopt},
        {"-$1", VariantKind::Int32, std::nullopt},
        {"$", VariantKind::Int32, std::nullopt},
        {"0x10", VariantKind::Int32, std::nullopt},
        {" 5", VariantKind::Int32, std::nullopt},
        {"5 ", VariantKind::Int32, std::nullopt},
        {"12a", VariantKind::Int32, std::nullopt},
        {"True", VariantKind::Int32, Variant(1)},
        {"false", VariantKind::Int32, Variant(0)},
        {"2147483647", VariantKind::Int32, Variant(2147483647)},
        {"2147483648", VariantKind::Int32, std::nullopt},
        {"-2147483648", VariantKind::Int32, Variant(std::int32_t{-2147483647 - 1})},
        {"99999999999999999999", VariantKind::Int32, std::nullopt},
        {"-128", VariantKind::Int8, Variant(std::int8_t{-128})},
        {"-129", VariantKind::Int8, std::nullopt},
        {"255", VariantKind::UInt8, Variant(std::uint8_t{255})},
        {"256", VariantKind::UInt8, std::nullopt},
        {"-1", VariantKind::UInt8, std::nullopt},
        {"32767", VariantKind::Int16, Variant(std::int16_t{32767})},
        {"$FFFF", VariantKind::Int16, std::nullopt},
        {"65535", VariantKind::UInt16, Variant(std::uint16_t{65535})},
        {"4294967295", VariantKind::UInt32, Variant(std::uint32_t{4294967295u})},
        {"-1", VariantKind::UInt32, std::nullopt},
        {"TRUE", VariantKind::Bool, Variant(true)},
        {"fAlSe", VariantKind::Bool, Variant(false)},
        {"0", VariantKind::Bool, Variant(false)},
        {"-7", VariantKind::Bool, Variant(true)},
        {"$10", VariantKind::Bool, Variant(true)},
        {"yes", VariantKind::Bool, std::nullopt},
        {"x", VariantKind::Empty, std::nullopt},
        {"x", VariantKind::Null, std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string("'") + c.text + "' kind " + std::to_string(static_cast<int>(c.kind)));
        EXPECT_EQ(Variant::FromText(c.text, c.kind), c.expected);
    }
}

TEST(VariantTest, KindsFollowTheConstructedType) {
    EXPECT_TRUE(Variant().IsEmpty());
    EXPECT_TRUE(Variant::Null().IsNull());
    EXPECT_EQ(Variant("x").Kind(), VariantKind::Text);
    EXPECT_EQ(Variant(true).Kind(), VariantKind::Bool);
    EXPECT_EQ(Variant(std::uint8_t{1}).Kind(), VariantKind::UInt8);
    EXPECT_EQ(Variant(23).Kind(), VariantKind::Int32);
    EXPECT_TRUE(Variant(std::uint16_t{1}).IsInteger());
    EXPECT_FALSE(Variant(true).IsInteger());
    EXPECT_NE(Variant(std::int16_t{1}), Variant(1));  // same number, other kind
}

TEST(VariantTest, AccessingAnotherKindThrows) {
    EXPECT_THROW((void)Variant(5).Text(), std::bad_variant_access);
    EXPECT_THROW((void)Variant("5").Int(), std::bad_variant_access);
    EXPECT_EQ(Variant(std::uint32_t{0xFFFFFFFF}).Int(), 0xFFFFFFFFll);
}

TEST(VariantTest, EqualsIgnoringCaseFoldsAsciiLettersOnly) {
    EXPECT_TRUE(EqualsIgnoringCase("BtnFace", "btnface"));
    EXPECT_FALSE(EqualsIgnoringCase("Bold", "Bol"));
    EXPECT_FALSE(EqualsIgnoringCase("\xC4", "\xE4"));
}

}  // namespace
}  // namespace orv
