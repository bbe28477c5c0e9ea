// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "workbench/shell/script/vbs/VbsBuiltins.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>

#include "platform/HexText.h"
#include "platform/Prompter.h"
#include "platform/com/Activation.h"
#include "platform/com/Dispatch.h"
#include "platform/com/VariantConvert.h"
#include "workbench/shell/script/ActiveShell.h"
#include "workbench/shell/script/runtime/RuntimeObject.h"
#include "workbench/shell/script/vbs/VbsDates.h"
#include "workbench/shell/script/vbs/VbsEngine.h"
#include "workbench/shell/script/vbs/VbsFormats.h"
#include "workbench/shell/script/vbs/VbsOperators.h"
#include "workbench/shell/script/vbs/VbsValues.h"

namespace orv::script::vbs {

namespace {

using com::VARIANT;
using com::Variant;

enum Id : std::uint8_t {
    kLen, kLeft, kRight, kMid, kInStr, kInStrRev, kReplace, kTrim, kLTrim, kRTrim, kUCase, kLCase, kSpace,
    kString, kStrReverse, kStrComp, kChr, kAsc, kCStr, kCInt, kCLng, kCDbl, kCBool, kCByte, kInt, kFix, kAbs,
    kSgn, kRound, kHex, kOct, kIsEmpty, kIsNull, kIsNumeric, kIsObject, kIsArray, kTypeName, kVarType, kNow,
    kDate, kTime, kTimer, kMsgBox, kInputBox, kCreateObject, kGetObject, kUBound, kLBound, kArray, kSplit,
    kJoin, kFilter,
    kDateAdd, kDateDiff, kDatePart, kDateSerial, kTimeSerial, kDateValue, kTimeValue, kYear, kMonth, kDay, kHour,
    kMinute, kSecond, kWeekday, kWeekdayName, kMonthName, kFormatDateTime, kIsDate, kCDate, kFormatNumber,
    kFormatCurrency, kFormatPercent, kCCur, kCSng, kSqr, kExp, kLog, kSin, kCos, kTan, kAtn, kChrW, kAscW, kEscape,
    kUnescape, kScriptEngine, kScriptEngineMajorVersion, kScriptEngineMinorVersion, kScriptEngineBuildVersion,
    kRandomize, kRnd,
};

constexpr std::uint8_t kMany = 255;

const BuiltinInfo kBuiltins[] = {
    {"Len", kLen, 1, 1, false},          {"Left", kLeft, 2, 2, false},       {"Right", kRight, 2, 2, false},
    {"Mid", kMid, 2, 3, false},          {"InStr", kInStr, 2, 4, false},     {"InStrRev", kInStrRev, 2, 4, false},
    {"Replace", kReplace, 3, 6, false},  {"Trim", kTrim, 1, 1, false},       {"LTrim", kLTrim, 1, 1, false},
    {"RTrim", kRTrim, 1, 1, false},      {"UCase", kUCase, 1, 1, false},     {"LCase", kLCase, 1, 1, false},
    {"Space", kSpace, 1, 1, false},      {"String", kString, 2, 2, false},   {"StrReverse", kStrReverse, 1, 1, false},
    {"StrComp", kStrComp, 2, 3, false},  {"Chr", kChr, 1, 1, false},         {"Asc", kAsc, 1, 1, false},
    {"CStr", kCStr, 1, 1, false},        {"CInt", kCInt, 1, 1, false},       {"CLng", kCLng, 1, 1, false},
    {"CDbl", kCDbl, 1, 1, false},        {"CBool", kCBool, 1, 1, false},     {"CByte", kCByte, 1, 1, false},
    {"Int", kInt, 1, 1, false},          {"Fix", kFix, 1, 1, false},         {"Abs", kAbs, 1, 1, false},
    {"Sgn", kSgn, 1, 1, false},          {"Round", kRound, 1, 2, false},     {"Hex", kHex, 1, 1, false},
    {"Oct", kOct, 1, 1, false},          {"IsEmpty", kIsEmpty, 1, 1, true},  {"IsNull", kIsNull, 1, 1, true},
    {"IsNumeric", kIsNumeric, 1, 1, true}, {"IsObject", kIsObject, 1, 1, true}, {"IsArray", kIsArray, 1, 1, true},
    {"TypeName", kTypeName, 1, 1, true}, {"VarType", kVarType, 1, 1, true},  {"Now", kNow, 0, 0, false},
    {"Date", kDate, 0, 0, false},        {"Time", kTime, 0, 0, false},       {"Timer", kTimer, 0, 0, false},
    {"MsgBox", kMsgBox, 1, 5, false},    {"InputBox", kInputBox, 1, 7, false},
    {"CreateObject", kCreateObject, 1, 2, false}, {"GetObject", kGetObject, 0, 2, false},
    {"UBound", kUBound, 1, 2, false},    {"LBound", kLBound, 1, 2, false},   {"Array", kArray, 0, kMany, true},
    {"Split", kSplit, 1, 4, false},      {"Join", kJoin, 1, 2, false},       {"Filter", kFilter, 2, 4, false},
    {"DateAdd", kDateAdd, 3, 3, false},  {"DateDiff", kDateDiff, 3, 5, false}, {"DatePart", kDatePart, 2, 4, false},
    {"DateSerial", kDateSerial, 3, 3, false}, {"TimeSerial", kTimeSerial, 3, 3, false},
    {"DateValue", kDateValue, 1, 1, false}, {"TimeValue", kTimeValue, 1, 1, false}, {"Year", kYear, 1, 1, false},
    {"Month", kMonth, 1, 1, false},      {"Day", kDay, 1, 1, false},         {"Hour", kHour, 1, 1, false},
    {"Minute", kMinute, 1, 1, false},    {"Second", kSecond, 1, 1, false},   {"Weekday", kWeekday, 1, 2, false},
    {"WeekdayName", kWeekdayName, 1, 3, false}, {"MonthName", kMonthName, 1, 2, false},
    {"FormatDateTime", kFormatDateTime, 1, 2, false}, {"IsDate", kIsDate, 1, 1, true}, {"CDate", kCDate, 1, 1, false},
    {"FormatNumber", kFormatNumber, 1, 5, false}, {"FormatCurrency", kFormatCurrency, 1, 5, false},
    {"FormatPercent", kFormatPercent, 1, 5, false}, {"CCur", kCCur, 1, 1, false}, {"CSng", kCSng, 1, 1, false},
    {"Sqr", kSqr, 1, 1, false},          {"Exp", kExp, 1, 1, false},         {"Log", kLog, 1, 1, false},
    {"Sin", kSin, 1, 1, false},          {"Cos", kCos, 1, 1, false},         {"Tan", kTan, 1, 1, false},
    {"Atn", kAtn, 1, 1, false},          {"ChrW", kChrW, 1, 1, false},       {"AscW", kAscW, 1, 1, false},
    {"Escape", kEscape, 1, 1, false},    {"Unescape", kUnescape, 1, 1, false},
    {"ScriptEngine", kScriptEngine, 0, 0, false}, {"ScriptEngineMajorVersion", kScriptEngineMajorVersion, 0, 0, false},
    {"ScriptEngineMinorVersion", kScriptEngineMinorVersion, 0, 0, false},
    {"ScriptEngineBuildVersion", kScriptEngineBuildVersion, 0, 0, false},
    {"Randomize", kRandomize, 0, 1, false}, {"Rnd", kRnd, 0, 1, false},
};

bool TextCompare(const std::vector<Variant>& args, std::size_t at) {
    if (IsMissing(args, at)) return false;
    const std::int32_t mode = Long(args[at].Raw());
    if (mode < -1 || mode > 1) Fail(err::kInvalidCall);
    return mode == 1;
}

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

std::u16string Folded(std::u16string text, bool fold) {
    if (fold) std::transform(text.begin(), text.end(), text.begin(), Upper);
    return text;
}

// ---- arrays ----

struct Elements {
    VARIANT* data = nullptr;
    std::uint64_t count = 0;
};

Elements ElementsOf(const VARIANT& v) {
    if (!IsArray(v)) Fail(err::kTypeMismatch);
    if (!v.parray) return {};
    if (!(v.parray->fFeatures & com::FADF_VARIANT)) Fail(err::kTypeMismatch);
    return {static_cast<VARIANT*>(v.parray->pvData), com::ElementCount(*v.parray)};
}

// Levels of arrays in value (0 for a plain value), counted up to past kMaxArrayNesting.
int Nesting(const VARIANT& value, int level) {
    if (!IsArray(value) || !value.parray || !(value.parray->fFeatures & com::FADF_VARIANT)) return IsArray(value) ? 1 : 0;
    if (level > kMaxArrayNesting) return 1;
    int deepest = 0;
    const auto* items = static_cast<const VARIANT*>(value.parray->pvData);
    for (std::uint64_t i = 0, n = com::ElementCount(*value.parray); i < n && deepest <= kMaxArrayNesting; ++i) {
        if (IsArray(items[i])) deepest = std::max(deepest, Nesting(items[i], level + 1));
    }
    return deepest + 1;
}

Variant ArrayOf(std::vector<Variant> items) {
    for (const Variant& item : items) CheckNesting(item.Raw());
    Variant made = NewArray({static_cast<std::int32_t>(items.size()) - 1});
    auto* data = static_cast<VARIANT*>(made.Raw().parray->pvData);
    for (std::size_t i = 0; i < items.size(); ++i) data[i] = items[i].Detach();
    return made;
}

Variant Bound(std::vector<Variant>& args, bool upper) {
    const VARIANT& v = args[0].Raw();
    if (!IsArray(v)) Fail(err::kTypeMismatch);
    const std::int32_t dimension = IsMissing(args, 1) ? 1 : Long(args[1].Raw());
    std::int32_t bound = 0;
    const HRESULT answer = upper ? com::SafeArrayGetUBound(v.parray, static_cast<std::uint32_t>(dimension), &bound)
                                 : com::SafeArrayGetLBound(v.parray, static_cast<std::uint32_t>(dimension), &bound);
    if (!v.parray || dimension < 1 || Failed(answer)) Fail(err::kSubscript);
    return Variant(bound);
}

Variant Split(std::vector<Variant>& args) {
    if (IsNullValue(args[0].Raw())) return Variant::Null();
    const std::u16string text = Text(args[0].Raw());
    const std::u16string delimiter = IsMissing(args, 1) ? u" " : Text(args[1].Raw());
    std::int32_t limit = IsMissing(args, 2) ? -1 : Long(args[2].Raw());
    if (limit < -1) Fail(err::kInvalidCall);
    const bool fold = TextCompare(args, 3);
    std::vector<Variant> parts;
    if (text.empty() || limit == 0) return ArrayOf({});
    if (delimiter.empty()) return ArrayOf({MakeText(text)});
    const std::u16string haystack = Folded(text, fold);
    const std::u16string needle = Folded(delimiter, fold);
    std::size_t start = 0;
    while (limit == -1 || static_cast<std::int32_t>(parts.size()) < limit - 1) {
        const std::size_t found = haystack.find(needle, start);
        if (found == std::u16string::npos) break;
        parts.push_back(MakeText(std::u16string_view(text).substr(start, found - start)));
        start = found + needle.size();
        if (parts.size() >= kMaxArrayElements) Fail(err::kOutOfMemory);
    }
    parts.push_back(MakeText(std::u16string_view(text).substr(start)));
    return ArrayOf(std::move(parts));
}

Variant Join(std::vector<Variant>& args) {
    const Elements items = ElementsOf(args[0].Raw());
    if (args[0].Raw().parray && com::SafeArrayGetDim(args[0].Raw().parray) != 1) Fail(err::kInvalidCall);
    const std::u16string delimiter = IsMissing(args, 1) ? u" " : Text(args[1].Raw());
    std::u16string joined;
    for (std::uint64_t i = 0; i < items.count; ++i) {
        if (i > 0) joined += delimiter;
        joined += Text(items.data[i]);
        if (joined.size() > kMaxStringLength) Fail(err::kOutOfMemory);
    }
    return MakeText(joined);
}

Variant Filter(std::vector<Variant>& args) {
    const Elements items = ElementsOf(args[0].Raw());
    const std::u16string value = Text(args[1].Raw());
    const bool include = IsMissing(args, 2) || Converted(args[2].Raw(), com::VT_BOOL).Bool();
    const bool fold = TextCompare(args, 3);
    const std::u16string needle = Folded(value, fold);
    std::vector<Variant> kept;
    for (std::uint64_t i = 0; i < items.count; ++i) {
        const std::u16string item = Text(items.data[i]);
        if ((Folded(item, fold).find(needle) != std::u16string::npos) == include) kept.push_back(MakeText(item));
    }
    return ArrayOf(std::move(kept));
}

// ---- text ----

Variant Mid(std::vector<Variant>& args) {
    if (IsNullValue(args[0].Raw())) return Variant::Null();
    const std::u16string text = Text(args[0].Raw());
    const std::int32_t start = Count(args[1].Raw(), 1);
    std::int64_t length = IsMissing(args, 2) ? static_cast<std::int64_t>(text.size()) : Count(args[2].Raw(), 0);
    if (static_cast<std::size_t>(start) > text.size()) return MakeText({});
    return MakeText(std::u16string_view(text).substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(length)));
}

Variant InStr(std::vector<Variant>& args) {
    std::size_t at = 0;
    std::int32_t start = 1;
    if (args.size() >= 3) {
        if (IsNullValue(args[0].Raw())) Fail(err::kInvalidNull);
        start = Count(args[0].Raw(), 1);
        at = 1;
    }
    const VARIANT& a = args[at].Raw();
    const VARIANT& b = args[at + 1].Raw();
    if (IsNullValue(a) || IsNullValue(b)) return Variant::Null();
    const bool fold = args.size() == 4 && TextCompare(args, 3);
    const std::u16string haystack = Folded(Text(a), fold);
    const std::u16string needle = Folded(Text(b), fold);
    if (static_cast<std::size_t>(start) > haystack.size()) return Variant(std::int32_t{0});
    if (needle.empty()) return Variant(start);
    const std::size_t found = haystack.find(needle, static_cast<std::size_t>(start) - 1);
    return Variant(found == std::u16string::npos ? 0 : static_cast<std::int32_t>(found + 1));
}

Variant InStrRev(std::vector<Variant>& args) {
    const VARIANT& a = args[0].Raw();
    const VARIANT& b = args[1].Raw();
    if (IsNullValue(a) || IsNullValue(b)) return Variant::Null();
    std::int32_t start = IsMissing(args, 2) ? -1 : Long(args[2].Raw());
    if (start == 0 || start < -1) Fail(err::kInvalidCall);
    const bool fold = TextCompare(args, 3);
    const std::u16string haystack = Folded(Text(a), fold);
    const std::u16string needle = Folded(Text(b), fold);
    if (start == -1) start = static_cast<std::int32_t>(haystack.size());
    if (needle.empty()) return Variant(start);
    if (static_cast<std::size_t>(start) > haystack.size()) return Variant(std::int32_t{0});
    if (needle.size() > static_cast<std::size_t>(start)) return Variant(std::int32_t{0});
    const std::size_t found = haystack.rfind(needle, static_cast<std::size_t>(start) - needle.size());
    return Variant(found == std::u16string::npos ? 0 : static_cast<std::int32_t>(found + 1));
}

// The text from `start`, with `count` replacements (-1: all), as the language has it.
Variant Replace(std::vector<Variant>& args) {
    if (IsNullValue(args[0].Raw())) Fail(err::kInvalidNull);
    const std::u16string text = Text(args[0].Raw());
    const std::u16string find = Text(args[1].Raw());
    const std::u16string with = Text(args[2].Raw());
    const std::int32_t start = IsMissing(args, 3) ? 1 : Count(args[3].Raw(), 1);
    std::int32_t count = IsMissing(args, 4) ? -1 : Long(args[4].Raw());
    if (count < -1) Fail(err::kInvalidCall);
    const bool fold = TextCompare(args, 5);
    if (static_cast<std::size_t>(start) > text.size()) return MakeText({});
    const std::u16string tail = text.substr(static_cast<std::size_t>(start) - 1);
    if (find.empty() || count == 0) return MakeText(tail);
    const std::u16string haystack = Folded(tail, fold);
    const std::u16string needle = Folded(find, fold);
    std::u16string out;
    std::size_t from = 0;
    while (count != 0) {
        const std::size_t found = haystack.find(needle, from);
        if (found == std::u16string::npos) break;
        out.append(tail, from, found - from);
        out += with;
        if (out.size() > kMaxStringLength) Fail(err::kOutOfMemory);
        from = found + needle.size();
        if (count > 0) --count;
    }
    out.append(tail, from);
    return MakeText(out);
}

Variant Trimmed(const VARIANT& v, bool left, bool right) {
    if (IsNullValue(v)) return Variant::Null();
    std::u16string text = Text(v);
    std::size_t begin = 0;
    std::size_t end = text.size();
    if (left) {
        while (begin < end && text[begin] == u' ') ++begin;
    }
    if (right) {
        while (end > begin && text[end - 1] == u' ') --end;
    }
    return MakeText(std::u16string_view(text).substr(begin, end - begin));
}

Variant Repeated(std::int32_t count, char16_t unit) {
    if (static_cast<std::size_t>(count) > kMaxStringLength) Fail(err::kOutOfMemory);
    return MakeText(std::u16string(static_cast<std::size_t>(count), unit));
}

char16_t UnitOfCode(std::int32_t code) {
    if (code < 0 || code > 255) Fail(err::kInvalidCall);
    const com::Bstr text(std::string(1, static_cast<char>(code)));
    return text.View().empty() ? u'\0' : text.View()[0];
}

// ---- numbers ----

// Keeps the subtype of a number (Integer stays Integer), text as a Double.
Variant SameKind(const VARIANT& v, double value) {
    switch (v.vt) {
    case com::VT_EMPTY:
    case com::VT_I2:
    case com::VT_BOOL:
        if (value >= INT16_MIN && value <= INT16_MAX) return Variant(static_cast<std::int16_t>(value));
        return Variant(static_cast<std::int32_t>(value));
    case com::VT_UI1:
        if (value >= 0 && value <= 255) return Variant(static_cast<std::uint8_t>(value));
        return Variant(static_cast<std::int16_t>(value));
    case com::VT_I4:
        if (value >= INT32_MIN && value <= INT32_MAX) return Variant(static_cast<std::int32_t>(value));
        return Variant(value);
    case com::VT_R4: return Variant::FromSingle(static_cast<float>(value));
    case com::VT_CY: return Converted(Variant(value).Raw(), com::VT_CY);
    case com::VT_DATE: return Converted(Variant(value).Raw(), com::VT_DATE);
    default: return Variant(value);
    }
}

// Half to even at `places` decimals; a value a hair from a half (as 2.675 is in binary) counts
// as the half it was written as.
double RoundTo(double value, std::int32_t places) {
    const double scale = std::pow(10.0, places);
    const double scaled = value * scale;
    if (!std::isfinite(scaled)) return value;
    const double floor = std::floor(scaled);
    const double fraction = scaled - floor;
    double rounded = 0;
    if (std::fabs(fraction - 0.5) < 1e-9 * std::max(1.0, std::fabs(scaled))) {
        rounded = std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
    } else {
        rounded = std::nearbyint(scaled);
    }
    return rounded / scale;
}

// Hex and Oct: an Integer's 16 bits, else a Long's 32.
Variant Digits(const VARIANT& v, int base) {
    if (IsNullValue(v)) return Variant::Null();
    const std::int32_t value = Long(v);
    const bool word = (v.vt == com::VT_I2 || v.vt == com::VT_BOOL || v.vt == com::VT_UI1 || v.vt == com::VT_EMPTY);
    std::uint32_t bits = word ? static_cast<std::uint16_t>(value) : static_cast<std::uint32_t>(value);
    if (word && value >= 0) bits = static_cast<std::uint32_t>(value);
    std::string text;
    do {
        text.insert(text.begin(), "0123456789ABCDEF"[bits % static_cast<std::uint32_t>(base)]);
        bits /= static_cast<std::uint32_t>(base);
    } while (bits != 0);
    return Variant(std::string_view(text));
}

bool IsNumericValue(const VARIANT& v) {
    switch (v.vt) {
    case com::VT_EMPTY:
    case com::VT_I2:
    case com::VT_I4:
    case com::VT_R4:
    case com::VT_R8:
    case com::VT_CY:
    case com::VT_BOOL:
    case com::VT_UI1: return true;
    case com::VT_BSTR: return com::ParseNumberText(com::BstrView(v.bstrVal)).has_value();
    default: return false;
    }
}

std::string ObjectTypeName(const VARIANT& v) {
    com::IUnknown* unknown = v.vt == com::VT_DISPATCH ? v.pdispVal : v.punkVal;
    if (!unknown) return "Nothing";
    if (v.vt == com::VT_DISPATCH) {
        com::ComPtr<com::ITypeInfo> info;
        if (Succeeded(v.pdispVal->GetTypeInfo(0, com::LOCALE_USER_DEFAULT, info.Out())) && info) {
            com::BSTR name = nullptr;
            if (Succeeded(info->GetDocumentation(-1, &name, nullptr)) && name) {
                std::string text = com::AnsiFromBstr(name);
                com::SysFreeString(name);
                if (!text.empty()) return text;
            }
        }
    }
    return v.vt == com::VT_DISPATCH ? "Object" : "Unknown";
}

std::string TypeNameOf(const VARIANT& v) {
    if (v.vt & com::VT_ARRAY) return v.vt == (com::VT_ARRAY | com::VT_UI1) ? "Byte()" : "Variant()";
    switch (v.vt) {
    case com::VT_EMPTY: return "Empty";
    case com::VT_NULL: return "Null";
    case com::VT_I2: return "Integer";
    case com::VT_I4: return "Long";
    case com::VT_R4: return "Single";
    case com::VT_R8: return "Double";
    case com::VT_CY: return "Currency";
    case com::VT_DATE: return "Date";
    case com::VT_BSTR: return "String";
    case com::VT_BOOL: return "Boolean";
    case com::VT_UI1: return "Byte";
    case com::VT_ERROR: return "Error";
    case com::VT_DISPATCH:
    case com::VT_UNKNOWN: return ObjectTypeName(v);
    default: return "Unknown";
    }
}

std::int16_t VarTypeOf(const VARIANT& v) {
    if (v.vt == com::VT_DISPATCH && v.pdispVal) {
        // An object with a default value gives that value's type; without one, vbObject.
        com::DISPPARAMS none{nullptr, nullptr, 0, 0};
        Variant value;
        if (Succeeded(v.pdispVal->Invoke(com::DISPID_VALUE, com::IID_NULL, com::LOCALE_USER_DEFAULT,
                                         com::DISPATCH_PROPERTYGET, &none, value.Out(), nullptr, nullptr)) &&
            !(value.Type() == com::VT_DISPATCH || value.Type() == com::VT_UNKNOWN)) {
            return static_cast<std::int16_t>(value.Type());
        }
    }
    if (v.vt == (com::VT_ARRAY | com::VT_VARIANT)) return static_cast<std::int16_t>(com::VT_ARRAY | com::VT_VARIANT);
    return static_cast<std::int16_t>(v.vt);
}

// ---- the clock ----

struct LocalNow {
    std::tm parts{};
    double secondsToday = 0;
};

LocalNow Clock() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    LocalNow local;
    localtime_r(&seconds, &local.parts);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    local.secondsToday = local.parts.tm_hour * 3600.0 + local.parts.tm_min * 60.0 + local.parts.tm_sec + micros / 1e6;
    return local;
}

