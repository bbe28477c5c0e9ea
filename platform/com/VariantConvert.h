#pragma once
// The conversion rules behind VariantChangeType, apart from the owner type.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/Variant.h"

namespace orv::com {

// A view of the value behind one level of reference (the caller keeps ownership). E_POINTER
// for a null reference, DISP_E_BADVARTYPE for an unknown tag, DISP_E_TYPEMISMATCH for a
// reference to a reference.
HRESULT ReadThroughReference(const VARIANT& source, VARIANT& plain);

// `target` (empty on entry) receives an owned value of `type`.
HRESULT ConvertValue(const VARIANT& source, std::uint16_t flags, VARTYPE type, VARIANT& target);

// A number written as text: blanks around, a sign, digits with one decimal point, an
// exponent; nothing else.
std::optional<double> ParseNumberText(std::u16string_view text);

// The range of Dates: 1 January 100 up to the end of 31 December 9999.
inline constexpr double kMinDate = -657434.0;
inline constexpr double kMaxDate = 2958466.0;

// A Date's calendar day and time of day, the time rounded to the second (a time that rounds
// to midnight is the next day's). `dayNumber` is the whole days since day zero. The date must
// lie in the range of Dates (kMinDate, kMaxDate).
struct DateParts {
    int year, month, day, hour, minute, second;
    double dayNumber;
};
DateParts SplitDate(double date);
// The Date of midnight of a valid calendar day.
double DayNumber(int year, int month, int day);

// A Date as the C locale's short forms: "MM/DD/YY", "HH:MM:SS", both with a blank between
// when the value has a date and a time of day; midnight of day 0 is "00:00:00".
std::string FormatDate(double date);
// A date, a time of day, or a date, a blank and a time, as a Date. A date is month, day and
// year ("1/31/2026", "1-31-26"), year first when it has more than two digits
// ("2026-01-31"), or with the month as its name or first three letters ("January 31, 2026",
// "31 Jan 2026"); two-digit years 30 to 99 are the 1900s, others the 2000s. A time is
// "H:MM" or "H:MM:SS", then perhaps AM or PM.
std::optional<double> ParseDateText(std::u16string_view text);

// Up to 15 significant digits, no trailing zeros, exponent form "1E+20" outside the range
// that plain digits show.
std::string FormatReal(double value);
// A Single the same way with up to 7 significant digits.
std::string FormatSingle(float value);
// A Currency of `scaled` ten-thousandths: its digits without trailing zeros ("1.5", "-0.0001").
std::string FormatCurrency(std::int64_t scaled);
// A number as Currency's ten-thousandths, rounded half to even; nothing past its range.
std::optional<std::int64_t> CurrencyOfNumber(double number);

}  // namespace orv::com
