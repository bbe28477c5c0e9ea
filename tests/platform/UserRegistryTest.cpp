#include "platform/UserRegistry.h"

#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orv {
namespace {

constexpr std::string_view kKey = "Software\\Maker\\Product\\Window";

TEST(UserRegistryTest, BinaryValuesRoundTripEveryByte) {
    const TestFolder folder("user-registry");
    const UserRegistry registry((folder.Path() / "sub" / "registry").string());
    EXPECT_FALSE(registry.HasKey(kKey));
    EXPECT_EQ(registry.ReadBinary(kKey, "FormData"), std::nullopt);
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    registry.WriteBinary(kKey, "FormData", bytes);
    registry.WriteBinary(kKey, "Other", std::vector<std::uint8_t>{});
    EXPECT_TRUE(registry.HasKey(kKey));
    EXPECT_EQ(registry.ReadBinary("software\\maker\\product\\window", "formdata"), bytes);
    EXPECT_EQ(registry.ReadBinary(kKey, "Other"), std::vector<std::uint8_t>{});
    EXPECT_EQ(registry.ReadBinary(kKey, "Missing"), std::nullopt);
    EXPECT_EQ(registry.ReadBinary(std::string(kKey) + "\\", "FormData"), bytes);
}

TEST(UserRegistryTest, ValuesThatAreNotBinaryOrFilesThatDoNotParseReadAsNone) {
    const TestFolder folder("user-registry");
    const std::string path = (folder.Path() / "registry").string();
    std::ofstream(path) << "orv-registry 1\n[K]\n\"Text\"=\"plain\"\n\"Odd\"=\"hex:ABC\"\n\"Bad\"=\"hex:ZZ\"\n";
    const UserRegistry registry(path);
    EXPECT_TRUE(registry.HasKey("K"));
    EXPECT_EQ(registry.ReadBinary("K", "Text"), std::nullopt);
    EXPECT_EQ(registry.ReadBinary("K", "Odd"), std::nullopt);
    EXPECT_EQ(registry.ReadBinary("K", "Bad"), std::nullopt);
    std::ofstream(path) << "not a registry\n";
    EXPECT_FALSE(registry.HasKey("K"));
    EXPECT_EQ(registry.ReadBinary("K", "Text"), std::nullopt);
    const std::vector<std::uint8_t> one{1};
    EXPECT_THROW(registry.WriteBinary("K", "V", one), std::exception);
}

}  // namespace
}  // namespace orv
