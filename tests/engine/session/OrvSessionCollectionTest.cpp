/*
 * Checks how sessions that share a profile name receive distinct suffixes. The collection finds or
 * creates one item per name, and the item hands out the first suffix that is free from a list of
 * letters or digits, remembering which session holds it. A kind has to be set before anything can
 * be acquired, and a released suffix becomes available to others. The sessions serve only as
 * addresses, so plain components are enough.
 */
#include "engine/session/OrvSessionCollection.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orv {
namespace {

// Sessions are only identities to the suffix pools.
template <std::size_t N>
using Sessions = std::array<Component, N>;

// Joins the suffixes in index order, so one string comparison checks the number, the values and
// the order.
std::string Suffixes(const TOrvSessionItem& item) {
    std::string all;
    for (int i = 0; i < item.Count(); ++i) all += item.Suffix(i);
    return all;
}

TEST(SessionCollectionTest, FindMatchesCaseAndCreatesOnlyWhenAsked) {
    TOrvSessionCollection collection;
    EXPECT_EQ(nullptr, collection.Find("profile", false));
    TOrvSessionItem* item = collection.Find("profile", true);
    ASSERT_NE(nullptr, item);
    EXPECT_EQ("profile", item->DisplayName());
    EXPECT_EQ(item, collection.Find("profile", true));
    EXPECT_EQ(item, collection.Find("profile", false));
    EXPECT_EQ(nullptr, collection.Find("Profile", false));
    EXPECT_EQ(1, collection.Count());
}

TEST(SessionCollectionTest, NewItemHasLettersKindButNoSuffixesUntilAKindIsSet) {
    TOrvSessionItem item("p");
    Sessions<1> s;
    // Starts non-empty to show that a failed Acquire clears the string instead of leaving the old
    // value.
    std::string suffix = "old";
    EXPECT_EQ(TOrvUniqueType::utLetters, item.Kind());
    EXPECT_FALSE(item.Acquire(&s[0], suffix));
    EXPECT_EQ("", suffix);
    item.SetKind(TOrvUniqueType::utNone);
    EXPECT_EQ(0, item.Count());
    // The item reports letters from the start, yet its list is empty, so setting that same kind
    // here must still fill it.
    item.SetKind(TOrvUniqueType::utLetters);
    EXPECT_EQ("ABCDEFGHIJKLMNOPQRSTUVWXYZ", Suffixes(item));
}

TEST(SessionCollectionTest, TwentySeventhSessionWaitsForAFreedLetter) {
    TOrvSessionItem item("p");
    item.SetKind(TOrvUniqueType::utLetters);
    Sessions<27> s;
    std::string suffix;
    for (int i = 0; i < 26; ++i) {
        ASSERT_TRUE(item.Acquire(&s[i], suffix));
        EXPECT_EQ(std::string(1, static_cast<char>('A' + i)), suffix);
    }
    EXPECT_FALSE(item.Acquire(&s[26], suffix));
    EXPECT_EQ("", suffix);

    // Index 7 is 'A' + 7 = 'H'. It is the only free letter, so the waiting session must get it.
    item.Release(&s[7]);
    EXPECT_TRUE(item.Acquire(&s[26], suffix));
    EXPECT_EQ("H", suffix);
    EXPECT_EQ(&s[26], item.Holder(7));
}

TEST(SessionCollectionTest, AcquiringAgainGivesBackTheHeldSuffixFirst) {
    TOrvSessionItem item("p");
    item.SetKind(TOrvUniqueType::utDigits);
    Sessions<2> s;
    std::string suffix;
    item.Acquire(&s[0], suffix);
    item.Acquire(&s[1], suffix);
    item.Release(&s[0]);
    // s[1] held "2" while "1" became free. Asking again gives up "2" before searching from the
    // start, so it moves to "1" and index 1 is left without a holder; a session never has two
    // suffixes.
    ASSERT_TRUE(item.Acquire(&s[1], suffix));
    EXPECT_EQ("1", suffix);
    EXPECT_EQ(nullptr, item.Holder(1));
    item.Release(&s[0]);  // holds nothing: no change
    EXPECT_EQ(&s[1], item.Holder(0));
}

TEST(SessionCollectionTest, SetKind) {
    struct Case {
        const char* name;
        TOrvUniqueType first;
        TOrvUniqueType then;
        const char* suffixes;
        bool holderKept;
    };
    // A change between letters and digits rebuilds the list and forgets the holders. Setting the
    // same kind, or utNone, leaves list, holders and the reported kind as they were.
    const Case kCases[] = {
        {"letters to digits", TOrvUniqueType::utLetters, TOrvUniqueType::utDigits, "123456789", false},
        {"digits to letters", TOrvUniqueType::utDigits, TOrvUniqueType::utLetters, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", false},
        {"same kind", TOrvUniqueType::utDigits, TOrvUniqueType::utDigits, "123456789", true},
        {"none", TOrvUniqueType::utLetters, TOrvUniqueType::utNone, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", true},
    };
    for (const Case& c : kCases) {
        TOrvSessionItem item("p");
        Sessions<1> s;
        std::string suffix;
        item.SetKind(c.first);
        item.Acquire(&s[0], suffix);
        item.SetKind(c.then);
        EXPECT_EQ(c.suffixes, Suffixes(item)) << c.name;
        EXPECT_EQ(c.holderKept ? &s[0] : nullptr, item.Holder(0)) << c.name;
        EXPECT_EQ(c.then == TOrvUniqueType::utNone ? c.first : c.then, item.Kind()) << c.name;
    }
}

TEST(SessionCollectionTest, ConcurrentSessionsNeverShareASuffix) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 5;  // 40 sessions for 26 letters
    TOrvSessionCollection collection;
    Sessions<kThreads * kPerThread> s;
    std::vector<std::string> got(s.size());
    const auto onThreads = [&](bool keep) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                TOrvSessionItem* item = collection.Find("shared profile", true);
                // Every thread sets the same kind, which must not rebuild the list once it is
                // filled, or letters already held by other threads would be given out twice.
                item->SetKind(TOrvUniqueType::utLetters);
                for (int i = 0; i < kPerThread * (keep ? 1 : 20); ++i) {
                    // Thread t uses only the indexes t * 5 to t * 5 + 4, for example 10 to 14 for
                    // t = 2, so no two threads write the same string in got.
                    const auto n = static_cast<std::size_t>(t * kPerThread + i % kPerThread);
                    item->Acquire(&s[n], got[n]);
                    if (!keep) item->Release(&s[n]);
                }
            });
        }
        for (auto& t : threads) t.join();
    };
    onThreads(false);  // churn
    onThreads(true);   // every session asks once more and keeps what it got
    std::set<std::string> distinct;
    int held = 0;
    for (const std::string& suffix : got) {
        // An empty string marks a session that got no letter. With 40 sessions and 26 letters, 14
        // end up this way.
        if (suffix.empty()) continue;
        ++held;
        distinct.insert(suffix);
    }
    EXPECT_EQ(26, held);
    EXPECT_EQ(26u, distinct.size());
    EXPECT_EQ(1, collection.Count());
}

}  // namespace
}  // namespace orv
