#pragma once
// A daily log file: <Directory>/<Prefix><yymmdd>.<Extension>, switching to a new file on
// the first write of a new day.
#include <string>

#include "engine/log/OrvLogg.h"

namespace orv {

class CFechaLogg final : public CLogg {
public:
    // Names the file for today; the file is opened by the first write. The directory may use
    // "/" or "\" as delimiter (written as "/"); an empty one means the current directory.
    CFechaLogg(int level, std::string extension, std::string prefix, std::string directory);

    std::string Directory() const { return m_directory; }
    std::string Prefix() const { return m_prefix; }
    std::string Extension() const { return m_extension; }

protected:
    void CheckDay() override;

private:
    struct Date {
        int year, month, day;
        bool operator==(const Date&) const = default;
    };
    static Date Today();
    void NameForDay();

    std::string m_extension;
    std::string m_prefix;
    std::string m_directory;  // with a trailing "/"
    Date m_day;
};

// The directory as log files name it: "\" becomes "/", a trailing "/" is added, and an
// empty directory is the current one ("./").
std::string LogDirectoryPath(std::string directory);

}  // namespace orv
