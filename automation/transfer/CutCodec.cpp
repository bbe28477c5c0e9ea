/*
 * Translates between file bytes and the display characters of the screen transfer, through four
 * tables that share one alphabet. A byte's place in a table picks the alphabet character that
 * carries it, and a selector character names the table in use. Both directions read and move the
 * same current quadrant, so frames must be converted in the order they travel. Uploading treats a
 * character it cannot read in the current quadrant as a possible selector; downloading writes a
 * selector only when the byte needs another quadrant.
 */
#include "automation/transfer/CutCodec.h"

#include <algorithm>

namespace orv {

namespace {

constexpr int kBinaryQuadrant = 2;  // the one where 0 is a real byte

// Fills three runs by alphabet position: 1 to 26 get bytes 0 to 25, 27 to 52 stay 0, and 53 to 76
// come from kTail. So 'A' (position 1) stands for 0, 'B' for 1 and '0' (position 53) for 0x3C.
constexpr std::array<std::uint8_t, 77> Quadrant2() {
    std::array<std::uint8_t, 77> values{};
    for (int i = 0; i < 26; ++i) values[static_cast<std::size_t>(i) + 1] = static_cast<std::uint8_t>(i);
    constexpr std::array<std::uint8_t, 24> kTail = {0x3C, 0x3D, 0x3E, 0x00, 0xFA, 0xFB, 0xFC, 0xFD,
                                                    0xFE, 0xFF, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F, 0x1A,
                                                    0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x00, 0x00, 0x00};
    for (std::size_t i = 0; i < kTail.size(); ++i) values[53 + i] = kTail[i];
    return values;
}

}  // namespace

// Each values array runs parallel to CutAlphabet, so reordering either one changes the code. The
// order of the quadrants matters too: DownloadConvert takes the first one that holds a byte.
const std::array<CutQuadrant, 4> CutQuadrants = {{
    {0x7E, {0x20, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
            0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x61, 0x62, 0x63, 0x64, 0x65,
            0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75,
            0x76, 0x77, 0x78, 0x79, 0x7A, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x25,
            0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x3A, 0x3B, 0x3F}},
    {0x5E, {0x40, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
            0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0x81, 0x82, 0x83, 0x84, 0x85,
            0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4,
            0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x6C,
            0x50, 0x6D, 0x4D, 0x5D, 0x4C, 0x4E, 0x6B, 0x60, 0x4B, 0x61, 0x7A, 0x6E, 0x6F}},
    {0x5C, Quadrant2()},
    {0x7D, {0x00, 0xA0, 0xA1, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xE0, 0xE1, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE,
            0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0x80, 0x00, 0xCA, 0xCB, 0xCC,
            0xCD, 0xCE, 0xCF, 0xC0, 0x00, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x00, 0xDA, 0xDB, 0xDC,
            0xDD, 0xDE, 0xDF, 0xD0, 0x00, 0x00, 0x21, 0x22, 0x23, 0x24, 0x5B, 0x5C, 0x00, 0x5E, 0x5F, 0x00,
            0x9C, 0x9D, 0x9E, 0x9F, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0x9A, 0x9B, 0x00}},
}};

// An unknown character cannot be told from 'a', whose digit is also 0.
int CutCodec::From6(char c) {
    const auto at = SixBitAlphabet.find(c);
    return at == std::string_view::npos ? 0 : static_cast<int>(at);
}

// To6 keeps the low six bits of the sum: 0xC1 and 0xC2 give 0x03, which is 'd'. No characters give
// 'a'.
char CutCodec::Checksum(std::string_view chars) const {
    std::uint8_t sum = 0;
    for (char c : chars) sum ^= ToEbcdic(c);
    return To6(sum);
}

// Leaves the current quadrant as it was when the character is no selector.
bool CutCodec::Select(std::uint8_t ebcdic) {
    for (std::size_t q = 0; q < CutQuadrants.size(); ++q) {
        if (CutQuadrants[q].selector != ebcdic) continue;
        m_quadrant = static_cast<int>(q);
        return true;
    }
    return false;
}

bool CutCodec::UploadConvert(std::string_view chars, std::vector<std::uint8_t>& out) {
    for (char ch : chars) {
        const std::uint8_t c = ToEbcdic(ch);
        if (c == 0) break;
        // At most twice: a character that leaves its quadrant is read again without one.
        for (;;) {
            if (!m_quadrant) {
                if (!Select(c)) return false;
                break;
            }
            if (c < 0x40 || c > 0xF9) return false;
            const auto index = CutAlphabet.find(ToDisplay(c));
            // Outside the alphabet it may be a selector. Dropping the quadrant sends the same
            // character through Select, which fails the conversion if it is none.
            if (index == std::string_view::npos) {
                m_quadrant.reset();
                continue;
            }
            const std::uint8_t value = CutQuadrants[static_cast<std::size_t>(*m_quadrant)].values[index];
            // Outside quadrant 2 a zero marks an unused place, so the character gets the same
            // second reading as a selector.
            if (value == 0 && *m_quadrant != kBinaryQuadrant && c != kCutNullCode) {
                m_quadrant.reset();
                continue;
            }
            out.push_back(value);
            break;
        }
    }
    return true;
}

// Alphabet characters are display characters already and need no ToDisplay, unlike the selectors,
// which are stored in EBCDIC.
void CutCodec::Produce(std::size_t index, std::string& out) const { out += CutAlphabet[index]; }

std::size_t CutCodec::DownloadConvert(std::span<const std::uint8_t> bytes, std::string& out) {
    const std::size_t start = out.size();
    std::size_t used = 0;
    // The limit is tested before a byte that can make two characters, so the output may end one
    // over it: at 1908 characters, a selector and its data character make 1910.
    for (; used < bytes.size() && out.size() - start < kCutMaxRead; ++used) {
        const std::uint8_t b = bytes[used];
        // Zero is handled before the searches, which would otherwise match the unused places of
        // the other quadrants.
        if (b == 0) {
            if (m_quadrant != kBinaryQuadrant) {
                m_quadrant = kBinaryQuadrant;
                out += ToDisplay(CutQuadrants[kBinaryQuadrant].selector);
            }
            out += ToDisplay(kCutNullCode);
            continue;
        }
        // The current quadrant is tried first, which saves a selector when it also holds the byte.
        if (m_quadrant) {
            const auto& values = CutQuadrants[static_cast<std::size_t>(*m_quadrant)].values;
            if (const auto it = std::find(values.begin(), values.end(), b); it != values.end()) {
                Produce(static_cast<std::size_t>(it - values.begin()), out);
                continue;
            }
        }
        for (std::size_t q = 0; q < CutQuadrants.size(); ++q) {
            const auto& values = CutQuadrants[q].values;
            const auto it = std::find(values.begin(), values.end(), b);
            if (it == values.end()) continue;
            m_quadrant = static_cast<int>(q);
            out += ToDisplay(CutQuadrants[q].selector);
            Produce(static_cast<std::size_t>(it - values.begin()), out);
            break;
        }
    }
    return used;
}

}  // namespace orv
