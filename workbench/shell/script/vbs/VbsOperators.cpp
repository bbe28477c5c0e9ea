#include "workbench/shell/script/vbs/VbsOperators.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/VariantConvert.h"
#include "workbench/shell/script/vbs/VbsEngine.h"
#include "workbench/shell/script/vbs/VbsValues.h"

namespace orv::script::vbs {

namespace {

using com::VARIANT;
using com::Variant;

// Ranks of numeric results; a wider operand makes the wider result. Single, Currency and
// Date widen by their own rules (WideArithmetic).
enum class Rank { Boolean, Integer, Long, Single, Double, Currency, Date };

bool IsText(const VARIANT& v) { return v.vt == com::VT_BSTR; }
bool IsNull(const VARIANT& v) { return v.vt == com::VT_NULL; }

// The value as a Double, none when it reads as no number.
std::optional<double> ReadNumber(const VARIANT& v) {
    Variant converted;
    if (Failed(com::VariantChangeType(converted.Out(), &v, 0, com::VT_R8))) return std::nullopt;
    return converted.Raw().dblVal;
}

double TextNumber(const VARIANT& v) {
    const std::optional<double> number = ReadNumber(v);
    if (!number) Fail(err::kTypeMismatch);
    return *number;
}

// A plain value as a number and its rank; text reads as a Double.
struct Number {
    Rank rank;
    double value;
};

Number NumberOf(const VARIANT& v) {
    switch (v.vt) {
    case com::VT_EMPTY: return {Rank::Integer, 0};
    case com::VT_BOOL: return {Rank::Boolean, v.boolVal != com::VARIANT_FALSE ? -1.0 : 0.0};
    case com::VT_UI1: return {Rank::Integer, static_cast<double>(v.bVal)};
    case com::VT_I2: return {Rank::Integer, static_cast<double>(v.iVal)};
    case com::VT_I4: return {Rank::Long, static_cast<double>(v.lVal)};
    case com::VT_R4: return {Rank::Single, static_cast<double>(v.fltVal)};
    case com::VT_R8: return {Rank::Double, v.dblVal};
    case com::VT_CY: return {Rank::Currency, static_cast<double>(v.cyVal.int64) / com::kCurrencyScale};
    case com::VT_DATE: return {Rank::Date, v.date};
    case com::VT_BSTR: return {Rank::Double, TextNumber(v)};
    case com::VT_DISPATCH:
    case com::VT_UNKNOWN: Fail(err::kObjectRequired);
    default: return {Rank::Double, TextNumber(v)};
    }
}

// An integer result in the narrowest type its rank allows, widening on overflow.
Variant Whole(Rank rank, std::int64_t value) {
    if (rank <= Rank::Integer && value >= INT16_MIN && value <= INT16_MAX) return Variant(static_cast<std::int16_t>(value));
    if (value >= INT32_MIN && value <= INT32_MAX) return Variant(static_cast<std::int32_t>(value));
    return Variant(static_cast<double>(value));
}

Variant Real(double value) {
    if (!std::isfinite(value)) Fail(err::kOverflow);
    return Variant(value);
}

// Rounds half to even into a Long, as the integer operators take their operands.
std::int32_t ToLong(double value) {
    const double rounded = std::nearbyint(value);
    if (!(rounded >= INT32_MIN && rounded <= INT32_MAX)) Fail(err::kOverflow);
    return static_cast<std::int32_t>(rounded);
}

// A value as runtime text without a round trip through 8 bits; `keep` holds a converted copy.
std::u16string_view TextUnits(const VARIANT& v, Variant& keep) {
    switch (v.vt) {
    case com::VT_EMPTY:
    case com::VT_NULL: return {};
    case com::VT_BSTR: return com::BstrView(v.bstrVal);
    case com::VT_DISPATCH:
    case com::VT_UNKNOWN: Fail(err::kObjectRequired);
    default:
        if (Failed(com::VariantChangeType(keep.Out(), &v, com::VARIANT_ALPHABOOL, com::VT_BSTR))) Fail(err::kTypeMismatch);
        return com::BstrView(keep.Raw().bstrVal);
    }
}

Variant Joined(const VARIANT& a, const VARIANT& b) {
    Variant keepA;
    Variant keepB;
    const std::u16string_view left = TextUnits(a, keepA);
    const std::u16string_view right = TextUnits(b, keepB);
    if (left.size() + right.size() > kMaxStringLength) Fail(err::kOutOfMemory);
    const auto length = static_cast<std::uint32_t>(left.size() + right.size());
    com::BSTR text = com::SysAllocStringLen(nullptr, length);
    if (!text) Fail(err::kOutOfMemory);
    std::copy(left.begin(), left.end(), text);
    std::copy(right.begin(), right.end(), text + left.size());
    com::VARIANT raw{};
    raw.vt = com::VT_BSTR;
    raw.bstrVal = text;
    return Variant::Adopt(raw);
}

// Room for the product of two Currency amounts before it is scaled back.
__extension__ typedef __int128 Int128;

// A number as Currency's ten-thousandths, rounded half to even; Overflow past its range.
std::int64_t Scaled(const VARIANT& v, const Number& n) {
    if (v.vt == com::VT_CY) return v.cyVal.int64;
    const auto scaled = com::CurrencyOfNumber(n.value);
    if (!scaled) Fail(err::kOverflow);
    return *scaled;
}

Variant CurrencyResult(Int128 scaled) {
    if (scaled < INT64_MIN || scaled > INT64_MAX) Fail(err::kOverflow);
    return Variant::FromCurrency(static_cast<std::int64_t>(scaled));
}

// The product of two Currency amounts, back at four decimals, rounded half to even.
Variant CurrencyProduct(std::int64_t a, std::int64_t b) {
    const Int128 product = static_cast<Int128>(a) * b;
    Int128 quotient = product / com::kCurrencyScale;
    const Int128 remainder = product % com::kCurrencyScale;
    const Int128 twice = (remainder < 0 ? -remainder : remainder) * 2;
    if (twice > com::kCurrencyScale || (twice == com::kCurrencyScale && (quotient & 1) != 0)) {
        quotient += product < 0 ? -1 : 1;
    }
    return CurrencyResult(quotient);
}

// A Single result, or a Double when it does not fit one.
Variant SingleOrDouble(double value) {
    if (!std::isfinite(value)) Fail(err::kOverflow);
    if (std::fabs(value) > std::numeric_limits<float>::max()) return Variant(value);
    return Variant::FromSingle(static_cast<float>(value));
}

// A Date result, or a Double when it leaves the range of Dates.
Variant DateOrDouble(double value) {
    if (!std::isfinite(value)) Fail(err::kOverflow);
    if (value >= com::kMinDate && value < com::kMaxDate) return Variant::FromDate(value);
    return Variant(value);
}

// + - * / with a Single, Currency or Date operand. Addition ranks Single < Double < Currency,
// multiplication Single < Currency < Double; a Date with + or - gives a Date (two Dates
// subtracted give their distance in days as a Double), with * or / a Double; a Single with
// a Long widens to a Double.
Variant WideArithmetic(Op op, const VARIANT& a, const VARIANT& b, const Number& x, const Number& y) {
    const auto either = [&](Rank rank) { return x.rank == rank || y.rank == rank; };
    const bool singleWithLong = either(Rank::Single) && either(Rank::Long);
    const double sum = op == Op::Add ? x.value + y.value : x.value - y.value;
    switch (op) {
    case Op::Add:
    case Op::Sub:
        if (either(Rank::Date)) {
            if (op == Op::Sub && x.rank == Rank::Date && y.rank == Rank::Date) return Real(sum);
            return DateOrDouble(sum);
        }
        if (either(Rank::Currency)) {
            const Int128 l = Scaled(a, x);
            const Int128 r = Scaled(b, y);
            return CurrencyResult(op == Op::Add ? l + r : l - r);
        }
        if (either(Rank::Double) || singleWithLong) return Real(sum);
        return SingleOrDouble(sum);
    case Op::Mul:
        if (either(Rank::Date) || either(Rank::Double)) return Real(x.value * y.value);
        if (either(Rank::Currency)) return CurrencyProduct(Scaled(a, x), Scaled(b, y));
        if (singleWithLong) return Real(x.value * y.value);
        return SingleOrDouble(x.value * y.value);
    default:  // Div
        if (y.value == 0) Fail(x.value == 0 ? err::kOverflow : err::kDivisionByZero);
        if (std::max(x.rank, y.rank) == Rank::Single && !singleWithLong) return SingleOrDouble(x.value / y.value);
        return Real(x.value / y.value);
    }
}

Variant Arithmetic(Op op, const VARIANT& a, const VARIANT& b) {
    const Number x = NumberOf(a);
    const Number y = NumberOf(b);
    Rank rank = std::max(x.rank, y.rank);
    const bool wide = (x.rank >= Rank::Single && x.rank != Rank::Double) ||
                      (y.rank >= Rank::Single && y.rank != Rank::Double);
    if (wide && (op == Op::Add || op == Op::Sub || op == Op::Mul || op == Op::Div)) {
        return WideArithmetic(op, a, b, x, y);
    }
    if (rank > Rank::Long) rank = Rank::Double;
    // Boolean results of arithmetic are Integers: True + True is -2.
    if (rank == Rank::Boolean) rank = Rank::Integer;
    switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul: {
        if (rank == Rank::Double) {
            return Real(op == Op::Add ? x.value + y.value : op == Op::Sub ? x.value - y.value : x.value * y.value);
        }
        const auto l = static_cast<std::int64_t>(x.value);
        const auto r = static_cast<std::int64_t>(y.value);
        return Whole(rank, op == Op::Add ? l + r : op == Op::Sub ? l - r : l * r);
    }
    case Op::Div:
        if (y.value == 0) Fail(x.value == 0 ? err::kOverflow : err::kDivisionByZero);
        return Real(x.value / y.value);
    case Op::IntDiv:
    case Op::Mod: {
        const std::int64_t l = ToLong(x.value);
        const std::int64_t r = ToLong(y.value);
        if (r == 0) Fail(err::kDivisionByZero);
        if (rank == Rank::Double) rank = Rank::Long;
        return Whole(rank, op == Op::IntDiv ? l / r : l % r);
    }
    case Op::Pow: return Real(std::pow(x.value, y.value));
    default: Fail(err::kTypeMismatch);
    }
}

std::string TextOf(const VARIANT& v) {
    switch (v.vt) {
    case com::VT_EMPTY:
    case com::VT_NULL: return {};
    case com::VT_BSTR: return com::AnsiFromBstr(v.bstrVal);
    case com::VT_DISPATCH:
    case com::VT_UNKNOWN: Fail(err::kObjectRequired);
    default: {
        Variant text;
        if (Failed(com::VariantChangeType(text.Out(), &v, com::VARIANT_ALPHABOOL, com::VT_BSTR))) Fail(err::kTypeMismatch);
        return text.Ansi();
    }
    }
}

// -1, 0 or 1; text against text compares the characters, anything else as numbers, except
// that a number is less than text that reads as no number.
int Compare(const VARIANT& a, const VARIANT& b) {
    const bool textA = IsText(a) || a.vt == com::VT_EMPTY;
    const bool textB = IsText(b) || b.vt == com::VT_EMPTY;
    if (textA && textB && (IsText(a) || IsText(b))) {
        const auto left = com::BstrView(IsText(a) ? a.bstrVal : nullptr);
        const auto right = com::BstrView(IsText(b) ? b.bstrVal : nullptr);
        const int order = left.compare(right);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    if (a.vt == com::VT_CY && b.vt == com::VT_CY) {
        return a.cyVal.int64 < b.cyVal.int64 ? -1 : a.cyVal.int64 > b.cyVal.int64 ? 1 : 0;
    }
    double x = 0;
    double y = 0;
    if (IsText(a) != IsText(b)) {
        // Read once; text that reads as no number decides alone, before the other side is read.
        const std::optional<double> text = ReadNumber(IsText(a) ? a : b);
        if (!text) return IsText(a) ? 1 : -1;
        x = IsText(a) ? *text : NumberOf(a).value;
        y = IsText(b) ? *text : NumberOf(b).value;
    } else {
        x = NumberOf(a).value;
        y = NumberOf(b).value;
    }
    return x < y ? -1 : x > y ? 1 : 0;
}

// Operands of the logical operators: Booleans stay Booleans, anything else is a Long's bits.
struct Bits {
    Rank rank;
    std::int32_t value;
};

Bits BitsOf(const VARIANT& v) {
    const Number number = NumberOf(v);
    return {number.rank, ToLong(number.value)};
}

Variant Logical(Rank rank, std::int32_t value) {
    if (rank == Rank::Boolean) return Variant(value != 0);
    return Whole(rank == Rank::Double ? Rank::Long : rank, value);
}

std::int32_t Apply(Op op, std::int32_t l, std::int32_t r) {
    switch (op) {
    case Op::And: return l & r;
    case Op::Or: return l | r;
    case Op::Xor: return l ^ r;
    case Op::Eqv: return ~(l ^ r);
    default: return ~l | r;  // Imp
    }
}

// Null with a logical operator: a known operand can still decide the result (Null And False
// is False, Null Or True is True, False Imp Null is True).
Variant LogicalWithNull(Op op, const VARIANT& a, const VARIANT& b) {
    const bool nullA = IsNull(a);
    const VARIANT& known = nullA ? b : a;
    if (IsNull(known)) return Variant::Null();
    const Bits bits = BitsOf(known);
    switch (op) {
    case Op::And:
        if (bits.value == 0) return Logical(bits.rank, 0);
        break;
    case Op::Or:
        if (bits.value == -1) return Logical(bits.rank, -1);
        break;
    case Op::Imp:
        if ((nullA && bits.value == -1) || (!nullA && bits.value == 0)) return Logical(bits.rank, -1);
        break;
    default: break;
    }
    return Variant::Null();
}

}  // namespace

Variant Unary(Op op, const VARIANT& value) {
    if (IsNull(value)) return Variant::Null();
    if (op == Op::Not) {
        const Bits bits = BitsOf(value);
        return Logical(bits.rank, ~bits.value);
    }
    const Number number = NumberOf(value);
    switch (number.rank) {
    case Rank::Double: return Real(-number.value);
    case Rank::Single: return Variant::FromSingle(-value.fltVal);
    case Rank::Date: return DateOrDouble(-number.value);
    case Rank::Currency: return CurrencyResult(-static_cast<Int128>(value.cyVal.int64));
    default: break;
    }
    return Whole(number.rank == Rank::Boolean ? Rank::Integer : number.rank, -static_cast<std::int64_t>(number.value));
}

Variant Binary(Op op, const VARIANT& a, const VARIANT& b) {
    switch (op) {
    case Op::Concat: {
        if (IsNull(a) && IsNull(b)) return Variant::Null();
        return Joined(a, b);
    }
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Gt:
    case Op::Le:
    case Op::Ge: {
        if (IsNull(a) || IsNull(b)) return Variant::Null();
        const int order = Compare(a, b);
        switch (op) {
        case Op::Eq: return Variant(order == 0);
        case Op::Ne: return Variant(order != 0);
        case Op::Lt: return Variant(order < 0);
        case Op::Gt: return Variant(order > 0);
        case Op::Le: return Variant(order <= 0);
        default: return Variant(order >= 0);
        }
    }
    case Op::And:
    case Op::Or:
    case Op::Xor:
    case Op::Eqv:
    case Op::Imp: {
        if (IsNull(a) || IsNull(b)) return LogicalWithNull(op, a, b);
        const Bits x = BitsOf(a);
        const Bits y = BitsOf(b);
        return Logical(std::max(x.rank, y.rank), Apply(op, x.value, y.value));
    }
    default: break;
    }
    if (IsNull(a) || IsNull(b)) return Variant::Null();
    // Two texts, or a text and Empty, add as text: "1" + "1" is "11", "1" + 1 is 2.
    if (op == Op::Add && (IsText(a) || IsText(b)) && (IsText(a) || a.vt == com::VT_EMPTY) &&
        (IsText(b) || b.vt == com::VT_EMPTY)) {
        return Joined(a, b);
    }
    return Arithmetic(op, a, b);
}

bool Truth(const VARIANT& value) {
    switch (value.vt) {
    case com::VT_NULL:
    case com::VT_EMPTY: return false;
    case com::VT_BOOL: return value.boolVal != com::VARIANT_FALSE;
    case com::VT_BSTR: {
        Variant converted;
        if (Failed(com::VariantChangeType(converted.Out(), &value, 0, com::VT_BOOL))) Fail(err::kTypeMismatch);
        return converted.Bool();
    }
    default: return NumberOf(value).value != 0;
    }
}

double ToDouble(const VARIANT& value) {
    if (IsNull(value)) Fail(err::kInvalidNull);
    return NumberOf(value).value;
}

std::string ToText(const VARIANT& value) { return TextOf(value); }

void AppendText(VARIANT& text, const VARIANT& piece) {
    Variant keep;
    const std::u16string_view more = TextUnits(piece, keep);
    if (com::SysStringLen(text.bstrVal) + more.size() > kMaxStringLength) Fail(err::kOutOfMemory);
    if (!com::AppendToBstr(text.bstrVal, more)) Fail(err::kOutOfMemory);
}

}  // namespace orv::script::vbs
