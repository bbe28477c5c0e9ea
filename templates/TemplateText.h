#pragma once
// Texts of the screen templates: element names made from screen captions, escaping for the
// XML output, trimming as identification compares, the piece of a screen a match names,
// naming a template folder's files, and reading them as 8-bit text.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/OrvExceptions.h"

namespace orv {

// A template, a rule document or a rule expression that cannot be used; the text names the
// file (and the element and attribute) at fault.
class ETemplateError final : public EOrvException {
public:
    using EOrvException::EOrvException;
};

// "&", "<", ">", '"' and "'" as entities, in that order; every other byte stays.
std::string EscapeXmlText(std::string_view text);
// Bytes below 0x20 other than TAB, CR and LF become blanks: XML 1.0 has no form for them.
std::string BlankControlBytes(std::string_view text);
// An element name from a caption: ASCII letters, digits, "-" and "_" kept, a word after a
// dropped character capitalised; "Item" when the first kept character is a digit or "-".
std::string MakeXmlName(std::string_view text);
// True when the text is an XML 1.0 element name in ISO-8859-1 (no ':' either: no namespaces).
bool IsXmlName(std::string_view text);
// True when the text equals its upper-case form (only ASCII letters change case).
bool IsUpperCaseText(std::string_view text);
// The pieces that splitting at the rule expression " +[\b,*\b]" yields; 1 without a match.
int CountWords(std::string_view text);
// Without the leading and trailing bytes of codes up to 0x20.
std::string_view TrimControl(std::string_view text);
std::string_view TrimControlRight(std::string_view text);

// The piece of a screen (rows of cols characters joined without separators) that a match's
// row, col and len name (1-based; below 1 means absent): len characters from (row, col) on,
// running on into the next rows; to the end of the row without len; the whole row without
// col; the whole screen without row. Parts beyond the screen contribute nothing.
std::string_view ScreenPiece(std::string_view screen, int rows, int cols, int row, int col, int len);

// name inside folder, joined by one "/"; name alone when folder is empty.
std::string InFolder(const std::string& folder, const std::string& name);
// The extension of a file name or path, "." included, with ASCII letters in lower case.
std::string LowerExtension(const std::string& name);

// Files of a folder larger than this are not read: a template is a few kilobytes, and a
// folder is rescanned at every selection.
inline constexpr std::uintmax_t kMaxTemplateFileSize = 4u << 20;

// The bytes of a template folder's file as 8-bit text: as they stand, unless the file has no
// declaration naming another encoding and is valid UTF-8 with non-ASCII sequences, which then
// become Windows-1252 bytes. Raises ETemplateError naming the file when it cannot be read or
// is larger than kMaxTemplateFileSize.
std::string ReadTemplateFile(const std::string& path);
// The same decoding of bytes already read.
std::string DecodeTemplateBytes(std::string bytes);

// Strict decimal with an optional sign, within 32 bits.
bool ParseDecimal(std::string_view text, std::int32_t& value);

}  // namespace orv