double DayOf(const std::tm& parts) {
    return com::DayNumber(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

// ---- more text and numbers ----

// Escape leaves letters, digits and @*_+-./ as they are; other characters become %XX, or
// %uXXXX past 255.
Variant Escape(const VARIANT& v) {
    if (IsNullValue(v)) return Variant::Null();
    static constexpr std::u16string_view kKept = u"@*_+-./";
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string out;
    for (const char16_t c : Text(v)) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           kKept.find(c) != std::u16string_view::npos;
        if (plain) {
            out += c;
        } else if (c < 256) {
            out += {u'%', kHex[c >> 4], kHex[c & 15]};
        } else {
            out += {u'%', u'u', kHex[c >> 12], kHex[(c >> 8) & 15], kHex[(c >> 4) & 15], kHex[c & 15]};
        }
        if (out.size() > kMaxStringLength) Fail(err::kOutOfMemory);
    }
    return MakeText(out);
}

// The value of `count` hex digits at `at`, or -1.
int HexAt(std::u16string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return -1;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t c = text[at + i];
        const int digit = c < 0x80 ? HexDigitValue(static_cast<char>(c)) : -1;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// %XX and %uXXXX back to their characters; a % that starts neither stays.
Variant Unescape(const VARIANT& v) {
    if (IsNullValue(v)) return Variant::Null();
    const std::u16string text = Text(v);
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%') {
            if (const int wide = text.size() > i + 1 && text[i + 1] == u'u' ? HexAt(text, i + 2, 4) : -1; wide >= 0) {
                out += static_cast<char16_t>(wide);
                i += 5;
                continue;
            }
            if (const int narrow = HexAt(text, i + 1, 2); narrow >= 0) {
                out += static_cast<char16_t>(narrow);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return MakeText(out);
}

// Sqr, Exp, Log and the angles: Doubles, Null for Null, Invalid procedure call outside a
// function's domain, Overflow past the Double's range.
Variant Math(std::uint8_t id, const VARIANT& v) {
    if (IsNullValue(v)) return Variant::Null();
    const double x = NumberArg(v);
    double result = 0;
    switch (id) {
    case kSqr:
        if (x < 0) Fail(err::kInvalidCall);
        result = std::sqrt(x);
        break;
    case kExp: result = std::exp(x); break;
    case kLog:
        if (x <= 0) Fail(err::kInvalidCall);
        result = std::log(x);
        break;
    case kSin: result = std::sin(x); break;
    case kCos: result = std::cos(x); break;
    case kTan: result = std::tan(x); break;
    default: result = std::atan(x); break;
    }
    if (!std::isfinite(result)) Fail(err::kOverflow);
    return Variant(result);
}

// The language's own generator: 24 bits, x = (x * 0x43FD43FD + 0xC39EC3) mod 2^24, each
// number x / 2^24 as a Single.
constexpr std::uint32_t kSeedMask = 0xFFFFFF;

Variant Random(const std::vector<Variant>& args, BuiltinState& state) {
    double x = 1;
    if (!IsMissing(args, 0)) x = NumberArg(args[0].Raw());
    if (x < 0) {
        // A negative argument starts the sequence again from its Single's bits.
        const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(x));
        state.seed = (bits + (bits >> 24)) & kSeedMask;
    }
    if (x != 0) state.seed = (state.seed * 0x43FD43FDU + 0xC39EC3U) & kSeedMask;
    return Variant::FromSingle(static_cast<float>(state.seed) / 16777216.0f);
}

// A new seed from the Double's high 32 bits, keeping the low byte of the old one; no
// argument takes the clock's seconds since midnight.
void Randomize(const std::vector<Variant>& args, BuiltinState& state) {
    const double x = IsMissing(args, 0) ? Clock().secondsToday : NumberArg(args[0].Raw());
    const auto high = static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(x) >> 32);
    const std::uint32_t mixed = ((high & 0xFFFF) ^ (high >> 16)) << 8;
    state.seed = (state.seed & 0xFF) | (mixed & kSeedMask);
}

// ---- boxes and objects ----

Variant ShowMessage(std::vector<Variant>& args) {
    const std::string prompt = com::AnsiFromBstr(com::Bstr::FromUtf16(Text(args[0].Raw())).Get());
    const std::int32_t style = IsMissing(args, 1) ? 0 : Long(args[1].Raw());
    const std::string title = IsMissing(args, 2) ? "VBScript" : com::Bstr::FromUtf16(Text(args[2].Raw())).ToAnsi();
    static const PromptButtons kButtons[] = {PromptButtons::Ok,          PromptButtons::OkCancel,
                                             PromptButtons::AbortRetryIgnore, PromptButtons::YesNoCancel,
                                             PromptButtons::YesNo,       PromptButtons::RetryCancel};
    const std::int32_t set = style & 7;
    if (set > 5) Fail(err::kInvalidCall);
    PromptIcon icon = PromptIcon::None;
    switch (style & 0x70) {
    case 16: icon = PromptIcon::Error; break;
    case 32: icon = PromptIcon::Question; break;
    case 48: icon = PromptIcon::Warning; break;
    case 64: icon = PromptIcon::Information; break;
    default: break;
    }
    const PromptAnswer answer = MessageBox(title, prompt, kButtons[set], icon);
    static const std::int16_t kCodes[] = {1, 6, 7, 2, 3, 4, 5};  // Ok, Yes, No, Cancel, Abort, Retry, Ignore
    return Variant(kCodes[static_cast<int>(answer)]);
}

Variant AskText(std::vector<Variant>& args) {
    const std::string prompt = com::Bstr::FromUtf16(Text(args[0].Raw())).ToAnsi();
    const std::string title = IsMissing(args, 1) ? "VBScript" : com::Bstr::FromUtf16(Text(args[1].Raw())).ToAnsi();
    std::string value = IsMissing(args, 2) ? std::string() : com::Bstr::FromUtf16(Text(args[2].Raw())).ToAnsi();
    if (!InputQuery(title, prompt, value)) return Variant(std::string_view());
    return Variant(std::string_view(value));
}

Variant CreateByName(std::vector<Variant>& args) {
    const std::string name = com::Bstr::FromUtf16(Text(args[0].Raw())).ToAnsi();
    com::ComPtr<com::IDispatch> object;
    if (Failed(com::CreateObjectByProgID(name, com::IID_IDispatch, reinterpret_cast<void**>(object.Out()))) ||
        !object) {
        Fail(err::kCannotCreate);
    }
    return Variant(object.Get());
}

}  // namespace

