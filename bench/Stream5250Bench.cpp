// How many 5250 screens a second one core turns from a host record into a field list: a
// 24 × 80 Write to Display with 40 fields through the interpreter and the rebuild.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "bench/SessionFeed.h"
#include "engine/fields/HostFields.h"
#include "engine/tn5250/Orv5250Screen.h"
#include "engine/session/OrvComApi.h"
#include "engine/fields/OrvFieldsInfo.h"
#include "engine/tn5250/Orv5250.h"
#include "engine/tn5250/Orv5250Stream.h"
#include "tests/support/StreamSetup.h"

namespace {

using namespace orv;

void Put(std::vector<std::uint8_t>& out, std::initializer_list<int> bytes) {
    for (const int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}

// A form of 20 rows, each with a caption, a 20-cell input field and a 10-cell output field
// holding text; the keyboard unlocks at the first input field.
std::vector<std::uint8_t> FormRecord() {
    std::vector<std::uint8_t> data;
    Put(data, {0x04, 0x11, 0x20, 0x08, 0x01, 0x03, 0x00, 0x00, 0x00});
    for (int row = 2; row <= 21; ++row) {
        Put(data, {0x11, row, 2, 0x22});
        for (const char c : std::string_view("Customer field . . :")) data.push_back(static_cast<std::uint8_t>(c | 0x80));
        Put(data, {0x11, row, 26, 0x1D, 0x40, 0x00, 0x24, 0x00, 20});
        for (int i = 0; i < 12; ++i) data.push_back(0xC1 + static_cast<std::uint8_t>(i % 9));
        Put(data, {0x11, row, 50, 0x1D, 0x60, 0x00, 0x20, 0x00, 10});
        for (int i = 0; i < 10; ++i) data.push_back(0xF0 + static_cast<std::uint8_t>(i));
    }
    return test::Host5250Record(tn5250::kOpPutGet, data);
}

// The fields as a session derives them: the four lists of a new screen, the first filled,
// then the edit and joined lists made from it.
int SessionLists(const TOrv5250stream& stream, Orv5250Screen& screen) {
    const auto info = TOrvFieldsInfo::Create();
    screen.Rebuild(stream, *info->Fields());
    TOrvComApi::BuildEditFields(*info->Fields(), *info->EditFields(), false, screen.FirstCellIsAttribute() ? 1 : 0);
    TOrvComApi::JoinFields(*info->Fields(), *info->JoinedFields(), *info->JoinedEditFields());
    return info->Fields()->Count();
}

void RunScreens(benchmark::State& state, bool sessionLists) {
    test::Session5250Stream setup(24, 80);
    TOrv5250stream& stream = setup.stream;
    Orv5250Screen screen;
    const auto record = FormRecord();
    int fieldCount = 0;
    for (auto _ : state) {
        stream.AddData(record);
        stream.ProcessData();
        if (sessionLists) {
            fieldCount = SessionLists(stream, screen);
            benchmark::DoNotOptimize(fieldCount);
            continue;
        }
        auto fields = THostFields::Create<TORVFields>();
        const bool empty = screen.Rebuild(stream, *fields);
        benchmark::DoNotOptimize(empty);
        fieldCount = fields->Count();
        benchmark::DoNotOptimize(fieldCount);
    }
    if (stream.Display5250().FieldCount() != 40) state.SkipWithError("the form did not define 40 fields");
    state.SetItemsProcessed(state.iterations());
    state.counters["fields"] = static_cast<double>(fieldCount);
}

void BM_5250_Screen_24x80(benchmark::State& state) { RunScreens(state, false); }
BENCHMARK(BM_5250_Screen_24x80);

void BM_5250_SessionScreen_24x80(benchmark::State& state) { RunScreens(state, true); }
BENCHMARK(BM_5250_SessionScreen_24x80);

// A session that rebuilds as a connected one does, with no host behind it.
class ConnectedSession final : public TOrv5250 {
public:
    bool IsConnected() const override { return true; }
};

// The same screen through a whole 5250 session, which rebuilds once the block is through.
void BM_5250_SessionFeed_24x80(benchmark::State& state) {
    const auto session = TOrvComApi::Make<ConnectedSession>();
    bench::RunSessionFeed(state, *session, FormRecord());
}
BENCHMARK(BM_5250_SessionFeed_24x80);

}  // namespace
