// The screen control painting on the offscreen platform: a full repaint of a busy 24x80 and
// 27x132 screen, and one row retyped. Figures come from a Release build on one core.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/screen/OffscreenApp.h"
#include "emulator/qt/OrvScreen.h"
#include "engine/fields/HostBasicField.h"
#include "engine/fields/HostFields.h"

namespace {

using namespace orv;
using A = TORVAttrTypes;

using bench::App;

// 40 fields of mixed kinds: output and input, normal and intensified, extended colours,
// reverse and underlined ones, each full of text.
std::shared_ptr<THostFields> BusyScreen(int rows, int cols) {
    auto list = THostFields::Create();
    list->SetRows(rows);
    list->SetCols(cols);
    const TORVFieldAttribute kinds[] = {{A::attProtected, A::attNormal, A::attDisplay},
                                        {A::attProtected, A::attHigh, A::attDisplay},
                                        {A::attUnProtected, A::attNormal, A::attDisplay},
                                        {A::attUnProtected, A::attHigh, A::attDisplay}};
    const std::uint8_t eabs[] = {0, 0x80, 0x04, 2 * 8, 4 * 8, 0x80 | 6 * 8, 0, 0x04 | 5 * 8};
    const int perRow = 40 / rows + 2;
    const int len = cols / perRow - 1;
    for (int i = 0; i < 40; ++i) {
        auto field = CreateField<THostBasicField>(cols, rows);
        field->SetRow(static_cast<std::int16_t>(i / perRow % rows + 1));
        field->SetCol(static_cast<std::int16_t>(i % perRow * (len + 1) + 2));
        field->SetLen(static_cast<std::int16_t>(len));
        field->StoreAttr(kinds[i % 4]);
        field->SetEab(eabs[i % 8]);
        field->PutData(std::string(static_cast<std::size_t>(len), static_cast<char>('A' + i % 26)));
        list->Add(field);
    }
    return list;
}

std::unique_ptr<TOrvScreen> MakeScreen(int rows, int cols, const std::shared_ptr<THostFields>& list) {
    App();
    auto screen = std::make_unique<TOrvScreen>();
    screen->Grid().SetTerminalType("TN3270");
    screen->resize(cols * 10, rows * 20 + 8);
    screen->Loaded();
    screen->Grid().SetRows(rows);
    screen->Grid().SetCols(cols);
    screen->Grid().SetFields(list);
    screen->UpdateScreen();
    screen->FlushRepaint();
    return screen;
}

void FullRepaint(benchmark::State& state, int rows, int cols) {
    const auto list = BusyScreen(rows, cols);
    const auto screen = MakeScreen(rows, cols, list);
    for (auto _ : state) {
        screen->Paint();
        benchmark::DoNotOptimize(screen->Canvas().constBits());
    }
}

void BM_Screen_FullRepaint_24x80(benchmark::State& state) { FullRepaint(state, 24, 80); }
void BM_Screen_FullRepaint_27x132(benchmark::State& state) { FullRepaint(state, 27, 132); }

void BM_Screen_RowUpdate_24x80(benchmark::State& state) {
    const auto list = BusyScreen(24, 80);
    const auto screen = MakeScreen(24, 80, list);
    const TOrvField* field = screen->Grid().GetField(0);
    char letter = 'a';
    for (auto _ : state) {
        letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
        screen->Grid().SetTextAt(field->Row(), field->Col(), std::string(static_cast<std::size_t>(field->Len()), letter));
    }
}

BENCHMARK(BM_Screen_FullRepaint_24x80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Screen_FullRepaint_27x132)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Screen_RowUpdate_24x80)->Unit(benchmark::kMicrosecond);

}  // namespace
