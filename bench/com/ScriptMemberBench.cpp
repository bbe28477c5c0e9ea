// A session member read by name from a script, as a script writes it: `Telnet.ScreenRow(1)`
// in a loop of 100,000 reads, in JScript and in VBScript on the same session. The loop is
// part of the cost in both. The JScript run reports `vs_vbs`: its CPU per read over
// VBScript's, both timed in the same run. Target: at most 2.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/FormScreens.h"
#include "bench/SessionFeed.h"
#include "bench/screen/OffscreenApp.h"
#include "engine/tn3270/Orv3270E.h"
#include "workbench/shell/script/ActiveScript.h"
#include "workbench/shell/script/ScriptMembers.h"
#include "workbench/shell/script/qt/JScriptEngine.h"
#include "workbench/shell/script/vbs/VbsEngine.h"

namespace script_member_bench {

using namespace orv;
using namespace orv::script;

constexpr int kReadsPerRun = 100000;

double ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// A host with the session as "Telnet", running the loop of its language.
class ReadLoop {
public:
    ReadLoop(TOrvTelnet& session, TScriptType type) {
        bench::App();
        RegisterScriptMembers();
        RegisterJScriptEngine();
        vbs::RegisterVBScriptEngine();
        m_host.SetScriptType(type);
        m_host.AddObject("Telnet", ScriptRef::Of(&session), false);
        m_text = type == stJavaScript ? "var r;\n"
                                        "for (var i = 0; i < " + std::to_string(kReadsPerRun) + "; ++i) r = Telnet.ScreenRow(1);\n"
                                        "if (r.length != 80) throw new Error('short row');\n"
                                      : "For i = 1 To " + std::to_string(kReadsPerRun) + "\n"
                                        "    r = Telnet.ScreenRow(1)\n"
                                        "Next\n"
                                        "If Len(r) <> 80 Then Err.Raise 5\n";
    }
    void Run() { m_host.Execute(m_text); }

private:
    TActiveScript m_host;
    std::string m_text;
};

// The least CPU of a few runs, so that a preempted run does not count.
double LeastRunNs(ReadLoop& loop) {
    double least = 1e300;
    for (int round = 0; round < 3; ++round) {
        const double start = ThreadCpuNs();
        loop.Run();
        least = std::min(least, ThreadCpuNs() - start);
    }
    return least;
}

void RunReads(benchmark::State& state, TScriptType type) {
    auto session = TOrvComApi::Make<bench::ConnectedSession<TOrv3270E>>();
    bench::ShowScreen(*session, bench::Form3270_24x80());
    ReadLoop loop(*session, type);
    try {
        for (auto _ : state) loop.Run();
    } catch (const EScriptError& error) {
        state.SkipWithError(error.what());
        return;
    }
    state.SetItemsProcessed(state.iterations() * kReadsPerRun);
    if (type != stJavaScript) return;
    ReadLoop other(*session, stVBScript);
    const double vbs = LeastRunNs(other);
    state.counters["vs_vbs"] = vbs > 0 ? LeastRunNs(loop) / vbs : 0.0;
}

void BM_ScriptMember_ScreenRow_JScript(benchmark::State& state) { RunReads(state, stJavaScript); }
BENCHMARK(BM_ScriptMember_ScreenRow_JScript)->Unit(benchmark::kMillisecond);

void BM_ScriptMember_ScreenRow_VBScript(benchmark::State& state) { RunReads(state, stVBScript); }
BENCHMARK(BM_ScriptMember_ScreenRow_VBScript)->Unit(benchmark::kMillisecond);

}  // namespace script_member_bench
