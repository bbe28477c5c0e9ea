#pragma once
// Translation between host EBCDIC and display characters: the built-in code pages, the
// table of countries and code pages the dialogs list, custom tables from INI files, the
// process-wide tables used by the log dumps and the print streams, and byte-array helpers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/codepage/OrvCodePageData.h"

namespace orv {

// One row of the country and code-page table.
struct TORVCodePage {
    std::string_view Country;   // as shown to the user
    std::string_view PageText;  // "CP" + PageText names the built-in table
    int PageNumber;
    int TableNumber;            // the table's own number; differs from PageNumber in one row
    int CharacterSet;           // graphic character set id reported to hosts
};

// The 98 rows, in their fixed order.
std::span<const TORVCodePage> CodePageRows();

// One entry of the code-page name list: "United States [CP037/2]" with its row's PageText.
struct CodePageListEntry {
    std::string Text;
    std::string_view PageText;
};

// One entry per row, in row order; built once, valid for the life of the program.
const std::vector<CodePageListEntry>& CodePageNames();

// The first row whose PageNumber equals number; nullptr when there is none.
const TORVCodePage* FindCodePage(int number);

// The built-in table of that resource name, compared without regard to ASCII case
// ("CP037" is its own table here; only LoadCodePage reads it as "CP037/2").
// nullptr when there is none.
const CodePageResource* FindCodePageResource(std::string_view name);

// Loads a built-in page: inbound := the page's host-to-display table, outbound := its
// inverse. "CP037" means "CP037/2"; "Country [CPxxx]" means "CPxxx". Also makes the page
// the process-wide host-to-display table. A display character no host byte gives is sent
// as the display SUB character (0x1A) is. Returns false, with both tables unchanged, when
// no built-in table has that name.
bool LoadCodePage(std::string_view name, TranslationTable& outbound, TranslationTable& inbound);

// One half of LoadCodePage (which also sets the process-wide table).
bool LoadHostToDisplay(std::string_view name, TranslationTable& table);
bool LoadDisplayToHost(std::string_view name, TranslationTable& table);

// Loads a custom translation file (INI sections "Ascii-To-Ebcdic" into outbound and
// "Ebcdic-To-Ascii" into inbound, keys "00" to "FF", values two hex digits; anything else
// keeps the identity). A name without a path delimiter ("/" or "\") is looked for in
// ModuleFolder(); a name with one is a path ("\" read as "/"). An empty name or a missing
// file changes nothing and returns false.
bool LoadCodePageFile(std::string_view name, TranslationTable& outbound, TranslationTable& inbound);

// The folder of the module this code is linked into, with a trailing "/".
std::string ModuleFolder();

// Exchanges the display characters a and b in a pair of tables.
void SwapCharacters(TranslationTable& outbound, TranslationTable& inbound, std::uint8_t a, std::uint8_t b);

// The process-wide pair of tables. Any thread may read and write them; a reader always
// sees one whole table, and the last write wins. Both start as "CP037/2".
TranslationTable ProcessHostToDisplay();
TranslationTable ProcessDisplayToHost();
void SetProcessHostToDisplay(const TranslationTable& table);
void SetProcessDisplayToHost(const TranslationTable& table);

// Byte copies without translation. Ranges outside the arrays throw std::out_of_range.
std::vector<std::uint8_t> StrToBytes(std::string_view text);
void CopyStrToBytes(std::string_view text, std::size_t srcIndex, std::span<std::uint8_t> bytes,
                    std::size_t count, std::size_t dstIndex);
// Overwrites count characters of text from dstIndex on.
void CopyBytesToStr(std::span<const std::uint8_t> bytes, std::size_t srcIndex, std::size_t count,
                    std::size_t dstIndex, std::string& text);
void CopyBytesToStr(std::span<const std::uint8_t> bytes, std::size_t srcIndex, std::size_t count,
                    std::string& text);
void CopyByteArray(std::span<const std::uint8_t> src, std::size_t srcIndex, std::size_t count,
                   std::size_t dstIndex, std::span<std::uint8_t> dst);
void CopyCharArray(std::span<const char> src, std::size_t srcIndex, std::size_t count, std::size_t dstIndex,
                   std::span<char> dst);
void ZeroByteArray(std::span<std::uint8_t> bytes, std::size_t count);
void FillBytes(std::span<std::uint8_t> bytes, std::size_t start, std::size_t count);

}  // namespace orv
