// Loading a host-application model file of 500 screens with 40 fields each: in design mode
// (every screen's fields read) and in private mode (the fields wait until asked for).
#include "bench/ScratchFolder.h"
#include "tests/support/ModelFileWriter.h"
#include "workbench/templates/model/NodeRegistry.h"
#include "workbench/templates/model/OvAdmin.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kScreens = 500;
constexpr int kFields = 40;

// Written once per process.
const std::string& ModelPath() {
    static orv::bench::ScratchFolder folder("orv-model-bench-");
    static const std::string path = [] {
        orv::TOVAdmin admin;
        orv::THostApp* app = admin.Model();
        std::vector<orv::THostScreen*> screens;
        for (int s = 0; s < kScreens; ++s) {
            auto* screen = new orv::THostScreen(app);
            screen->SetParentComponent(app);
            screen->SetDesc("Screen " + std::to_string(s));
            for (int f = 0; f < kFields; ++f) {
                auto* field = new orv::THostScreenField(screen);
                field->SetParentComponent(screen);
                field->SetRow(f % 24 + 1);
                field->SetCol(f / 24 * 40 + 1);
                field->SetLen(30);
                field->SetData("Field text " + std::to_string(f));
            }
            screens.push_back(screen);
        }
        for (int s = 0; s < kScreens; ++s) {
            auto* link = new orv::THostScreenLink(screens[static_cast<std::size_t>(s)]);
            link->SetParentComponent(screens[static_cast<std::size_t>(s)]);
            link->SetTargetScreen(screens[static_cast<std::size_t>((s + 1) % kScreens)]);
        }
        const std::string file = (folder.Path() / "bench.hsv").string();
        orv::modelfile::WriteModelFile(file, *app);
        return file;
    }();
    return path;
}

void BM_Model_Load(benchmark::State& state) {
    orv::NodeRegistryScope registry;
    const std::string& path = ModelPath();
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        orv::TOVAdmin admin(nullptr, mode);
        benchmark::DoNotOptimize(admin.LoadFromFile(path));
    }
}
BENCHMARK(BM_Model_Load)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
