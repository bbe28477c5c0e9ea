#include "platform/ComponentHandles.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace orv {
namespace {

class Store final : public Component {};
class Session final : public Component {};

TEST(ComponentHandlesTest, AHandleDenotesItsComponentUntilItGoesAndIsNeverGivenAgain) {
    auto store = std::make_unique<Store>();
    const std::int32_t handle = ComponentHandles::HandleOf(*store);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(ComponentHandles::HandleOf(*store), handle) << "asked twice";
    EXPECT_EQ(ComponentHandles::Resolve(handle), store.get());
    EXPECT_EQ(ComponentHandles::ResolveAs<Store>(handle), store.get());
    EXPECT_EQ(ComponentHandles::ResolveAs<Session>(handle), nullptr) << "a component of another kind";

    store.reset();
    EXPECT_EQ(ComponentHandles::Resolve(handle), nullptr) << "a stale handle";
    // A new component, maybe at the same address, gets a new number.
    auto next = std::make_unique<Store>();
    EXPECT_GT(ComponentHandles::HandleOf(*next), handle);
    EXPECT_EQ(ComponentHandles::Resolve(handle), nullptr);
}

struct Queue {
    int id = 0;
};
struct Other {};

TEST(ComponentHandlesTest, ASharedObjectTakesANumberOfTheSameTableUntilItGoes) {
    auto store = std::make_unique<Store>();
    const std::int32_t component = ComponentHandles::HandleOf(*store);
    auto queue = std::make_shared<Queue>();
    const std::int32_t handle = ComponentHandles::HandleOfObject(queue);
    EXPECT_GT(handle, component) << "one numbering for both";
    EXPECT_EQ(ComponentHandles::HandleOfObject(queue), handle) << "asked twice";
    EXPECT_EQ(ComponentHandles::ResolveObject<Queue>(handle), queue);
    EXPECT_EQ(ComponentHandles::ResolveObject<Other>(handle), nullptr) << "another type";
    EXPECT_EQ(ComponentHandles::Resolve(handle), nullptr) << "no component";
    EXPECT_EQ(ComponentHandles::ResolveObject<Queue>(component), nullptr) << "a component's number";

    queue.reset();
    EXPECT_EQ(ComponentHandles::ResolveObject<Queue>(handle), nullptr) << "a stale handle";
    auto next = std::make_shared<Queue>();
    EXPECT_GT(ComponentHandles::HandleOfObject(next), handle) << "a new object, maybe at the same address";
}

TEST(ComponentHandlesTest, NumbersNeverGivenResolveToNothing) {
    for (const std::int32_t handle : {0, -1, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}) {
        EXPECT_EQ(ComponentHandles::Resolve(handle), nullptr) << handle;
    }
}

TEST(ComponentHandlesTest, ManyComponentsComingAndGoingKeepDistinctHandles) {
    std::set<std::int32_t> seen;
    std::vector<std::unique_ptr<Session>> live;
    for (int round = 0; round < 500; ++round) {
        live.push_back(std::make_unique<Session>());
        EXPECT_TRUE(seen.insert(ComponentHandles::HandleOf(*live.back())).second);
        if (round % 3 == 0) live.erase(live.begin());
    }
    for (const auto& session : live) {
        EXPECT_EQ(ComponentHandles::Resolve(ComponentHandles::HandleOf(*session)), session.get()) << "after sweeps";
    }
}

}  // namespace
}  // namespace orv
