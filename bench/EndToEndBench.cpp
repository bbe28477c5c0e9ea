// CPU time per host screen with everything a connected session does: a host in this process
// (its own thread) writes a 24 × 80 form of 40 fields to a session over loopback TCP, and
// the session's reader takes it through the byte machine, the interpreter and the rebuild
// and announces it. Each iteration sends one screen and waits for its announcement; the
// counter cpu_us_per_screen is the process's CPU time (host, reader and this thread) over
// the screens announced.
//
// The iterations are fixed below the reader's loop guard (TThSocketRead::kLoopLimit blocks
// within kLoopWindowMs end a connection), which a host sending as fast as it can would trip.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "bench/CountingSession.h"
#include "bench/FormScreens.h"
#include "engine/base/OrvConsts.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/LoopbackClient.h"

namespace {

using namespace orv;
using bench::CountingSession;
using bench::kBoundMs;

constexpr int kScreens = 400;    // per run: well below the loop guard's blocks per window

double ProcessCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The floor under the end-to-end runs: the same host sends the same screens over the same
// connection, and a reader thread polls, receives and wakes the waiting thread, with no
// session at all. What the end-to-end figures take beyond it is the session's own work.
// Runs `screens` round trips, each through `each` (which answers false to stop), after one
// outside the measure; answers the process CPU microseconds per round trip, or nothing
// when a connection or a round trip failed.
template <class Each>
std::optional<double> LoopbackCpuUsPerScreen(Each each) {
    const std::vector<std::uint8_t> screen = bench::Form3270_24x80(0);
    std::optional<InProcessHost> host(std::in_place);  // reset to end the connection
    if (host->Port() == 0) return std::nullopt;
    LoopbackClient client(host->Port());
    const std::size_t offer = InProcessHost::Offer().size();
    if (!client.Connected() || !host->WaitForClient(kBoundMs) || client.Read(offer).size() != offer) {
        return std::nullopt;
    }
    // The screen as the host sends it: its 0xFF bytes doubled, then IAC EOR.
    const auto wireSize = screen.size() + static_cast<std::size_t>(std::count(screen.begin(), screen.end(), 0xFF)) + 2;
    std::mutex lock;
    std::condition_variable arrived;
    std::int64_t screens = 0;
    std::thread reader([&] {
        while (client.Read(wireSize).size() == wireSize) {
            {
                std::scoped_lock guard(lock);
                ++screens;
            }
            arrived.notify_all();
        }
    });
    const auto roundTrip = [&](std::int64_t expected) {
        if (!host->SendRecord(screen)) return false;
        std::unique_lock guard(lock);
        return arrived.wait_for(guard, std::chrono::milliseconds(kBoundMs), [&] { return screens >= expected; });
    };
    std::int64_t expected = 1;
    bool ok = roundTrip(expected);
    std::int64_t trips = 0;
    const double cpuBefore = ProcessCpuSeconds();
    while (ok && each()) {
        ok = roundTrip(++expected);
        ++trips;
    }
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    host.reset();  // the reader's receive ends
    reader.join();
    if (!ok || trips == 0) return std::nullopt;
    return cpu * 1e6 / static_cast<double>(trips);
}

// The counter vs_loopback: the end-to-end CPU per screen over the bare round trip's,
// measured in the same run right after it.
void ReportAgainstLoopback(benchmark::State& state, double cpuUsPerScreen) {
    int left = kScreens;
    const auto floor = LoopbackCpuUsPerScreen([&left] { return left-- > 0; });
    if (!floor || *floor <= 0) return state.SkipWithError("the loopback round trip failed");
    state.counters["loopback_cpu_us"] = *floor;
    state.counters["vs_loopback"] = cpuUsPerScreen / *floor;
}

// Two screens of one layout, sent in turn, so that every record changes the screen.
template <class Session>
void RunEndToEnd(benchmark::State& state, const std::vector<std::uint8_t>& first,
                 const std::vector<std::uint8_t>& second) {
    InProcessHost host;
    if (host.Port() == 0) return state.SkipWithError("the host could not listen");
    const auto session = TOrvComApi::Make<CountingSession<Session>>();
    session->SetHost("127.0.0.1");
    session->SetPort(host.Port());
    session->Connect();
    if (!host.WaitForClient(kBoundMs) || !session->WaitConnected()) {
        session->Disconnect();
        return state.SkipWithError("the session did not connect");
    }
    // The first screen outside the measure: the session's first rebuild sizes its buffers.
    std::int64_t expected = session->Screens() + 1;
    host.SendRecord(first);
    if (!session->WaitScreens(expected)) {
        session->Disconnect();
        return state.SkipWithError("the first screen was not announced");
    }
    const std::int64_t before = session->Screens();
    const double cpuBefore = ProcessCpuSeconds();
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        ++expected;
        if (!host.SendRecord(odd ? second : first) || !session->WaitScreens(expected)) {
            state.SkipWithError("a screen was not announced in time");
            break;
        }
    }
    const double cpu = ProcessCpuSeconds() - cpuBefore;
    const std::int64_t screens = session->Screens() - before;
    session->Disconnect();
    state.SetItemsProcessed(screens);
    if (screens == 0) return;
    const double cpuUs = cpu * 1e6 / static_cast<double>(screens);
    state.counters["cpu_us_per_screen"] = cpuUs;
    ReportAgainstLoopback(state, cpuUs);
}

void BM_3270_EndToEnd_24x80(benchmark::State& state) {
    RunEndToEnd<TOrv3270E>(state, bench::Form3270_24x80(0), bench::Form3270_24x80(1));
}
BENCHMARK(BM_3270_EndToEnd_24x80)->Iterations(kScreens)->MeasureProcessCPUTime()->UseRealTime();

void BM_5250_EndToEnd_24x80(benchmark::State& state) {
    RunEndToEnd<TOrv5250>(state, bench::FormRecord5250(0), bench::FormRecord5250(1));
}
BENCHMARK(BM_5250_EndToEnd_24x80)->Iterations(kScreens)->MeasureProcessCPUTime()->UseRealTime();

void BM_Loopback_RoundTrip(benchmark::State& state) {
    // The measure starts with the first timed round trip, after the connection is made.
    // begin, then end (which starts the timer), as a range-for takes them.
    std::optional<decltype(state.begin())> iteration;
    std::optional<decltype(state.begin())> end;
    const auto cpuUs = LoopbackCpuUsPerScreen([&] {
        if (!iteration) {
            iteration.emplace(state.begin());
            end.emplace(state.end());
        }
        if (!(*iteration != *end)) return false;
        ++*iteration;
        return true;
    });
    if (!cpuUs) return state.SkipWithError("a round trip did not come back in time");
    state.SetItemsProcessed(state.iterations());
    state.counters["cpu_us_per_screen"] = *cpuUs;
}
BENCHMARK(BM_Loopback_RoundTrip)->Iterations(kScreens)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
