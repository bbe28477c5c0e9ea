#pragma once
// The numbers a printer layout may hold, for both of its stored forms (the PrinterLayout
// document and the settings record). Both come from outside, and the font size and counts
// are multiplied into device pixels and page buffers; a value beyond its range takes the
// nearest bound, logged at level 1. Lines and columns may stand above the page's limits:
// a layout keeps them as the user gave them. Threads: any.
#include <cstdint>

namespace orv {

enum class LayoutNumber : std::uint8_t { FontSize, Charset, LineSpacing, Lines, Columns };

// The point sizes the "Printer Parameters" dialog offers end at 72.
inline constexpr int kMaxLayoutFontSize = 72;
// The dialog's count edits hold three digits.
inline constexpr int kMaxLayoutCount = 999;

int InLayoutRange(LayoutNumber number, int value);

}  // namespace orv
