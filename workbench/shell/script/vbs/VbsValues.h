#pragma once
// Reading the arguments of built-in functions and making their results: text as the
// runtime's UTF-16 units, numbers through the runtime's conversions, each failure the
// language's error (OperatorError).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Variant.h"
#include "workbench/shell/script/vbs/VbsOperators.h"

namespace orv::script::vbs {

[[noreturn]] inline void Fail(std::int32_t number) { throw OperatorError{number}; }

inline bool IsNullValue(const com::VARIANT& v) { return v.vt == com::VT_NULL; }

// An argument not given: past the end, or the marker of one left out.
inline bool IsMissing(const std::vector<com::Variant>& args, std::size_t at) {
    return at >= args.size() || args[at].IsMissing();
}

// The value as text; Invalid use of Null for Null.
std::u16string Text(const com::VARIANT& v);
// Out of memory past the string-length limit.
com::Variant MakeText(std::u16string_view text);
// The value converted to `type`: Invalid use of Null, Overflow or Type mismatch.
com::Variant Converted(const com::VARIANT& v, com::VARTYPE type);
double NumberArg(const com::VARIANT& v);
std::int32_t Long(const com::VARIANT& v);
// A count or a position: a Long no smaller than `least`, else Invalid procedure call.
std::int32_t Count(const com::VARIANT& v, std::int32_t least);
// An optional argument as a Long, `otherwise` when it is missing.
std::int32_t LongOr(const std::vector<com::Variant>& args, std::size_t at, std::int32_t otherwise);

}  // namespace orv::script::vbs
