// Calls by name that return text, as a C++ client makes them (DispatchClient: the id kept, the
// answer taken back as ANSI), beside the typed C++ call they end in. Each reports
// `vs_direct`: its CPU per call over the direct call's, both timed in the same run.
// Target: a row of the screen by name at most twice the direct call.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "activex/ORV3270X.h"
#include "bench/FormScreens.h"
#include "bench/com/LiveControl.h"
#include "bench/SessionFeed.h"
#include "platform/com/DispatchClient.h"

namespace text_call_bench {

using namespace orv;
using namespace orv::com;
using orv::com::Variant;

double ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// CPU of `byName` over CPU of `direct`, each the least of a few alternating rounds so that a
// preempted round does not count.
template <class ByName, class Direct>
double CostRatio(ByName byName, Direct direct) {
    constexpr int kRounds = 5;
    constexpr int kCalls = 20000;
    double named = 1e300;
    double plain = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        double start = ThreadCpuNs();
        for (int i = 0; i < kCalls; ++i) byName(i);
        named = std::min(named, ThreadCpuNs() - start);
        start = ThreadCpuNs();
        for (int i = 0; i < kCalls; ++i) direct(i);
        plain = std::min(plain, ThreadCpuNs() - start);
    }
    return plain > 0 ? named / plain : 0.0;
}

constexpr int kRows = 24;

void BM_ScreenRow_ByName(benchmark::State& state) {
    bench::LiveControl live;
    bench::ShowScreen(live.Session(), bench::Form3270_24x80());
    DispatchClient client(ComPtr<IDispatch>(&live.Object()));
    auto& typed = static_cast<orvlib::IORV3270X&>(live.Object());
    const auto byName = [&](int i) {
        const std::string row = client.Get("ScreenRow", {Variant(std::int32_t{1 + i % kRows})}).Ansi();
        benchmark::DoNotOptimize(row.data());
        return row.size();
    };
    const auto direct = [&](int i) {
        const std::string row = typed.GetScreenRow(1 + i % kRows);
        benchmark::DoNotOptimize(row.data());
        return row.size();
    };
    int i = 0;
    std::size_t length = 0;
    for (auto _ : state) length = byName(i++);
    if (length != 80 || direct(0) != 80) {
        state.SkipWithError("the row was not read");
        return;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["vs_direct"] = CostRatio(byName, direct);
}
BENCHMARK(BM_ScreenRow_ByName);

// A field's Data by name: its object is taken once, as a client walking the fields holds it.
void BM_FieldData_ByName(benchmark::State& state) {
    bench::LiveControl live;
    bench::ShowScreen(live.Session(), bench::Form3270_24x80());
    DispatchClient control(ComPtr<IDispatch>(&live.Object()));
    DispatchClient fields(control.Get("HostFields").Dispatch());
    const std::int32_t count = live.Session().GetHostFields()->Count();
    if (count < 40) {
        state.SkipWithError("the form did not show");
        return;
    }
    // The longest field, so that its text is more than the call around it.
    std::int32_t widest = 0;
    for (std::int32_t f = 0; f < count; ++f) {
        if (live.Session().GetHostFields()->Items(f)->Len() > live.Session().GetHostFields()->Items(widest)->Len())
            widest = f;
    }
    DispatchClient field(fields.Get("Items", {Variant(widest)}).Dispatch());
    const ComPtr<orvlib::IORVXField> typed = field.Object().As<orvlib::IORVXField>();
    orvlib::IORVXField& object = *typed;
    const auto byName = [&](int) {
        const std::string data = field.Get("Data").Ansi();
        benchmark::DoNotOptimize(data.data());
        return data.size();
    };
    const auto direct = [&](int) {
        const std::string data = object.GetData();
        benchmark::DoNotOptimize(data.data());
        return data.size();
    };
    std::size_t length = 0;
    for (auto _ : state) length = byName(0);
    if (length != direct(0)) {
        state.SkipWithError("the field was not read");
        return;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["vs_direct"] = CostRatio(byName, direct);
}
BENCHMARK(BM_FieldData_ByName);

}  // namespace text_call_bench
