#pragma once
// The process log: two daily files for the whole module, "<base>_yymmdd.LOG" for lines and
// "<base>_yymmdd.DAT" for data dumps, at one level in one folder. Level and folder come
// from "Telnet.ini" beside the module (section: the module's base name, keys "LogLevel"
// and "LogDir"), read once, on the first use of any function below. The files stay open
// until the level goes to 0 or the process ends; nothing else closes them.
// Every function may be called from any thread and never throws.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "engine/log/OrvLogg.h"

namespace orv {

// Reads "Telnet.ini" beside the module once per process; later calls do nothing.
void InitProcessLog();

// Closes the process files and starts again from the INI file at iniPath, section baseName,
// with file names "<baseName>_yymmdd.LOG" and ".DAT". A missing file or key gives level 0
// and the folder ".\". InitProcessLog uses it with the module's own file and name.
void StartProcessLog(const std::string& iniPath, const std::string& baseName);

// Level 0 or below closes both files; another level above 0 reopens both at that level.
void SetLogLevel(int level);
// Moves both files, at the same level, to the folder ("/" or "\" delimited).
void SetLogDir(const std::string& folder);

int LogLevel();
namespace process_log {
// For the check below, asked many times per host record: the level (a copy of the one the
// log lock guards) and whether the INI file was read. Set in OrvIntfLogg.cpp alone.
extern std::atomic<int> g_level;
extern std::atomic<bool> g_started;
}  // namespace process_log

// True when a line of this level would reach the process LOG file; takes no lock.
inline bool ProcessLogOn(int level) {
    if (!process_log::g_started.load(std::memory_order_acquire)) InitProcessLog();
    return LevelTakes(process_log::g_level.load(std::memory_order_relaxed), level);
}
// Writes what the process files hold back for batches (see LogBatch).
void FlushProcessLog();
std::string LogDir();
std::string LogPrefix();

// A timestamped line in the LOG file.
void LogText(int level, std::string_view text);
void LogParams(int level, std::string_view title, std::span<const LogParam> params);
void LogParams(int level, std::string_view title, std::initializer_list<LogParam> params);

// A dump in the DAT file; with translate the character column shows the bytes through the
// process-wide host-to-display table.
void LogDataDump(int level, std::string_view title, std::span<const std::uint8_t> bytes, bool translate = false);
void LogDataDump(int level, std::string_view title, std::string_view bytes, bool translate = false);

// Text made safe for a log file name: blank, double quote, "*", "/", ":", "<", ">", "?",
// "\", "|" and NUL become "_".
std::string SafeLogName(std::string_view text);

}  // namespace orv
