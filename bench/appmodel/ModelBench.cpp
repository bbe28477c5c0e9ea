// Host-application model files of screens with 40 fields each (half of them input fields),
// ENTER leading from each screen to the next. Loading one of 500 screens in design mode (every
// screen's fields read) and in private mode (the fields wait until asked for); a virtual
// session stepping round one, one ENTER a step: 20 screens whose fields are loaded (Arg 0), and
// the 500 screens on their first visits, when the player opens the file again for the fields
// (Arg 1).
#include "bench/ScratchFolder.h"
#include "platform/Dispatcher.h"
#include "tests/support/ModelFileWriter.h"
#include "appmodel/HsComVirt.h"
#include "appmodel/NodeRegistry.h"
#include "appmodel/OrvVirtual.h"
#include "appmodel/OvAdmin.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

constexpr int kScreens = 500;
constexpr int kFields = 40;
// The screens the steps with loaded fields go round: each is loaded once before the timing.
constexpr int kLoadedScreens = 20;

orv::bench::ScratchFolder& Folder() {
    static orv::bench::ScratchFolder folder("orv-model-bench-");
    return folder;
}

// Writes a model of that many screens into the scratch folder; callers keep its path.
std::string WriteModel(int screenCount) {
    orv::TOVAdmin admin;
    orv::THostApp* app = admin.Model();
    std::vector<orv::THostScreen*> screens;
    for (int s = 0; s < screenCount; ++s) {
        auto* screen = new orv::THostScreen(app);
        screen->SetParentComponent(app);
        screen->SetDesc("Screen " + std::to_string(s));
        for (int f = 0; f < kFields; ++f) {
            auto* field = new orv::THostScreenField(screen);
            field->SetParentComponent(screen);
            field->SetRow(f % 24 + 1);
            field->SetCol(f / 24 * 40 + 1);
            field->SetLen(30);
            field->SetAttr(f % 2 ? orv::TORVFieldAttribute{orv::TORVAttrTypes::attUnProtected}
                                 : orv::TORVFieldAttribute{orv::TORVAttrTypes::attProtected});
            field->SetData("Field text " + std::to_string(f));
        }
        screens.push_back(screen);
    }
    for (int s = 0; s < screenCount; ++s) {
        auto* link = new orv::THostScreenLink(screens[static_cast<std::size_t>(s)]);
        link->SetParentComponent(screens[static_cast<std::size_t>(s)]);
        link->SetTargetScreen(screens[static_cast<std::size_t>((s + 1) % screenCount)]);
        link->SetAidKey(orv::TAidKey::ENTER);
    }
    app->SetInitialScreen(screens.front());
    const std::string file = (Folder().Path() / ("bench" + std::to_string(screenCount) + ".hsv")).string();
    orv::modelfile::WriteModelFile(file, *app);
    return file;
}

const std::string& ModelPath() {
    static const std::string path = WriteModel(kScreens);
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

// Connected and showing the model's first screen.
std::unique_ptr<orv::TOrvVirtual> Played(const std::string& path) {
    auto session = std::make_unique<orv::TOrvVirtual>();
    session->SetFileName(path);
    session->Connect();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (session->Player().CurrentScreen() == nullptr) {
        if (std::chrono::steady_clock::now() > end) throw std::runtime_error("the model did not play: " + session->LastErrMsg());
        orv::Dispatcher::ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return session;
}

void BM_Virtual_Step(benchmark::State& state) {
    orv::Dispatcher::ClaimMainThread();
    orv::NodeRegistryScope registry;
    const bool firstVisits = state.range(0) == 1;
    static const std::string loadedPath = WriteModel(kLoadedScreens);
    const std::string& path = firstVisits ? ModelPath() : loadedPath;
    auto session = Played(path);
    if (!firstVisits)
        for (int s = 0; s < kLoadedScreens; ++s) session->SendAid("ENTER");
    int steps = 0;
    for (auto _ : state) {
        if (firstVisits && ++steps == kScreens) {
            // Every screen was seen: a fresh session loads them again.
            state.PauseTiming();
            session = Played(path);
            steps = 1;
            state.ResumeTiming();
        }
        if (!session->SendAid("ENTER")) state.SkipWithError("no step");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Virtual_Step)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
