#include "workbench/shell/script/vbs/VbsOperators.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "workbench/shell/script/vbs/VbsEngine.h"

namespace orv::script::vbs {

namespace {

using com::VARIANT;
using com::Variant;

// Ranks of numeric results; a wider operand makes the wider result.
enum class Rank { Boolean, Integer, Long, Double };

[[noreturn]] void Fail(std::int32_t number) { throw OperatorError{number}; }

bool IsText(const VARIANT& v) { return v.vt == com::VT_BSTR; }
bool IsNull(const VARIANT& v) { return v.vt == com::VT_NULL; }

double TextNumber(const VARIANT& v) {
    Variant converted;
    if (Failed(com::VariantChangeType(converted.Out(), &v, 0, com::VT_R8))) Fail(err::kTypeMismatch);
    return converted.Raw().dblVal;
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
    case com::VT_R8: return {Rank::Double, v.dblVal};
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

// Dates compare and show as text, but the subset has no arithmetic on them.
void RefuseDate(const VARIANT& v) {
    if (v.vt == com::VT_DATE) throw OperatorError{err::kTypeMismatch, "Date arithmetic is not supported"};
}

Variant Arithmetic(Op op, const VARIANT& a, const VARIANT& b) {
    RefuseDate(a);
    RefuseDate(b);
    const Number x = NumberOf(a);
    const Number y = NumberOf(b);
    Rank rank = std::max(x.rank, y.rank);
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

// -1, 0 or 1; text against text compares the characters, anything else as numbers.
int Compare(const VARIANT& a, const VARIANT& b) {
    const bool textA = IsText(a) || a.vt == com::VT_EMPTY;
    const bool textB = IsText(b) || b.vt == com::VT_EMPTY;
    if (textA && textB && (IsText(a) || IsText(b))) {
        const auto left = com::BstrView(IsText(a) ? a.bstrVal : nullptr);
        const auto right = com::BstrView(IsText(b) ? b.bstrVal : nullptr);
        const int order = left.compare(right);
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    const double x = NumberOf(a).value;
    const double y = NumberOf(b).value;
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
    RefuseDate(value);
    const Number number = NumberOf(value);
    if (number.rank == Rank::Double) return Real(-number.value);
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

}  // namespace orv::script::vbs
