/*
 * Converts setting texts into tagged values and 32-bit integers. ParseInteger does the shared work
 * in 64 bits: it strips blanks, sign and prefix as the syntax allows, then gathers digits under a
 * limit. FromText and ParseInt32 then narrow that result to the wanted kind, and a text that does
 * not fit gives an empty optional, not an exception.
 */
#include "engine/base/Variant.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

namespace orv {
namespace {

struct ParsedInteger {
    std::int64_t value = 0;  // hexadecimal: the unsigned value, at most 0xFFFFFFFF
    bool hex = false;
};

constexpr std::uint64_t kMaxHex = 0xFFFFFFFFu;            // the platform reads 32-bit values
constexpr std::uint64_t kMaxDecimalMagnitude = 1ull << 63;  // fits -2^63 when negative

int DigitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strips a hexadecimal prefix; true when one was there.
bool TakeHexPrefix(std::string_view& text, bool cStylePrefixes) {
    if (text.starts_with('$')) {
        text.remove_prefix(1);
        return true;
    }
    if (!cStylePrefixes) return false;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        return true;
    }
    if (text.starts_with('x') || text.starts_with('X')) {
        text.remove_prefix(1);
        return true;
    }
    return false;
}

// The order is fixed: blanks, sign, prefix, digits. A blank after the sign, as in "- 5", is
// therefore refused as a bad digit.
std::optional<ParsedInteger> ParseInteger(std::string_view text, IntegerSyntax syntax) {
    if (syntax.leadingBlanks) {
        const auto first = text.find_first_not_of(' ');
        text.remove_prefix(first == std::string_view::npos ? text.size() : first);
    }
    bool negative = false;
    std::string_view rest = text;
    if (rest.starts_with('-') || rest.starts_with('+')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    const bool hasSign = rest.size() != text.size();
    const bool hex = TakeHexPrefix(rest, syntax.cStylePrefixes);
    // "-$10" passes only with signOnHex; the parsed value is then negative although hex is set.
    if (hex && hasSign && !syntax.signOnHex) return std::nullopt;
    // Refuses texts with nothing left to read, such as "", "-" and "$".
    if (rest.empty()) return std::nullopt;

    const std::uint64_t limit = hex ? kMaxHex : kMaxDecimalMagnitude;
    const std::uint64_t base = hex ? 16 : 10;
    std::uint64_t magnitude = 0;
    for (const char c : rest) {
        const int digit = DigitValue(c, hex);
        if (digit < 0) return std::nullopt;
        // Tests before multiplying, so magnitude cannot wrap. For hexadecimal, 0x10000000 followed
        // by another 0 exceeds (0xFFFFFFFF - 0) / 16 = 0x0FFFFFFF and is refused. The limit is on
        // the value, so leading zeros do not count against it.
        if (magnitude > (limit - static_cast<std::uint64_t>(digit)) / base) return std::nullopt;
        magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
    }
    // The shared decimal limit admits 2^63, which is valid only with a minus sign; without one it
    // does not fit a signed 64-bit value.
    if (!hex && !negative && magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    // Two's-complement negation keeps -2^63 representable.
    const std::uint64_t bits = negative ? (~magnitude + 1) : magnitude;
    return ParsedInteger{static_cast<std::int64_t>(bits), hex};
}

std::optional<bool> ParseBoolText(std::string_view text) {
    if (EqualsIgnoringCase(text, "True")) return true;
    if (EqualsIgnoringCase(text, "False")) return false;
    return std::nullopt;
}

struct IntRange {
    VariantKind kind;
    std::int64_t min;
    std::int64_t max;
};

// The integer kinds and their limits. FindIntRange also serves as the test for whether a kind is
// an integer at all, so a kind missing here is treated as not convertible.
constexpr std::array<IntRange, 6> kIntRanges{{
    {VariantKind::Int8, std::numeric_limits<std::int8_t>::min(), std::numeric_limits<std::int8_t>::max()},
    {VariantKind::UInt8, 0, std::numeric_limits<std::uint8_t>::max()},
    {VariantKind::Int16, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()},
    {VariantKind::UInt16, 0, std::numeric_limits<std::uint16_t>::max()},
    {VariantKind::Int32, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
    {VariantKind::UInt32, 0, std::numeric_limits<std::uint32_t>::max()},
}};

const IntRange* FindIntRange(VariantKind kind) {
    const auto it = std::ranges::find(kIntRanges, kind, &IntRange::kind);
    return it == kIntRanges.end() ? nullptr : &*it;
}

// The value a text gives for an integer kind, before the range check.
std::optional<std::int64_t> IntegerOfText(std::string_view text, VariantKind kind) {
    // A flag word counts as 1 or 0 for every integer kind, so "true" read as UInt8 gives 1.
    if (const auto flag = ParseBoolText(text)) return *flag ? 1 : 0;
    const auto parsed = ParseInteger(text, IntegerSyntax{});
    if (!parsed) return std::nullopt;
    // Only Int32 reads hexadecimal as a bit pattern: "$FFFFFFFF" is -1 there but 4294967295 for
    // UInt32. For Int16, "$FFFF" stays 65535 and then fails the range check.
    if (parsed->hex && kind == VariantKind::Int32) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(parsed->value));
    }
    return parsed->value;
}

// The cast selects the constructor, and the constructor sets the kind. The value must already be
// within the kind's range, or the cast would change it silently.
Variant MakeInteger(VariantKind kind, std::int64_t v) {
    switch (kind) {
    case VariantKind::Int8: return Variant(static_cast<std::int8_t>(v));
    case VariantKind::UInt8: return Variant(static_cast<std::uint8_t>(v));
    case VariantKind::Int16: return Variant(static_cast<std::int16_t>(v));
    case VariantKind::UInt16: return Variant(static_cast<std::uint16_t>(v));
    case VariantKind::UInt32: return Variant(static_cast<std::uint32_t>(v));
    default: return Variant(static_cast<std::int32_t>(v));
    }
}

}  // namespace

// The value stays unset as in an empty variant; only the kind differs, which is enough to make the
// two compare unequal.
Variant Variant::Null() {
    Variant v;
    v.m_kind = VariantKind::Null;
    return v;
}

Variant Variant::Real(double value, VariantKind kind) {
    if (kind != VariantKind::Single && kind != VariantKind::Double && kind != VariantKind::Currency) {
        throw std::invalid_argument("Variant::Real needs a real kind");
    }
    Variant v;
    v.m_kind = kind;
    // Stored as a double for all three kinds, so a Single is not rounded to float precision.
    v.m_value = value;
    return v;
}

bool Variant::IsInteger() const {
    return FindIntRange(m_kind) != nullptr;
}

std::optional<Variant> Variant::FromText(std::string_view text, VariantKind kind) {
    // Must come before the empty check, because an empty text is a valid Text value.
    if (kind == VariantKind::Text) return Variant(std::string(text));
    if (text.empty()) return std::nullopt;
    if (kind == VariantKind::Bool) {
        if (const auto flag = ParseBoolText(text)) return Variant(*flag);
        const auto parsed = ParseInteger(text, IntegerSyntax{});
        if (!parsed) return std::nullopt;
        // Every nonzero number is true, including "-1" and "$10".
        return Variant(parsed->value != 0);
    }
    const IntRange* range = FindIntRange(kind);
    // Leaves out Empty, Null and the real kinds, which have no entry in the range table.
    if (range == nullptr) return std::nullopt;
    const auto value = IntegerOfText(text, kind);
    // "256" for UInt8 parses but exceeds 255, so it gives nothing instead of wrapping to 0.
    if (!value || *value < range->min || *value > range->max) return std::nullopt;
    return MakeInteger(kind, *value);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::int32_t> ParseInt32(std::string_view text, IntegerSyntax syntax) {
    const auto parsed = ParseInteger(text, syntax);
    if (!parsed) return std::nullopt;
    // Keeps the low 32 bits as a signed value: "$80000000" becomes -2147483648.
    if (parsed->hex) return static_cast<std::int32_t>(static_cast<std::uint32_t>(parsed->value));
    // Needed because the parser accepts 64-bit decimals; "2147483648" is one too large and gives
    // nothing.
    if (parsed->value < std::numeric_limits<std::int32_t>::min() ||
        parsed->value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(parsed->value);
}

}  // namespace orv
