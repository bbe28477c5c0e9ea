// Making a display session, two ways. Construct only: what the caller's thread spends on the
// construction, the terminal type and the address, as a program holding many sessions does;
// made sessions are kept (a thousand at a time) so that the heap grows as it does in such a
// program, and dropping them is not measured. To the first screen: that, then a connection
// to a host in this process and the negotiation, until the session announces the host's
// first screen; the process's CPU (host, reader and this thread) is the counter
// cpu_us_per_session. Starting the host and ending the connection are not measured.
#include <benchmark/benchmark.h>

#include <time.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/CountingSession.h"
#include "bench/FormScreens.h"
#include "tests/support/InProcessHost.h"

#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"

namespace {

using namespace orv;

constexpr std::size_t kKept = 1000;

template <class Session>
void RunMakeSession(benchmark::State& state, const std::string& terminalType) {
    std::vector<std::unique_ptr<Session>> sessions;
    sessions.reserve(kKept);
    for (auto _ : state) {
        auto session = TOrvComApi::Make<Session>();
        session->SetTerminalTypeName(terminalType);
        session->SetHost("127.0.0.1");
        session->SetPort(23);
        sessions.push_back(std::move(session));
        if (sessions.size() < kKept) continue;
        state.PauseTiming();
        sessions.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}

double ProcessCpuSecondsNow() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class Session>
void RunMakeToScreen(benchmark::State& state, const std::string& terminalType, const std::vector<std::uint8_t>& screen) {
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<InProcessHost> host(std::in_place);
        if (host->Port() == 0) return state.SkipWithError("the host could not listen");
        const double cpuBefore = ProcessCpuSecondsNow();
        state.ResumeTiming();
        auto session = TOrvComApi::Make<bench::CountingSession<Session>>();
        session->SetTerminalTypeName(terminalType);
        session->SetHost("127.0.0.1");
        session->SetPort(host->Port());
        session->Connect();
        const bool shown = host->WaitForClient(bench::kBoundMs) && host->SendRecord(screen) && session->WaitScreens(1);
        state.PauseTiming();
        cpu += ProcessCpuSecondsNow() - cpuBefore;
        session->Disconnect();
        session.reset();
        host.reset();
        if (!shown) return state.SkipWithError("the first screen was not announced");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["cpu_us_per_session"] = cpu * 1e6 / static_cast<double>(state.iterations());
}

void BM_3270_MakeSession(benchmark::State& state) { RunMakeSession<TOrv3270E>(state, "IBM-3278-2-E"); }
BENCHMARK(BM_3270_MakeSession);

void BM_5250_MakeSession(benchmark::State& state) { RunMakeSession<TOrv5250>(state, "IBM-3179-2"); }
BENCHMARK(BM_5250_MakeSession);

void BM_3270_MakeSessionToScreen(benchmark::State& state) {
    RunMakeToScreen<TOrv3270E>(state, "IBM-3278-2-E", bench::Form3270_24x80());
}
BENCHMARK(BM_3270_MakeSessionToScreen)->Iterations(200)->UseRealTime();

void BM_5250_MakeSessionToScreen(benchmark::State& state) {
    RunMakeToScreen<TOrv5250>(state, "IBM-3179-2", bench::FormRecord5250());
}
BENCHMARK(BM_5250_MakeSessionToScreen)->Iterations(200)->UseRealTime();

}  // namespace
