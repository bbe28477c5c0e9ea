#include "printing/LayoutLimits.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/log/OrvIntfLogg.h"

namespace orv {
namespace {

struct Range {
    const char* name;
    int first;
    int last;
};

constexpr std::array<Range, 5> kRanges{{
    {"font size", 1, kMaxLayoutFontSize},
    {"character set", 0, 255},
    {"line spacing", 0, kMaxLayoutCount},
    {"lines", 0, kMaxLayoutCount},
    {"columns", 0, kMaxLayoutCount},
}};

}  // namespace

int InLayoutRange(LayoutNumber number, int value) {
    const Range& range = kRanges[static_cast<std::size_t>(number)];
    if (value >= range.first && value <= range.last) return value;
    const int kept = std::clamp(value, range.first, range.last);
    LogText(1, std::string("Printer layout: ") + range.name + " " + std::to_string(value) + " is out of range, read as " +
                   std::to_string(kept));
    return kept;
}

}  // namespace orv
