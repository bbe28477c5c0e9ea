// libFuzzer target for the Telnet byte machine. The first input byte picks the session's
// settings; the rest is host input, fed once whole and once in pieces whose sizes come from
// the input itself. Both runs must tell the host the same story.
//
// clang++ -std=c++20 -fsanitize=fuzzer,address,undefined -I. tests/fuzz/TelnetMachineFuzz.cpp \
//     engine/telnet/TelnetMachine.cpp engine/telnet/TelnetCodes.cpp engine/base/OrvConsts.cpp \
//     platform/Format.cpp
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "engine/telnet/TelnetMachine.h"

namespace {

using namespace orv;

class FuzzHost final : public ITelnetMachineHost {
public:
    explicit FuzzHost(std::uint8_t flags) : m_flags(flags) {}

    void Negotiate(std::uint8_t verb, std::uint8_t option) override {
        Note('N', verb);
        Note('o', option);
        machine.BaseNegotiate(verb, option);
    }
    void SubNegotiate(std::span<const std::uint8_t> bytes) override {
        if (bytes.size() > TelnetMachine::kMaxSubnegotiation) std::abort();
        Note('S', static_cast<std::uint8_t>(bytes.size() & 0xFF));
        for (const std::uint8_t b : bytes) Note('s', b);
        machine.BaseSubNegotiate(bytes);
    }
    void AddData(std::span<const std::uint8_t> bytes) override {
        if (bytes.empty()) std::abort();
        for (const std::uint8_t b : bytes) Note('D', b);
    }
    void EndOfRecord() override { Note('E', 0); }
    void NotifyEvent(NotificationCode code) override { Note('V', code); }
    int SendBuffer(std::span<const std::uint8_t> bytes) override {
        for (const std::uint8_t b : bytes) Note('W', b);
        return static_cast<int>(bytes.size());
    }

    std::string Location() const override { return Flag(0) ? "LOC\xFF" : ""; }
    std::string GetTerminalTypeName() override { return Flag(1) ? "IBM-3278-2-E" : "\xFF"; }
    int GetCols() const override { return Flag(2) ? 255 : 80; }
    int GetRows() const override { return Flag(2) ? 65535 : 24; }
    bool Extended() const override { return Flag(3); }
    bool UsesEndOfRecord() const override { return !Flag(4); }
    std::string GetHost() const override { return "host"; }
    int GetPort() const override { return 23; }
    std::string GatewayIP() const override { return Flag(5) ? "http://gw" : "10.0.0.1"; }
    bool IsHTTPGateway() const override { return Flag(6); }
    bool NewEnvironAllowed() const override { return Flag(7); }

    void SetLastErrMsg(const std::string&) override { Note('M', 0); }
    void Close() override { Note('C', 0); }
    void Log(int level, const std::string&) override { Note('L', static_cast<std::uint8_t>(level)); }
    void Dump(int level, const std::string&, std::span<const std::uint8_t>) override {
        Note('P', static_cast<std::uint8_t>(level));
    }

    std::string story;
    TelnetMachine machine{*this};

private:
    bool Flag(int bit) const { return (m_flags >> bit) & 1; }
    void Note(char kind, std::uint8_t value) {
        story.push_back(kind);
        story.push_back(static_cast<char>(value));
    }

    std::uint8_t m_flags;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    const std::span<const std::uint8_t> input(data + 1, size - 1);

    FuzzHost whole(flags);
    whole.machine.Feed(input);

    FuzzHost pieces(flags);
    std::size_t offset = 0;
    while (offset < input.size()) {
        // Piece sizes 1 to 16, taken from the bytes being fed.
        const std::size_t piece = std::min<std::size_t>(input[offset] % 16 + 1, input.size() - offset);
        pieces.machine.Feed(input.subspan(offset, piece));
        offset += piece;
    }
    if (whole.story != pieces.story) std::abort();
    if (whole.machine.SbLen() > TelnetMachine::kMaxSubnegotiation) std::abort();

    pieces.machine.Reset();
    if (pieces.machine.InSubneg() || pieces.machine.IacSeen() || pieces.machine.PendingVerb() != 0) std::abort();
    return 0;
}
