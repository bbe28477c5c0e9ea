#pragma once
// Heap allocations counted over the whole benchmark program (AllocCount.cpp replaces the
// global allocation functions), so that a benchmark can report how many its loop made.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace orv::bench {

// Allocations made so far by every thread of the program.
std::uint64_t AllocationCount();

// Counts the allocations from its making to Report, which sets the counter "allocs/screen"
// of the state: allocations over the given number of screens.
class AllocationMeter {
public:
    AllocationMeter() : m_start(AllocationCount()) {}
    void Report(benchmark::State& state, std::int64_t screens) const {
        const auto made = static_cast<double>(AllocationCount() - m_start);
        state.counters["allocs/screen"] = screens > 0 ? made / static_cast<double>(screens) : 0.0;
    }

private:
    std::uint64_t m_start;
};

}  // namespace orv::bench
