#include "platform/com/VariantConvert.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <limits>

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
    case VT_R8: number = plain.dblVal; return S_OK;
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
    case VT_R8: text = FormatReal(plain.dblVal); break;
    case VT_DATE: text = FormatDate(plain.date); break;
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
    case VT_R8: plain.dblVal = *source.pdblVal; break;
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
    case VT_I2: case VT_I4: case VT_R8: case VT_DATE: case VT_BOOL: case VT_UI1: {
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

std::string FormatReal(double value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    if (error != std::errc()) return "0";
    std::string text(buffer, end);
    for (auto& c : text) {
        if (c == 'e') c = 'E';
    }
    return text;
}

namespace {

constexpr std::chrono::sys_days kDayZero = std::chrono::sys_days(std::chrono::year(1899) / 12 / 30);

// Digits of text from `at`, at most `most`; false without one.
bool ReadNumber(std::u16string_view text, std::size_t& at, int most, int& value) {
    value = 0;
    int digits = 0;
    while (at < text.size() && IsDigit(text[at]) && digits < most) {
        value = value * 10 + (text[at++] - u'0');
        ++digits;
    }
    return digits > 0;
}

bool ReadTime(std::u16string_view text, std::size_t& at, double& fraction) {
    int hour = 0, minute = 0, second = 0;
    if (!ReadNumber(text, at, 2, hour) || at >= text.size() || text[at++] != u':') return false;
    if (!ReadNumber(text, at, 2, minute)) return false;
    if (at < text.size() && text[at] == u':') {
        ++at;
        if (!ReadNumber(text, at, 2, second)) return false;
    }
    if (hour > 23 || minute > 59 || second > 59) return false;
    fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    return true;
}

bool ReadDay(std::u16string_view text, std::size_t& at, double& days) {
    int month = 0, day = 0, year = 0;
    if (!ReadNumber(text, at, 2, month) || at >= text.size() || text[at++] != u'/') return false;
    if (!ReadNumber(text, at, 2, day) || at >= text.size() || text[at++] != u'/') return false;
    const std::size_t start = at;
    if (!ReadNumber(text, at, 4, year)) return false;
    if (at - start == 2) {
        year += year >= 30 ? 1900 : 2000;
    } else if (at - start != 4) {
        return false;
    }
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok() || year < 100) return false;
    days = static_cast<double>((std::chrono::sys_days(date) - kDayZero).count());
    return true;
}

}  // namespace

std::string FormatDate(double date) {
    const double whole = std::trunc(date);
    auto seconds = static_cast<long>(std::nearbyint(std::fabs(date - whole) * 86400.0));
    if (seconds >= 86400) seconds = 86399;
    char buffer[48];
    std::string text;
    if (whole != 0) {
        const std::chrono::year_month_day day{kDayZero + std::chrono::days(static_cast<long>(whole))};
        std::snprintf(buffer, sizeof buffer, "%02u/%02u/%02d", static_cast<unsigned>(day.month()),
                      static_cast<unsigned>(day.day()), static_cast<int>(day.year()) % 100);
        text = buffer;
    }
    if (seconds != 0 || whole == 0) {
        std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
        if (!text.empty()) text += ' ';
        text += buffer;
    }
    return text;
}

std::optional<double> ParseDateText(std::u16string_view text) {
    text = Trimmed(text);
    std::size_t at = 0;
    double days = 0;
    double fraction = 0;
    const bool hasDay = text.find(u'/') != std::u16string_view::npos;
    if (hasDay) {
        if (!ReadDay(text, at, days)) return std::nullopt;
        if (at < text.size()) {
            if (text[at] != u' ') return std::nullopt;
            while (at < text.size() && text[at] == u' ') ++at;
            if (!ReadTime(text, at, fraction)) return std::nullopt;
        }
    } else if (!ReadTime(text, at, fraction)) {
        return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    return days < 0 ? days - fraction : days + fraction;
}

}  // namespace orv::com
