/*
 * Keeps one pair of daily files, lines and dumps, for the whole process. The first call that needs
 * the log reads the INI file through call_once; later level and folder changes rebuild the pair
 * under LogLock. Writers test an atomic copy of the level without the lock, then take the lock and
 * test the file pointer again, since the files may have been closed in between.
 */
#include "engine/log/OrvIntfLogg.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "engine/log/OrvFechaLogg.h"
#include "platform/IniFile.h"
#include "platform/ModuleInfo.h"

namespace orv {

namespace process_log {
std::atomic<int> g_level{0};
std::atomic<bool> g_started{false};
}  // namespace process_log

namespace {

constexpr const char* kIniName = "Telnet.ini";
constexpr const char* kDefaultDir = ".\\";

struct ProcessLogState {
    int level = 0;
    std::string dir = kDefaultDir;
    std::string prefix;
    std::unique_ptr<CFechaLogg> log;  // lines
    std::unique_ptr<CFechaLogg> dat;  // data dumps
};

// Guarded by LogLock(). Never destroyed, so loggers used during static destruction find
// closed files rather than freed memory.
ProcessLogState& State() {
    static auto* state = new ProcessLogState;
    return *state;
}

std::once_flag g_startOnce;
using process_log::g_level;
using process_log::g_started;

// Swallows every exception, so a failed set-up costs log output but never reaches the caller.
template <typename F>
void NoThrow(F&& action) noexcept {
    try {
        action();
    } catch (...) {
    }
}

// The caller holds LogLock. An unchanged level above 0 leaves the open files alone, so a new
// folder or prefix takes effect only after a pass through level 0.
void SetLevelLocked(int level) {
    ProcessLogState& s = State();
    if (level <= 0) {
        s.log.reset();
        s.dat.reset();
        s.level = 0;
    } else if (level != s.level) {
        s.level = level;
        s.log.reset();
        s.dat.reset();
        // If making a file object throws, the level stays set while a pointer stays null; that is
        // why writers test the pointer as well as the level.
        NoThrow([&] {
            s.log = std::make_unique<CFechaLogg>(level, "LOG", s.prefix, s.dir);
            s.dat = std::make_unique<CFechaLogg>(level, "DAT", s.prefix, s.dir);
        });
    }
    // Published last, for the checks that take no lock.
    g_level = s.level;
}

void Start(const std::string& iniPath, const std::string& baseName) {
    // The INI file is read before the lock is taken, so writers don't wait for it.
    const auto ini = IniFile::Load(iniPath);
    const int level = ini ? ini->ReadInteger(baseName, "LogLevel", 0) : 0;
    std::string dir = ini ? ini->ReadString(baseName, "LogDir", kDefaultDir) : kDefaultDir;
    std::scoped_lock lock(LogLock());
    // Closes the old pair and zeroes the level, so that the last call below sees a change and
    // builds files with the new prefix and folder even when the level is the same.
    SetLevelLocked(0);
    ProcessLogState& s = State();
    s.prefix = baseName + "_";
    s.dir = std::move(dir);
    SetLevelLocked(level);
}

// Closes the files when the module ends.
struct ModuleEnd {
    ~ModuleEnd() {
        // Without a start there are no files to close.
        if (!g_started) return;
        std::scoped_lock lock(LogLock());
        SetLevelLocked(0);
    }
} g_moduleEnd;

}  // namespace

void InitProcessLog() {
    // Asked on every log check: once started, no call_once.
    if (g_started.load(std::memory_order_acquire)) return;
    std::call_once(g_startOnce, [] {
        NoThrow([] { Start(ModuleInfo::ModuleFolder() + kIniName, ModuleInfo::ModuleBaseName()); });
        // Set even when Start failed: the INI file is not tried again and the level stays as Start
        // left it.
        g_started = true;
    });
}

void StartProcessLog(const std::string& iniPath, const std::string& baseName) {
    InitProcessLog();
    NoThrow([&] { Start(iniPath, baseName); });
}

void SetLogLevel(int level) {
    InitProcessLog();
    NoThrow([&] {
        std::scoped_lock lock(LogLock());
        SetLevelLocked(level);
    });
}

void SetLogDir(const std::string& folder) {
    InitProcessLog();
    NoThrow([&] {
        std::scoped_lock lock(LogLock());
        ProcessLogState& s = State();
        if (folder == s.dir) return;
        // Remembered here because the next call sets s.level to 0.
        const int level = s.level;
        SetLevelLocked(0);
        s.dir = folder;
        SetLevelLocked(level);
    });
}

int LogLevel() {
    InitProcessLog();
    return g_level;
}

void FlushProcessLog() {
    InitProcessLog();
    // Every reader block ends here: with the log off, no process-wide lock. There are no
    // files then, and the change to level 0 wrote what they held.
    if (g_level.load(std::memory_order_relaxed) <= 0) return;
    std::scoped_lock lock(LogLock());
    ProcessLogState& s = State();
    if (s.log) s.log->Flush();
    if (s.dat) s.dat->Flush();
}

std::string LogDir() {
    InitProcessLog();
    std::scoped_lock lock(LogLock());
    return State().dir;
}

std::string LogPrefix() {
    InitProcessLog();
    std::scoped_lock lock(LogLock());
    return State().prefix;
}

void LogText(int level, std::string_view text) {
    // Cheap way out for dropped lines, before the lock.
    if (!ProcessLogOn(level)) return;
    std::scoped_lock lock(LogLock());
    if (State().log) State().log->LogTime(level, text);
}

void LogParams(int level, std::string_view title, std::span<const LogParam> params) {
    if (!ProcessLogOn(level)) return;
    std::scoped_lock lock(LogLock());
    if (State().log) LogParams(*State().log, level, title, params);
}

void LogParams(int level, std::string_view title, std::initializer_list<LogParam> params) {
    LogParams(level, title, std::span<const LogParam>(params.begin(), params.size()));
}

void LogDataDump(int level, std::string_view title, std::span<const std::uint8_t> bytes, bool translate) {
    if (!ProcessLogOn(level)) return;
    std::scoped_lock lock(LogLock());
    if (State().dat) State().dat->WriteDump(level, title, translate, bytes);
}

void LogDataDump(int level, std::string_view title, std::string_view bytes, bool translate) {
    LogDataDump(level, title,
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                translate);
}

std::string SafeLogName(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // NUL has its own test because the literal's string_view ends before its terminator. "A:B
        // C" becomes "A_B_C"; the length never changes.
        if (c == '\0' || std::string_view(" \"*/:<>?\\|").find(c) != std::string_view::npos) c = '_';
    }
    return out;
}

}  // namespace orv

