/*
 * Checks how HotspotRegex searches in its Rule dialect: where a repeated search resumes, what the
 * dot and the dollar match, and how runaway backtracking ends. EveryMatch feeds Next of one match
 * back in as the start of the following search. The table in the second test runs the same
 * expression in both dialects, so a row shows whether they differ.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/hotspots/HotspotRegex.h"

namespace orv {
namespace {

std::vector<std::string> EveryMatch(const HotspotRegex& expression, std::string_view subject) {
    std::vector<std::string> found;
    RegexMatch match;
    for (std::size_t start = 0; expression.Search(subject, start, match); start = match.Next()) {
        found.emplace_back(match.Group(0));
    }
    return found;
}

TEST(RuleDialect, SearchesResumeAtTheMatchEndAndStepOverEmptyMatches) {
    const HotspotRegex expression("a*", RegexDialect::Rule);
    // "a" at 0 ends at 1, where an empty match before "b" moves the start on to 2. "aa" then ends
    // at 4, and empty matches follow at 4, 5 and the end, 6.
    EXPECT_EQ(EveryMatch(expression, "abaabb"), (std::vector<std::string>{"a", "", "aa", "", "", ""}));
    // A resumed search is at an offset, never at a new subject start.
    EXPECT_EQ(EveryMatch(HotspotRegex("^a", RegexDialect::Rule), "aaa"), (std::vector<std::string>{"a"}));
}

TEST(RuleDialect, DotCrossesLineBreaksAndDollarEndsTheSubject) {
    const struct {
        const char* expression;
        const char* subject;
        bool rule;
        bool hotspot;
    } kCases[] = {
        {"A..B", "A\r\nB", true, false},
        {"x$", "x\n", false, true},
        {"x$", "x", true, true},
        {"menu", "MENU", false, false},
        {"(?i)menu", "MENU", true, true},
        {"\xE4", "B\xE4r", true, true},  // bytes, not UTF-8
    };
    for (const auto& c : kCases) {
        RegexMatch match;
        EXPECT_EQ(HotspotRegex(c.expression, RegexDialect::Rule).Search(c.subject, 0, match), c.rule) << c.expression;
        EXPECT_EQ(HotspotRegex(c.expression).Search(c.subject, 0, match), c.hotspot) << c.expression;
    }
}

TEST(RuleDialect, ABacktrackingBlowUpIsNoMatchAtTheBound) {
    const HotspotRegex expression("(a+)+$", RegexDialect::Rule);
    RegexMatch match;
    // The nested repeats can split 40 letters in a vast number of ways, and the final "x" defeats
    // them all. LimitReached tells this result from an ordinary miss.
    EXPECT_FALSE(expression.Search(std::string(40, 'a') + "x", 0, match));
    EXPECT_TRUE(match.LimitReached());
}

}  // namespace
}  // namespace orv
