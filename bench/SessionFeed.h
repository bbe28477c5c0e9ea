#pragma once
// Screens per second through a whole display session as they arrive on the wire: the Telnet
// byte machine, the record path, the interpreter and the session's own rebuild.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <vector>

#include "engine/session/OrvTelnet.h"
#include "engine/telnet/TelnetCodes.h"

namespace orv::bench {

// Feeds `record`, framed as the host sends it, to a session in binary mode once per
// iteration; every record must give one rebuilt screen.
inline void RunSessionFeed(benchmark::State& state, TOrvTelnet& session, std::span<const std::uint8_t> record) {
    using namespace telnet;
    const std::uint8_t binary[] = {kIac, kWill, kOptBinary, kIac, kDo, kOptBinary,
                                   kIac, kWill, kOptEor,    kIac, kDo, kOptEor};
    session.NewData(binary);
    std::vector<std::uint8_t> wire;
    AppendEscaped(wire, record);
    wire.insert(wire.end(), {kIac, kEor});
    const std::int32_t before = session.ScreenCounter();
    for (auto _ : state) session.NewData(wire);
    if (session.ScreenCounter() - before != static_cast<std::int32_t>(state.iterations())) {
        state.SkipWithError("a screen was not rebuilt");
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace orv::bench
