// Screen rebuilds per second: a field list of 40 fields of mixed attributes and highlighting
// turned into the cell grid, then the colours of every cell read as the painter reads them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "emulator/ScreenGrid.h"
#include "engine/fields/HostBasicField.h"
#include "engine/fields/HostFields.h"

namespace {

using namespace orv;
using A = TORVAttrTypes;

// 40 fields over the screen: labels, inputs, intensified, hidden, coloured and reversed.
std::shared_ptr<THostFields> MixedScreen(int rows, int cols) {
    static const TORVFieldAttribute kKinds[] = {
        {A::attProtected, A::attNormal, A::attDisplay},
        {A::attUnProtected, A::attNormal, A::attDisplay},
        {A::attProtected, A::attHigh, A::attDisplay},
        {A::attUnProtected, A::attNormal, A::attNonDisplay},
    };
    // The index i % 8 fixes i % 4, so each value stays with one attribute kind (0x84 with the
    // intensified one), and the mix repeats every eight fields.
    static const std::uint8_t kEabs[] = {0x00, 0x20, 0x84, 0x10, 0x40, 0xB8, 0x02, 0x00};
    auto list = THostFields::Create();
    list->SetRows(rows);
    list->SetCols(cols);
    const int perRow = 2;
    // Two less than half the width keeps neighbours apart: at 80 columns the length is 38,
    // covering columns 2 to 39 and 42 to 79.
    const int len = cols / perRow - 2;
    for (int i = 0; i < 40; ++i) {
        auto field = CreateField<THostBasicField>(cols, rows);
        // Rows count from 1, two fields to a row, so the last field (i = 39) is on row 20 and the
        // rows below hold none.
        field->SetRow(static_cast<std::int16_t>(i / perRow + 1));
        field->SetCol(static_cast<std::int16_t>((i % perRow) * (cols / perRow) + 2));
        field->SetLen(static_cast<std::int16_t>(len));
        field->StoreAttr(kKinds[i % 4]);
        field->SetEab(kEabs[i % 8]);
        // Three short of the field, 35 characters in 38; a screen narrower than 10 columns would
        // wrap this unsigned size.
        field->PutData(std::string(static_cast<std::size_t>(len) - 3, static_cast<char>('A' + i % 26)));
        list->Add(field);
    }
    return list;
}

void Rebuild(benchmark::State& state, int rows, int cols, const char* type) {
    TScreenProps props;
    props.ApplyBuiltInStyle(0);
    ScreenGrid grid(props);
    grid.SetTerminalType(type);
    grid.SetRows(rows);
    grid.SetCols(cols);
    // The list is built once, before the loop, so its construction is not timed.
    grid.SetFields(MixedScreen(rows, cols));
    for (auto _ : state) {
        grid.UpdateScreen();
        // Summing the colours and handing the sum to DoNotOptimize keeps the compiler from
        // dropping the reads.
        ColorValue sum = 0;
        for (int row = 0; row < grid.Rows(); ++row)
            for (int col = 0; col < cols; ++col) sum += grid.GetCellColors(col, row).Fore;
        benchmark::DoNotOptimize(sum);
    }
    // One item is one rebuild together with its colour pass.
    state.SetItemsProcessed(state.iterations());
}

void BM_ScreenGrid_Rebuild_24x80(benchmark::State& state) { Rebuild(state, 24, 80, "TN3270"); }
void BM_ScreenGrid_Rebuild_27x132(benchmark::State& state) { Rebuild(state, 27, 132, "TN5250"); }

BENCHMARK(BM_ScreenGrid_Rebuild_24x80);
BENCHMARK(BM_ScreenGrid_Rebuild_27x132);

}  // namespace
