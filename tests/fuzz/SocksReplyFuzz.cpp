// libFuzzer target for the SOCKS client's reading of proxy replies. The first input byte
// picks the version and authentication; the rest is what the proxy sends, delivered once
// whole and once in pieces whose sizes come from the input itself, with a would-block
// between pieces. Both runs must end the same way, and a granted connection must leave
// exactly the bytes behind the reply for the first read.
//
// Built by tools/fuzz with the other targets (CMake: tests/fuzz, ORV_FUZZ=ON).
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "engine/net/SocksTransport.h"
#include "tests/support/FakeTransport.h"

namespace {

using namespace orv;

struct Outcome {
    bool connected = false;
    std::string error;
    std::string after;  // what reads returned after the connect
    std::size_t written = 0;
};

SocksInfo Settings(std::uint8_t choice) {
    SocksInfo socks;
    constexpr SocksVersion kVersions[] = {SocksVersion::svSocks4, SocksVersion::svSocks4A,
                                           SocksVersion::svSocks5};
    socks.Version = kVersions[choice % 3];
    socks.Host = "proxy";
    if (choice & 0x04) {
        socks.Authentication = SocksAuthentication::saUsernamePassword;
        socks.UserName = "user";
        socks.Password = "password";
    }
    return socks;
}

Outcome Run(std::uint8_t choice, std::span<const std::uint8_t> reply, bool inPieces) {
    auto wire = std::make_shared<FakeTransportControl>();
    if (!inPieces) {
        wire->QueueData(reply);
    } else {
        std::size_t offset = 0;
        while (offset < reply.size()) {
            const std::size_t piece = std::min<std::size_t>(reply[offset] % 7 + 1, reply.size() - offset);
            wire->QueueData(reply.subspan(offset, piece));
            wire->QueueWouldBlock();
            offset += piece;
        }
    }
    wire->QueueEof();

    // An address for SOCKS 4, so that nothing is resolved; a name for the others.
    const SocksInfo socks = Settings(choice);
    const std::string host = socks.Version == SocksVersion::svSocks4 ? "10.0.0.1" : "host.example";
    SocksTransport transport(std::make_unique<FakeTransport>(wire), socks);
    Outcome outcome;
    outcome.connected = transport.Connect(host, 23, std::chrono::milliseconds(0));
    outcome.error = transport.LastError().text;
    outcome.written = wire->Written().size();
    if (outcome.connected) {
        std::uint8_t buffer[64];
        for (;;) {
            const ReadResult got = transport.Read(buffer);
            if (got.status == IoStatus::Ok) outcome.after.append(reinterpret_cast<const char*>(buffer), got.count);
            if (got.status == IoStatus::Closed || got.status == IoStatus::Error) break;
        }
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> reply(data + 1, size - 1);
    const Outcome whole = Run(data[0], reply, false);
    const Outcome pieces = Run(data[0], reply, true);
    if (whole.connected != pieces.connected || whole.error != pieces.error || whole.after != pieces.after ||
        whole.written != pieces.written)
        std::abort();
    // What follows the reply is the host's, untouched.
    if (whole.connected &&
        (whole.after.size() > reply.size() ||
         std::memcmp(whole.after.data(), reply.data() + reply.size() - whole.after.size(), whole.after.size()) != 0))
        std::abort();
    return 0;
}
