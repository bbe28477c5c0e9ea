#include "platform/UserRegistry.h"
#include "platform/HexText.h"

#include "platform/com/RegistryFile.h"

#include <cstdlib>
#include <filesystem>

namespace orv {

namespace {

constexpr std::string_view kBinaryPrefix = "hex:";

// A key path written with a closing "\" names the same key.
std::string_view KeyPath(std::string_view path) {
    while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    return path;
}

}  // namespace

std::string UserRegistry::ConfigFolder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        return std::string(config) + "/orvane";
    }
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/orvane";
}

UserRegistry UserRegistry::Default() { return UserRegistry(ConfigFolder() + "/user-registry"); }

bool UserRegistry::HasKey(std::string_view keyPath) const {
    try {
        return com::RegistryFile(m_path).Read().HasKey(KeyPath(keyPath));
    } catch (const com::RegistryError&) {
        return false;
    }
}

std::optional<std::vector<std::uint8_t>> UserRegistry::ReadBinary(std::string_view keyPath, std::string_view name) const {
    std::optional<std::string> text;
    try {
        text = com::RegistryFile(m_path).Read().GetValue(KeyPath(keyPath), name);
    } catch (const com::RegistryError&) {
        return std::nullopt;
    }
    if (!text || !text->starts_with(kBinaryPrefix) || (text->size() - kBinaryPrefix.size()) % 2 != 0) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = kBinaryPrefix.size(); i < text->size(); i += 2) {
        const int high = HexDigitValue((*text)[i]);
        const int low = HexDigitValue((*text)[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

void UserRegistry::WriteBinary(std::string_view keyPath, std::string_view name, std::span<const std::uint8_t> bytes) const {
    const std::string text = std::string(kBinaryPrefix) + HexOfBytes(bytes);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(m_path).parent_path(), ignored);
    com::RegistryFile(m_path).Change([&](com::RegistryTree& tree) { tree.SetValue(KeyPath(keyPath), name, text); });
}

}  // namespace orv
