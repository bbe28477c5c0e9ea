#include "platform/PropertyFiler.h"

#include <gtest/gtest.h>

#include "tests/support/HexBytes.h"

namespace orv {
namespace {

using test::FromHex;
using test::Hex;

TEST(PropertyFiler, StringTagsFollowTheirLengths) {
    struct Case {
        const char* text;
        const char* hex;
    };
    const Case cases[] = {
        {"Ab", "06 02 41 62"},
        {"A\xC4" "b", "14 04 00 00 00 41 C3 84 62"},  // UTF-8 shorter than two bytes a character
        {"\xC4", "12 01 00 00 00 C4 00"},             // two bytes for one: UTF-16
        {"\x80", "12 01 00 00 00 AC 20"},             // the euro sign
    };
    for (const Case& c : cases) {
        FilerWriter writer;
        PropertyWriter(writer).WriteString(c.text);
        EXPECT_EQ(c.hex, Hex(writer.Bytes())) << c.text;
        FilerReader reader(writer.Bytes());
        EXPECT_EQ(c.text, reader.ReadString());
    }
}

TEST(PropertyFiler, CollectionsItemsAndNames) {
    FilerWriter writer;
    PropertyWriter p(writer);
    p.WriteCollectionBegin();
    p.WriteItemBegin();
    p.WriteName("On");
    writer.WriteBoolean(true);
    p.WriteItemEnd();
    p.WriteCollectionEnd();
    EXPECT_EQ("0E 01 02 4F 6E 09 00 00", Hex(writer.Bytes()));

    // An index before the item is skipped.
    const auto bytes = FromHex("0E 02 05 01 02 4F 6E 09 00 00");
    FilerReader reader(bytes);
    PropertyReader r(reader);
    r.ReadCollectionBegin();
    ASSERT_TRUE(r.NextItem());
    std::string name;
    ASSERT_TRUE(r.NextProperty(name));
    EXPECT_EQ("On", name);
    EXPECT_TRUE(reader.ReadBoolean());
    EXPECT_FALSE(r.NextProperty(name));
    EXPECT_FALSE(r.NextItem());
    EXPECT_TRUE(reader.AtEnd());

    const auto notCollection = FromHex("01 00");
    FilerReader other(notCollection);
    EXPECT_THROW(PropertyReader(other).ReadCollectionBegin(), EReadError);
    const auto cut = FromHex("0E 01 05 4F");
    FilerReader shortName(cut);
    PropertyReader s(shortName);
    s.ReadCollectionBegin();
    ASSERT_TRUE(s.NextItem());
    EXPECT_THROW(s.NextProperty(name), EReadError);
}

}  // namespace
}  // namespace orv
