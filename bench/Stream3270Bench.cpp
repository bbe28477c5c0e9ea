// Host screens per second through the 3270 interpreter and the field-list rebuild, as a
// session takes them: the record is applied, the presentation space copied and a fresh
// field list filled from it (the session benchmarks: on the first read, with and without one).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/FormScreens.h"
#include "bench/SessionFeed.h"
#include "engine/fields/HostFields.h"
#include "engine/tn3270/Orv3270ScreenCopy.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/ScreenHistory.h"
#include "engine/fields/OrvFieldsInfo.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn3270/Orv3270Stream.h"
#include "tests/support/StreamSetup.h"

namespace stream3270_bench {

using namespace orv;

// A new screen of the session's history as the session makes it: the presentation space
// copied into the screen's own copy and the list header set, the rest as DeferSessionLists.
std::int64_t SessionLists(TOrv3270display& display, ScreenHistory& history, const std::shared_ptr<JoinPool>& joinPool,
                          bool read) {
    const auto info = history.NewScreen();
    const auto copy = info->KeptCopy<Orv3270ScreenCopy>();
    copy->Take(display);
    benchmark::DoNotOptimize(copy->FillHeader(*info->Lists()[0]));
    const auto mark = static_cast<std::uint8_t>(copy->FirstCellIsAttribute());
    return bench::DeferSessionLists(*info, copy, mark, joinPool, read);
}

using Lists = bench::ScreenLists;

void RunScreens(benchmark::State& state, int altRows, int altCols, const std::vector<std::uint8_t>& record,
                Lists made = Lists::Fields) {
    test::Session3270Stream setup(altRows, altCols);
    setup.log.takes = false;  // as in a session with its logs off
    TOrv3270stream& stream = setup.stream;
    Orv3270ScreenCopy copy;
    ScreenHistory history;  // the session's screens
    const auto joinPool = std::make_shared<JoinPool>();  // the session's, for the joined fields
    std::int64_t fieldCount = 0;
    const auto screen = [&] {
        stream.AddData(record);
        if (stream.ProcessData() != RecordStatus::Applied) state.SkipWithError("record dropped");
        if (made != Lists::Fields) {
            fieldCount = SessionLists(stream.Display3270(), history, joinPool, made == Lists::SessionRead);
        } else {
            copy.Take(stream.Display3270());
            const auto fields = THostFields::Create<TORVFields>();
            copy.FillFields(*fields);
            fieldCount = fields->Count();
        }
        benchmark::DoNotOptimize(fieldCount);
    };
    for (int i = 0; i < bench::kWarmUpScreens; ++i) screen();
    const bench::AllocationMeter allocations;
    for (auto _ : state) screen();
    allocations.Report(state, state.iterations());
    state.SetItemsProcessed(state.iterations());
    if (made != Lists::Session) state.counters["fields"] = static_cast<double>(fieldCount);
}

void BM_3270_Screen_24x80(benchmark::State& state) {
    RunScreens(state, 24, 80, bench::Form3270_24x80());  // 40 fields
}
BENCHMARK(BM_3270_Screen_24x80);

void BM_3270_Screen_27x132(benchmark::State& state) {
    RunScreens(state, 27, 132, bench::FormScreen3270(0x7E, 132, 27, 30, 40));
}
BENCHMARK(BM_3270_Screen_27x132);

void BM_3270_SessionScreen_24x80(benchmark::State& state) {
    RunScreens(state, 24, 80, bench::Form3270_24x80(), Lists::Session);
}
BENCHMARK(BM_3270_SessionScreen_24x80);

// The same with a reader of the lists on every screen, as an emulator is.
void BM_3270_SessionScreen_24x80_ReadJoined(benchmark::State& state) {
    RunScreens(state, 24, 80, bench::Form3270_24x80(), Lists::SessionRead);
}
BENCHMARK(BM_3270_SessionScreen_24x80_ReadJoined);

// The same screen through a whole 3270 session, which rebuilds at the end of the record.
void BM_3270_SessionFeed_24x80(benchmark::State& state) {
    const auto session = TOrvComApi::Make<bench::ConnectedSession<TOrv3270E>>();
    bench::RunSessionFeed(state, *session, bench::Form3270_24x80());
}
BENCHMARK(BM_3270_SessionFeed_24x80);

// A Write that changes no cell, after the form: the session still announces a new screen.
void BM_3270_SessionEmptyRecord(benchmark::State& state) {
    const auto session = TOrvComApi::Make<bench::ConnectedSession<TOrv3270E>>();
    bench::ShowScreen(*session, bench::Form3270_24x80());
    const std::vector<std::uint8_t> write = {0xF1, 0xC3};  // Write, WCC: restore the keyboard, reset MDTs
    bench::RunSessionFeed(state, *session, write);
}
BENCHMARK(BM_3270_SessionEmptyRecord);

}  // namespace stream3270_bench
