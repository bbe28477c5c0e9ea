// A full repaint of the busy 24x80 screen of the screen benchmarks with the template
// designer's overlay of a customer list (labels, values, inputs and a five-column table) drawn
// over it, as the workbench draws it. BM_Screen_FullRepaint_24x80 runs in the same program: the
// overlay's cost is the difference. Figures come from a Release build on one core.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/screen/BusyScreen.h"
#include "templates/OrvXmlField.h"
#include "templates/OrvXmlTable.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/OrvXmlTemplateDesigner.h"
#include "templates/qt/DesignerScreenQt.h"

namespace {

using namespace orv;

void CustomerList(TOrvXmlTemplate& templ) {
    using namespace TemplateFlag;
    const struct {
        int left, right, row;
        std::uint32_t flags;
    } fields[] = {{2, 5, 1, Value},       {33, 48, 1, Value},      {69, 80, 1, Value},  {2, 14, 3, Label},
                  {17, 26, 3, Var},        {40, 52, 3, Label},      {55, 64, 3, Var},    {2, 12, 5, Label},
                  {15, 44, 5, Var | Identification}, {2, 60, 21, Label}, {2, 70, 23, Label}, {2, 70, 24, Value}};
    for (const auto& f : fields) TOrvXmlField::Create(templ, f.right, f.row, f.left, f.row).SetFlags(f.flags);
    TOrvXmlTable& table = TOrvXmlTable::Create(templ, 61, 18, 2, 8);
    table.SetColumnCount(5);
    const int lefts[] = {2, 6, 13, 35, 51};
    for (int i = 1; i < 5; ++i) table.GetColumn(i).SetLeft(lefts[i]);
    table.SetHeaderRows(1);
}

void BM_Designer_Repaint_24x80(benchmark::State& state) {
    const auto list = bench::BusyScreen(24, 80);
    const auto screen = bench::MakeScreen(24, 80, list);
    TDesignerScreenQt adapter(*screen);
    TOrvXmlTemplateDesigner designer;
    designer.LoadFields(list.get());
    designer.Active = true;
    designer.SetDrawOptions({TDrawOption::doSelected, TDrawOption::doTables, TDrawOption::doFields,
                             TDrawOption::doCustomAreas});
    CustomerList(designer.XmlTemplate());
    designer.SetOrvEmulator(&adapter);
    for (auto _ : state) {
        screen->Paint();
        benchmark::DoNotOptimize(screen->Canvas().constBits());
    }
    designer.SetOrvEmulator(nullptr);
}

BENCHMARK(BM_Designer_Repaint_24x80)->Unit(benchmark::kMicrosecond);

}  // namespace
