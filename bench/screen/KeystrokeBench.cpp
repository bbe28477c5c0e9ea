// A keystroke through the terminal: a key event entering the application, through the AID
// keyboard hook and the published emulator, to the typed character painted on the canvas.
// Figures come from a Release build on one core.
#include <benchmark/benchmark.h>

#include <QKeyEvent>
#include <QVBoxLayout>

#include <memory>

#include "bench/screen/OffscreenApp.h"
#include "emulator/qt/OrvAidHook.h"
#include "emulator/qt/OrvEmulator.h"
#include "tests/support/FakeSession.h"

namespace {

using namespace orv;

constexpr int kFieldStart = 2 * 80 + 10;  // 0-based offset of the input field's first cell

void BM_Emulator_KeystrokeToPaint(benchmark::State& state) {
    bench::App();
    auto session = TOrvComApi::Make<test::TFakeSession>();
    session->SetConnected(true);
    session->SetSessionType("TN3270");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* emulator = new TOrvEmulator(&window);
    layout->addWidget(emulator);
    emulator->Loaded();
    window.resize(900, 500);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    TOrvAidHook hook;
    emulator->SetOrvCom(session.get());
    emulator->SetOrvAidHook(&hook);
    session->SetHostCursor(kFieldStart + 1);
    session->PushScreen(24, 80, {{3, 10, 60, "", true}});
    emulator->FocusScreen();
    QApplication::processEvents();
    emulator->FlushRepaint();
    if (QApplication::focusWidget() != emulator) {
        state.SkipWithError("the emulator has no focus");
        return;
    }
    int typed = 0;
    for (auto _ : state) {
        if (typed % 50 == 0) emulator->SetCursorPos(kFieldStart);
        const char ch = static_cast<char>('a' + typed % 26);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + typed % 26, Qt::NoModifier, QString(QChar(ch)));
        QApplication::sendEvent(emulator, &press);
        emulator->FlushRepaint();
        benchmark::DoNotOptimize(emulator->Canvas().constBits());
        ++typed;
    }
    if (emulator->Grid().GetCharAt(10, 2) == ScreenGrid::kEmptyCell) state.SkipWithError("nothing was typed");
    emulator->SetOrvAidHook(nullptr);
    emulator->SetOrvCom(nullptr);
}
BENCHMARK(BM_Emulator_KeystrokeToPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
