// The VBScript evaluator's pace on a plain loop: an integer sum, a Mod and a short string
// concatenation that does not grow, three statements per pass, a million passes a run; on
// calls: a million calls of a one-line Function a run; and on a string built one character at
// a time: 100,000 appends a run (bench/vbs_append_vs_python.py times python3's same loop beside it).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "workbench/shell/script/vbs/VbsEngine.h"

namespace {

using namespace orv;

class NoItems final : public script::ScriptEngineSite {
public:
    com::ComPtr<com::IUnknown> GetItemInfo(std::string_view) override { return nullptr; }
    void OnScriptError(const script::ScriptErrorInfo&) override { std::abort(); }
};

constexpr int kStatementsPerRun = 3 * 1000000;

void BM_Vbs_Loop(benchmark::State& state) {
    NoItems site;
    script::vbs::VbsEngine engine(site);
    const std::string text =
        "total = 0\n"
        "For i = 1 To 1000000\n"
        "    n = i Mod 100\n"
        "    total = total + n\n"
        "    s = \"k\" & n\n"
        "Next\n";
    for (auto _ : state) {
        if (engine.ParseScriptText(text) != S_OK) std::abort();
    }
    if (engine.Value("total").I4() != 49500000) std::abort();
    state.SetItemsProcessed(state.iterations() * kStatementsPerRun);
}
BENCHMARK(BM_Vbs_Loop)->Unit(benchmark::kMillisecond);

constexpr int kCallsPerRun = 1000000;

void BM_Vbs_Call(benchmark::State& state) {
    NoItems site;
    script::vbs::VbsEngine engine(site);
    const std::string text =
        "Function Twice(n)\n"
        "    Twice = n + n\n"
        "End Function\n"
        "total = 0\n"
        "For i = 1 To 1000000\n"
        "    total = Twice(i)\n"
        "Next\n";
    for (auto _ : state) {
        if (engine.ParseScriptText(text) != S_OK) std::abort();
    }
    if (engine.Value("total").I4() != 2000000) std::abort();
    state.SetItemsProcessed(state.iterations() * kCallsPerRun);
}
BENCHMARK(BM_Vbs_Call)->Unit(benchmark::kMillisecond);

constexpr int kAppendsPerRun = 100000;

void BM_Vbs_Append(benchmark::State& state) {
    NoItems site;
    script::vbs::VbsEngine engine(site);
    const std::string text =
        "s = \"\"\n"
        "For i = 1 To 100000\n"
        "    s = s & \"x\"\n"
        "Next\n";
    for (auto _ : state) {
        if (engine.ParseScriptText(text) != S_OK) std::abort();
    }
    if (com::SysStringLen(engine.Value("s").Raw().bstrVal) != kAppendsPerRun) std::abort();
    state.SetItemsProcessed(state.iterations() * kAppendsPerRun);
}
BENCHMARK(BM_Vbs_Append)->Unit(benchmark::kMillisecond);

}  // namespace
