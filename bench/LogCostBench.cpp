// What logging costs a session per received screen: a 24x80 3270 form through a whole
// session, one reader block per screen, with the process log off, at level 1 (errors and
// screen-lock tracing) and at the dump level, its files in a private temporary folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/FormScreens.h"
#include "bench/ScratchFolder.h"
#include "bench/SessionFeed.h"
#include "engine/log/LogLevels.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/session/OrvComApi.h"
#include "engine/tn3270/Orv3270E.h"

namespace {

using namespace orv;

// The process log at a level in a fresh folder for one run; the folder, level and files go
// back as they were afterwards.
class LogFolderScope {
public:
    explicit LogFolderScope(int level)
        : m_folder("orv_logcost_"), m_oldDir(LogDir()), m_oldLevel(LogLevel()) {
        SetLogDir(m_folder.Path().string());
        SetLogLevel(level);
    }
    ~LogFolderScope() {
        SetLogLevel(0);
        SetLogDir(m_oldDir);
        SetLogLevel(m_oldLevel);
    }
    LogFolderScope(const LogFolderScope&) = delete;
    LogFolderScope& operator=(const LogFolderScope&) = delete;

    // Bytes in the log files so far.
    std::uintmax_t Bytes() const {
        std::uintmax_t total = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path())) total += entry.file_size();
        return total;
    }

private:
    bench::ScratchFolder m_folder;
    std::string m_oldDir;
    int m_oldLevel;
};

void BM_LogCost_3270Screen_24x80(benchmark::State& state) {
    LogFolderScope logs(static_cast<int>(state.range(0)));
    {
        const auto session = TOrvComApi::Make<bench::ConnectedSession<TOrv3270E>>();
        bench::RunSessionBlocks(state, *session, bench::Form3270_24x80());
    }
    SetLogLevel(0);  // closes the files, so that every line is counted
    state.counters["logBytesPerScreen"] =
        benchmark::Counter(static_cast<double>(logs.Bytes()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LogCost_3270Screen_24x80)->ArgName("level")->Arg(0)->Arg(kLogErrors)->Arg(kLogDumps);

}  // namespace