bool IsArray(const VARIANT& value) { return (value.vt & com::VT_ARRAY) != 0 && !(value.vt & com::VT_BYREF); }

void CheckNesting(const VARIANT& value) {
    if (IsArray(value) && Nesting(value, 1) >= kMaxArrayNesting) Fail(err::kOutOfStack);
}

Variant NewArray(const std::vector<std::int32_t>& upperBounds) {
    std::vector<com::SAFEARRAYBOUND> bounds;
    std::uint64_t count = 1;
    for (const std::int32_t upper : upperBounds) {
        if (upper < -1) Fail(err::kSubscript);
        const auto elements = static_cast<std::uint32_t>(std::int64_t{upper} + 1);
        count *= elements;
        if (count > kMaxArrayElements) Fail(err::kOutOfMemory);
        bounds.push_back({elements, 0});
    }
    VARIANT raw{};
    raw.parray = com::SafeArrayCreate(com::VT_VARIANT, static_cast<std::uint32_t>(bounds.size()), bounds.data());
    if (!raw.parray) Fail(err::kOutOfMemory);
    raw.vt = com::VT_ARRAY | com::VT_VARIANT;
    return Variant::Adopt(raw);
}

VARIANT& ElementAt(com::SAFEARRAY* array, const std::vector<std::int32_t>& indices) {
    if (!array || !(array->fFeatures & com::FADF_VARIANT) || indices.size() != array->cDims) Fail(err::kSubscript);
    void* element = nullptr;
    if (Failed(com::SafeArrayPtrOfIndex(array, indices.data(), &element))) Fail(err::kSubscript);
    return *static_cast<VARIANT*>(element);
}

