// The XML view rendering a screen, offscreen: a 24x80 screen of 40 fields (captions and input
// fields) joined and written as an OUTPUT document, parsed and loaded into the tree with its
// expanded state kept. Target: at least 500 documents/s.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/screen/OffscreenApp.h"
#include "engine/fields/HostFields.h"
#include "platform/Format.h"
#include "tests/automation/hotspots/HotspotTestSupport.h"
#include "workbench/shell/qt/XMLTree.h"
#include "workbench/shell/qt/XmlFrame.h"

namespace orv {
namespace {

// Twenty rows of a caption and an input field each.
std::shared_ptr<THostFields> FortyFields() {
    std::vector<test::ScreenField> fields;
    for (int row = 2; row <= 21; ++row) {
        fields.push_back({row, 2, Format("Entry %2d . . . . . . . . :", row - 1)});
        fields.push_back({row, 31, Format("VALUE%02d", row), true});
    }
    return test::MakeScreen(fields);
}

void BM_XmlView_Render(benchmark::State& state) {
    bench::App();
    TXmlFrame frame;
    frame.resize(800, 600);
    frame.show();
    frame.ShowFields(FortyFields().get());
    for (auto _ : state) {
        frame.Render(false);
        benchmark::DoNotOptimize(frame.XMLTree()->Document().Root().children.size());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["documents/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_XmlView_Render)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orv
