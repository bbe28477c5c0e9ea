#pragma once
// The current user's registry key, as far as windows need it: named binary values under key
// paths ("Software\...\Trace Viewer"), kept in one text file of the registry form
// (com/RegistryTree.h) in the user's configuration folder, each value as "hex:" and its bytes
// in hexadecimal. Changes are transactions of com/RegistryFile: a reader never sees half a
// file and a failed write leaves the old one.
//
// Where: the path given, else "orvane/user-registry" in ConfigFolder's parent, that is
// $XDG_CONFIG_HOME (an absolute path), else ~/.config.
//
// Threads: any; each call reads or changes the file once.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class UserRegistry final {
public:
    explicit UserRegistry(std::string path) : m_path(std::move(path)) {}
    static UserRegistry Default();
    // The user's configuration folder of this system: $XDG_CONFIG_HOME/orvane or
    // ~/.config/orvane. Not created here.
    static std::string ConfigFolder();

    const std::string& Path() const { return m_path; }

    bool HasKey(std::string_view keyPath) const;
    // None when the key, the value or the file is missing, or the value is not binary.
    std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view keyPath, std::string_view name) const;
    // Creates the key (and the folder of the file) as needed. Raises com::RegistryError when
    // the file cannot be written.
    void WriteBinary(std::string_view keyPath, std::string_view name, std::span<const std::uint8_t> bytes) const;

private:
    std::string m_path;
};

}  // namespace orv
