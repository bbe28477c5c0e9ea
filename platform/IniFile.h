#pragma once
// Read-only INI files with the reading rules of Windows' private profile functions,
// so that files written for the original system read the same here.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orv {

class IniFile final {
public:
    // Larger files are refused: configuration files are small, and a stray huge file
    // must not be pulled into memory whole.
    static constexpr std::size_t kMaxFileSize = 16 * 1024 * 1024;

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

private:
    using Section = std::map<std::string, std::string>;  // lower-cased key -> value
    const std::string* Find(std::string_view section, std::string_view key) const;

    std::map<std::string, Section> m_sections;  // lower-cased section name -> keys
};

}  // namespace orv
