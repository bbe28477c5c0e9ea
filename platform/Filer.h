#pragma once
// The tagged-value binary stream of stored component data: each value is a tag byte that
// names its kind, then its payload, little-endian. No header or trailer; every format
// starts with its own version number and knows which value comes next.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

enum class FilerTag : std::uint8_t {
    Null = 0,        // end of list
    List = 1,        // begin of list
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    Extended = 5,    // 10-byte x87 extended float: 64-bit mantissa, sign and 15-bit exponent
    String = 6,      // 1-byte length, bytes
    Ident = 7,       // identifier (an enumeration's value name): 1-byte length, bytes
    False = 8,
    True = 9,
    Binary = 10,     // 32-bit length, bytes
    LString = 12,    // 32-bit length, bytes
    Collection = 14, // items, each a list, up to an end of list
    WString = 18,    // 32-bit count of UTF-16 code units
    Int64 = 19,
    Utf8String = 20, // 32-bit count of UTF-8 bytes
};

// Read failure; the message is "Invalid property value" or "Stream read error".
class EReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kInvalidPropertyValue = "Invalid property value";
inline constexpr const char* kStreamReadError = "Stream read error";

enum class FilerStringMode {
    Ansi,   // 7-bit texts as tag 6/12, others converted to UTF-8 under tag 20
    Bytes,  // always tag 6/12 with the bytes as they are
};

class FilerWriter {
public:
    explicit FilerWriter(FilerStringMode mode = FilerStringMode::Ansi) : m_mode(mode) {}

    // Shortest of tags 2, 3, 4.
    void WriteInteger(std::int32_t value);
    // Like WriteInteger, tag 19 only outside the 32-bit range.
    void WriteInt64(std::int64_t value);
    void WriteBoolean(bool value);
    // Text in the ANSI code page (Windows-1252).
    void WriteString(std::string_view text);
    void WriteListBegin();
    void WriteListEnd();
    // Tag 7; identifiers longer than 255 bytes cannot be written (std::invalid_argument).
    void WriteIdent(std::string_view name);
    // Tag 10 and the bytes; more than 4 GiB cannot be written (std::invalid_argument).
    void WriteBinary(std::span<const std::uint8_t> bytes);
    // Tag 14; the items follow as lists, then WriteListEnd.
    void WriteCollectionBegin() { Put(FilerTag::Collection); }
    // Tag 5. Every double is exactly representable as an extended value, so nothing is lost.
    void WriteExtended(double value);
    // Bytes without a tag, for blocks whose length a preceding value gives.
    void WriteRaw(std::span<const std::uint8_t> bytes);

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    void Put(FilerTag tag) { m_bytes.push_back(static_cast<std::uint8_t>(tag)); }
    void PutLE(std::uint64_t value, int size);

    FilerStringMode m_mode;
    std::vector<std::uint8_t> m_bytes;
};

// Reads values from a borrowed buffer, which must outlive the reader. Never reads past
// its end: a value cut short raises "Stream read error".
class FilerReader {
public:
    explicit FilerReader(std::span<const std::uint8_t> data) : m_data(data) {}

    // Tags 2, 3, 4, and 19 when the value fits 32 bits ("Invalid property value" otherwise).
    std::int32_t ReadInteger();
    std::int64_t ReadInt64();    // tags 2, 3, 4, 19
    // True exactly when the tag is 9; any other tag byte is consumed and reads false.
    bool ReadBoolean();
    // Tags 6 and 12 as bytes; 18 and 20 converted to the ANSI code page.
    std::string ReadString();
    void ReadListBegin();
    // Tag 7, else "Invalid property value".
    std::string ReadIdent();
    // Tag 10, else "Invalid property value"; a length beyond the data raises "Stream read error".
    std::vector<std::uint8_t> ReadBinary();
    // Tag 14, else "Invalid property value".
    void ReadCollectionBegin();
    // Whether the next tag is the end of a list, without consuming it.
    bool EndOfList();
    void ReadListEnd();
    // Tag 5, rounded to the nearest double (ties to even); beyond the double range it gives
    // infinity, below it zero or a subnormal.
    double ReadExtended();
    // count bytes without a tag; cut short raises "Stream read error".
    std::vector<std::uint8_t> ReadRaw(std::size_t count);

    // The next tag without consuming it; raises at the end of the data.
    FilerTag NextTag();
    std::size_t Position() const { return m_pos; }
    bool AtEnd() const { return m_pos >= m_data.size(); }
    std::size_t Remaining() const { return m_data.size() - m_pos; }

private:
    std::uint8_t TakeTag();
    std::uint64_t TakeLE(int size);
    std::span<const std::uint8_t> TakeBytes(std::uint64_t count);

    std::span<const std::uint8_t> m_data;
    std::size_t m_pos = 0;
};

}  // namespace orv
