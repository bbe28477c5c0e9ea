#pragma once
// A regular expression in the scripting languages' syntax, run by PCRE2 over the runtime's
// UTF-16 text (each unit one character, as the languages count them). The pattern is
// translated first: an escaped letter PCRE2 would read as something else or refuse ("\v",
// "\i") means that character itself, "\uXXXX" and "\xXX" take exactly four and two hex
// digits, "$" without Multiline matches only at the end, "[]" matches nothing and a
// reference to a group that took no part matches the empty text.
//
// Patterns come from scripts and search texts of any size, so one search is bounded
// (kMatchLimit steps, kDepthLimit nested backtracking frames, kHeapLimitKiB of memory): a
// search that reaches a bound fails with "Out of stack space" rather than running on.
//
// Threads: one thread at a time searches with an expression (it keeps its match data).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::script::runtime {

struct RegexOptions {
    bool ignoreCase = false;
    bool multiline = false;
};

// Where a match and its groups lie, in units of the subject; a group that took no part has none.
struct RegexFound {
    struct Span {
        std::size_t start;
        std::size_t end;
    };
    Span whole;
    std::vector<std::optional<Span>> groups;
};

class ScriptRegex final {
public:
    static constexpr std::uint32_t kMatchLimit = 10'000'000;
    static constexpr std::uint32_t kDepthLimit = 10'000;
    static constexpr std::uint32_t kHeapLimitKiB = 64 * 1024;

    // Throws RuntimeError with the language's number for a pattern that does not compile.
    ScriptRegex(std::u16string_view pattern, RegexOptions options);
    ~ScriptRegex();
    ScriptRegex(const ScriptRegex&) = delete;
    ScriptRegex& operator=(const ScriptRegex&) = delete;

    std::size_t GroupCount() const { return m_groups; }
    // The first match starting at or after `from`; none when there is none. Throws
    // RuntimeError (Out of stack space) when the search reaches a bound.
    std::optional<RegexFound> Search(std::u16string_view subject, std::size_t from) const;

private:
    void* m_code = nullptr;  // pcre2_code_16, kept opaque so PCRE2 stays out of the headers
    void* m_data = nullptr;  // pcre2_match_data_16, reused by every search
    std::size_t m_groups = 0;
};

// The pattern as PCRE2 reads it with the options ScriptRegex compiles with.
std::u16string TranslatePattern(std::u16string_view pattern);

}  // namespace orv::script::runtime
