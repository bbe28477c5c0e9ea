#pragma once
// FormatNumber, FormatCurrency and FormatPercent in the C locale: "." before the decimals, no
// grouping unless the call asks for it (then "," between groups of three), 2 decimals by
// default, a leading zero before the point and a minus sign for negative numbers unless the
// call says otherwise; the C locale names no currency, so FormatCurrency writes "$" before
// the digits. Digits round half away from zero at the decimals asked for, from the number as
// it was written ("2.675" gives "2.68").
//
// Each takes the call's arguments (their count already checked) and throws OperatorError.
#include <vector>

#include "platform/com/Variant.h"

namespace orv::script::vbs {

enum class NumberStyle { Number, Currency, Percent };

com::Variant FormatAs(NumberStyle style, const std::vector<com::Variant>& args);

}  // namespace orv::script::vbs
