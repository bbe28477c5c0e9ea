#pragma once
// Screens per second through a whole display session as they arrive on the wire: the Telnet
// byte machine, the record path, the interpreter and the session's own rebuild.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "bench/AllocCount.h"
#include "engine/fields/OrvFieldsInfo.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/OrvTelnet.h"
#include "engine/telnet/ISocketReaderHost.h"
#include "tests/support/StreamSetup.h"

namespace orv::bench {

// A session that rebuilds as a connected one does, with no host behind it: one not
// connected shows no fields, and its rebuild makes none.
template <class Session>
class ConnectedSession final : public Session {
public:
    bool IsConnected() const override { return true; }
};

// The session in binary mode with end-of-record marks, as the host negotiates it.
inline void NegotiateBinary(TOrvTelnet& session) { session.NewData(test::BinaryModeOffer()); }

// What a stream benchmark makes of each screen: the host fields alone, or a session's lists
// left to their first read and not read, or read at once as an emulator does.
enum class ScreenLists { Fields, Session, SessionRead };

// The end of a session's rebuild once `copy` holds the screen and the list header is set:
// the lists left to their first read, which `read` makes at once as an emulator's reader
// does. The host field count when read, else 0.
inline std::int64_t DeferSessionLists(TOrvFieldsInfo& info, std::shared_ptr<IHostFieldsSource> copy,
                                      std::uint8_t firstCellMark, const std::shared_ptr<JoinPool>& joinPool, bool read) {
    info.Defer(std::move(copy), false, firstCellMark, joinPool);
    if (!read) return 0;
    benchmark::DoNotOptimize(info.JoinedFields()->Count());
    return info.Fields()->Count();
}

// Puts a screen up before a benchmark feeds the records that follow it.
inline void ShowScreen(TOrvTelnet& session, std::span<const std::uint8_t> record) {
    NegotiateBinary(session);
    session.NewData(test::Framed(record));
}

// Records fed before a measure, so that the session's buffers and pools have their size.
constexpr int kWarmUpScreens = 8;

// Feeds `record`, framed as the host sends it, to a session in binary mode once per
// iteration through `feed`; every record must give one rebuilt screen. The counter
// allocs/screen: heap allocations per record after the warm-up.
template <class Feed>
void RunSessionFeed(benchmark::State& state, TOrvTelnet& session, std::span<const std::uint8_t> record, Feed feed) {
    NegotiateBinary(session);
    const std::vector<std::uint8_t> wire = test::Framed(record);
    for (int i = 0; i < kWarmUpScreens; ++i) feed(std::span<const std::uint8_t>(wire));
    const std::int32_t before = session.ScreenCounter();
    const AllocationMeter allocations;
    for (auto _ : state) feed(std::span<const std::uint8_t>(wire));
    allocations.Report(state, state.iterations());
    if (session.ScreenCounter() - before != static_cast<std::int32_t>(state.iterations())) {
        state.SkipWithError("a screen was not rebuilt");
    }
    state.SetItemsProcessed(state.iterations());
}

// Through NewData, as a caller hands the session its bytes.
inline void RunSessionFeed(benchmark::State& state, TOrvTelnet& session, std::span<const std::uint8_t> record) {
    RunSessionFeed(state, session, record, [&session](std::span<const std::uint8_t> wire) { session.NewData(wire); });
}

// `first` and `second` in turn through NewData: a record that repeats the screen before it
// keeps that screen's lists, so two screens of one layout make every record a rebuild.
inline void RunSessionFeedInTurn(benchmark::State& state, TOrvTelnet& session, std::span<const std::uint8_t> first,
                                 std::span<const std::uint8_t> second) {
    const std::vector<std::uint8_t> wires[2] = {test::Framed(first), test::Framed(second)};
    std::size_t next = 0;
    RunSessionFeed(state, session, first, [&](std::span<const std::uint8_t>) {
        session.NewData(wires[next]);
        next ^= 1;
    });
}

// Each record as one block the socket reader received, handled as the reader does: the
// path with the received-data dump, the end of the block and the screen notification.
inline void RunSessionBlocks(benchmark::State& state, TOrvTelnet& session, std::span<const std::uint8_t> record) {
    const std::atomic<bool> stop{false};
    IConnectionRunnerHost& reader = session;
    RunSessionFeed(state, session, record, [&](std::span<const std::uint8_t> wire) {
        if (reader.FeedBlock(wire, stop)) reader.NotifyEvent(ceScreenChanged);
    });
}

}  // namespace orv::bench
