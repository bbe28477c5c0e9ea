#pragma once
// printf-style formatting into a std::string. The system's texts carry printf-compatible
// formats ("Unsupported(0x%.4x)", "ERROR. Invalid AidKey value:$%.2X"), so callers pass them
// as they stand and the compiler checks the arguments against them.
// Both functions raise std::invalid_argument when the C library cannot form the text
// (e.g. a wide-character argument that has no multibyte form).
#include <cstdarg>
#include <string>

namespace orv {

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// For wrappers that take their own variable arguments; `args` is consumed.
std::string FormatV(const char* fmt, std::va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace orv
