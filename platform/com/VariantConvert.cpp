#include "platform/com/VariantConvert.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/com/Dispatch.h"

namespace orv::com {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool EqualsIgnoringCase(std::u16string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        char w = word[i];
        if (w >= 'a' && w <= 'z') w = static_cast<char>(w - 32);
        if (c != static_cast<char16_t>(w)) return false;
    }
    return true;
}

std::u16string_view Trimmed(std::u16string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The value an object gives through its default member, asked with no arguments.
HRESULT DefaultMemberValue(IDispatch* object, VARIANT& value) {
    if (!object) return DISP_E_TYPEMISMATCH;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VariantInit(&value);
    const HRESULT asked = object->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                         &none, &value, nullptr, nullptr);
    if (Failed(asked)) {
        VariantClear(&value);
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

// The numeric value of a plain source, or a failure.
HRESULT NumberOf(const VARIANT& plain, VARTYPE type, double& number) {
    switch (plain.vt) {
    case VT_EMPTY: number = 0; return S_OK;
    case VT_I2: number = plain.iVal; return S_OK;
    case VT_I4: number = plain.lVal; return S_OK;
    case VT_UI1: number = plain.bVal; return S_OK;
    case VT_R4: number = plain.fltVal; return S_OK;
    case VT_R8: number = plain.dblVal; return S_OK;
    case VT_CY: number = static_cast<double>(plain.cyVal.int64) / static_cast<double>(kCurrencyScale); return S_OK;
    case VT_DATE: number = plain.date; return S_OK;
    case VT_BOOL: number = plain.boolVal != VARIANT_FALSE ? -1 : 0; return S_OK;
    case VT_BSTR: {
        const auto text = Trimmed(BstrView(plain.bstrVal));
        if (type == VT_BOOL && EqualsIgnoringCase(text, "true")) { number = -1; return S_OK; }
        if (type == VT_BOOL && EqualsIgnoringCase(text, "false")) { number = 0; return S_OK; }
        const auto parsed = ParseNumberText(text);
        if (!parsed) return DISP_E_TYPEMISMATCH;
        number = *parsed;
        return S_OK;
    }
    default: return DISP_E_TYPEMISMATCH;
    }
}

HRESULT StoreNumber(double number, VARTYPE type, VARIANT& target) {
    if (!std::isfinite(number)) return DISP_E_OVERFLOW;
    if (type == VT_R8 || type == VT_DATE) {
        if (type == VT_DATE && !(number >= kMinDate && number < kMaxDate)) return DISP_E_OVERFLOW;
        target.vt = type;
        target.dblVal = number;
        return S_OK;
    }
    if (type == VT_R4) {
        if (std::fabs(number) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
        target.vt = VT_R4;
        target.fltVal = static_cast<float>(number);
        return S_OK;
    }
    if (type == VT_CY) {
        const auto scaled = CurrencyOfNumber(number);
        if (!scaled) return DISP_E_OVERFLOW;
        target.vt = VT_CY;
        target.cyVal.int64 = *scaled;
        return S_OK;
    }
    if (type == VT_BOOL) {
        target.vt = VT_BOOL;
        target.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    const double rounded = std::nearbyint(number);  // half to even in the default rounding mode
    switch (type) {
    case VT_I2:
        if (rounded < std::numeric_limits<std::int16_t>::min() || rounded > std::numeric_limits<std::int16_t>::max()) return DISP_E_OVERFLOW;
        target.vt = VT_I2;
        target.iVal = static_cast<std::int16_t>(rounded);
        return S_OK;
    case VT_I4:
        if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max()) return DISP_E_OVERFLOW;
        target.vt = VT_I4;
        target.lVal = static_cast<std::int32_t>(rounded);
        return S_OK;
    case VT_UI1:
        if (rounded < 0 || rounded > 255) return DISP_E_OVERFLOW;
        target.vt = VT_UI1;
        target.bVal = static_cast<std::uint8_t>(rounded);
        return S_OK;
    default: return DISP_E_BADVARTYPE;
    }
}

HRESULT StoreText(const VARIANT& plain, std::uint16_t flags, VARIANT& target) {
    std::string text;
    switch (plain.vt) {
    case VT_EMPTY: break;
    case VT_I2: text = std::to_string(plain.iVal); break;
    case VT_I4: text = std::to_string(plain.lVal); break;
    case VT_UI1: text = std::to_string(plain.bVal); break;
    case VT_R4: text = FormatSingle(plain.fltVal); break;
    case VT_R8: text = FormatReal(plain.dblVal); break;
    case VT_CY: text = FormatCurrency(plain.cyVal.int64); break;
    case VT_DATE:
        if (!(plain.date >= kMinDate && plain.date < kMaxDate)) return DISP_E_OVERFLOW;
        text = FormatDate(plain.date);
        break;
    case VT_BOOL:
        if (flags & VARIANT_ALPHABOOL) {
            text = plain.boolVal != VARIANT_FALSE ? "True" : "False";
        } else {
            text = plain.boolVal != VARIANT_FALSE ? "-1" : "0";
        }
        break;
    default: return DISP_E_TYPEMISMATCH;
    }
    target.bstrVal = SysAllocStringLen(nullptr, static_cast<std::uint32_t>(text.size()));
    if (!target.bstrVal) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < text.size(); ++i) target.bstrVal[i] = static_cast<OLECHAR>(text[i]);
    target.vt = VT_BSTR;
    return S_OK;
}

HRESULT StoreObject(const VARIANT& plain, VARTYPE type, VARIANT& target) {
    IUnknown* object = nullptr;
    if (plain.vt == VT_DISPATCH) {
        object = plain.pdispVal;
    } else if (plain.vt == VT_UNKNOWN) {
        object = plain.punkVal;
    } else if (plain.vt != VT_EMPTY) {
        return DISP_E_TYPEMISMATCH;
    }
    target.vt = type;
    target.punkVal = nullptr;
    if (!object) return S_OK;
    const IID& wanted = type == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
    void* found = nullptr;
    if (Failed(object->QueryInterface(wanted, &found)) || !found) {
        VariantInit(&target);
        return DISP_E_TYPEMISMATCH;
    }
    target.byref = found;
    return S_OK;
}

}  // namespace

HRESULT ReadThroughReference(const VARIANT& source, VARIANT& plain) {
    if (!IsKnownType(source.vt)) return DISP_E_BADVARTYPE;
    if (!(source.vt & VT_BYREF)) {
        plain = source;
        return S_OK;
    }
    if (!source.byref) return E_POINTER;
    const VARTYPE base = source.vt & ~VT_BYREF;
    if (base == VT_VARIANT) {
        const VARIANT& inner = *source.pvarVal;
        if (!IsKnownType(inner.vt)) return DISP_E_BADVARTYPE;
        if (inner.vt & VT_BYREF) return DISP_E_TYPEMISMATCH;
        plain = inner;
        return S_OK;
    }
    VariantInit(&plain);
    plain.vt = base;
    switch (base) {
    case VT_I2: plain.iVal = *source.piVal; break;
    case VT_I4: plain.lVal = *source.plVal; break;
    case VT_R4: plain.fltVal = *source.pfltVal; break;
    case VT_R8: plain.dblVal = *source.pdblVal; break;
    case VT_CY: plain.cyVal = *source.pcyVal; break;
    case VT_BSTR: plain.bstrVal = *source.pbstrVal; break;
    case VT_DISPATCH: plain.pdispVal = *source.ppdispVal; break;
    case VT_UNKNOWN: plain.punkVal = *source.ppunkVal; break;
    case VT_ERROR: plain.scode = *source.pscode; break;
    case VT_BOOL: plain.boolVal = *source.pboolVal; break;
    case VT_UI1: plain.bVal = *source.pbVal; break;
    case VT_DATE: plain.date = *source.pdate; break;
    case VT_ARRAY | VT_UI1:
    case VT_ARRAY | VT_VARIANT: plain.parray = *source.pparray; break;
    default: return DISP_E_BADVARTYPE;
    }
    return S_OK;
}

HRESULT ConvertValue(const VARIANT& source, std::uint16_t flags, VARTYPE type, VARIANT& target) {
    VARIANT plain;
    if (const HRESULT read = ReadThroughReference(source, plain); Failed(read)) return read;
    if ((plain.vt & VT_ARRAY) && plain.parray) {
        if (const HRESULT check = CheckArray(plain.parray); Failed(check)) return check;
    }
    if (type == VT_VARIANT || plain.vt == type) return VariantCopy(&target, &plain);
    if (!IsKnownType(type) || (type & VT_BYREF)) return DISP_E_BADVARTYPE;
    if (plain.vt == VT_DISPATCH && !(flags & VARIANT_NOVALUEPROP) && type != VT_UNKNOWN) {
        VARIANT value;
        if (const HRESULT asked = DefaultMemberValue(plain.pdispVal, value); Failed(asked)) return asked;
        const HRESULT converted = ConvertValue(value, flags | VARIANT_NOVALUEPROP, type, target);
        VariantClear(&value);
        return converted;
    }
    switch (type) {
    case VT_EMPTY: return S_OK;
    case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BOOL: case VT_UI1: {
        double number = 0;
        if (type == VT_DATE && plain.vt == VT_BSTR) {
            const auto date = ParseDateText(BstrView(plain.bstrVal));
            if (!date) return DISP_E_TYPEMISMATCH;
            target.vt = VT_DATE;
            target.date = *date;
            return S_OK;
        }
        if (const HRESULT read = NumberOf(plain, type, number); Failed(read)) return read;
        return StoreNumber(number, type, target);
    }
    case VT_BSTR: return StoreText(plain, flags, target);
    case VT_DISPATCH: case VT_UNKNOWN: return StoreObject(plain, type, target);
    default: return DISP_E_TYPEMISMATCH;
    }
}

std::optional<double> ParseNumberText(std::u16string_view text) {
    text = Trimmed(text);
    std::string ascii;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-') ascii.push_back('-');
        ++i;
    }
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            ++digits;
        } else if (text[i] == u'.' && !point) {
            point = true;
        } else {
            break;
        }
        ascii.push_back(static_cast<char>(text[i]));
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ascii.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ascii.push_back(static_cast<char>(text[i++]));
        std::size_t exponentDigits = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++exponentDigits) ascii.push_back(static_cast<char>(text[i]));
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (error == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    if (error != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
    return value;
}

namespace {

template <class Real>
std::string FormatGeneral(Real value, int digits) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    if (error != std::errc()) return "0";
    std::string text(buffer, end);
    for (auto& c : text) {
        if (c == 'e') c = 'E';
    }
    return text;
}

}  // namespace

