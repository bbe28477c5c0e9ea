#pragma once
// The host's half of a DFT transfer for the benchmarks: an in-process host (InProcessHost)
// answers the typed command with the DFT exchange of one file, in blocks of 16367 bytes,
// and ends it with the host's completion message and a fresh screen.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/CountingSession.h"
#include "engine/tn3270/Orv3270E.h"
#include "tests/support/InProcessHost.h"

namespace orv::bench {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kFileSize = 1 << 20;
inline constexpr std::size_t kBlock = 16384 - 17;

// Erase/Write: "CMD" and an input field at position 6 with the cursor in it.
inline const Bytes kScreen = {0xF5, 0xC3, 0x11, 0x40, 0x40, 0x1D, 0x60, 0xC3, 0xD4, 0xC4, 0x11, 0x40, 0xC5,
                              0x1D, 0x40, 0x11, 0xC1, 0xC6, 0x1D, 0x60, 0x11, 0x40, 0xC6, 0x13};

inline Bytes Wsf(std::uint16_t request, const Bytes& body) {
    const std::size_t length = 5 + body.size();
    Bytes record{0xF3, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0xD0,
                 static_cast<std::uint8_t>(request >> 8), static_cast<std::uint8_t>(request)};
    record.insert(record.end(), body.begin(), body.end());
    return record;
}

inline Bytes Open(const char* name) {
    Bytes body(23, 0x01);
    for (const char* c = name; *c; ++c) body.push_back(static_cast<std::uint8_t>(*c));
    return Wsf(0x0012, body);
}

inline Bytes Data(const std::uint8_t* data, std::size_t size) {
    Bytes body{0xC0, 0x80, 0x61, static_cast<std::uint8_t>((size + 5) >> 8), static_cast<std::uint8_t>(size + 5)};
    body.insert(body.end(), data, data + size);
    Bytes record = Wsf(0x4511, {0x01, 0x00, 0x00});
    const Bytes insert = Wsf(0x4711, {});
    const Bytes dataSf = Wsf(0x4704, body);
    record.insert(record.end(), insert.begin() + 1, insert.end());
    record.insert(record.end(), dataSf.begin() + 1, dataSf.end());
    return record;
}

// The host's half of one transfer; false when the terminal did not answer as expected.
inline bool ServeTransfer(InProcessHost& host, bool put, const Bytes& file) {
    if (!host.NextRecord(kBoundMs)) return false;  // the typed command
    auto ask = [&](const Bytes& record) -> std::optional<Bytes> {
        if (!host.SendRecord(record)) return std::nullopt;
        return host.NextRecord(kBoundMs);
    };
    if (!ask(Open("FT:DATA"))) return false;
    if (put) {
        const Bytes get = Wsf(0x4611, {});
        for (;;) {
            const auto reply = ask(get);
            if (!reply || reply->size() < 6) return false;
            if ((*reply)[5] != 0x05) break;  // end of file
        }
    } else {
        for (std::size_t at = 0; at < file.size(); at += kBlock) {
            if (!ask(Data(file.data() + at, std::min(kBlock, file.size() - at)))) return false;
        }
    }
    const std::string message = "TRANS03 File transfer complete$";
    const bool done = ask(Wsf(0x4112, {})) && ask(Open("FT:MSG ")) &&
                      ask(Data(reinterpret_cast<const std::uint8_t*>(message.data()), message.size())) &&
                      ask(Wsf(0x4112, {}));
    return done && host.SendRecord(kScreen);
}

// Connects session to host, which shows kScreen: the host's side runs while the session waits
// for its connection, which the first screen completes.
inline bool ConnectToHost(TOrv3270E& session, InProcessHost& host) {
    session.SetHost("127.0.0.1");
    session.SetPort(host.Port());
    std::atomic<bool> shown = false;
    std::thread hostSide([&] { shown = host.WaitForClient(kBoundMs) && host.SendRecord(kScreen); });
    const bool connected = session.ConnectAndWait(kBoundMs);
    hostSide.join();
    return connected && shown && session.WaitFor("CMD", kBoundMs, false, 0);
}

inline Bytes BenchFile(std::size_t size) {
    Bytes file(size);
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 7);
    return file;
}


}  // namespace orv::bench
