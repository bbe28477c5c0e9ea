/*
 * Checks a pool that owns sessions, hands them out by key, counts the holders of a shared one and
 * limits how many free ones it keeps, together with a list that finds pools by name. Sessions go
 * in through Add or AcquireOrAdd in use, become free when the last holder releases them, and are
 * then kept or destroyed depending on the size. A shared counter of destructions tells the tests
 * whether a session was kept, freed once or handed back. The concurrent tests check sums and
 * limits after all threads have been joined.
 */
#include "engine/session/OrvPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

// Stands for a session: it leaves its pool when destroyed, as sessions do, and counts its
// destruction and concurrent use.
class PooledSession final : public Component {
public:
    explicit PooledSession(std::atomic<int>& freed) : m_freed(freed) {}
    ~PooledSession() override {
        // Searches only the process-wide list. A session of a pool that a test made on its own is
        // not found there, and Remove then just returns false.
        PoolList().Remove(this);
        ++m_freed;
    }

    // Raised by a thread while it has the session, so that a value other than 1 reveals a second
    // user.
    std::atomic<int> users = 0;

private:
    std::atomic<int>& m_freed;
};

class PoolTest : public ::testing::Test {
protected:
    std::unique_ptr<PooledSession> Make() { return std::make_unique<PooledSession>(m_freed); }
    // A session added in use under key and released at once: free in the pool.
    Component* AddFree(const std::string& key) {
        Component* session = m_pool.Add(Make(), key);
        m_pool.Release(session);
        return session;
    }

    std::atomic<int> m_freed = 0;  // declared first: outlives the pool that frees sessions
    TObjectPool m_pool;
};

TEST_F(PoolTest, ReleaseKeepsSizeFreeSessionsAndFreesTheRest) {
    m_pool.SetSize(2);
    Component* sessions[3];
    // Add takes all three although the size is 2; the size counts only on release. The first two
    // releases fill the free list and the third destroys "s2", so its pointer is not used again
    // below.
    for (int i = 0; i < 3; ++i) sessions[i] = m_pool.Add(Make(), "s" + std::to_string(i));
    EXPECT_EQ(3, m_pool.AcquiredCount());
    for (Component* s : sessions) EXPECT_TRUE(m_pool.Release(s));
    EXPECT_EQ(0, m_pool.AcquiredCount());
    EXPECT_EQ(2, m_pool.ReleasedCount());
    EXPECT_EQ(1, m_freed.load());
    EXPECT_EQ(sessions[0], m_pool.Acquire("s0"));
    EXPECT_EQ(sessions[1], m_pool.Acquire("s1"));
    EXPECT_EQ(nullptr, m_pool.Acquire("s2"));
}

TEST_F(PoolTest, SizeZeroOrLessKeepsEverySession) {
    for (const int size : {0, -1}) {
        // A pool of its own for each size, destroyed at the end of the round with its five
        // sessions, which gives 2 * 5 = 10 in the end.
        TObjectPool pool;
        pool.SetSize(size);
        for (int i = 0; i < 5; ++i) pool.Release(pool.Add(Make(), ""));
        EXPECT_EQ(5, pool.ReleasedCount()) << size;
    }
    EXPECT_EQ(10, m_freed.load());  // both pools freed theirs when they went
}

TEST_F(PoolTest, AcquireByTheKeyOfASessionInUseSharesIt) {
    Component* session = m_pool.Add(Make(), "id-1");
    // Both sessions now have the key "id-1", one in use and one free. Acquire looks among those in
    // use first, so it raises the holders of that one to 2 and leaves the free one alone.
    AddFree("id-1");  // a free one under the same key is not taken
    EXPECT_EQ(session, m_pool.Acquire("id-1"));
    EXPECT_EQ(1, m_pool.AcquiredCount());
    EXPECT_EQ(1, m_pool.ReleasedCount());
    EXPECT_EQ(2, m_pool.Holders(session));
}

TEST_F(PoolTest, SharedSessionStaysInUseForItsOtherHolder) {
    m_pool.SetSize(1);
    AddFree("other");  // the free list is full: a release beyond it would free the session
    // The holders go 1 (Add), 2 (Acquire), 1 (Release), 2 (Acquire), 1, 0. Only the step to 0
    // meets the full free list and destroys the session.
    Component* session = m_pool.Add(Make(), "id-1");
    ASSERT_EQ(session, m_pool.Acquire("id-1"));

    EXPECT_TRUE(m_pool.Release(session));
    EXPECT_EQ(0, m_freed.load());
    EXPECT_EQ(1, m_pool.AcquiredCount());
    EXPECT_EQ(session, m_pool.Acquire("id-1"));  // still there for a third holder

    EXPECT_TRUE(m_pool.Release(session));
    EXPECT_TRUE(m_pool.Release(session));
    EXPECT_EQ(1, m_freed.load());  // the last holder let go and the free list was full
    // The session no longer exists, so Release has to turn the address down without touching the
    // object.
    EXPECT_FALSE(m_pool.Release(session));
}

