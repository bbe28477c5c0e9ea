// The screen control painting on the offscreen platform: a full repaint of a busy 24x80 and
// 27x132 screen, and one row retyped. Figures come from a Release build on one core.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/screen/BusyScreen.h"
#include "emulator/qt/OrvScreen.h"
#include "engine/fields/HostFields.h"

namespace {

using namespace orv;
using bench::BusyScreen;
using bench::MakeScreen;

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
