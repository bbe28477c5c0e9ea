#include "automation/hotspots/HotspotRegex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <new>

namespace orv {

namespace {

pcre2_code* Code(void* code) { return static_cast<pcre2_code*>(code); }
pcre2_match_data* Data(void* data) { return static_cast<pcre2_match_data*>(data); }

// Shared by every search of every thread: a search only reads its match context.
pcre2_match_context* BoundedContext() {
    static pcre2_match_context* const context = [] {
        pcre2_match_context* made = pcre2_match_context_create(nullptr);
        if (!made) throw std::bad_alloc();
        pcre2_set_match_limit(made, HotspotRegex::kMatchLimit);
        pcre2_set_depth_limit(made, HotspotRegex::kDepthLimit);
        return made;
    }();
    return context;
}

bool IsLimit(int rc) {
    return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
           rc == PCRE2_ERROR_JIT_STACKLIMIT;
}

}  // namespace

HotspotRegex::HotspotRegex(std::string_view expression, RegexDialect dialect) {
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    const std::uint32_t options = dialect == RegexDialect::Rule ? PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY : 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression.data()), expression.size(), options,
                                     &errorCode, &errorOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR buffer[256];
        pcre2_get_error_message(errorCode, buffer, sizeof buffer);
        m_error = reinterpret_cast<const char*>(buffer);
        return;
    }
    // The JIT only speeds the searches up; without it (unsupported platform) they interpret.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    m_code = code;
}

HotspotRegex::~HotspotRegex() { pcre2_code_free(Code(m_code)); }

bool HotspotRegex::Search(std::string_view subject, std::size_t start, RegexMatch& match) const {
    match.m_subject = subject;
    match.m_count = 0;
    match.m_limitReached = false;
    if (!m_code || start > subject.size()) return false;
    const int rc = pcre2_match(Code(m_code), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, 0,
                               Data(match.m_data), BoundedContext());
    if (rc < 0) {
        match.m_limitReached = IsLimit(rc);
        return false;
    }
    // 0: more groups than the match data holds; the first kGroups are set.
    match.m_count = rc == 0 ? RegexMatch::kGroups : rc;
    return true;
}

RegexMatch::RegexMatch() : m_data(pcre2_match_data_create(kGroups, nullptr)) {
    if (!m_data) throw std::bad_alloc();
}

RegexMatch::~RegexMatch() { pcre2_match_data_free(Data(m_data)); }

std::size_t RegexMatch::Offset(int n) const {
    if (n < 0 || n >= m_count) return std::string_view::npos;
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(Data(m_data));
    if (vector[2 * n] == PCRE2_UNSET) return std::string_view::npos;
    return vector[2 * n];
}

std::string_view RegexMatch::Group(int n) const {
    const std::size_t begin = Offset(n);
    if (begin == std::string_view::npos) return {};
    const PCRE2_SIZE end = pcre2_get_ovector_pointer(Data(m_data))[2 * n + 1];
    // A \K in a lookbehind may end a match before it starts; such a group reads empty.
    if (end < begin || end > m_subject.size()) return {};
    return m_subject.substr(begin, end - begin);
}

std::size_t RegexMatch::Next() const {
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(Data(m_data));
    const std::size_t begin = vector[0];
    const std::size_t end = vector[1];
    return end > begin ? end : begin + 1;
}

std::string RegexMatch::Substitute(std::string_view templ) const {
    std::string out;
    out.reserve(templ.size());
    for (std::size_t i = 0; i < templ.size(); ++i) {
        const char c = templ[i];
        if (c == '\\' && i + 1 < templ.size()) {
            out += templ[++i];
        } else if (c == '$' && i + 1 < templ.size() && templ[i + 1] >= '0' && templ[i + 1] <= '9') {
            out += Group(templ[++i] - '0');
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace orv
