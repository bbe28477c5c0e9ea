#include "platform/Format.h"

#include <cstdio>
#include <stdexcept>

namespace orv {

std::string Format(const char* fmt, ...) {
    std::va_list args;
    va_start(args, fmt);
    std::string text = FormatV(fmt, args);
    va_end(args);
    return text;
}

std::string FormatV(const char* fmt, std::va_list args) {
    // The first pass only measures, so it needs a copy of the arguments.
    std::va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, measure);
    va_end(measure);
    if (length < 0) throw std::invalid_argument("Format: output cannot be formed");
    if (length == 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    // vsnprintf writes the terminator into the string's own terminator slot.
    std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    return text;
}

}  // namespace orv
