// How fast the LPD server takes a large data file over loopback: a 64 MiB file with no
// handler, with a receive handler (one hand-off to the main thread per block), and with the
// EBCDIC conversion of the stored file. The spool folder is private and removed afterwards.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "bench/ScratchFolder.h"
#include "platform/Dispatcher.h"
#include "printing/lpd/OrvLPD.h"

namespace {

using namespace orv;

constexpr std::size_t kFileBytes = 64u << 20;
constexpr std::size_t kChunk = 1u << 20;

bool SendAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// One job with a data file of kFileBytes; true when all three answers were positive.
bool SendJob(int port, const std::vector<char>& chunk) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    auto answer = [&] {
        char byte = 1;
        ok = ok && ::recv(fd, &byte, 1, MSG_WAITALL) == 1 && byte == 0;
    };
    const std::string start = "\x02lp\n";
    ok = ok && SendAll(fd, start.data(), start.size());
    answer();
    const std::string sub = "\x03" + std::to_string(kFileBytes) + " dfA001bench\n";
    ok = ok && SendAll(fd, sub.data(), sub.size());
    answer();
    for (std::size_t sent = 0; ok && sent < kFileBytes; sent += chunk.size()) ok = SendAll(fd, chunk.data(), chunk.size());
    const char end = 0;
    ok = ok && SendAll(fd, &end, 1);
    answer();
    ::close(fd);
    return ok;
}

// range(0): 0 no handler, 1 a receive handler, 2 EBCDIC conversion.
void BM_Lpd_Intake(benchmark::State& state) {
    Dispatcher::ClaimMainThread();
    const bench::ScratchFolder folder("orv_lpdbench_");
    TOrvLPD lpd;
    lpd.SetPort(0);
    lpd.SetSpoolDir(folder.Path().string());
    lpd.SetDeleteFileAfterPrint(ldYes);
    lpd.SetEbcdic(state.range(0) == 2);
    lpd.DefaultQueue();
    std::size_t packets = 0;
    if (state.range(0) == 1) lpd.OnReceiveDataFile = [&](TOrvLPD&, const std::uint8_t*, int, bool) { ++packets; };
    lpd.SetActive(true);
    // EBCDIC text lines: "HELLO WORLD" and a new line, over and over.
    const std::string line = "\xC8\xC5\xD3\xD3\xD6\x40\xE6\xD6\xD9\xD3\xC4\x15";
    std::vector<char> chunk(kChunk);
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = line[i % line.size()];
    for (auto _ : state) {
        std::atomic<bool> done{false};
        bool ok = false;
        std::thread client([&] {
            ok = SendJob(lpd.BoundPort(), chunk);
            done = true;
        });
        while (!done || lpd.JobCount() > 0) {
            if (Dispatcher::ProcessPending() == 0) std::this_thread::yield();
        }
        client.join();
        if (!ok) state.SkipWithError("job not taken");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
    state.counters["packets"] = static_cast<double>(packets);
}
BENCHMARK(BM_Lpd_Intake)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
