// Matching a hotspot set against a rebuilt screen: the row texts, every active hotspot's
// searches over its area, the actions chosen and the fields spliced in.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "automation/hotspots/OrvHotspots.h"

namespace orv {
namespace {

constexpr int kCols = 80;
constexpr int kRows = 24;
constexpr std::size_t kScreensPerFill = 32;  // lists made outside the timing at a time, few enough to stay in cache as a fresh screen is

// A menu-like 24x80 screen of 40 protected fields: a title, menu lines, captions and keys.
std::shared_ptr<THostFields> MakeScreen() {
    auto fields = THostFields::Create();
    fields->SetCursorAndSize(1, kCols, kRows);
    const auto add = [&](int row, int col, const std::string& text) {
        auto field = CreateField<TOrvField>(kCols, kRows);
        field->SetRow(static_cast<std::int16_t>(row));
        field->SetCol(static_cast<std::int16_t>(col));
        field->SetLen(static_cast<std::int16_t>(text.size()));
        field->PutData(text);
        field->StoreAttr({TORVAttrTypes::attProtected, TORVAttrTypes::attDisplay});
        fields->Add(field);
    };
    add(1, 2, "DEMO01");
    add(1, 30, "Main Menu");
    add(1, 62, "User: JOE");
    for (int i = 0; i < 16; ++i) {
        add(3 + i, 6, std::to_string(i + 1) + ". Option number " + std::to_string(i + 1));
        add(3 + i, 40, "Last used 2024-01-" + std::to_string(10 + i));
    }
    add(21, 1, "Selection or command");
    add(22, 1, "===>");
    add(24, 1, "F3=Exit   F4=Prompt   F9=Retrieve   F12=Cancel");
    add(24, 60, "Help");
    return fields;
}

THotSpotItem Item(std::string pattern, std::string action) {
    THotSpotItem item;
    item.Pattern = std::move(pattern);
    item.Action = std::move(action);
    item.LeadingSpace = false;
    return item;
}

void Fill(TOrvHotspots& set) {
    const auto link = [&](const std::string& pattern, const std::string& action) -> TOrvHotspot& {
        TOrvHotspot& hotspot = set.Items().Add();
        hotspot.SetViewAs(TOrvHotspotViewAs::hsLink);
        hotspot.SetPattern(pattern);
        hotspot.SetActionFieldData(action);
        return hotspot;
    };
    link(R"((?<=(\d)\. )Option number \d+)", "$1{ENTER}");
    link(R"(\d{4}-\d\d-\d\d)", "{PF4}");
    link("Help", "{HELP}");
    link("Main Menu", "{CLEAR}").SetEndRow(1);
    link(R"(User: \w+)", "{PF10}").SetEndRow(1);
    link("===>", "{HOME}");
    link(R"(Selection or \w+)", "{TAB}");
    link(R"(DEMO\d\d)", "{ATTN}").SetEndRow(1);
    TOrvHotspot& keys = set.Items().Add();
    keys.SetViewAs(TOrvHotspotViewAs::hsButton);
    keys.SetStartRow(24);
    keys.AddItem(Item(R"(F(\d+)=Exit)", "PF$1"));
    keys.AddItem(Item(R"(F(\d+)=Cancel)", "PF$1"));
    keys.AddItem(Item(R"(F(\d+)=[A-Z][a-z]+)", "PF$1"));
    link("Nothing here matches", "x");
}

// Matches a fresh screen at each iteration; the screens are made outside the timing.
void MatchScreens(benchmark::State& state, TOrvHotspots& set) {
    std::vector<std::shared_ptr<THostFields>> screens;
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == screens.size()) {
            state.PauseTiming();
            screens.clear();
            for (std::size_t i = 0; i < kScreensPerFill; ++i) screens.push_back(MakeScreen());
            next = 0;
            state.ResumeTiming();
        }
        set.MatchScreen(screens[next]);
        benchmark::DoNotOptimize(screens[next]->Count());
        ++next;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_Hotspots_Match_24x80(benchmark::State& state) {
    TOrvHotspots set;
    Fill(set);
    MatchScreens(state, set);
}
BENCHMARK(BM_Hotspots_Match_24x80);

// The same screen and set with one client pattern that would backtrack for ages on a row
// with a long run of non-digits (the title row): its search stops at the match limit, so
// the hotspot gives up on the screen and a screen costs a bounded time.
void BM_Hotspots_Runaway_24x80(benchmark::State& state) {
    TOrvHotspots set;
    Fill(set);
    TOrvHotspot& runaway = set.Items().Add();
    runaway.SetViewAs(TOrvHotspotViewAs::hsLink);
    runaway.SetPattern(R"((\D+)+\d{5})");
    runaway.SetActionFieldData("x");
    MatchScreens(state, set);
}
BENCHMARK(BM_Hotspots_Runaway_24x80);

}  // namespace
}  // namespace orv
