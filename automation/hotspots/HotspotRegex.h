#pragma once
// A compiled hotspot expression: Perl-style syntax over 8-bit screen text (no UTF), case
// sensitive unless the expression switches "(?i)" on.
//
// Expressions come from users and programs and run on every screen, so one search is bounded
// (kMatchLimit, kDepthLimit): a search that reaches a bound ends without a match and says so
// (RegexMatch::LimitReached), instead of backtracking for seconds on a row.
//
// Threads: a compiled expression is immutable; any number of threads may search with it at
// once, each with its own RegexMatch.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace orv {

class RegexMatch;

// Hotspot: PCRE2's defaults. Rule (the screen templates' identification texts): "." also
// matches line breaks and "$" matches only at the subject's end, so an expression reads a
// piece of several rows as one text.
enum class RegexDialect { Hotspot, Rule };

class HotspotRegex final {
public:
    // Backtracking steps and nested backtracking frames one search may take. Rows are at most
    // 132 characters, for which sound expressions need a few thousand steps at most.
    static constexpr unsigned kMatchLimit = 100000;
    static constexpr unsigned kDepthLimit = 2000;

    // An expression that fails to compile is kept as invalid (Valid() false): a hotspot with a
    // bad pattern matches nothing, but the set still loads and saves it.
    explicit HotspotRegex(std::string_view expression, RegexDialect dialect = RegexDialect::Hotspot);
    ~HotspotRegex();
    HotspotRegex(const HotspotRegex&) = delete;
    HotspotRegex& operator=(const HotspotRegex&) = delete;

    bool Valid() const { return m_code != nullptr; }
    // The compiler's complaint when invalid, else empty.
    const std::string& Error() const { return m_error; }

    // The first match at or after start; false when none, when the expression is invalid, or
    // when the search reached a bound (match.LimitReached()).
    bool Search(std::string_view subject, std::size_t start, RegexMatch& match) const;

private:
    friend class RegexMatch;
    void* m_code = nullptr;  // pcre2_code_8, kept opaque so PCRE2 stays out of the headers
    std::string m_error;
};

// The groups of the last search. Holds a pointer into the searched subject, which must
// outlive the reads.
class RegexMatch final {
public:
    // Room for the whole match and nine groups, the ones a key string can refer to.
    static constexpr int kGroups = 10;

    RegexMatch();
    ~RegexMatch();
    RegexMatch(const RegexMatch&) = delete;
    RegexMatch& operator=(const RegexMatch&) = delete;

    // 0-based offset of group n in the subject (0: the whole match); npos when it took no part.
    std::size_t Offset(int n) const;
    std::string_view Group(int n) const;
    // Where the next search starts: after the match, one on after an empty match.
    std::size_t Next() const;
    // The last search ended at a bound of HotspotRegex, not for want of a match.
    bool LimitReached() const { return m_limitReached; }

    // The template with "$0" to "$9" replaced by the match and its groups; a backslash takes
    // the next character as it is (a backslash at the end stays).
    std::string Substitute(std::string_view templ) const;

private:
    friend class HotspotRegex;
    void* m_data;  // pcre2_match_data_8
    std::string_view m_subject;
    int m_count = 0;  // groups set by the last search
    bool m_limitReached = false;
};

}  // namespace orv
