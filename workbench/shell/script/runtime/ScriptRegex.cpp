#include "workbench/shell/script/runtime/ScriptRegex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <memory>
#include <new>

#include "workbench/shell/script/runtime/RuntimeObject.h"

namespace orv::script::runtime {

namespace {

pcre2_code* Code(void* code) { return static_cast<pcre2_code*>(code); }

// Shared by every search: a search only reads its match context.
pcre2_match_context* BoundedContext() {
    static pcre2_match_context* const context = [] {
        pcre2_match_context* made = pcre2_match_context_create(nullptr);
        if (!made) throw std::bad_alloc();
        pcre2_set_match_limit(made, ScriptRegex::kMatchLimit);
        pcre2_set_depth_limit(made, ScriptRegex::kDepthLimit);
        pcre2_set_heap_limit(made, ScriptRegex::kHeapLimitKiB);
        return made;
    }();
    return context;
}

bool IsHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

bool HexRun(std::u16string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!IsHex(text[at + i])) return false;
    }
    return true;
}

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

std::int32_t ErrorNumber(int pcreError) {
    switch (pcreError) {
    case PCRE2_ERROR_QUANTIFIER_INVALID: return rterr::kRegexQuantifier;
    case PCRE2_ERROR_MISSING_SQUARE_BRACKET: return rterr::kRegexBracket;
    case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS: return rterr::kRegexParenthesis;
    case PCRE2_ERROR_CLASS_RANGE_ORDER:
    case PCRE2_ERROR_CLASS_INVALID_RANGE: return rterr::kRegexRange;
    default: return rterr::kRegexSyntax;
    }
}

}  // namespace

std::u16string TranslatePattern(std::u16string_view pattern) {
    // Escapes that mean the same in both: classes, anchors, controls, references.
    static constexpr std::u16string_view kShared = u"bBdDfnrsStwW0123456789";
    std::u16string out;
    out.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        if (c != u'\\' || i + 1 == pattern.size()) {
            out += c;
            continue;
        }
        const char16_t next = pattern[++i];
        if (kShared.find(next) != std::u16string_view::npos) {
            out += {u'\\', next};
        } else if (next == u'v') {
            out += u"\\x0b";
        } else if ((next == u'x' && HexRun(pattern, i + 1, 2)) || (next == u'u' && HexRun(pattern, i + 1, 4))) {
            out += {u'\\', next};
        } else if (next == u'c' && i + 1 < pattern.size() && IsLetter(pattern[i + 1])) {
            out += {u'\\', u'c'};
        } else if (next == u'c') {
            out += u"\\\\c";  // a "\c" without its letter is those two characters
        } else if (IsLetter(next)) {
            out += next;  // an escaped letter with no meaning is the letter
        } else {
            out += {u'\\', next};
        }
    }
    return out;
}

ScriptRegex::ScriptRegex(std::u16string_view pattern, RegexOptions options) {
    const std::u16string translated = TranslatePattern(pattern);
    std::uint32_t flags = PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY;
    if (options.ignoreCase) flags |= PCRE2_CASELESS;
    if (options.multiline) flags |= PCRE2_MULTILINE;
    std::unique_ptr<pcre2_compile_context, decltype(&pcre2_compile_context_free)> context(
        pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
    if (!context) throw std::bad_alloc();
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(), flags,
                                     &errorCode, &errorOffset, context.get());
    if (!code) {
        if (errorCode == PCRE2_ERROR_NOMEMORY) throw std::bad_alloc();
        Raise(ErrorNumber(errorCode));
    }
    std::uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    m_code = code;
    m_groups = groups;
    m_data = pcre2_match_data_create_from_pattern(code, nullptr);
    if (!m_data) {
        pcre2_code_free(code);
        throw std::bad_alloc();
    }
}

ScriptRegex::~ScriptRegex() {
    pcre2_match_data_free(static_cast<pcre2_match_data*>(m_data));
    pcre2_code_free(Code(m_code));
}

std::optional<RegexFound> ScriptRegex::Search(std::u16string_view subject, std::size_t from) const {
    if (from > subject.size()) return std::nullopt;
    auto* data = static_cast<pcre2_match_data*>(m_data);
    const int rc = pcre2_match(Code(m_code), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), from, 0,
                               data, BoundedContext());
    if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
    if (rc == PCRE2_ERROR_NOMEMORY) throw std::bad_alloc();
    if (rc < 0) Raise(rterr::kOutOfStack);
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
    RegexFound found{{vector[0], vector[1]}, {}};
    found.groups.reserve(m_groups);
    for (std::size_t n = 1; n <= m_groups; ++n) {
        if (static_cast<int>(n) < rc && vector[2 * n] != PCRE2_UNSET) {
            found.groups.push_back(RegexFound::Span{vector[2 * n], vector[2 * n + 1]});
        } else {
            found.groups.push_back(std::nullopt);
        }
    }
    return found;
}

}  // namespace orv::script::runtime
