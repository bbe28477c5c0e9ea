// How many 5250 screens a second one core turns from a host record into a field list: a
// 24 × 80 Write to Display with 40 fields through the interpreter and the rebuild.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/HostFields.h"
#include "engine/Orv5250Screen.h"
#include "engine/Orv5250Stream.h"

namespace {

using namespace orv;

class NullLog final : public IOrvSessionLog {
public:
    void WriteLog(int, std::string_view) override {}
    void LogDataArr(int, std::string_view, bool, std::span<const std::uint8_t>) override {}
};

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
    const std::size_t length = data.size() + 10;
    std::vector<std::uint8_t> record = {static_cast<std::uint8_t>(length >> 8),
                                        static_cast<std::uint8_t>(length & 0xFF),
                                        0x12,
                                        0xA0,
                                        0x00,
                                        0x00,
                                        0x04,
                                        0x00,
                                        0x00,
                                        0x03};
    record.insert(record.end(), data.begin(), data.end());
    return record;
}

void BM_5250_Screen_24x80(benchmark::State& state) {
    NullLog log;
    TOrv5250stream stream(&log, 24, 80, 0);
    TOrv5250Screen screen;
    const auto record = FormRecord();
    for (auto _ : state) {
        stream.AddData(record);
        stream.ProcessData();
        auto fields = THostFields::Create<TORVFields>();
        const bool empty = screen.Rebuild(stream, *fields);
        benchmark::DoNotOptimize(empty);
        benchmark::DoNotOptimize(fields->Count());
    }
    if (stream.Display5250().FieldCount() != 40) state.SkipWithError("the form did not define 40 fields");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_5250_Screen_24x80);

}  // namespace
