// A script of one long line loaded into the script view, offscreen: the file read, its text put
// into the editor and coloured by the highlighter, and the view drawn once. The line is a
// statement with a string repeated, so that most of its places follow a blank or a sign and
// the colours make many runs. Target: 1 MiB within a second.
#include <benchmark/benchmark.h>

#include <QPlainTextEdit>

#include <fstream>
#include <string>

#include "bench/ScratchFolder.h"
#include "bench/screen/OffscreenApp.h"
#include "workbench/shell/qt/FrmScript.h"

namespace orv {
namespace {

void BM_ScriptView_LoadOneLine(benchmark::State& state) {
    bench::App();
    const auto size = static_cast<std::size_t>(state.range(0));
    bench::ScratchFolder folder("orv-script-bench-");
    const std::string path = (folder.Path() / "long.vbs").string();
    {
        std::string line;
        while (line.size() < size) line += "x = x + \"a\" & y : ";
        line.resize(size);
        std::ofstream(path, std::ios::binary) << line << "\r\n";
    }
    TScriptFrame frame;
    frame.resize(800, 600);
    frame.show();
    for (auto _ : state) {
        if (!frame.LoadFile(path)) state.SkipWithError("the script did not load");
        benchmark::DoNotOptimize(frame.grab());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_ScriptView_LoadOneLine)->Arg(64 << 10)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orv
