#include "platform/Filer.h"

#include "platform/AnsiText.h"

#include <bit>
#include <limits>
#include <stdexcept>

namespace orv {

void FilerWriter::PutLE(std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void FilerWriter::WriteInteger(std::int32_t value) {
    if (value >= -128 && value <= 127) {
        Put(FilerTag::Int8);
        PutLE(static_cast<std::uint64_t>(value), 1);
    } else if (value >= -32768 && value <= 32767) {
        Put(FilerTag::Int16);
        PutLE(static_cast<std::uint64_t>(value), 2);
    } else {
        Put(FilerTag::Int32);
        PutLE(static_cast<std::uint64_t>(value), 4);
    }
}

void FilerWriter::WriteInt64(std::int64_t value) {
    if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
        WriteInteger(static_cast<std::int32_t>(value));
        return;
    }
    Put(FilerTag::Int64);
    PutLE(static_cast<std::uint64_t>(value), 8);
}

void FilerWriter::WriteBoolean(bool value) { Put(value ? FilerTag::True : FilerTag::False); }

void FilerWriter::WriteString(std::string_view text) {
    if (m_mode == FilerStringMode::Ansi && !IsSevenBit(text)) {
        const std::string utf8 = AnsiToUtf8(text);
        Put(FilerTag::Utf8String);
        PutLE(utf8.size(), 4);
        m_bytes.insert(m_bytes.end(), utf8.begin(), utf8.end());
        return;
    }
    if (text.size() <= 255) {
        Put(FilerTag::String);
        PutLE(text.size(), 1);
    } else {
        Put(FilerTag::LString);
        PutLE(text.size(), 4);
    }
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
}

void FilerWriter::WriteListBegin() { Put(FilerTag::List); }
void FilerWriter::WriteListEnd() { Put(FilerTag::Null); }

void FilerWriter::WriteIdent(std::string_view name) {
    if (name.size() > 255) throw std::invalid_argument("identifier longer than 255 bytes");
    Put(FilerTag::Ident);
    PutLE(name.size(), 1);
    m_bytes.insert(m_bytes.end(), name.begin(), name.end());
}

void FilerWriter::WriteBinary(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) throw std::invalid_argument("binary value over 4 GiB");
    Put(FilerTag::Binary);
    PutLE(bytes.size(), 4);
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
}

namespace {

constexpr std::uint64_t kDoubleFraction = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kExplicitOne = std::uint64_t{1} << 63;
constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;

// Drops the low shift bits of mantissa, rounding to nearest with ties to even.
std::uint64_t ShiftRounded(std::uint64_t mantissa, int shift) {
    if (shift <= 0) return mantissa;
    if (shift > 64) return 0;
    const std::uint64_t kept = shift == 64 ? 0 : mantissa >> shift;
    const std::uint64_t rest = shift == 64 ? mantissa : mantissa & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    return (rest > half || (rest == half && (kept & 1) != 0)) ? kept + 1 : kept;
}

double ExtendedToDouble(std::uint64_t mantissa, std::uint16_t signExponent) {
    const std::uint64_t sign = static_cast<std::uint64_t>(signExponent >> 15) << 63;
    const int exponent = signExponent & 0x7FFF;
    if (exponent == 0x7FFF) {
        const std::uint64_t fraction = (mantissa << 1) >> 12;
        const std::uint64_t nan = fraction == 0 && (mantissa << 1) != 0 ? std::uint64_t{1} << 51 : fraction;
        return std::bit_cast<double>(sign | (std::uint64_t{0x7FF} << 52) | nan);
    }
    if (mantissa == 0) return std::bit_cast<double>(sign);
    // The value is mantissa * 2^(exponent - bias - 63); unnormal encodings are taken at their value.
    const int leading = std::countl_zero(mantissa);
    mantissa <<= leading;
    int unbiased = exponent - kExtendedBias - leading;
    const std::uint64_t infinity = sign | (std::uint64_t{0x7FF} << 52);
    if (unbiased > kDoubleBias) return std::bit_cast<double>(infinity);
    if (unbiased >= 1 - kDoubleBias) {
        std::uint64_t rounded = ShiftRounded(mantissa, 11);
        if (rounded == (std::uint64_t{1} << 53)) {
            rounded >>= 1;
            ++unbiased;
            if (unbiased > kDoubleBias) return std::bit_cast<double>(infinity);
        }
        const auto biased = static_cast<std::uint64_t>(unbiased + kDoubleBias);
        return std::bit_cast<double>(sign | (biased << 52) | (rounded & kDoubleFraction));
    }
    // Subnormal: units of 2^-1074; a carry into bit 52 is the smallest normal, as encoded.
    const int shift = 11 + (1 - kDoubleBias - unbiased);
    return std::bit_cast<double>(sign | ShiftRounded(mantissa, shift));
}

}  // namespace

