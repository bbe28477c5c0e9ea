// How fast the LPD server takes a large data file over loopback: a 64 MiB file with no
// handler, with a receive handler (one hand-off to the main thread per block), and with the
// EBCDIC conversion of the stored file. The spool folder is private and removed afterwards.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench/LpdJobClient.h"
#include "bench/ScratchFolder.h"
#include "platform/Dispatcher.h"
#include "printing/lpd/OrvLPD.h"

namespace {

using namespace orv;

constexpr std::size_t kFileBytes = 64u << 20;
constexpr std::size_t kChunk = 1u << 20;

// range(0): 0 no handler, 1 a receive handler, 2 EBCDIC conversion.
void BM_Lpd_Intake(benchmark::State& state) {
    Dispatcher::ClaimMainThread();
    const bench::ScratchFolder folder("orv_lpdbench_");
    TOrvLPD lpd;
    lpd.SetPort(0);
    lpd.SetSpoolDir(folder.Path().string());
    lpd.SetDeleteFileAfterPrint(ldYes);
    lpd.SetEbcdic(state.range(0) == 2);
    lpd.DefaultQueue();
    std::size_t packets = 0;
    if (state.range(0) == 1) lpd.OnReceiveDataFile = [&](TOrvLPD&, const std::uint8_t*, int, bool) { ++packets; };
    lpd.SetActive(true);
    // EBCDIC text lines: "HELLO WORLD" and a new line, over and over.
    const std::string line = "\xC8\xC5\xD3\xD3\xD6\x40\xE6\xD6\xD9\xD3\xC4\x15";
    std::vector<char> chunk(kChunk);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = line[i % line.size()];
    for (auto _ : state) {
        std::atomic<bool> done{false};
        bool ok = false;
        std::thread client([&] {
            ok = bench::SendLpdJob(lpd.BoundPort(), chunk, kFileBytes);
            done = true;
        });
        while (!done || lpd.JobCount() > 0) {
            if (Dispatcher::ProcessPending() == 0) std::this_thread::yield();
        }
        client.join();
        if (!ok) state.SkipWithError("job not taken");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
    state.counters["packets"] = static_cast<double>(packets);
}
BENCHMARK(BM_Lpd_Intake)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
