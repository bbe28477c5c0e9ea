/*
 * Supplies the byte tables that translate between host and display characters, either from the
 * built-in pages or from a custom INI file. Built-in pages store only the host-to-display
 * direction; the other is computed by inverting it. Besides the tables handed to callers, one
 * process-wide pair is kept behind a mutex, starting as the default page, and loading a built-in
 * page replaces its host-to-display half. The copy and fill helpers at the end check their ranges
 * before writing.
 */
#include "engine/codepage/OrvTables.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/IniFile.h"
#include "platform/ModuleInfo.h"

namespace orv {
namespace {

// Must name a built-in page, because Process uses the lookup result without a null check.
constexpr std::string_view kDefaultPage = "CP037/2";
constexpr std::uint8_t kDisplaySub = 0x1A;  // display SUB: where a page shows host bytes it cannot
constexpr std::uint8_t kHostSub = 0x3F;     // EBCDIC SUB, for a page without a display SUB

// Row order matters twice: CodePageNames lists the rows in this order, and FindCodePage returns
// the first of several rows that share a number.
constexpr TORVCodePage kRows[] = {
    {"Albania", "500", 500, 500, 697},
    {"Arabic Countries", "420", 420, 420, 235},
    {"Australia", "037", 37, 37, 697},
    {"Austria Euro", "1141", 1141, 1141, 695},
    {"Austria", "273", 273, 273, 697},
    {"Belarus Euro", "1154", 1154, 1154, 1381},
    {"Belarus", "1025", 1025, 1025, 1150},
    {"Belarus/EEUU", "037", 37, 37, 697},
    {"Belgium Euro", "1148", 1148, 1148, 695},
    {"Belgium", "500", 500, 500, 697},
    {"Belgium", "037", 37, 37, 697},
    {"Bosnia/Herzegovina", "870", 870, 870, 959},
    {"Brazil Euro", "1140", 1140, 1140, 695},
    {"Brazil", "037", 37, 37, 697},
    {"Bulgaria Euro", "1154", 1154, 1154, 1381},
    {"Bulgaria", "1025", 1025, 1025, 1150},
    {"Canada Euro", "1140", 1140, 1140, 695},
    {"Canada", "037", 37, 37, 697},
    {"Canada", "1047", 1047, 1047, 697},
    {"Croatia Euro", "1153", 1153, 1153, 1375},
    {"Croatia", "870", 870, 870, 959},
    {"Czech Euro", "1153", 1153, 1153, 1375},
    {"Czech", "870", 870, 870, 959},
    {"Denmark Euro", "1142", 1142, 1142, 695},
    {"Denmark", "277", 277, 277, 697},
    {"Estonia Euro", "1157", 1157, 1157, 1391},
    {"Estonia", "1122", 1122, 1122, 1307},
    {"Estonia", "037", 37, 37, 697},
    {"Finland Euro", "1143", 1143, 1143, 695},
    {"Finland", "278", 278, 278, 697},
    {"France Euro", "1147", 1147, 1147, 695},
    {"France", "297", 297, 297, 697},
    {"Germany Euro", "1141", 1141, 1141, 695},
    {"Germany", "273", 273, 273, 697},
    {"Greece Euro", "875", 875, 4971, 1371},
    {"Greece", "423", 423, 423, 218},
    {"Greece", "875", 875, 875, 925},
    {"Hebrew", "424", 424, 424, 941},
    {"Hungary Euro", "1153", 1153, 1153, 1375},
    {"Hungary", "870", 870, 870, 959},
    {"International", "850", 850, 850, 1106},
    {"Iceland Euro", "1149", 1149, 1149, 695},
    {"Iceland", "871", 871, 871, 697},
    {"Italy Euro", "1144", 1144, 1144, 695},
    {"Italy", "280", 280, 280, 697},
    {"Latin America Euro", "1145", 1145, 1145, 695},
    {"Latin America", "284", 284, 284, 697},
    {"Latvia Euro", "1156", 1156, 1156, 1393},
    {"Latvia", "1112", 1112, 1112, 293},
    {"Latvia", "037", 37, 37, 697},
    {"Lithuania Euro", "1156", 1156, 1156, 1393},
    {"Lithuania", "1112", 1112, 1112, 293},
    {"Lithuania", "037", 37, 37, 697},
    {"Macedonia Euro", "1154", 1154, 1154, 1381},
    {"Macedonia", "1025", 1025, 1025, 1150},
    {"Multinational Euro", "1148", 1148, 1148, 695},
    {"Multinational ISO Euro", "924", 924, 924, 1353},
    {"Multinational", "500", 500, 500, 697},
    {"Netherlands Euro", "1140", 1140, 1140, 695},
    {"Netherlands", "037", 37, 37, 697},
    {"Norway Euro", "1142", 1142, 1142, 695},
    {"Norway", "277", 277, 277, 697},
    {"Poland Euro", "1153", 1153, 1153, 1375},
    {"Poland", "870", 870, 870, 959},
    {"Portugal Euro", "1140", 1140, 1140, 695},
    {"Portugal", "037", 37, 37, 697},
    {"Romania Euro", "1153", 1153, 1153, 1375},
    {"Romania", "870", 870, 870, 959},
    {"Russian Euro", "1154", 1154, 1154, 1381},
    {"Russian", "1025", 1025, 1025, 1150},
    {"Serbia Cyrillic Euro", "1154", 1154, 1154, 1381},
    {"Serbia Latin Euro", "1153", 1153, 1153, 1375},
    {"Serbia/Montenegro", "1025", 1025, 1025, 1150},
    {"Slovenia Euro", "1153", 1153, 1153, 1375},
    {"Slovenia", "870", 870, 870, 959},
    {"Slovakia Euro", "1153", 1153, 1153, 1375},
    {"Slovakia", "870", 870, 870, 959},
    {"Spain Euro", "1145", 1145, 1145, 695},
    {"Spain", "284", 284, 284, 697},
    {"Sweden Euro", "1143", 1143, 1143, 695},
    {"Sweden", "278", 278, 278, 697},
    {"Switzerland Euro", "1148", 1148, 1148, 695},
    {"Switzerland", "500", 500, 500, 697},
    {"Thai", "1160", 1160, 1160, 838},
    {"Turkey Euro", "1155", 1155, 1155, 1378},
    {"Turkey", "1026", 1026, 1026, 1152},
    {"Ukaine Euro", "1158", 1158, 1158, 1388},
    {"Ukaine", "1123", 1123, 1123, 1326},
    {"Ukaine/EEUU", "037", 37, 37, 697},
    {"United Kingdom Euro", "1146", 1146, 1146, 695},
    {"United Kingdom", "285", 285, 285, 697},
    {"United States", "037", 37, 37, 697},
    {"United States", "037/2", 37, 37, 697},
    {"United States", "1047", 1047, 1047, 697},
    {"United States Euro", "1140", 1140, 1140, 695},
    {"Vietnamese Euro", "1164", 1164, 1164, 1397},
    {"Vietnamese", "1130", 1130, 1130, 1336},
    {"Vietnamese/US", "037", 37, 37, 697},
};
static_assert(std::size(kRows) == 98);

bool EqualNoCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes must be compared first, since std::equal is given no end for b and would read past
    // a shorter one.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The resource a page name refers to: "CP037" means the one-to-one "CP037/2", and a list
// entry "Country [CPxxx]" carries the name between its brackets.
std::string_view ResourceName(std::string_view name) {
    // Exact and case-sensitive, and tested before the brackets are opened, so the "CP037" inside
    // "Canada [CP037]" is not redirected.
    if (name == "CP037") return kDefaultPage;
    const auto open = name.find('[');
    if (open == std::string_view::npos) return name;
    std::string_view inner = name.substr(open + 1);
    // Drops the last character as the closing bracket: "Canada [CP1047]" gives "CP1047". The check
    // covers a name that ends at "[".
    if (!inner.empty()) inner.remove_suffix(1);
    return inner;
}

// Builds the display-to-host table from a host-to-display one. The slots are optional so that a
// display byte no host byte maps to can be told from one that maps to host byte 0.
TranslationTable Inverse(const TranslationTable& inbound) {
    std::array<std::optional<std::uint8_t>, 256> inverse{};
    // When several host bytes show the same display byte, the highest one wins because it is
    // written last.
    for (std::size_t e = 0; e < 256; ++e) inverse[inbound[e]] = static_cast<std::uint8_t>(e);
    // Characters the page cannot carry go out as the display SUB does.
    const std::uint8_t fallback = inverse[kDisplaySub].value_or(kHostSub);
    TranslationTable out{};
    for (std::size_t c = 0; c < 256; ++c) out[c] = inverse[c].value_or(fallback);
    return out;
}

// The outbound table of each built-in page, made once per process: every session loads its
// page several times while it is made and connected, and the pages never change.
const TranslationTable& DisplayToHost(const CodePageResource& page) {
    // Initialization of a local static runs once even when several threads arrive together, and
    // the tables are only read afterwards, so no lock is needed.
    static const std::vector<TranslationTable> tables = [] {
        std::vector<TranslationTable> made;
        for (const CodePageResource& each : BuiltInCodePages()) made.push_back(Inverse(each.HostToDisplay));
        return made;
    }();
    // The index comes from the address of the page, so the argument must be an element of
    // BuiltInCodePages; a copy of one would give a meaningless position.
    return tables[static_cast<std::size_t>(&page - BuiltInCodePages().data())];
}

// The mutex guards both tables. Readers and writers hold it while they copy a whole table, so
// nobody sees one half replaced.
struct ProcessTables {
    std::mutex mutex;
    TranslationTable hostToDisplay{};
    TranslationTable displayToHost{};
};

ProcessTables& Process() {
    static ProcessTables* tables = [] {
        auto* t = new ProcessTables;  // never freed: log dumps may run during static destruction
        const CodePageResource* page = FindCodePageResource(kDefaultPage);
        t->hostToDisplay = page->HostToDisplay;
        t->displayToHost = Inverse(page->HostToDisplay);
        return t;
    }();
    return *tables;
}

// Exactly two hexadecimal digits of either case: "C1" gives 12 * 16 + 1 = 193. Shorter, longer or
// other texts give nothing.
std::optional<std::uint8_t> HexByte(const std::string& value) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    if (value.size() != 2) return std::nullopt;
    const int hi = digit(value[0]);
    const int lo = digit(value[1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    return static_cast<std::uint8_t>(hi * 16 + lo);
}

// Fills all 256 entries from keys "00" to "FF", whatever the table held before.
void ReadCustomTable(const IniFile& ini, std::string_view section, TranslationTable& table) {
    for (std::size_t c = 0; c < 256; ++c) {
        // Two digits and the terminating null.
        char key[3];
        std::snprintf(key, sizeof key, "%02X", static_cast<unsigned>(c));
        // A value that is not a two-digit hexadecimal byte, an empty one included, maps the byte
        // to itself, so a file may list only the entries that differ.
        table[c] = HexByte(ini.ReadString(section, key, "")).value_or(static_cast<std::uint8_t>(c));
    }
}

void CheckRange(std::size_t size, std::size_t index, std::size_t count) {
    // Written as a subtraction because index + count could overflow. With size 10 and index 8, a
    // count of 2 passes and 3 throws; a count of 0 at index 10 is allowed.
    if (index > size || count > size - index) throw std::out_of_range("byte range outside the array");
}

// Copies count elements between any two contiguous byte or character ranges.
template <typename Src, typename Dst>
void CheckedCopy(const Src& src, std::size_t srcIndex, std::size_t count, std::size_t dstIndex, Dst&& dst) {
    // Both ranges are checked before anything is copied, so a throw leaves the destination
    // unchanged. The destination is never resized.
    CheckRange(std::size(src), srcIndex, count);
    CheckRange(std::size(dst), dstIndex, count);
    std::copy_n(std::begin(src) + static_cast<std::ptrdiff_t>(srcIndex), count,
                std::begin(dst) + static_cast<std::ptrdiff_t>(dstIndex));
}

}  // namespace

std::span<const TORVCodePage> CodePageRows() { return kRows; }

// Built on first use and kept, so the reference stays valid for callers. Entries look like
// "Austria [CP273]", the bracketed form that ResourceName takes apart again.
const std::vector<CodePageListEntry>& CodePageNames() {
    static const std::vector<CodePageListEntry> names = [] {
        std::vector<CodePageListEntry> list;
        list.reserve(std::size(kRows));
        for (const TORVCodePage& row : kRows) {
            list.push_back({std::string(row.Country) + " [CP" + std::string(row.PageText) + "]", row.PageText});
        }
        return list;
    }();
    return names;
}

const TORVCodePage* FindCodePage(int number) {
    const auto it = std::find_if(std::begin(kRows), std::end(kRows),
                                 [number](const TORVCodePage& row) { return row.PageNumber == number; });
    return it == std::end(kRows) ? nullptr : it;
}

// Ignores letter case. The result points into the built-in data itself, not at a copy, and
// DisplayToHost depends on that to find the matching table.
const CodePageResource* FindCodePageResource(std::string_view name) {
    const auto pages = BuiltInCodePages();
    const auto it = std::find_if(pages.begin(), pages.end(),
                                 [name](const CodePageResource& page) { return EqualNoCase(page.Name, name); });
    return it == pages.end() ? nullptr : &*it;
}

// Fills both directions from one built-in page. The lookup comes before any write, so on false the
// caller's tables and the process table are unchanged.
bool LoadCodePage(std::string_view name, TranslationTable& outbound, TranslationTable& inbound) {
    const CodePageResource* page = FindCodePageResource(ResourceName(name));
    if (!page) return false;
    inbound = page->HostToDisplay;
    // The process-wide display-to-host table is not touched here; it changes only through
    // SetProcessDisplayToHost.
    SetProcessHostToDisplay(page->HostToDisplay);
    outbound = DisplayToHost(*page);
    return true;
}

// Goes through the full load and discards the outbound table, so the process-wide host-to-display
// table is replaced as well.
bool LoadHostToDisplay(std::string_view name, TranslationTable& table) {
    TranslationTable scratch{};
    return LoadCodePage(name, scratch, table);
}

// Although the caller gets only the outbound table, this too replaces the process-wide
// host-to-display table.
bool LoadDisplayToHost(std::string_view name, TranslationTable& table) {
    TranslationTable scratch{};
    return LoadCodePage(name, table, scratch);
}

// Reads a custom pair from an INI file. Unlike LoadCodePage it leaves the process tables alone,
// and the caller's tables are written only once the file has loaded.
bool LoadCodePageFile(std::string_view name, TranslationTable& outbound, TranslationTable& inbound) {
    if (name.empty()) return false;
    std::string path(name);
    // A name without a separator is looked up in the module folder, which is put in front as it
    // stands; any other name is used as a path, with backslashes turned into slashes.
    if (path.find_first_of("\\/") == std::string::npos) {
        path = ModuleFolder() + path;
    } else {
        std::replace(path.begin(), path.end(), '\\', '/');
    }
    const auto ini = IniFile::Load(path);
    if (!ini) return false;
    ReadCustomTable(*ini, "Ascii-To-Ebcdic", outbound);
    ReadCustomTable(*ini, "Ebcdic-To-Ascii", inbound);
    return true;
}

std::string ModuleFolder() { return ModuleInfo::ModuleFolder(); }

// Exchanges the host bytes of two display characters in both directions. If 0x5B goes out as 0xBA
// and 0x5D as 0xBB, then afterwards 0x5B goes out as 0xBB and 0x5D as 0xBA, while incoming 0xBA
// shows 0x5D and 0xBB shows 0x5B.
void SwapCharacters(TranslationTable& outbound, TranslationTable& inbound, std::uint8_t a, std::uint8_t b) {
    // Both host bytes are read before any write, as the later assignments overwrite the entries
    // they come from.
    const std::uint8_t hostA = outbound[a];
    const std::uint8_t hostB = outbound[b];
    inbound[hostA] = b;
    inbound[hostB] = a;
    outbound[b] = hostA;
    outbound[a] = hostB;
}

// Returns a copy made under the lock, so a later change by another thread does not affect a caller
// still using it.
TranslationTable ProcessHostToDisplay() {
    ProcessTables& p = Process();
    std::scoped_lock lock(p.mutex);
    return p.hostToDisplay;
}

TranslationTable ProcessDisplayToHost() {
    ProcessTables& p = Process();
    std::scoped_lock lock(p.mutex);
    return p.displayToHost;
}

// Replaces this direction only. A caller that needs a matching pair must set the other one too,
// and a reader can run between the two calls.
void SetProcessHostToDisplay(const TranslationTable& table) {
    ProcessTables& p = Process();
    std::scoped_lock lock(p.mutex);
    p.hostToDisplay = table;
}

void SetProcessDisplayToHost(const TranslationTable& table) {
    ProcessTables& p = Process();
    std::scoped_lock lock(p.mutex);
    p.displayToHost = table;
}

// Keeps the bit pattern of each character: where char is signed, -64 becomes 0xC0.
std::vector<std::uint8_t> StrToBytes(std::string_view text) { return {text.begin(), text.end()}; }

void CopyStrToBytes(std::string_view text, std::size_t srcIndex, std::span<std::uint8_t> bytes, std::size_t count,
                    std::size_t dstIndex) {
    CheckedCopy(text, srcIndex, count, dstIndex, bytes);
}

// Overwrites characters in place, so text must already hold at least dstIndex + count of them;
// otherwise this throws std::out_of_range.
void CopyBytesToStr(std::span<const std::uint8_t> bytes, std::size_t srcIndex, std::size_t count, std::size_t dstIndex,
                    std::string& text) {
    CheckedCopy(bytes, srcIndex, count, dstIndex, text);
}

// Replaces the first count characters and keeps the rest of the text; its length does not change.
void CopyBytesToStr(std::span<const std::uint8_t> bytes, std::size_t srcIndex, std::size_t count, std::string& text) {
    CheckedCopy(bytes, srcIndex, count, 0, text);
}

void CopyByteArray(std::span<const std::uint8_t> src, std::size_t srcIndex, std::size_t count, std::size_t dstIndex,
                   std::span<std::uint8_t> dst) {
    CheckedCopy(src, srcIndex, count, dstIndex, dst);
}

void CopyCharArray(std::span<const char> src, std::size_t srcIndex, std::size_t count, std::size_t dstIndex,
                   std::span<char> dst) {
    CheckedCopy(src, srcIndex, count, dstIndex, dst);
}

// Clears the first count bytes; a count beyond the span throws instead of being cut short.
void ZeroByteArray(std::span<std::uint8_t> bytes, std::size_t count) { FillBytes(bytes, 0, count); }

void FillBytes(std::span<std::uint8_t> bytes, std::size_t start, std::size_t count) {
    // Checked before the iterator is advanced, since moving it past the end would already be
    // undefined.
    CheckRange(bytes.size(), start, count);
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(start), count, std::uint8_t{0});
}

}  // namespace orv
