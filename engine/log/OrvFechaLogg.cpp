/*
 * Names a log file after the local day and gives it a new name once the day changes. The
 * constructor and the day check both store the date first, because NameForDay builds the name from
 * the stored date.
 */
#include "engine/log/OrvFechaLogg.h"

#include <algorithm>
#include <cstdio>

#include "platform/Clock.h"

namespace orv {

std::string LogDirectoryPath(std::string directory) {
    std::replace(directory.begin(), directory.end(), '\\', '/');
    // Tested before back(), which is undefined on an empty string.
    if (directory.empty()) return "./";
    if (directory.back() != '/') directory.push_back('/');
    return directory;
}

CFechaLogg::CFechaLogg(int level, std::string extension, std::string prefix, std::string directory)
    : m_extension(std::move(extension)),
      m_prefix(std::move(prefix)),
      m_directory(LogDirectoryPath(std::move(directory))),
      m_day(Today()) {
    SetLevelQuietly(level);
    NameForDay();
}

CFechaLogg::Date CFechaLogg::Today() {
    const LocalTime now = Clock::NowLocal();
    return {now.year, now.month, now.day};
}

void CFechaLogg::NameForDay() {
    char date[16];
    // Two digits each, so names sort by day within a century: year 2031, month 4, day 7 gives
    // "310407".
    std::snprintf(date, sizeof date, "%02d%02d%02d", m_day.year % 100, m_day.month, m_day.day);
    std::string shortName = m_prefix + date + "." + m_extension;
    SetFileName(m_directory + shortName);
    SetShortName(std::move(shortName));
}

void CFechaLogg::CheckDay() {
    const Date today = Today();
    if (today == m_day) return;
    m_day = today;
    NameForDay();
}

}  // namespace orv
