// The names classes report of themselves: without namespaces, the same however often or
// from however many threads they are asked.
#include "engine/base/TypeName.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace outer::inner {
struct Leaf {};
}  // namespace outer::inner

namespace {

struct Local {};

TEST(TypeNameTest, ANameLosesItsNamespacesAndStaysTheSameWhenAskedAgain) {
    EXPECT_EQ("Leaf", UnqualifiedTypeName(typeid(outer::inner::Leaf)));
    EXPECT_EQ("Local", UnqualifiedTypeName(typeid(Local)));
    EXPECT_EQ("Leaf", UnqualifiedTypeName(typeid(outer::inner::Leaf)));
    EXPECT_EQ("int", UnqualifiedTypeName(typeid(int)));
}

TEST(TypeNameTest, ThreadsAskingAtOnceEachGetTheirTypesName) {
    std::vector<std::string> names(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < names.size(); ++i) {
        threads.emplace_back([&names, i] {
            names[i] = i % 2 ? UnqualifiedTypeName(typeid(Local)) : UnqualifiedTypeName(typeid(outer::inner::Leaf));
        });
    }
    for (auto& thread : threads) thread.join();
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(i % 2 ? "Local" : "Leaf", names[i]) << i;
}

}  // namespace
}  // namespace orv
