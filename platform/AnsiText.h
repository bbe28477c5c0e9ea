#pragma once
// Conversion between the process's single-byte ANSI text (Windows-1252) and Unicode forms,
// and between UTF-8 and UTF-16.
// Stored formats carry 8-bit text; only their Unicode-tagged values need these.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

// The Unicode character of one Windows-1252 byte. The five bytes the code page leaves
// undefined map to the C1 control of the same number, so every byte survives a round trip.
char32_t AnsiToUnicode(unsigned char c);

// The Windows-1252 byte of a Unicode character, or nothing when the page has none.
std::optional<unsigned char> UnicodeToAnsi(char32_t u);

std::string AnsiToUtf8(std::string_view ansi);

// Characters the page cannot hold, and malformed sequences, become '?'.
std::string Utf8ToAnsi(std::string_view utf8);
std::string Utf16ToAnsi(std::u16string_view utf16);
// Writes the ansi.size() UTF-16 units of ansi to out.
void AnsiToUtf16(std::string_view ansi, char16_t* out);

// A lone surrogate becomes U+FFFD; so does each byte that starts no complete sequence, or one
// past U+10FFFF (overlong forms read as the value they spell).
std::string Utf16ToUtf8(std::u16string_view utf16);
std::u16string Utf8ToUtf16(std::string_view utf8);

// True when the text holds only 7-bit characters, i.e. its UTF-8 form is the same bytes.
bool IsSevenBit(std::string_view text);

}  // namespace orv
