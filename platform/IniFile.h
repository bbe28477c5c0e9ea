#pragma once
// INI files with the rules of Windows' private profile functions, so that files written for
// the original system read the same here, and files written here read the same there.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class IniFile final {
public:
    // Larger files are refused: configuration files are small, and a stray huge file
    // must not be pulled into memory whole.
    static constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

    // An empty file, to be filled by WriteString.
    IniFile() = default;

    // Parses INI text. Bytes are kept as they are (no character set is assumed).
    // Section and key names compare without regard to ASCII case; values are trimmed of
    // blanks and tabs, and a value enclosed in a matching pair of quotes loses them.
    // Lines whose first non-blank character is ";" and lines without "=" are ignored,
    // as are keys before the first section. The first occurrence of a section or key
    // wins; later duplicates are not seen. Lines end in LF or CR LF.
    explicit IniFile(std::string_view text);

    // The parsed file; nothing when it does not exist, cannot be read or exceeds kMaxFileSize.
    static std::optional<IniFile> Load(const std::string& path);

    // The value of the key, or def when the section or key is missing.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;

    // The leading decimal number of the value (optional blanks and sign first), or def when
    // the key is missing or the value does not start with a number that fits in an int.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;

    // The keys of the section in file order, spelled as the file spells them; empty for a
    // missing section.
    std::vector<std::string> ReadSection(std::string_view section) const;

    // Sets the key's value. An existing section or key (found without case) keeps its place
    // and spelling; a new section goes after the others, a new key after its section's keys.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);

    // The file's text: "[Section]" lines, "key=value" lines, a blank line between sections,
    // CR LF line ends.
    std::string Text() const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
        std::map<std::string, std::size_t> index;  // lower-cased key -> entry
    };
    const std::string* Find(std::string_view section, std::string_view key) const;
    const Section* FindSection(std::string_view section) const;
    Section& AddSection(std::string_view name);

    std::vector<Section> m_sections;
    std::map<std::string, std::size_t> m_sectionIndex;  // lower-cased section name -> section
};

}  // namespace orv
