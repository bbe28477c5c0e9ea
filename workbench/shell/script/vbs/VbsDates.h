#pragma once
// The language's date functions over the runtime's Dates (days since 30 December 1899 as a
// Double, the time of day in the fraction; before day zero the fraction still counts
// forward from midnight). Dates run from 1 January 100 to 31 December 9999; a result outside
// is "Invalid procedure call or argument". Times round to the second. Where a function asks
// the system for the first day of the week or of the year, the C locale's answer is Sunday
// and the week of 1 January.
//
// Each function takes the call's arguments (their count already checked) and throws
// OperatorError.
#include <vector>

#include "platform/com/Variant.h"

namespace orv::script::vbs {

enum class DateField { Year, Month, Day, Hour, Minute, Second };

com::Variant DateAdd(const std::vector<com::Variant>& args);
com::Variant DateDiff(const std::vector<com::Variant>& args);
com::Variant DatePart(const std::vector<com::Variant>& args);
com::Variant DateSerial(const std::vector<com::Variant>& args);
com::Variant TimeSerial(const std::vector<com::Variant>& args);
// The day of a Date, or its time of day.
com::Variant DateValue(const com::VARIANT& value);
com::Variant TimeValue(const com::VARIANT& value);
com::Variant FieldOf(const com::VARIANT& value, DateField field);
com::Variant Weekday(const std::vector<com::Variant>& args);
com::Variant WeekdayName(const std::vector<com::Variant>& args);
com::Variant MonthName(const std::vector<com::Variant>& args);
// vbGeneralDate (as CStr), vbLongDate ("Saturday, January 31, 2026"), vbShortDate
// ("01/31/26"), vbLongTime ("10:05:00") and vbShortTime ("10:05").
com::Variant FormatDateTime(const std::vector<com::Variant>& args);
// A Date, or text that reads as one.
bool IsDateValue(const com::VARIANT& value);

}  // namespace orv::script::vbs
