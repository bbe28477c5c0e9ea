// What the caller's thread spends making a display session, before it connects: the
// construction, the terminal type and the address, as a program holding many sessions does.
// Made sessions are kept (a thousand at a time) so that the heap grows as it does in such a
// program; dropping them is not measured.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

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

void BM_3270_MakeSession(benchmark::State& state) { RunMakeSession<TOrv3270E>(state, "IBM-3278-2-E"); }
BENCHMARK(BM_3270_MakeSession);

void BM_5250_MakeSession(benchmark::State& state) { RunMakeSession<TOrv5250>(state, "IBM-3179-2"); }
BENCHMARK(BM_5250_MakeSession);

}  // namespace
