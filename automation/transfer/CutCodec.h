#pragma once
// The character codes of IND$FILE's screen ("CUT") mode: data bytes travel as display
// characters of a 77-character alphabet, grouped into four quadrants a selector character
// switches between; checksums and lengths are 6-bit digits of a 64-character alphabet.
//
// CutCodec holds the one piece of state the codes need, the current quadrant, which lasts
// from frame to frame. Characters are the session's display characters; the two tables turn
// them into EBCDIC and back. A codec is used by one thread at a time.
#include "engine/codepage/OrvCodePageData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

inline constexpr std::string_view CutAlphabet =
    " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%&_()<+,-./:>?";
inline constexpr std::string_view SixBitAlphabet = "abcdefghijklmnopqrstuvwxyz&-.,:+ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
static_assert(CutAlphabet.size() == 77 && SixBitAlphabet.size() == 64);

struct CutQuadrant {
    std::uint8_t selector;  // EBCDIC
    std::array<std::uint8_t, 77> values;  // the byte CutAlphabet[i] stands for; 0 unused (but in quadrant 2)
};
extern const std::array<CutQuadrant, 4> CutQuadrants;

inline constexpr std::uint8_t kCutNullCode = 0xC1;  // EBCDIC; byte 0 in quadrant 2
inline constexpr std::size_t kCutMaxRead = 1909;    // data characters of one host frame
inline constexpr std::size_t kCutMaxWrite = 1910;   // characters of one reply (checked before each byte)

class CutCodec final {
public:
    // Both tables must outlive the codec and its copies.
    CutCodec(const TranslationTable& displayToEbcdic, const TranslationTable& ebcdicToDisplay)
        : m_toEbcdic(&displayToEbcdic), m_toDisplay(&ebcdicToDisplay) {}

    // None, or 0 to 3.
    std::optional<int> Quadrant() const { return m_quadrant; }
    void ResetQuadrant() { m_quadrant.reset(); }

    // Host characters to bytes, appended to out, up to a character whose EBCDIC value is 0.
    // False at a character no quadrant can read; out then holds what came before it.
    bool UploadConvert(std::string_view chars, std::vector<std::uint8_t>& out);
    // Bytes to host characters, appended to out, while fewer than kCutMaxRead characters
    // were made; the number of bytes consumed.
    std::size_t DownloadConvert(std::span<const std::uint8_t> bytes, std::string& out);

    // The exclusive or of the characters' EBCDIC values, as a SixBitAlphabet digit.
    char Checksum(std::string_view chars) const;
    std::uint8_t ToEbcdic(char c) const { return (*m_toEbcdic)[static_cast<std::uint8_t>(c)]; }
    char ToDisplay(std::uint8_t ebcdic) const { return static_cast<char>((*m_toDisplay)[ebcdic]); }

    // The digit value of a SixBitAlphabet character; 0 for any other.
    static int From6(char c);
    static char To6(std::size_t value) { return SixBitAlphabet[value & 63]; }

private:
    bool Select(std::uint8_t ebcdic);
    void Produce(std::size_t index, std::string& out) const;

    const TranslationTable* m_toEbcdic;  // both outlive the codec
    const TranslationTable* m_toDisplay;
    std::optional<int> m_quadrant;
};

}  // namespace orv
