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

// Up to 15 significant digits, no trailing zeros, exponent form "1E+20" outside the range
// that plain digits show.
std::string FormatReal(double value);

}  // namespace orv::com
