// What tracing costs: the screen record of a 24x80 form of 40 fields (its field list saved
// and appended to the trace file), and a whole 3270 session's screens with and without a
// trace bound. The files go to a private temporary folder, removed afterwards.
#include <benchmark/benchmark.h>

#include <sstream>

#include "automation/OrvTrace.h"
#include "bench/FormScreens.h"
#include "bench/ScratchFolder.h"
#include "bench/SessionFeed.h"
#include "engine/session/OrvComApi.h"
#include "engine/fields/HostFields.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn3270/Orv3270ScreenCopy.h"
#include "engine/tn3270/Orv3270Stream.h"
#include "tests/support/StreamSetup.h"

namespace {

using namespace orv;

// One screen record: the 40-field list of the form saved (hidden fields masked) and
// appended to the trace file, as the screen notification writes it.
void BM_Trace_ScreenRecord(benchmark::State& state) {
    const bench::ScratchFolder folder("orv_tracebench_");
    test::Session3270Stream setup(24, 80);
    setup.stream.AddData(bench::Form3270_24x80());
    if (setup.stream.ProcessData() != RecordStatus::Applied) state.SkipWithError("record dropped");
    Orv3270ScreenCopy copy;
    copy.Take(setup.stream.Display3270());
    const auto fields = THostFields::Create<TORVFields>();
    copy.FillFields(*fields);
    TOrvTrace trace;
    trace.SetDirectory(folder.Path().string());
    trace.SetActive(true);
    for (auto _ : state) {
        std::stringstream buffer;
        fields->SaveToStream(buffer, trace.HidePasswordFields());
        if (!trace.WriteStream(trScreen, buffer)) state.SkipWithError("not written");
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["fields"] = static_cast<double>(fields->Count());
}
BENCHMARK(BM_Trace_ScreenRecord);

// Screens through a whole session, one reader block each; traced 0 is the same path bare.
void BM_3270_SessionScreen_24x80_Traced(benchmark::State& state) {
    const bench::ScratchFolder folder("orv_tracebench_");
    const auto session = TOrvComApi::Make<bench::ConnectedSession<TOrv3270E>>();
    TOrvTrace trace;
    if (state.range(0) != 0) {
        trace.SetDirectory(folder.Path().string());
        trace.SetOrvCom(session.get());
        trace.SetActive(true);
    }
    bench::RunSessionBlocks(state, *session, bench::Form3270_24x80());
    trace.SetOrvCom(nullptr);
}
BENCHMARK(BM_3270_SessionScreen_24x80_Traced)->ArgName("traced")->Arg(0)->Arg(1);

}  // namespace
