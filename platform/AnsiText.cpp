#include "platform/AnsiText.h"

#include <array>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace orv {
namespace {

// Unicode of the bytes 0x80..0x9F; all other bytes are their own code point.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (u >> 18)));
        out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

// The Unicode of every byte, and the byte of every character below 0x100 ('?' for the
// C1 controls the page puts elsewhere).
constexpr std::array<char16_t, 256> kAnsiToUtf16 = [] {
    std::array<char16_t, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c)
        table[c] = c >= 0x80 && c <= 0x9F ? kHigh[c - 0x80] : static_cast<char16_t>(c);
    return table;
}();

constexpr std::array<unsigned char, 256> kLowToAnsi = [] {
    std::array<unsigned char, 256> table{};
    for (std::size_t u = 0; u < table.size(); ++u) table[u] = '?';
    for (std::size_t c = 0; c < kAnsiToUtf16.size(); ++c) {
        if (kAnsiToUtf16[c] < 0x100) table[kAnsiToUtf16[c]] = static_cast<unsigned char>(c);
    }
    return table;
}();

void AppendAnsi(std::string& out, char32_t u) {
    const auto c = UnicodeToAnsi(u);
    out.push_back(static_cast<char>(c ? *c : '?'));
}

}  // namespace

char32_t AnsiToUnicode(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F) return kHigh[c - 0x80];
    return c;
}

std::optional<unsigned char> UnicodeToAnsi(char32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<unsigned char>(u);
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == u) return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (const char c : ansi) AppendUtf8(out, AnsiToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t extra = 0;
        char32_t u = 0;
        if (lead < 0x80) {
            u = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            u = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            u = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            u = lead & 0x07;
        } else {
            out.push_back('?');
            ++i;
            continue;
        }
        bool ok = i + extra < utf8.size();
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(utf8[i + k]);
            if ((cont & 0xC0) != 0x80) ok = false;
            else u = (u << 6) | (cont & 0x3F);
        }
        if (!ok) {
            out.push_back('?');
            ++i;
            continue;
        }
        constexpr char32_t kMinForLength[] = {0, 0x80, 0x800, 0x10000};
        if (u < kMinForLength[extra]) u = '?';  // overlong forms could smuggle in control bytes
        AppendAnsi(out, u);
        i += extra + 1;
    }
    return out;
}

std::string Utf16ToAnsi(std::u16string_view utf16) {
    std::string out(utf16.size(), '\0');
    const char16_t* in = utf16.data();
    const std::size_t size = utf16.size();
    char* to = out.data();
    std::size_t i = 0;
    while (i < size) {
        // Text is mostly 7-bit: eight units at a time while none of them is above 0x7F.
        while (i + 8 <= size) {
#ifdef __SSE2__
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(-128)), _mm_setzero_si128())) != 0xFFFF)
                break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(units, units));
#else
            std::uint64_t a = 0;
            std::uint64_t b = 0;
            std::memcpy(&a, in + i, sizeof a);
            std::memcpy(&b, in + i + 4, sizeof b);
            if ((a | b) & 0xFF80FF80FF80FF80ull) break;
            for (std::size_t k = 0; k < 8; ++k) to[k] = static_cast<char>(in[i + k]);
#endif
            to += 8;
            i += 8;
        }
        if (i == size) break;
        const char16_t u = in[i++];
        if (u < 0x100) {
            *to++ = static_cast<char>(kLowToAnsi[u]);
            continue;
        }
        // A pair stands for one character beyond the page, as a lone half does.
        if (u >= 0xD800 && u <= 0xDBFF && i < size && in[i] >= 0xDC00 && in[i] <= 0xDFFF) ++i;
        const auto c = UnicodeToAnsi(u);
        *to++ = static_cast<char>(c ? *c : '?');
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return out;
}

void AnsiToUtf16(std::string_view ansi, char16_t* out) {
    const char* in = ansi.data();
    const std::size_t size = ansi.size();
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t block = 0;
        std::memcpy(&block, in + i, sizeof block);
        if (block & 0x8080808080808080ull) {
            for (std::size_t k = 0; k < 8; ++k) out[i + k] = kAnsiToUtf16[static_cast<unsigned char>(in[i + k])];
            continue;
        }
#ifdef __SSE2__
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, _mm_setzero_si128()));
#else
        for (std::size_t k = 0; k < 8; ++k) out[i + k] = static_cast<char16_t>(in[i + k]);
#endif
    }
    for (; i < size; ++i) out[i] = kAnsiToUtf16[static_cast<unsigned char>(in[i])];
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string text;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= utf8.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid || c > 0x10FFFF) {
            text += u'\xFFFD';
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(length);
        if (c >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
    }
    return text;
}

bool IsSevenBit(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace orv