void ForEachBuiltin(const std::function<void(const BuiltinInfo&)>& each) {
    for (const BuiltinInfo& builtin : kBuiltins) each(builtin);
}

void ForEachConstant(const std::function<void(const char*, Variant)>& each) {
    each("vbCrLf", Variant("\r\n"));
    each("vbNewLine", Variant("\r\n"));
    each("vbCr", Variant("\r"));
    each("vbLf", Variant("\n"));
    each("vbTab", Variant("\t"));
    each("vbNullString", Variant(""));
    each("vbNullChar", Variant(std::string_view("\0", 1)));
    each("vbTrue", Variant(std::int16_t{-1}));
    each("vbFalse", Variant(std::int16_t{0}));
    each("vbUseDefault", Variant(std::int16_t{-2}));
    each("vbBinaryCompare", Variant(std::int16_t{0}));
    each("vbTextCompare", Variant(std::int16_t{1}));
    each("vbDatabaseCompare", Variant(std::int16_t{2}));
    each("vbObjectError", Variant(std::int32_t{-2147221504}));
    static const std::pair<const char*, std::int16_t> kNumbers[] = {
        {"vbOKOnly", 0}, {"vbOKCancel", 1}, {"vbAbortRetryIgnore", 2}, {"vbYesNoCancel", 3}, {"vbYesNo", 4},
        {"vbRetryCancel", 5}, {"vbCritical", 16}, {"vbQuestion", 32}, {"vbExclamation", 48},
        {"vbInformation", 64}, {"vbDefaultButton1", 0}, {"vbDefaultButton2", 256}, {"vbDefaultButton3", 512},
        {"vbOK", 1}, {"vbCancel", 2}, {"vbAbort", 3}, {"vbRetry", 4}, {"vbIgnore", 5}, {"vbYes", 6}, {"vbNo", 7},
        {"vbEmpty", 0}, {"vbNull", 1}, {"vbInteger", 2}, {"vbLong", 3}, {"vbSingle", 4}, {"vbDouble", 5},
        {"vbCurrency", 6}, {"vbDate", 7}, {"vbString", 8}, {"vbObject", 9}, {"vbError", 10}, {"vbBoolean", 11},
        {"vbVariant", 12}, {"vbDataObject", 13}, {"vbByte", 17}, {"vbArray", 8192},
        {"vbUseSystemDayOfWeek", 0}, {"vbSunday", 1}, {"vbMonday", 2}, {"vbTuesday", 3}, {"vbWednesday", 4},
        {"vbThursday", 5}, {"vbFriday", 6}, {"vbSaturday", 7}, {"vbUseSystem", 0}, {"vbFirstJan1", 1},
        {"vbFirstFourDays", 2}, {"vbFirstFullWeek", 3}, {"vbGeneralDate", 0}, {"vbLongDate", 1}, {"vbShortDate", 2},
        {"vbLongTime", 3}, {"vbShortTime", 4},
    };
    for (const auto& [name, value] : kNumbers) each(name, Variant(value));
}