TEST_F(PoolTest, AcquireFromTheFreeList) {
    struct Case {
        const char* key;
        int expectedIndex;  // into the free sessions "a", "B", "b"; -1: none
    };
    // An empty key takes the first free session. "b" must give index 2 and not 1, since keys of
    // sessions are compared with case, unlike the names of pools.
    const Case kCases[] = {{"", 0}, {"b", 2}, {"B", 1}, {"c", -1}};
    for (const Case& c : kCases) {
        TObjectPool pool;
        const char* const keys[] = {"a", "B", "b"};
        Component* free[3];
        for (int i = 0; i < 3; ++i) {
            free[i] = pool.Add(Make(), keys[i]);
            pool.Release(free[i]);
        }
        Component* got = pool.Acquire(c.key);
        EXPECT_EQ(c.expectedIndex < 0 ? nullptr : free[c.expectedIndex], got) << c.key;
        EXPECT_EQ(got != nullptr ? 1 : 0, pool.AcquiredCount()) << c.key;
        EXPECT_EQ(got != nullptr ? 2 : 3, pool.ReleasedCount()) << c.key;
    }
}

TEST_F(PoolTest, ReleaseAllMovesEverySessionInUseToTheFreeListBeyondSize) {
    m_pool.SetSize(1);
    Component* first = m_pool.Add(Make(), "1");
    Component* second = m_pool.Add(Make(), "2");
    // Gives "1" a second holder; ReleaseAll frees it all the same, whatever the number of holders.
    // It also keeps both sessions although the size is 1.
    m_pool.Acquire("1");
    m_pool.ReleaseAll();
    EXPECT_EQ(0, m_pool.AcquiredCount());
    EXPECT_EQ(2, m_pool.ReleasedCount());
    EXPECT_EQ(0, m_freed.load());
    EXPECT_FALSE(m_pool.Release(first));
    EXPECT_EQ(second, m_pool.Acquire(""));  // moved from the last to the first
}

TEST_F(PoolTest, SessionDestroyedElsewhereLeavesItsPool) {
    // The pool has to be in the process list for the session's destructor to find it.
    TObjectPool& pool = PoolList().GetPool("destroyed elsewhere");
    std::unique_ptr<PooledSession> owned[2] = {Make(), Make()};
    // Raw pointers are taken before the moves below, which leave the unique_ptrs empty.
    PooledSession* inUse = owned[0].get();
    PooledSession* free = owned[1].get();
    pool.Add(std::move(owned[0]), "u");
    pool.Add(std::move(owned[1]), "f");
    pool.Release(free);

    // Deleting a session that the pool owns works only because its destructor takes it out of the
    // pool first; otherwise the pool would destroy it a second time.
    delete inUse;
    delete free;
    EXPECT_EQ(0, pool.Count());
    EXPECT_FALSE(PoolList().Remove(inUse));
    EXPECT_EQ(2, m_freed.load());  // once each
}

TEST_F(PoolTest, PoolFreesItsSessionsWhenItGoes) {
    {
        TObjectPool pool;
        pool.Add(Make(), "in use");
        pool.Release(pool.Add(Make(), "free"));
    }
    EXPECT_EQ(2, m_freed.load());
}

TEST_F(PoolTest, AcquireOrAddMakesOnlyWhatTheSizeAllows) {
    m_pool.SetSize(2);
    int made = 0;
    // Gives each session a key of its own, which need not be the key that was asked for: the first
    // call asks for "" and its session is then found as "own-1".
    const auto make = [&] {
        ++made;
        return PoolNewSession{Make(), "own-" + std::to_string(made)};
    };
    const PoolAcquired first = m_pool.AcquireOrAdd("", make);
    EXPECT_TRUE(first.Made);
    EXPECT_EQ(first.Session, m_pool.AcquireOrAdd("own-1", make).Session);  // shared under its own key
    EXPECT_FALSE(m_pool.AcquireOrAdd("own-1", make).Made);
    EXPECT_TRUE(m_pool.AcquireOrAdd("", make).Made);
    // Two sessions exist and both are in use, so the size of 2 is reached: no session comes back
    // and the maker is not called, which leaves made at 2.
    const PoolAcquired full = m_pool.AcquireOrAdd("", make);
    EXPECT_EQ(nullptr, full.Session);
    EXPECT_EQ(2, made);
    EXPECT_EQ(nullptr, m_pool.AcquireOrAdd("x", [] { return PoolNewSession{}; }).Session);
    EXPECT_THROW(m_pool.Add(nullptr, "x"), std::invalid_argument);
}

