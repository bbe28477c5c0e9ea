// How many 5250 screens a second one core turns from a host record into a field list: a
// 24 × 80 Write to Display with 40 fields through the interpreter and the rebuild (the
// session benchmarks: the lists made on the first read, with and without one).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/FormScreens.h"
#include "bench/SessionFeed.h"
#include "engine/fields/HostFields.h"
#include "engine/tn5250/Orv5250Screen.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/ScreenHistory.h"
#include "engine/fields/OrvFieldsInfo.h"
#include "engine/tn5250/Orv5250.h"
#include "engine/tn5250/Orv5250Stream.h"
#include "tests/support/StreamSetup.h"

namespace stream5250_bench {

using namespace orv;

// A new screen of the session's history as the session makes it: the stream's screen taken
// into the screen's own copy with the list header, the rest as DeferSessionLists.
int SessionLists(const TOrv5250stream& stream, ScreenHistory& history, const std::shared_ptr<JoinPool>& joinPool,
                 bool read) {
    const auto info = history.NewScreen();
    const auto copy = info->KeptCopy<Orv5250Screen>();
    benchmark::DoNotOptimize(copy->Take(stream, *info->Lists()[0]));
    const std::uint8_t mark = copy->FirstCellIsAttribute() ? 1 : 0;
    return static_cast<int>(bench::DeferSessionLists(*info, copy, mark, joinPool, read));
}

using Lists = bench::ScreenLists;

void RunScreens(benchmark::State& state, Lists made) {
    test::Session5250Stream setup(24, 80);
    setup.log.takes = false;  // as in a session with its logs off
    TOrv5250stream& stream = setup.stream;
    Orv5250Screen screen;
    ScreenHistory history;  // the session's screens
    const auto joinPool = std::make_shared<JoinPool>();  // the session's, for the joined fields
    const auto record = bench::FormRecord5250();
    int fieldCount = 0;
    const auto one = [&] {
        stream.AddData(record);
        stream.ProcessData();
        if (made != Lists::Fields) {
            fieldCount = SessionLists(stream, history, joinPool, made == Lists::SessionRead);
            benchmark::DoNotOptimize(fieldCount);
            return;
        }
        auto fields = THostFields::Create<TORVFields>();
        const bool empty = screen.Rebuild(stream, *fields);
        benchmark::DoNotOptimize(empty);
        fieldCount = fields->Count();
        benchmark::DoNotOptimize(fieldCount);
    };
    for (int i = 0; i < bench::kWarmUpScreens; ++i) one();
    const bench::AllocationMeter allocations;
    for (auto _ : state) one();
    allocations.Report(state, state.iterations());
    if (stream.Display5250().FieldCount() != 40) state.SkipWithError("the form did not define 40 fields");
    state.SetItemsProcessed(state.iterations());
    if (made != Lists::Session) state.counters["fields"] = static_cast<double>(fieldCount);
}

void BM_5250_Screen_24x80(benchmark::State& state) { RunScreens(state, Lists::Fields); }
BENCHMARK(BM_5250_Screen_24x80);

void BM_5250_SessionScreen_24x80(benchmark::State& state) { RunScreens(state, Lists::Session); }
BENCHMARK(BM_5250_SessionScreen_24x80);

// The same with a reader of the lists on every screen, as an emulator is.
void BM_5250_SessionScreen_24x80_ReadJoined(benchmark::State& state) { RunScreens(state, Lists::SessionRead); }
BENCHMARK(BM_5250_SessionScreen_24x80_ReadJoined);

// The screen through a whole 5250 session, which rebuilds once the block is through; two
// screens of its layout in turn, so that no record repeats the screen before it.
void BM_5250_SessionFeed_24x80(benchmark::State& state) {
    const auto session = TOrvComApi::Make<bench::ConnectedSession<TOrv5250>>();
    bench::RunSessionFeedInTurn(state, *session, bench::FormRecord5250(0), bench::FormRecord5250(1));
}
BENCHMARK(BM_5250_SessionFeed_24x80);

// A Write to Display with no orders after the form (keyboard unlocked, as it was): a record
// that changes nothing on the screen.
void BM_5250_SessionEmptyRecord(benchmark::State& state) {
    const auto session = TOrvComApi::Make<bench::ConnectedSession<TOrv5250>>();
    bench::ShowScreen(*session, bench::FormRecord5250());
    const std::vector<std::uint8_t> write = {0x04, 0x11, 0x20, 0x08};
    bench::RunSessionFeed(state, *session, test::Host5250Record(tn5250::kOpPutGet, write));
}
BENCHMARK(BM_5250_SessionEmptyRecord);

}  // namespace stream5250_bench