Variant CallBuiltin(const BuiltinInfo& builtin, std::vector<Variant>& args, BuiltinState& state) {
    const auto arg = [&](std::size_t i) -> const VARIANT& { return args[i].Raw(); };
    switch (builtin.id) {
    case kLen:
        if (IsNullValue(arg(0))) return Variant::Null();
        return Variant(static_cast<std::int32_t>(Text(arg(0)).size()));
    case kLeft:
    case kRight: {
        if (IsNullValue(arg(0))) return Variant::Null();
        const std::u16string text = Text(arg(0));
        const auto n = std::min<std::size_t>(static_cast<std::size_t>(Count(arg(1), 0)), text.size());
        return MakeText(builtin.id == kLeft ? text.substr(0, n) : text.substr(text.size() - n));
    }
    case kMid: return Mid(args);
    case kInStr: return InStr(args);
    case kInStrRev: return InStrRev(args);
    case kReplace: return Replace(args);
    case kTrim: return Trimmed(arg(0), true, true);
    case kLTrim: return Trimmed(arg(0), true, false);
    case kRTrim: return Trimmed(arg(0), false, true);
    case kUCase:
    case kLCase: {
        if (IsNullValue(arg(0))) return Variant::Null();
        std::u16string text = Text(arg(0));
        std::transform(text.begin(), text.end(), text.begin(), builtin.id == kUCase ? Upper : Lower);
        return MakeText(text);
    }
    case kSpace: return Repeated(Count(arg(0), 0), u' ');
    case kString: {
        const std::int32_t count = Count(arg(0), 0);
        if (IsNullValue(arg(1))) return Variant::Null();
        char16_t unit = 0;
        if (arg(1).vt == com::VT_BSTR) {
            const auto text = com::BstrView(arg(1).bstrVal);
            if (text.empty()) Fail(err::kInvalidCall);
            unit = text[0];
        } else {
            unit = UnitOfCode(Long(arg(1)) & 0xFF);
        }
        return Repeated(count, unit);
    }
    case kStrReverse: {
        std::u16string text = Text(arg(0));
        std::reverse(text.begin(), text.end());
        return MakeText(text);
    }
    case kStrComp: {
        if (IsNullValue(arg(0)) || IsNullValue(arg(1))) return Variant::Null();
        const bool fold = TextCompare(args, 2);
        const int order = Folded(Text(arg(0)), fold).compare(Folded(Text(arg(1)), fold));
        return Variant(static_cast<std::int16_t>(order < 0 ? -1 : order > 0 ? 1 : 0));
    }
    case kChr: return MakeText(std::u16string(1, UnitOfCode(Long(arg(0)))));
    case kAsc: {
        const std::u16string text = Text(arg(0));
        if (text.empty()) Fail(err::kInvalidCall);
        const std::string ansi = com::AnsiFromBstr(com::Bstr::FromUtf16(text.substr(0, 1)).Get());
        return Variant(static_cast<std::int16_t>(static_cast<unsigned char>(ansi.empty() ? '?' : ansi[0])));
    }
    case kCStr:
        if (IsNullValue(arg(0))) Fail(err::kInvalidNull);
        return MakeText(Text(arg(0)));
    case kCInt: return Converted(arg(0), com::VT_I2);
    case kCLng: return Converted(arg(0), com::VT_I4);
    case kCDbl: return Converted(arg(0), com::VT_R8);
    case kCBool: return Converted(arg(0), com::VT_BOOL);
    case kCByte: return Converted(arg(0), com::VT_UI1);
    case kInt:
    case kFix:
    case kAbs: {
        if (IsNullValue(arg(0))) return Variant::Null();
        const double value = NumberArg(arg(0));
        const double result = builtin.id == kInt ? std::floor(value) : builtin.id == kFix ? std::trunc(value)
                                                                                           : std::fabs(value);
        return SameKind(arg(0), result);
    }
    case kSgn: {
        const double value = NumberArg(arg(0));
        return Variant(static_cast<std::int16_t>(value < 0 ? -1 : value > 0 ? 1 : 0));
    }
    case kRound: {
        if (IsNullValue(arg(0))) return Variant::Null();
        const double value = NumberArg(arg(0));
        const std::int32_t places = IsMissing(args, 1) ? 0 : Count(arg(1), 0);
        return SameKind(arg(0), RoundTo(value, places));
    }
    case kHex: return Digits(arg(0), 16);
    case kOct: return Digits(arg(0), 8);
    case kIsEmpty: return Variant(arg(0).vt == com::VT_EMPTY);
    case kIsNull: return Variant(arg(0).vt == com::VT_NULL);
    case kIsNumeric: return Variant(IsNumericValue(arg(0)));
    case kIsObject: return Variant(arg(0).vt == com::VT_DISPATCH || arg(0).vt == com::VT_UNKNOWN);
    case kIsArray: return Variant(IsArray(arg(0)));
    case kTypeName: return Variant(std::string_view(TypeNameOf(arg(0))));
    case kVarType: return Variant(VarTypeOf(arg(0)));
    case kNow: {
        const LocalNow now = Clock();
        return Variant::FromDate(DayOf(now.parts) + std::floor(now.secondsToday) / 86400.0);
    }
    case kDate: return Variant::FromDate(DayOf(Clock().parts));
    case kTime: return Variant::FromDate(std::floor(Clock().secondsToday) / 86400.0);
    case kTimer: return Variant(Clock().secondsToday);
    case kMsgBox: return ShowMessage(args);
    case kInputBox: return AskText(args);
    case kCreateObject: return CreateByName(args);
    case kGetObject: Fail(err::kCannotCreate);
    case kUBound: return Bound(args, true);
    case kLBound: return Bound(args, false);
    case kArray: return ArrayOf(std::move(args));
    case kSplit: return Split(args);
    case kJoin: return Join(args);
    case kFilter: return Filter(args);
    case kDateAdd: return DateAdd(args);
    case kDateDiff: return DateDiff(args);
    case kDatePart: return DatePart(args);
    case kDateSerial: return DateSerial(args);
    case kTimeSerial: return TimeSerial(args);
    case kDateValue: return DateValue(arg(0));
    case kTimeValue: return TimeValue(arg(0));
    case kYear: return FieldOf(arg(0), DateField::Year);
    case kMonth: return FieldOf(arg(0), DateField::Month);
    case kDay: return FieldOf(arg(0), DateField::Day);
    case kHour: return FieldOf(arg(0), DateField::Hour);
    case kMinute: return FieldOf(arg(0), DateField::Minute);
    case kSecond: return FieldOf(arg(0), DateField::Second);
    case kWeekday: return Weekday(args);
    case kWeekdayName: return WeekdayName(args);
    case kMonthName: return MonthName(args);
    case kFormatDateTime: return FormatDateTime(args);
    case kIsDate: return Variant(IsDateValue(arg(0)));
    case kCDate: return Converted(arg(0), com::VT_DATE);
    case kFormatNumber: return FormatAs(NumberStyle::Number, args);
    case kFormatCurrency: return FormatAs(NumberStyle::Currency, args);
    case kFormatPercent: return FormatAs(NumberStyle::Percent, args);
    case kCCur: return Converted(arg(0), com::VT_CY);
    case kCSng: return Converted(arg(0), com::VT_R4);
    case kSqr:
    case kExp:
    case kLog:
    case kSin:
    case kCos:
    case kTan:
    case kAtn: return Math(builtin.id, arg(0));
    case kChrW: {
        const std::int32_t code = Long(arg(0));
        if (code < -32768 || code > 65535) Fail(err::kInvalidCall);
        return MakeText(std::u16string(1, static_cast<char16_t>(code < 0 ? code + 65536 : code)));
    }
    case kAscW: {
        const std::u16string text = Text(arg(0));
        if (text.empty()) Fail(err::kInvalidCall);
        return Variant(static_cast<std::int16_t>(text[0]));
    }
    case kEscape: return Escape(arg(0));
    case kUnescape: return Unescape(arg(0));
    case kScriptEngine: return Variant("VBScript");
    case kScriptEngineMajorVersion: return Variant(std::int32_t{5});
    case kScriptEngineMinorVersion: return Variant(std::int32_t{8});
    case kScriptEngineBuildVersion: return Variant(std::int32_t{16384});
    case kRandomize: Randomize(args, state); return {};
    case kRnd: return Random(args, state);
    default: Fail(err::kNotDefined);
    }
}

}  // namespace orv::script::vbs
