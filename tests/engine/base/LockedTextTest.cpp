// The shared status text: what each call answers as the text goes from empty to set and
// back, and a reader beside a writer that sees only texts the writer set.
#include "engine/base/LockedText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace orv {
namespace {

struct Step {
    const char* name;
    std::string set;
    bool changed;  // what Change answers
};

TEST(LockedText, ChangeAnswersWhetherTheTextChangedAndReadsFollowIt) {
    LockedText text;
    EXPECT_TRUE(text.Empty());
    EXPECT_TRUE(text.Is(""));
    const Step steps[] = {
        {"empty to empty", "", false},
        {"empty to a text", "SYSTEM", true},
        {"the same text", "SYSTEM", false},
        {"another text", "X CLOCK", true},
        {"back to empty", "", true},
        {"empty again", "", false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(s.changed, text.Change(s.set));
        EXPECT_EQ(s.set, text.Get());
        EXPECT_EQ(s.set.empty(), text.Empty());
        EXPECT_TRUE(text.Is(s.set));
        EXPECT_EQ(s.set.empty(), text.Is(""));
        EXPECT_FALSE(text.Is("WAITING"));
    }
}

TEST(LockedText, CopiesAndStartsWithTheirText) {
    const LockedText waiting("WAITING");
    EXPECT_FALSE(waiting.Empty());
    LockedText copy(waiting);
    EXPECT_EQ("WAITING", copy.Get());
    LockedText assigned;
    assigned = copy;
    EXPECT_TRUE(assigned.Is("WAITING"));
    copy.Set("");
    assigned = copy;
    EXPECT_TRUE(assigned.Empty()) << "an empty text copies as empty";
    EXPECT_EQ("WAITING", waiting.Get());
}

// A reader beside a writer that goes between empty and a text: every answer is one of them.
TEST(LockedText, AReaderBesideAWriterSeesOnlyTextsTheWriterSet) {
    LockedText text;
    std::atomic<bool> done = false;
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) text.Set(i % 2 ? "SENDING" : "");
        done = true;
    });
    while (!done.load()) {
        const std::string now = text.Get();
        ASSERT_TRUE(now.empty() || now == "SENDING") << now;
        ASSERT_FALSE(text.Is("SEND"));
    }
    writer.join();
    EXPECT_TRUE(text.Is("SENDING"));
}

}  // namespace
}  // namespace orv
