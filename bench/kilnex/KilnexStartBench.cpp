// The workbench's start, offscreen: the main window made over a store of 100 connections
// (the terminal, its sessions and components, the connection list and the connect menu),
// shown and closed. Target: at most 500 ms.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <fstream>
#include <string>
#include <vector>

#include "bench/ScratchFolder.h"
#include "bench/screen/OffscreenApp.h"
#include "workbench/shell/KilnexSettings.h"
#include "workbench/shell/qt/FrmMain.h"
#include "workbench/shell/qt/W6Terminal.h"

namespace orv {
namespace {

constexpr int kConnections = 100;

void WriteConnections(const std::filesystem::path& folder) {
    std::ofstream out(folder / "Connections.xml", std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<ORVANE>\r\n  <Connections MRUName=\"Host 050\">\r\n";
    for (int i = 0; i < kConnections; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Host %03d", i);
        out << "    <Connection Name=\"" << name << "\" Type=\"" << (i % 2 ? "5250" : "3270")
            << "\">\r\n      <Host Address=\"127.0.0.1\" Port=\"" << 2300 + i << "\" />\r\n    </Connection>\r\n";
    }
    out << "  </Connections>\r\n</ORVANE>\r\n";
}

void BM_Kilnex_Start(benchmark::State& state) {
    bench::App();
    const bench::ScratchFolder folder("kilnex-start-");
    WriteConnections(folder.Path());
    const KilnexSettings settings((folder.Path() / "user-registry").string(), (folder.Path() / "Kilnex.dck").string());
    for (auto _ : state) {
        TfrmMain window(settings, folder.Path().string(), {});
        window.resize(1100, 760);
        window.show();
        QApplication::processEvents();
        if (window.Terminal()->ConnectionList().size() != kConnections) state.SkipWithError("connections not listed");
        window.close();
    }
}
BENCHMARK(BM_Kilnex_Start)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orv
