#include "platform/LoadedLibrary.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace orv {
namespace {

struct LibcApi {
    std::size_t (*strlen)(const char*) = nullptr;
    int (*missing)(int) = nullptr;  // a name in no library
    long (*labs)(long) = nullptr;
};

TEST(LoadedLibraryTest, EveryFunctionOfTheTableFoundFillsItsSlot) {
    LibcApi api;
    LoadedLibrary library("libc.so.6");
    library.Find({{"strlen", api.strlen}, {"labs", api.labs}});
    EXPECT_TRUE(library.Complete()) << library.Error();
    EXPECT_TRUE(library.Error().empty());
    ASSERT_NE(api.strlen, nullptr);
    EXPECT_EQ(api.strlen("abc"), 3u);
    ASSERT_NE(api.labs, nullptr);
    EXPECT_EQ(api.labs(-7), 7);
}

TEST(LoadedLibraryTest, AMissingFunctionLeavesItsSlotNullAndNamesTheFirstOneMissing) {
    LibcApi api;
    const auto negate = [](int value) { return -value; };
    api.missing = negate;
    int (*alsoMissing)(int) = negate;
    LoadedLibrary library("libc.so.6");
    library.Find({{"orv_no_such_function", api.missing}, {"strlen", api.strlen}, {"orv_nor_this", alsoMissing}});
    EXPECT_FALSE(library.Complete());
    EXPECT_EQ(library.Error(), "cannot find orv_no_such_function");
    EXPECT_EQ(api.missing, nullptr);
    EXPECT_EQ(alsoMissing, nullptr);
    EXPECT_NE(api.strlen, nullptr) << "the rows after a missing one are still looked up";
    // A later table keeps the first failure.
    library.Find({{"labs", api.labs}});
    EXPECT_NE(api.labs, nullptr);
    EXPECT_EQ(library.Error(), "cannot find orv_no_such_function");
}

TEST(LoadedLibraryTest, AMissingLibraryFailsWithTheLoadersTextAndFillsNoSlot) {
    LibcApi api;
    api.strlen = [](const char*) -> std::size_t { return 0; };
    LoadedLibrary library("liborv-no-such-library.so.9");
    library.Find({{"strlen", api.strlen}});
    EXPECT_FALSE(library.Complete());
    EXPECT_NE(library.Error().find("liborv-no-such-library.so.9"), std::string::npos) << library.Error();
    EXPECT_EQ(api.strlen, nullptr);
}

}  // namespace
}  // namespace orv
