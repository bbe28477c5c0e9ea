#include "workbench/shell/KilnexSettings.h"

#include <filesystem>
#include <stdexcept>

namespace orv {
namespace {

constexpr const char* kThemeValue = "Theme";

std::string ThemeKey() { return std::string(KilnexSettings::kBaseKey) + "Theme"; }

}  // namespace

KilnexSettings KilnexSettings::Default() {
    return {UserRegistry::Default().Path(), (std::filesystem::path(UserRegistry::ConfigFolder()) / "Kilnex.dck").string()};
}

std::optional<std::string> KilnexSettings::ReadTheme() const {
    const auto bytes = m_registry.ReadBinary(ThemeKey(), kThemeValue);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool KilnexSettings::WriteTheme(const std::string& name) const {
    try {
        m_registry.WriteBinary(ThemeKey(), kThemeValue,
                               {reinterpret_cast<const std::uint8_t*>(name.data()), name.size()});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace orv
