// MB/s of IND$FILE transfers over loopback. DFT: a host side in this process (its own thread)
// answers the typed command with the DFT exchange of one 1 MB file in blocks of 16367 bytes,
// and a TOrv3270E with a bound TOrvIndFile serves it. Both directions, with the data stream's
// reply delay at 0 and at its default of 50 ms. The time of an iteration runs from Run's start
// to the transfer's end event (OnAfterRun), leaving out Run's wait for the host's next screen.
//
// CUT: the same file moved in screen frames of at most 1909 characters (host to PC) or 1910
// (PC to host), each a round trip, without a reply delay.
//
// The host side is C++ rather than the Python demo host, so that the figure is the
// component's and the session's, not the interpreter's.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "automation/transfer/CutCodec.h"
#include "automation/transfer/OrvIndFile.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn3270/Orv3270Stream.h"
#include "bench/DftHostSide.h"
#include "tests/support/InProcessHost.h"

namespace {

using namespace orv;
using namespace orv::bench;

// Connects a session to an in-process host, binds a binary transfer to it and measures
// state's iterations, each a Run against serve on the host's own thread.
void MeasureTransfers(benchmark::State& state, bool put, const Bytes& file, std::chrono::milliseconds delay,
                      const std::function<bool(InProcessHost&, const TOrvIndFile&)>& serve) {
    InProcessHost host;
    auto session = TOrvComApi::Make<TOrv3270E>();
    if (!ConnectToHost(*session, host)) {
        state.SkipWithError("no connection");
        return;
    }
    session->GetStream()->SetFtReplyDelay(delay);
    TOrvIndFile transfer;
    transfer.SetShowEditor(false);
    transfer.SetShowDialog(false);
    transfer.SetBinary(true);
    transfer.SetCrLf(false);
    transfer.SetTimeOut(10);
    transfer.SetOrvCom(session.get());
    std::chrono::steady_clock::time_point end;
    transfer.OnAfterRun = [&end](TOrvIndFile&) { end = std::chrono::steady_clock::now(); };
    for (auto _ : state) {
        std::stringstream data(std::ios::in | std::ios::out | std::ios::binary);
        if (put) data.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        transfer.SetStream(&data);
        std::atomic<bool> served = false;
        std::thread hostSide([&] { served = serve(host, transfer); });
        const auto start = std::chrono::steady_clock::now();
        try {
            transfer.Run("BENCH.DATA (BINARY");
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
        hostSide.join();
        transfer.SetStream(nullptr);
        if (!served) {
            state.SkipWithError("the host side failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
    session->Disconnect();
}

void BM_IndFile_Dft(benchmark::State& state) {
    const bool put = state.range(0) == 0;
    const Bytes file = BenchFile(kFileSize);
    MeasureTransfers(state, put, file, std::chrono::milliseconds(state.range(1)),
                     [&](InProcessHost& host, const TOrvIndFile&) { return ServeTransfer(host, put, file); });
}
// Direction (0 PC to host, 1 host to PC) and the reply delay in ms. Iterations stay few: the
// reader's loop guard counts blocks per window, and a run of the 50 ms delay takes seconds.
BENCHMARK(BM_IndFile_Dft)->Args({0, 0})->Args({1, 0})->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndFile_Dft)->Args({0, 50})->Args({1, 50})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- CUT ----

// The frame painted from address 0 of a 24 x 80 screen into the one input field.
Bytes CutFrame(const std::string& display, const TranslationTable& toEbcdic) {
    Bytes record = {0xF5, 0xC3, 0x11, 0x5D, 0x7F, 0x1D, 0x40};  // attribute in the last cell
    for (char c : display) record.push_back(toEbcdic[static_cast<std::uint8_t>(c)]);
    return record;
}

// The answer's screen positions from the record's SBA orders (14- or 12-bit addresses).
std::string CutAnswer(const Bytes& reply, const TranslationTable& toDisplay) {
    std::string image(1920, ' ');
    std::size_t at = 0;
    for (std::size_t i = 3; i < reply.size(); ++i) {
        if (reply[i] == 0x11 && i + 2 < reply.size()) {
            at = static_cast<std::size_t>(TOrv3270stream::DecodeAddress(reply[i + 1], reply[i + 2]));
            i += 2;
            continue;
        }
        if (at < image.size()) image[at] = static_cast<char>(toDisplay[reply[i]]);
        ++at;
    }
    return image;
}

bool ServeCutTransfer(InProcessHost& host, bool put, const Bytes& file, const TOrvIndFile& tables) {
    if (!host.NextRecord(kBoundMs)) return false;  // the typed command
    const auto& toEbcdic = tables.DisplayToEbcdic();
    const auto& toDisplay = tables.EbcdicToDisplay();
    CutCodec codec(toEbcdic, toDisplay);
    auto ask = [&](const std::string& frame) -> std::optional<Bytes> {
        if (!host.SendRecord(CutFrame(frame, toEbcdic))) return std::nullopt;
        return host.NextRecord(kBoundMs);
    };
    const std::string control = "C0";
    auto code = [&](std::uint16_t value) {
        return std::string{static_cast<char>(toDisplay[value >> 8]), static_cast<char>(toDisplay[value & 0xFF])};
    };
    if (!ask(control + code(0x8181))) return false;
    if (put) {
        for (;;) {
            const auto reply = ask("B0 k");
            if (!reply) return false;
            const std::string answer = CutAnswer(*reply, toDisplay);
            const std::size_t length = static_cast<std::size_t>(CutCodec::From6(answer[5]) * 64 + CutCodec::From6(answer[6]));
            if (answer.compare(7, length, "*z") == 0) break;
        }
    } else {
        for (std::size_t at = 0; at <= file.size();) {
            std::string chars;
            if (at == file.size()) {
                chars = "*z";
                at = file.size() + 1;
            } else {
                // A host frame holds 1909 characters: a last byte that needs two waits.
                CutCodec trial = codec;
                std::size_t used = trial.DownloadConvert(std::span(file).subspan(at), chars);
                if (chars.size() > kCutMaxRead) {
                    chars.clear();
                    trial = codec;
                    used = trial.DownloadConvert(std::span(file).subspan(at, used - 1), chars);
                }
                codec = trial;
                at += used;
            }
            const std::string frame = std::string("A0") + codec.Checksum(chars) + CutCodec::To6(chars.size() / 64) +
                                      CutCodec::To6(chars.size()) + chars;
            if (!ask(frame)) return false;
        }
    }
    return ask(control + code(0x8189)) && host.SendRecord(kScreen);
}

void BM_IndFile_Cut(benchmark::State& state) {
    const bool put = state.range(0) == 0;
    const Bytes file = BenchFile(kFileSize / 4);
    MeasureTransfers(state, put, file, std::chrono::milliseconds(0), [&](InProcessHost& host, const TOrvIndFile& tables) {
        return ServeCutTransfer(host, put, file, tables);
    });
}
// Direction (0 PC to host, 1 host to PC); a quarter of the DFT file, as each frame is a
// round trip.
BENCHMARK(BM_IndFile_Cut)->Arg(0)->Arg(1)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
