#include "workbench/shell/KilnexSettings.h"

#include <filesystem>
#include <stdexcept>

namespace orv {
namespace {

constexpr const char* kThemeValue = "Theme";
constexpr const char* kTemplatesDirValue = "XmlTemplatesDir";

std::string ThemeKey() { return std::string(KilnexSettings::kBaseKey) + "Theme"; }

}  // namespace

KilnexSettings KilnexSettings::Default() {
    return {UserRegistry::Default().Path(), (std::filesystem::path(UserRegistry::ConfigFolder()) / "Kilnex.dck").string()};
}

std::optional<std::string> KilnexSettings::ReadText(const std::string& key, const char* value) const {
    const auto bytes = m_registry.ReadBinary(key, value);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool KilnexSettings::WriteText(const std::string& key, const char* value, const std::string& text) const {
    try {
        m_registry.WriteBinary(key, value, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<std::string> KilnexSettings::ReadTheme() const { return ReadText(ThemeKey(), kThemeValue); }

bool KilnexSettings::WriteTheme(const std::string& name) const { return WriteText(ThemeKey(), kThemeValue, name); }

std::string KilnexSettings::ReadTemplatesDir(const std::string& connection) const {
    return ReadText(kBaseKey + connection, kTemplatesDirValue).value_or(std::string());
}

bool KilnexSettings::WriteTemplatesDir(const std::string& connection, const std::string& folder) const {
    return WriteText(kBaseKey + connection, kTemplatesDirValue, folder);
}

}  // namespace orv
