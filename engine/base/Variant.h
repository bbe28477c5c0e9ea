#pragma once
// A small tagged value for settings read from XML: the reader's default says which kind
// the stored text is converted to, and the result comes back in that kind.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orv {

enum class VariantKind : std::uint8_t {
    Empty,
    Null,
    Text,
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Bool,
    Single,    // reals and currency: carried by the trace's value records, not read from text
    Double,
    Currency,
};

class Variant final {
public:
    Variant() = default;  // Empty
    Variant(const char* text) : m_kind(VariantKind::Text), m_value(std::string(text)) {}
    Variant(std::string text) : m_kind(VariantKind::Text), m_value(std::move(text)) {}
    Variant(bool flag) : m_kind(VariantKind::Bool), m_value(flag) {}
    Variant(std::int8_t v) : m_kind(VariantKind::Int8), m_value(std::int64_t{v}) {}
    Variant(std::uint8_t v) : m_kind(VariantKind::UInt8), m_value(std::int64_t{v}) {}
    Variant(std::int16_t v) : m_kind(VariantKind::Int16), m_value(std::int64_t{v}) {}
    Variant(std::uint16_t v) : m_kind(VariantKind::UInt16), m_value(std::int64_t{v}) {}
    Variant(std::int32_t v) : m_kind(VariantKind::Int32), m_value(std::int64_t{v}) {}
    Variant(std::uint32_t v) : m_kind(VariantKind::UInt32), m_value(std::int64_t{v}) {}

    static Variant Null();
    // A real of the kind given: Single, Double or Currency (std::invalid_argument otherwise).
    static Variant Real(double value, VariantKind kind = VariantKind::Double);

    VariantKind Kind() const { return m_kind; }
    bool IsEmpty() const { return m_kind == VariantKind::Empty; }
    bool IsNull() const { return m_kind == VariantKind::Null; }
    bool IsInteger() const;

    // Accessors for the value's own kind; asking for another kind throws
    // std::bad_variant_access (a caller error: the caller chose the default's kind).
    const std::string& Text() const { return std::get<std::string>(m_value); }
    std::int64_t Int() const { return std::get<std::int64_t>(m_value); }
    bool Bool() const { return std::get<bool>(m_value); }
    double RealValue() const { return std::get<double>(m_value); }

    // The text converted to the kind: text as it stands; an integer as optional sign and
    // decimal digits, "$" and hexadecimal digits, or "True"/"False" (1/0) in any letter
    // case, within the kind's range; a boolean as "True"/"False" in any letter case or a
    // number (0 false, else true). An empty text converts to Text only; nothing converts
    // to Empty or Null. Nothing when the text does not convert.
    static std::optional<Variant> FromText(std::string_view text, VariantKind kind);

    bool operator==(const Variant&) const = default;

private:
    VariantKind m_kind = VariantKind::Empty;
    std::variant<std::monostate, std::string, std::int64_t, bool, double> m_value;
};

// Compares ASCII letters without regard to case; other bytes must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// Which integer texts ParseInteger accepts besides optional sign and decimal digits.
struct IntegerSyntax {
    bool leadingBlanks = false;
    bool signOnHex = false;
    bool cStylePrefixes = false;  // "x", "X", "0x", "0X" besides "$"
};

// A 32-bit integer text: decimal within the signed 32-bit range, or at most 32 bits of
// hexadecimal after a prefix, taken as their two's-complement value ("$FFFFFFFF" is -1).
// Nothing on any other character, an empty text, or a value out of range.
std::optional<std::int32_t> ParseInt32(std::string_view text, IntegerSyntax syntax);

}  // namespace orv
