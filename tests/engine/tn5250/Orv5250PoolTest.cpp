// Both display sessions' entries to the pools with the id that no session has: the engine's
// callers get a new session, the library's pool object none; the ids that match still match.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/session/OrvPool.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "tests/platform/MainThreadTest.h"

namespace orv {
namespace {

class PoolUnknownIdTest : public MainThreadTest {};

template <class Session>
void CheckUnknownId(const std::string& poolId) {
    TObjectPool& pool = PoolList().GetPool(poolId);
    EXPECT_EQ(nullptr, Session::AcquireFromPool(poolId, std::string(kNoSessionId), 5, UnknownIdRule::GiveNone));
    EXPECT_EQ(0, pool.Count()) << "nothing was made";

    Session* made = Session::AcquireFromPool(poolId, std::string(kNoSessionId), 5);
    ASSERT_NE(nullptr, made) << "the engine's own rule makes one";
    EXPECT_EQ(made, Session::AcquireFromPool(poolId, made->SessionId(), 5, UnknownIdRule::GiveNone))
        << "a session in use under its id is shared whatever the rule";
    EXPECT_EQ(2, pool.Holders(made));
    EXPECT_TRUE(pool.Release(made));
    EXPECT_TRUE(pool.Release(made));
    EXPECT_EQ(nullptr, Session::AcquireFromPool(poolId, std::string(kNoSessionId), 5, UnknownIdRule::GiveNone))
        << "a free session under another key is not taken for the unknown id";
    EXPECT_EQ(made, Session::AcquireFromPool(poolId, "", 5, UnknownIdRule::GiveNone)) << "an empty id takes any";
    ASSERT_TRUE(pool.Remove(made));
    std::unique_ptr<Session> owned(made);
}

TEST_F(PoolUnknownIdTest, TheUnknownIdGivesANewSessionOrNoneAsTheCallerChooses) {
    CheckUnknownId<TOrv5250>("pool-unknown-5250");
    CheckUnknownId<TOrv3270E>("pool-unknown-3270");
}

}  // namespace
}  // namespace orv