void FilerWriter::WriteExtended(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t sign = bits >> 63;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & kDoubleFraction;
    std::uint64_t mantissa = 0;
    int extendedExponent = 0;
    if (exponent == 0x7FF) {
        extendedExponent = 0x7FFF;
        mantissa = kExplicitOne | (fraction << 11);
    } else if (exponent != 0) {
        extendedExponent = exponent - kDoubleBias + kExtendedBias;
        mantissa = kExplicitOne | (fraction << 11);
    } else if (fraction != 0) {
        // A subnormal double is a normal extended value.
        const int leading = std::countl_zero(fraction);
        mantissa = fraction << leading;
        extendedExponent = kExtendedBias + 63 - 1074 - leading;
    }
    Put(FilerTag::Extended);
    PutLE(mantissa, 8);
    PutLE((sign << 15) | static_cast<std::uint64_t>(extendedExponent), 2);
}

void FilerWriter::WriteRaw(std::span<const std::uint8_t> bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }

std::uint8_t FilerReader::TakeTag() {
    if (AtEnd()) throw EReadError(kStreamReadError);
    return m_data[m_pos++];
}

std::uint64_t FilerReader::TakeLE(int size) {
    const auto bytes = TakeBytes(static_cast<std::uint64_t>(size));
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) value |= std::uint64_t{bytes[static_cast<std::size_t>(i)]} << (8 * i);
    return value;
}

std::span<const std::uint8_t> FilerReader::TakeBytes(std::uint64_t count) {
    if (count > m_data.size() - m_pos) throw EReadError(kStreamReadError);
    const auto bytes = m_data.subspan(m_pos, static_cast<std::size_t>(count));
    m_pos += static_cast<std::size_t>(count);
    return bytes;
}

FilerTag FilerReader::NextTag() {
    if (AtEnd()) throw EReadError(kStreamReadError);
    return static_cast<FilerTag>(m_data[m_pos]);
}

std::int32_t FilerReader::ReadInteger() {
    switch (static_cast<FilerTag>(TakeTag())) {
        case FilerTag::Int8: return static_cast<std::int8_t>(TakeLE(1));
        case FilerTag::Int16: return static_cast<std::int16_t>(TakeLE(2));
        case FilerTag::Int32: return static_cast<std::int32_t>(TakeLE(4));
        case FilerTag::Int64: {
            const auto value = static_cast<std::int64_t>(TakeLE(8));
            if (value < INT32_MIN || value > INT32_MAX) throw EReadError(kInvalidPropertyValue);
            return static_cast<std::int32_t>(value);
        }
        default: throw EReadError(kInvalidPropertyValue);
    }
}

std::int64_t FilerReader::ReadInt64() {
    if (NextTag() == FilerTag::Int64) {
        ++m_pos;
        return static_cast<std::int64_t>(TakeLE(8));
    }
    return ReadInteger();
}

bool FilerReader::ReadBoolean() { return static_cast<FilerTag>(TakeTag()) == FilerTag::True; }

std::string FilerReader::ReadString() {
    switch (static_cast<FilerTag>(TakeTag())) {
        case FilerTag::String: {
            const auto bytes = TakeBytes(TakeLE(1));
            return std::string(bytes.begin(), bytes.end());
        }
        case FilerTag::LString: {
            const auto bytes = TakeBytes(TakeLE(4));
            return std::string(bytes.begin(), bytes.end());
        }
        case FilerTag::Utf8String: {
            const auto bytes = TakeBytes(TakeLE(4));
            return Utf8ToAnsi(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
        case FilerTag::WString: {
            const std::uint64_t units = TakeLE(4);
            if (units > (m_data.size() - m_pos) / 2) throw EReadError(kStreamReadError);
            const auto bytes = TakeBytes(units * 2);
            std::u16string text;
            text.reserve(static_cast<std::size_t>(units));
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
                text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
            }
            return Utf16ToAnsi(text);
        }
        default: throw EReadError(kInvalidPropertyValue);
    }
}

void FilerReader::ReadListBegin() {
    if (static_cast<FilerTag>(TakeTag()) != FilerTag::List) throw EReadError(kInvalidPropertyValue);
}

std::string FilerReader::ReadIdent() {
    if (static_cast<FilerTag>(TakeTag()) != FilerTag::Ident) throw EReadError(kInvalidPropertyValue);
    const auto bytes = TakeBytes(TakeLE(1));
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> FilerReader::ReadBinary() {
    if (static_cast<FilerTag>(TakeTag()) != FilerTag::Binary) throw EReadError(kInvalidPropertyValue);
    const auto bytes = TakeBytes(TakeLE(4));
    return {bytes.begin(), bytes.end()};
}

void FilerReader::ReadCollectionBegin() {
    if (static_cast<FilerTag>(TakeTag()) != FilerTag::Collection) throw EReadError(kInvalidPropertyValue);
}

bool FilerReader::EndOfList() { return NextTag() == FilerTag::Null; }

double FilerReader::ReadExtended() {
    if (static_cast<FilerTag>(TakeTag()) != FilerTag::Extended) throw EReadError(kInvalidPropertyValue);
    const std::uint64_t mantissa = TakeLE(8);
    return ExtendedToDouble(mantissa, static_cast<std::uint16_t>(TakeLE(2)));
}

std::vector<std::uint8_t> FilerReader::ReadRaw(std::size_t count) {
    const auto bytes = TakeBytes(count);
    return {bytes.begin(), bytes.end()};
}

void FilerReader::ReadListEnd() {
    if (static_cast<FilerTag>(TakeTag()) != FilerTag::Null) throw EReadError(kInvalidPropertyValue);
}

}  // namespace orv