std::string FormatReal(double value) { return FormatGeneral(value, 15); }

std::string FormatSingle(float value) { return FormatGeneral(value, 7); }

std::optional<std::int64_t> CurrencyOfNumber(double number) {
    const double scaled = std::nearbyint(number * static_cast<double>(kCurrencyScale));
    // 2^63 itself is one past the last Currency; doubles cannot tell the two apart.
    if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0)) return std::nullopt;
    return static_cast<std::int64_t>(scaled);
}

std::string FormatCurrency(std::int64_t scaled) {
    // Through unsigned, so that the smallest Currency has a magnitude too.
    const bool negative = scaled < 0;
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    const auto scale = static_cast<std::uint64_t>(kCurrencyScale);
    std::string text = (negative ? "-" : "") + std::to_string(magnitude / scale);
    std::string fraction = std::to_string(magnitude % scale + scale).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

namespace {

constexpr std::chrono::sys_days kDayZero = std::chrono::sys_days(std::chrono::year(1899) / 12 / 30);

constexpr const char* kMonthNames[] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                       "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// One piece of a date text: a run of digits, a word, or one separator.
struct DateToken {
    enum Kind { Number, Word, Separator } kind;
    int value = 0;    // a number's value, a month word's number (0: another word)
    int digits = 0;   // a number's digits
    char16_t separator = 0;
    bool meridiem = false;  // AM or PM
    bool afternoon = false;
};

// A month's number for its name or its first three letters; 0 for another word.
int MonthOfWord(std::u16string_view word) {
    for (int m = 0; m < 12; ++m) {
        const std::string_view name = kMonthNames[m];
        if (word.size() < 3 || word.size() > name.size()) continue;
        if (EqualsIgnoringCase(word, name.substr(0, word.size())) && (word.size() == 3 || word.size() == name.size())) {
            return m + 1;
        }
    }
    return 0;
}

bool IsBlankToken(const DateToken& token) { return token.kind == DateToken::Separator && token.separator == u' '; }

// The pieces of a text without blanks at its ends; none for a character no date has.
std::optional<std::vector<DateToken>> Tokenize(std::u16string_view text) {
    std::vector<DateToken> tokens;
    for (std::size_t at = 0; at < text.size();) {
        const char16_t c = text[at];
        if (IsDigit(c)) {
            DateToken token{DateToken::Number};
            for (; at < text.size() && IsDigit(text[at]); ++at) {
                if (++token.digits > 4) return std::nullopt;
                token.value = token.value * 10 + (text[at] - u'0');
            }
            tokens.push_back(token);
        } else if (IsLetter(c)) {
            const std::size_t start = at;
            while (at < text.size() && IsLetter(text[at])) ++at;
            const auto word = text.substr(start, at - start);
            DateToken token{DateToken::Word};
            if (EqualsIgnoringCase(word, "AM") || EqualsIgnoringCase(word, "PM")) {
                token.meridiem = true;
                token.afternoon = EqualsIgnoringCase(word, "PM");
            } else if ((token.value = MonthOfWord(word)) == 0) {
                return std::nullopt;
            }
            tokens.push_back(token);
        } else if (IsBlank(c)) {
            while (at < text.size() && IsBlank(text[at])) ++at;
            if (!tokens.empty() && tokens.back().kind != DateToken::Separator) tokens.push_back({DateToken::Separator, 0, 0, u' '});
        } else if (c == u'/' || c == u'-' || c == u':' || c == u',' || c == u'.') {
            // A blank after a separator adds nothing: "Jan 31, 2026".
            if (!tokens.empty() && IsBlankToken(tokens.back())) tokens.back().separator = c;
            else tokens.push_back({DateToken::Separator, 0, 0, c});
            ++at;
            while (at < text.size() && IsBlank(text[at])) ++at;
        } else {
            return std::nullopt;
        }
    }
    return tokens;
}

bool IsSeparator(const DateToken& token, std::u16string_view allowed) {
    return token.kind == DateToken::Separator && allowed.find(token.separator) != std::u16string_view::npos;
}

// "H:MM" or "H:MM:SS", perhaps followed by AM or PM, at tokens [at, end): the time of day.
std::optional<double> ReadTime(const std::vector<DateToken>& tokens, std::size_t at, std::size_t end) {
    int parts[3] = {0, 0, 0};
    int count = 0;
    while (true) {
        if (at >= end || tokens[at].kind != DateToken::Number || tokens[at].digits > 2) return std::nullopt;
        parts[count++] = tokens[at++].value;
        if (count == 3 || at >= end || !IsSeparator(tokens[at], u":")) break;
        ++at;
    }
    if (count < 2) return std::nullopt;
    int hour = parts[0];
    if (at < end) {
        if (IsBlankToken(tokens[at])) ++at;
        if (at + 1 != end || !tokens[at].meridiem) return std::nullopt;
        if (hour < 1 || hour > 12) return std::nullopt;
        hour = hour % 12 + (tokens[at].afternoon ? 12 : 0);
    }
    if (hour > 23 || parts[1] > 59 || parts[2] > 59) return std::nullopt;
    return (hour * 3600 + parts[1] * 60 + parts[2]) / 86400.0;
}

int FullYear(const DateToken& year) {
    if (year.digits > 2) return year.value;
    return year.value + (year.value >= 30 ? 1900 : 2000);
}

// Month, day and year as numbers or with the month as a word, at tokens [at, end): the day.
std::optional<double> ReadDay(const std::vector<DateToken>& tokens, std::size_t at, std::size_t end) {
    std::vector<DateToken> parts;
    for (; at < end; ++at) {
        if (tokens[at].kind == DateToken::Separator) {
            if (!IsSeparator(tokens[at], u"/-., ")) return std::nullopt;
            continue;
        }
        if (tokens[at].meridiem) return std::nullopt;
        parts.push_back(tokens[at]);
    }
    if (parts.size() != 3) return std::nullopt;
    int year = 0, month = 0, day = 0;
    const auto number = [&](std::size_t i) { return parts[i].kind == DateToken::Number; };
    if (number(0) && number(1) && number(2)) {
        if (parts[0].digits > 2) {  // year first, as 2026-01-31
            year = parts[0].value, month = parts[1].value, day = parts[2].value;
        } else {
            month = parts[0].value, day = parts[1].value, year = FullYear(parts[2]);
        }
    } else if (!number(0) && number(1) && number(2)) {  // Jan 31, 2026
        month = parts[0].value, day = parts[1].value, year = FullYear(parts[2]);
    } else if (number(0) && !number(1) && number(2)) {  // 31 Jan 2026
        day = parts[0].value, month = parts[1].value, year = FullYear(parts[2]);
    } else {
        return std::nullopt;
    }
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok()) return std::nullopt;
    return static_cast<double>((std::chrono::sys_days(date) - kDayZero).count());
}

}  // namespace