TEST_F(PoolTest, ConcurrentAcquireOrAddNeverOverfills) {
    constexpr int kSize = 3;
    constexpr int kThreads = 8;
    m_pool.SetSize(kSize);
    std::atomic<int> made = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // Looking for a free session, checking the size and adding have to be one step;
                // otherwise several of the eight threads could each see room for one more and pass
                // the limit of 3.
                const PoolAcquired got = m_pool.AcquireOrAdd("", [&] {
                    ++made;
                    return PoolNewSession{Make(), ""};
                });
                // Null when all three sessions are in use by other threads; the round is then
                // skipped.
                if (got.Session != nullptr) m_pool.Release(got.Session);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_LE(made.load(), kSize);
    // Nothing is destroyed and everything is released, so each session made must be in the free
    // list.
    EXPECT_EQ(made.load(), m_pool.ReleasedCount());
    EXPECT_EQ(0, m_pool.AcquiredCount());
    EXPECT_EQ(0, m_freed.load());
}

// Sessions taken with an empty key belong to one caller at a time; shared ones are counted.
TEST_F(PoolTest, ConcurrentAcquireAndReleaseKeepCountsAndOwnersConsistent) {
    constexpr int kSessions = 4;
    constexpr int kThreads = 8;
    constexpr int kRounds = 500;
    for (int i = 0; i < kSessions; ++i) AddFree("free-" + std::to_string(i));
    // The holder from this Add never releases, so the session stays in use throughout and
    // Acquire("shared") can count on finding it.
    Component* shared = m_pool.Add(Make(), "shared");
    std::atomic<int> overlaps = 0;
    std::atomic<int> failedReleases = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                // Eight threads compete for four free sessions, so null is a normal result here
                // and not a failure.
                auto* session = static_cast<PooledSession*>(m_pool.Acquire(""));
                if (session != nullptr) {
                    if (++session->users != 1) ++overlaps;
                    // Lowered before the release; after it another thread may already have the
                    // session and would read 2.
                    --session->users;
                    if (!m_pool.Release(session)) ++failedReleases;
                }
                if (m_pool.Acquire("shared") != shared || !m_pool.Release(shared)) ++failedReleases;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(0, overlaps.load());
    EXPECT_EQ(0, failedReleases.load());
    EXPECT_EQ(1, m_pool.Holders(shared));  // the holder that added it
    EXPECT_EQ(1, m_pool.AcquiredCount());
    EXPECT_EQ(kSessions, m_pool.ReleasedCount());
    EXPECT_EQ(0, m_freed.load());
}

TEST(PoolListTest, NamesIgnoreCase) {
    TPoolList list;
    TObjectPool& web = list.GetPool("Web");
    EXPECT_EQ(&web, &list.GetPool("web"));
    EXPECT_EQ(&web, &list.GetPool("WEB"));
    EXPECT_NE(&web, &list.GetPool("other"));
    EXPECT_EQ(2, list.Count());
    // Pools are numbered in the order they were made. With two pools the valid indexes are 0 and
    // 1, so 2 is the first one refused.
    EXPECT_EQ(&web, &list.GetPool(0));
    EXPECT_THROW(list.GetPool(2), std::out_of_range);
    EXPECT_THROW(list.GetPool(-1), std::out_of_range);
}

TEST(PoolListTest, ReleaseAndRemoveFindTheSessionInAnyPool) {
    std::atomic<int> freed = 0;
    TPoolList list;
    list.GetPool("first");
    TObjectPool& second = list.GetPool("second");
    // Leaves room for one free session, so the release below keeps it.
    second.SetSize(1);
    auto owned = std::make_unique<PooledSession>(freed);
    PooledSession* session = owned.get();
    second.Add(std::move(owned), "k");
    EXPECT_TRUE(list.Release(session));
    EXPECT_EQ(1, second.ReleasedCount());
    EXPECT_FALSE(list.Release(session));  // free already
    // Removing takes the session out without destroying it, so the caller owns it afterwards and
    // has to delete it, as the last line does.
    EXPECT_TRUE(list.Remove(session));
    EXPECT_EQ(0, second.Count());
    EXPECT_EQ(0, freed.load());
    delete session;
}

TEST(PoolListTest, PoolsMadeFromSeveralThreadsAtOnceAreOne) {
    TPoolList list;
    constexpr int kThreads = 8;
    TObjectPool* seen[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Copies t because the loop changes it while the threads run. Even and odd threads spell
        // the name differently, yet all must get the one pool, so lookup and creation cannot be
        // separate steps.
        threads.emplace_back([&, t] { seen[t] = &list.GetPool(t % 2 == 0 ? "Web" : "wEB"); });
    }
    for (auto& t : threads) t.join();
    for (TObjectPool* pool : seen) EXPECT_EQ(seen[0], pool);
    EXPECT_EQ(1, list.Count());
}

}  // namespace
}  // namespace orv
