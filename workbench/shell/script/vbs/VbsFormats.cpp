#include "workbench/shell/script/vbs/VbsFormats.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/com/VariantConvert.h"
#include "workbench/shell/script/vbs/VbsEngine.h"
#include "workbench/shell/script/vbs/VbsValues.h"

namespace orv::script::vbs {

namespace {

using com::VARIANT;
using com::Variant;

constexpr std::int32_t kUseDefault = -2;
constexpr std::int32_t kDefaultDecimals = 2;

// A number's digits as written: the integer part and the decimals, without the sign.
struct Digits {
    bool negative = false;
    std::string whole;
    std::string decimals;
};

Digits DigitsOf(const VARIANT& v, bool percent) {
    std::string text;
    if (v.vt == com::VT_CY && !percent) {
        text = com::FormatCurrency(v.cyVal.int64);
    } else {
        double value = Converted(v, com::VT_R8).R8();
        if (percent) value *= 100;
        char buffer[400];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        if (error != std::errc()) Fail(err::kOverflow);
        text.assign(buffer, end);
    }
    Digits digits;
    if (!text.empty() && text[0] == '-') {
        digits.negative = true;
        text.erase(0, 1);
    }
    const std::size_t point = text.find('.');
    digits.whole = text.substr(0, point);
    if (point != std::string::npos) digits.decimals = text.substr(point + 1);
    return digits;
}

// Keeps `places` decimals, rounding half away from zero.
void Round(Digits& digits, std::size_t places) {
    if (digits.decimals.size() <= places) {
        digits.decimals.append(places - digits.decimals.size(), '0');
        return;
    }
    const bool up = digits.decimals[places] >= '5';
    digits.decimals.resize(places);
    if (!up) return;
    std::string all = digits.whole + digits.decimals;
    std::size_t at = all.size();
    while (at > 0) {
        if (all[--at] != '9') {
            ++all[at];
            break;
        }
        all[at] = '0';
        if (at == 0) all.insert(all.begin(), '1');
    }
    digits.whole = all.substr(0, all.size() - places);
    digits.decimals = all.substr(all.size() - places);
}

std::string Grouped(const std::string& whole) {
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
        grouped += whole[i];
    }
    return grouped;
}

// A tristate argument: vbTrue, vbFalse or vbUseDefault (the C locale's `otherwise`).
bool Choice(const std::vector<Variant>& args, std::size_t at, bool otherwise) {
    const std::int32_t value = LongOr(args, at, kUseDefault);
    if (value == kUseDefault) return otherwise;
    return value != 0;
}

}  // namespace

Variant FormatAs(NumberStyle style, const std::vector<Variant>& args) {
    const std::int32_t places = LongOr(args, 1, -1);
    if (places < -1) Fail(err::kInvalidCall);
    if (static_cast<std::size_t>(places) > kMaxStringLength && places != -1) Fail(err::kOutOfMemory);
    const bool leadingZero = Choice(args, 2, true);
    const bool parentheses = Choice(args, 3, false);
    const bool group = Choice(args, 4, false);
    Digits digits = DigitsOf(args[0].Raw(), style == NumberStyle::Percent);
    Round(digits, static_cast<std::size_t>(places == -1 ? kDefaultDecimals : places));
    const bool zero = digits.whole.find_first_not_of('0') == std::string::npos &&
                      digits.decimals.find_first_not_of('0') == std::string::npos;
    std::string body = group ? Grouped(digits.whole) : digits.whole;
    if (body == "0" && !leadingZero && !digits.decimals.empty()) body.clear();
    if (!digits.decimals.empty()) body += "." + digits.decimals;
    if (style == NumberStyle::Currency) body = "$" + body;
    if (style == NumberStyle::Percent) body += "%";
    if (digits.negative && !zero) body = parentheses ? "(" + body + ")" : "-" + body;
    return MakeText(com::Bstr(body).View());
}

}  // namespace orv::script::vbs
