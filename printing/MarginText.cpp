#include "printing/MarginText.h"

#include <cmath>
#include <cstdio>

namespace orv {

namespace {

constexpr double kLargestShown = 1e12;  // far beyond any page; keeps the text short and plain

std::string General(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

}  // namespace

std::string MarginText(double cm) {
    if (!std::isfinite(cm) || cm < 0 || cm > kLargestShown) return "0.00";
    // Below this the general text is in exponent form; such a margin shows as zero.
    if (cm < 0.001) return "0.00";
    std::string text = General(cm);
    auto point = text.find('.');
    if (point != std::string::npos && point + 3 < text.size() && text[point + 3] >= '5') {
        text = General(cm + 0.01);
        point = text.find('.');
    }
    if (point == std::string::npos) {
        point = text.size();
        text += '.';
    }
    text.resize(point + 3, '0');
    return text;
}

}  // namespace orv
