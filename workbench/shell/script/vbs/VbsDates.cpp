#include "workbench/shell/script/vbs/VbsDates.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/com/VariantConvert.h"
#include "workbench/shell/script/ActiveShell.h"
#include "workbench/shell/script/vbs/VbsSyntax.h"
#include "workbench/shell/script/vbs/VbsValues.h"

namespace orv::script::vbs {

namespace {

using com::VARIANT;
using com::Variant;

constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr double kSecondsPerDay = 86400;

// The C locale's answers for vbUseSystemDayOfWeek and vbUseSystem.
constexpr int kSunday = 1;
constexpr int kFirstJan1 = 1;

// A Date from a host may lie outside the range the conversions keep to.
double DateOf(const VARIANT& v) {
    const double date = Converted(v, com::VT_DATE).Date();
    if (!(date >= com::kMinDate && date < com::kMaxDate)) Fail(err::kOverflow);
    return date;
}

// Dates as one line of days: before day zero the stored fraction counts forward from
// midnight, so -1.25 is 29 December 1899 at 06:00, which is -0.75 on the line.
double ToLine(double date) {
    const double whole = std::trunc(date);
    return whole + std::fabs(date - whole);
}

double FromLine(double line) {
    if (line >= 0) return line;
    const double whole = std::floor(line);
    const double fraction = line - whole;
    return fraction == 0 ? whole : whole - fraction;
}

// A result Date, refused outside the language's range.
Variant MakeDate(double line) {
    const double date = FromLine(line);
    if (!(date >= com::kMinDate && date < com::kMaxDate)) Fail(err::kInvalidCall);
    return Variant::FromDate(date);
}

// Whole seconds on the line, the time rounded to the second.
std::int64_t SecondsOf(double date) {
    const com::DateParts parts = com::SplitDate(date);
    return static_cast<std::int64_t>(parts.dayNumber) * 86400 + parts.hour * 3600 + parts.minute * 60 + parts.second;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The first day of a calendar month `months` after January of year 0 (may be negative),
// refused outside the range of Dates.
double MonthStart(std::int64_t months) {
    const std::int64_t year = FloorDiv(months, 12);
    if (year < 100 || year > 9999) Fail(err::kInvalidCall);
    return com::DayNumber(static_cast<int>(year), static_cast<int>(months - year * 12) + 1, 1);
}

int DaysInMonth(std::int64_t months) {
    const std::int64_t year = FloorDiv(months, 12);
    const std::chrono::year_month_day_last last{std::chrono::year(static_cast<int>(year)) /
                                                std::chrono::month(static_cast<unsigned>(months - year * 12 + 1)) /
                                                std::chrono::last};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

Interval IntervalOf(const VARIANT& v) {
    static const std::pair<const char*, Interval> kIntervals[] = {
        {"YYYY", Interval::Year}, {"Q", Interval::Quarter}, {"M", Interval::Month},    {"Y", Interval::DayOfYear},
        {"D", Interval::Day},     {"W", Interval::Weekday}, {"WW", Interval::Week},    {"H", Interval::Hour},
        {"N", Interval::Minute},  {"S", Interval::Second},
    };
    const std::string name = UpperName(com::Bstr::FromUtf16(Text(v)).ToAnsi());
    for (const auto& [text, interval] : kIntervals) {
        if (name == text) return interval;
    }
    Fail(err::kInvalidCall);
}

// A first day of the week: 1 (Sunday) to 7, 0 for the system's.
int FirstDayOf(const std::vector<Variant>& args, std::size_t at) {
    const std::int32_t day = LongOr(args, at, kSunday);
    if (day < 0 || day > 7) Fail(err::kInvalidCall);
    return day == 0 ? kSunday : day;
}

// 1 (the week of 1 January), 2 (the first with four days), 3 (the first full week), 0 for
// the system's.
int FirstWeekOf(const std::vector<Variant>& args, std::size_t at) {
    const std::int32_t rule = LongOr(args, at, kFirstJan1);
    if (rule < 0 || rule > 3) Fail(err::kInvalidCall);
    return rule == 0 ? kFirstJan1 : rule;
}

// 1 to 7 counted from `firstDay` (1: Sunday); day zero was a Saturday.
int WeekdayOfDay(double dayNumber, int firstDay) {
    const auto day = static_cast<std::int64_t>(dayNumber);
    const int sundayBased = static_cast<int>(((day % 7) + 7 + 6) % 7);  // 0 for Sunday
    return (sundayBased - (firstDay - 1) + 7) % 7 + 1;
}

double WeekStart(double dayNumber, int firstDay) { return dayNumber - (WeekdayOfDay(dayNumber, firstDay) - 1); }

// The first day of week 1 of a year under a first-week rule.
double FirstWeekStart(int year, int firstDay, int rule) {
    const double january1 = com::DayNumber(year, 1, 1);
    switch (rule) {
    case 2: return WeekStart(january1 + 3, firstDay);
    case 3: return WeekStart(january1 + 6, firstDay);
    default: return WeekStart(january1, firstDay);
    }
}

// The week of the year; a day before week 1 is in the last week of the year before.
int WeekOfYear(const com::DateParts& parts, int firstDay, int rule) {
    double first = FirstWeekStart(parts.year, firstDay, rule);
    if (parts.dayNumber < first) first = FirstWeekStart(parts.year - 1, firstDay, rule);
    return static_cast<int>((WeekStart(parts.dayNumber, firstDay) - first) / 7) + 1;
}

Variant Integer(int value) { return Variant(static_cast<std::int16_t>(value)); }

std::string Padded(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

}  // namespace

Variant DateAdd(const std::vector<Variant>& args) {
    const Interval interval = IntervalOf(args[0].Raw());
    const std::int64_t count = Long(args[1].Raw());
    if (IsNullValue(args[2].Raw())) return Variant::Null();
    const double date = DateOf(args[2].Raw());
    const com::DateParts parts = com::SplitDate(date);
    const double timeOfDay = (parts.hour * 3600 + parts.minute * 60 + parts.second) / kSecondsPerDay;
    std::int64_t months = 0;
    switch (interval) {
    case Interval::Year: months = count * 12; break;
    case Interval::Quarter: months = count * 3; break;
    case Interval::Month: months = count; break;
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday: return MakeDate(ToLine(date) + static_cast<double>(count));
    case Interval::Week: return MakeDate(ToLine(date) + static_cast<double>(count) * 7);
    case Interval::Hour:
    case Interval::Minute:
    case Interval::Second: {
        const std::int64_t unit = interval == Interval::Hour ? 3600 : interval == Interval::Minute ? 60 : 1;
        return MakeDate(static_cast<double>(SecondsOf(date) + count * unit) / kSecondsPerDay);
    }
    }
    // Whole months keep the day, or the month's last day when it has fewer.
    const std::int64_t target = std::int64_t{parts.year} * 12 + parts.month - 1 + months;
    const double start = MonthStart(target);  // refuses a year out of range first
    const int day = std::min(parts.day, DaysInMonth(target));
    return MakeDate(start + day - 1 + timeOfDay);
}

Variant DateDiff(const std::vector<Variant>& args) {
    const Interval interval = IntervalOf(args[0].Raw());
    if (IsNullValue(args[1].Raw()) || IsNullValue(args[2].Raw())) return Variant::Null();
    const double from = DateOf(args[1].Raw());
    const double to = DateOf(args[2].Raw());
    const int firstDay = FirstDayOf(args, 3);
    FirstWeekOf(args, 4);
    const com::DateParts a = com::SplitDate(from);
    const com::DateParts b = com::SplitDate(to);
    const std::int64_t secondsA = SecondsOf(from);
    const std::int64_t secondsB = SecondsOf(to);
    std::int64_t difference = 0;
    switch (interval) {
    case Interval::Year: difference = b.year - a.year; break;
    case Interval::Quarter: difference = (b.year * 4 + (b.month - 1) / 3) - (a.year * 4 + (a.month - 1) / 3); break;
    case Interval::Month: difference = (b.year * 12 + b.month) - (a.year * 12 + a.month); break;
    case Interval::DayOfYear:
    case Interval::Day: difference = static_cast<std::int64_t>(b.dayNumber - a.dayNumber); break;
    // Whole weeks between the two days.
    case Interval::Weekday: difference = static_cast<std::int64_t>(b.dayNumber - a.dayNumber) / 7; break;
    // Starts of weeks passed.
    case Interval::Week:
        difference = static_cast<std::int64_t>(WeekStart(b.dayNumber, firstDay) - WeekStart(a.dayNumber, firstDay)) / 7;
        break;
    case Interval::Hour: difference = FloorDiv(secondsB, 3600) - FloorDiv(secondsA, 3600); break;
    case Interval::Minute: difference = FloorDiv(secondsB, 60) - FloorDiv(secondsA, 60); break;
    case Interval::Second: difference = secondsB - secondsA; break;
    }
    return Variant(static_cast<std::int32_t>(difference));
}

Variant DatePart(const std::vector<Variant>& args) {
    const Interval interval = IntervalOf(args[0].Raw());
    if (IsNullValue(args[1].Raw())) return Variant::Null();
    const double date = DateOf(args[1].Raw());
    const int firstDay = FirstDayOf(args, 2);
    const int rule = FirstWeekOf(args, 3);
    const com::DateParts parts = com::SplitDate(date);
    switch (interval) {
    case Interval::Year: return Integer(parts.year);
    case Interval::Quarter: return Integer((parts.month - 1) / 3 + 1);
    case Interval::Month: return Integer(parts.month);
    case Interval::DayOfYear: return Integer(static_cast<int>(parts.dayNumber - com::DayNumber(parts.year, 1, 1)) + 1);
    case Interval::Day: return Integer(parts.day);
    case Interval::Weekday: return Integer(WeekdayOfDay(parts.dayNumber, firstDay));
    case Interval::Week: return Integer(WeekOfYear(parts, firstDay, rule));
    case Interval::Hour: return Integer(parts.hour);
    case Interval::Minute: return Integer(parts.minute);
    case Interval::Second: return Integer(parts.second);
    }
    return {};
}

Variant DateSerial(const std::vector<Variant>& args) {
    for (const Variant& arg : args) {
        if (IsNullValue(arg.Raw())) return Variant::Null();
    }
    std::int64_t year = Converted(args[0].Raw(), com::VT_I2).I2();
    const std::int64_t month = Converted(args[1].Raw(), com::VT_I2).I2();
    const std::int64_t day = Converted(args[2].Raw(), com::VT_I2).I2();
    if (year >= 0 && year < 30) year += 2000;
    else if (year >= 30 && year < 100) year += 1900;
    // Months and days past their ends run on into the next month or year (and back).
    const std::int64_t months = year * 12 + month - 1;
    return MakeDate(MonthStart(months) + static_cast<double>(day - 1));
}

Variant TimeSerial(const std::vector<Variant>& args) {
    for (const Variant& arg : args) {
        if (IsNullValue(arg.Raw())) return Variant::Null();
    }
    const std::int64_t hour = Converted(args[0].Raw(), com::VT_I2).I2();
    const std::int64_t minute = Converted(args[1].Raw(), com::VT_I2).I2();
    const std::int64_t second = Converted(args[2].Raw(), com::VT_I2).I2();
    return MakeDate(static_cast<double>(hour * 3600 + minute * 60 + second) / kSecondsPerDay);
}

Variant DateValue(const VARIANT& value) {
    if (IsNullValue(value)) return Variant::Null();
    return Variant::FromDate(com::SplitDate(DateOf(value)).dayNumber);
}

Variant TimeValue(const VARIANT& value) {
    if (IsNullValue(value)) return Variant::Null();
    const com::DateParts parts = com::SplitDate(DateOf(value));
    return Variant::FromDate((parts.hour * 3600 + parts.minute * 60 + parts.second) / kSecondsPerDay);
}

Variant FieldOf(const VARIANT& value, DateField field) {
    if (IsNullValue(value)) return Variant::Null();
    const com::DateParts parts = com::SplitDate(DateOf(value));
    switch (field) {
    case DateField::Year: return Integer(parts.year);
    case DateField::Month: return Integer(parts.month);
    case DateField::Day: return Integer(parts.day);
    case DateField::Hour: return Integer(parts.hour);
    case DateField::Minute: return Integer(parts.minute);
    case DateField::Second: return Integer(parts.second);
    }
    return {};
}

Variant Weekday(const std::vector<Variant>& args) {
    if (IsNullValue(args[0].Raw())) return Variant::Null();
    const double date = DateOf(args[0].Raw());
    return Integer(WeekdayOfDay(com::SplitDate(date).dayNumber, FirstDayOf(args, 1)));
}

Variant WeekdayName(const std::vector<Variant>& args) {
    const std::int32_t weekday = Long(args[0].Raw());
    const bool abbreviate = !IsMissing(args, 1) && Converted(args[1].Raw(), com::VT_BOOL).Bool();
    const int firstDay = FirstDayOf(args, 2);
    if (weekday < 1 || weekday > 7) Fail(err::kInvalidCall);
    std::string name = kDayNames[(weekday - 1 + firstDay - 1) % 7];
    if (abbreviate) name.resize(3);
    return Variant(std::string_view(name));
}

Variant MonthName(const std::vector<Variant>& args) {
    const std::int32_t month = Long(args[0].Raw());
    const bool abbreviate = !IsMissing(args, 1) && Converted(args[1].Raw(), com::VT_BOOL).Bool();
    if (month < 1 || month > 12) Fail(err::kInvalidCall);
    std::string name = kMonthNames[month - 1];
    if (abbreviate) name.resize(3);
    return Variant(std::string_view(name));
}

Variant FormatDateTime(const std::vector<Variant>& args) {
    if (IsNullValue(args[0].Raw())) Fail(err::kTypeMismatch);
    const double date = DateOf(args[0].Raw());
    const std::int32_t format = LongOr(args, 1, 0);
    const com::DateParts parts = com::SplitDate(date);
    std::string text;
    switch (format) {
    case 0: text = com::FormatDate(date); break;
    case 1:
        text = std::string(kDayNames[WeekdayOfDay(parts.dayNumber, kSunday) - 1]) + ", " + kMonthNames[parts.month - 1] +
               " " + std::to_string(parts.day) + ", " + std::to_string(parts.year);
        break;
    case 2: text = Padded(parts.month) + "/" + Padded(parts.day) + "/" + Padded(parts.year % 100); break;
    case 3: text = Padded(parts.hour) + ":" + Padded(parts.minute) + ":" + Padded(parts.second); break;
    case 4: text = Padded(parts.hour) + ":" + Padded(parts.minute); break;
    default: Fail(err::kInvalidCall);
    }
    return Variant(std::string_view(text));
}

bool IsDateValue(const VARIANT& value) {
    if (value.vt == com::VT_DATE) return true;
    if (value.vt != com::VT_BSTR) return false;
    return com::ParseDateText(com::BstrView(value.bstrVal)).has_value();
}

}  // namespace orv::script::vbs
