#pragma once
// Where the workbench keeps its settings: the user registry below
// "Software\Arkwell Software\Kilnex\" (the theme as its name's bytes under the key "Theme",
// value "Theme"; a connection's template folder under the connection's name), and the dock layout file "Kilnex.dck" in the user's configuration folder.
// Tests point both at scratch paths.
//
// Threads: any; each call reads or writes the registry file once.
#include <optional>
#include <string>

#include "platform/UserRegistry.h"

namespace orv {

class KilnexSettings final {
public:
    static constexpr const char* kBaseKey = "Software\\Arkwell Software\\Kilnex\\";
    static constexpr const char* kDefaultTheme = "Office11Adaptive";

    // The user's registry and configuration folder.
    static KilnexSettings Default();
    KilnexSettings(std::string registryPath, std::string dockFile)
        : m_registry(std::move(registryPath)), m_dockFile(std::move(dockFile)) {}

    // The stored theme name; none when the key or the value is missing.
    std::optional<std::string> ReadTheme() const;
    // False when the registry file cannot be written.
    bool WriteTheme(const std::string& name) const;
    // The template designer's folder for a connection: value "XmlTemplatesDir" under the key
    // named after it. Read: empty when the key or the value is missing.
    std::string ReadTemplatesDir(const std::string& connection) const;
    bool WriteTemplatesDir(const std::string& connection, const std::string& folder) const;
    const std::string& DockFile() const { return m_dockFile; }

private:
    std::optional<std::string> ReadText(const std::string& key, const char* value) const;
    bool WriteText(const std::string& key, const char* value, const std::string& text) const;

    UserRegistry m_registry;
    std::string m_dockFile;
};

}  // namespace orv