DateParts SplitDate(double date) {
    double whole = std::trunc(date);
    auto seconds = static_cast<long>(std::nearbyint(std::fabs(date - whole) * 86400.0));
    // A time that rounds up to midnight is the next day's, also before day zero.
    if (seconds >= 86400) {
        seconds = 0;
        whole += 1;
    }
    const std::chrono::year_month_day day{kDayZero + std::chrono::days(static_cast<long>(whole))};
    return {static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
            static_cast<int>(static_cast<unsigned>(day.day())), static_cast<int>(seconds / 3600),
            static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60), whole};
}

double DayNumber(int year, int month, int day) {
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    return static_cast<double>((std::chrono::sys_days(date) - kDayZero).count());
}

std::string FormatDate(double date) {
    const DateParts parts = SplitDate(date);
    const bool timed = parts.hour != 0 || parts.minute != 0 || parts.second != 0;
    char buffer[48];
    std::string text;
    if (parts.dayNumber != 0) {
        std::snprintf(buffer, sizeof buffer, "%02d/%02d/%02d", parts.month, parts.day, parts.year % 100);
        text = buffer;
    }
    if (timed || parts.dayNumber == 0) {
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", parts.hour, parts.minute, parts.second);
        if (!text.empty()) text += ' ';
        text += buffer;
    }
    return text;
}

std::optional<double> ParseDateText(std::u16string_view text) {
    const auto tokens = Tokenize(Trimmed(text));
    if (!tokens || tokens->empty()) return std::nullopt;
    // The time is the run from the first number followed by ":" to the end.
    std::size_t timeAt = tokens->size();
    for (std::size_t i = 0; i + 1 < tokens->size(); ++i) {
        if ((*tokens)[i].kind == DateToken::Number && IsSeparator((*tokens)[i + 1], u":")) {
            timeAt = i;
            break;
        }
    }
    double fraction = 0;
    if (timeAt < tokens->size()) {
        const auto time = ReadTime(*tokens, timeAt, tokens->size());
        if (!time) return std::nullopt;
        fraction = *time;
    }
    std::size_t dayEnd = timeAt;
    while (dayEnd > 0 && IsSeparator((*tokens)[dayEnd - 1], u" ")) --dayEnd;
    if (dayEnd == 0) return timeAt < tokens->size() ? std::optional<double>(fraction) : std::nullopt;
    const auto days = ReadDay(*tokens, 0, dayEnd);
    if (!days) return std::nullopt;
    return *days < 0 ? *days - fraction : *days + fraction;
}

}  // namespace orv::com
