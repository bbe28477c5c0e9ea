#pragma once
// The Telnet byte machine of a session: separates data bytes from Telnet commands, answers
// option requests, collects subnegotiations and reports ends of record. It is fed received
// bytes, owns no socket and talks to its session only through ITelnetMachineHost.
//
// Data reaches the host in runs: each stretch of data bytes between two commands is one
// AddData call, a span into the bytes being fed (an escaped 255 starts a run of its own).
//
// Single-threaded: the session's reader thread feeds it and calls every other member.
// Input may be split anywhere; state carries over from one Feed to the next.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/telnet/ITelnetMachineHost.h"
#include "engine/telnet/TelnetCodes.h"

namespace orv {

class TelnetMachine final {
public:
    // Bounds memory per session against a hostile host; the subnegotiations the engine
    // answers are far shorter. Longer ones keep their first kMaxSubnegotiation bytes.
    static constexpr std::size_t kMaxSubnegotiation = 4096;

    // How an outbound subnegotiation is dumped to the data log.
    enum class SendDump : std::uint8_t {
        None,      // not dumped
        TnStream,  // "TN STREAM SENT (ASCII): %d BYTES"
        Gateway,   // "GATEWAY SENT (ASCII): %d BYTES"
    };

    // `host` must outlive the machine; the session that owns the machine is its host.
    explicit TelnetMachine(ITelnetMachineHost& host);
    TelnetMachine(const TelnetMachine&) = delete;
    TelnetMachine& operator=(const TelnetMachine&) = delete;

    // Back to the state of a fresh connection.
    void Reset();

    void Feed(std::span<const std::uint8_t> bytes);
    void ProcessByte(std::uint8_t byte);
    // How many of `bytes` the machine takes as its next step: the run of data bytes up to the
    // next IAC, or else one byte. Feeding step by step tells a caller where a host call
    // raised; Feed takes the same steps.
    std::size_t StepLength(std::span<const std::uint8_t> bytes) const;
    // One step, the whole of it as StepLength measured it (never empty).
    void TakeStep(std::span<const std::uint8_t> step);

    // The answers of a plain Telnet session; the host's Negotiate / SubNegotiate end here
    // for every option they do not handle themselves.
    void BaseNegotiate(std::uint8_t verb, std::uint8_t option);
    void BaseSubNegotiate(std::span<const std::uint8_t> bytes);

    // Sends IAC verb option unless it repeats the last answer (TIMING-MARK always goes).
    void Answer(std::uint8_t verb, std::uint8_t option);
    // Sends IAC SB option payload IAC SE, every 255 of the payload doubled.
    void SendSubnegotiation(std::uint8_t option, std::span<const std::uint8_t> payload,
                            SendDump dump = SendDump::TnStream);

    // IAC SB option payload IAC SE as it goes on the wire, every 255 doubled.
    static std::vector<std::uint8_t> FrameSubnegotiation(std::uint8_t option,
                                                         std::span<const std::uint8_t> payload);
    // The gateway is an "http" agent: the address begins with "http" in any case, or the
    // flag says so.
    static bool UsesHttpGateway(std::string_view gatewayIP, bool isHTTPGateway);

    // Machine state.
    std::uint8_t PendingVerb() const { return m_pendingVerb; }  // 0 = none
    bool IacSeen() const { return m_state == State::Iac || m_state == State::SubIac; }
    bool InSubneg() const { return m_state == State::Sub || m_state == State::SubIac; }
    std::size_t SbLen() const { return m_sbBuf.size(); }
    std::span<const std::uint8_t> SbBuf() const { return m_sbBuf; }

    // Option state.
    std::optional<std::array<std::uint8_t, 2>> LastAnswer() const { return m_lastAnswer; }
    bool BinaryMode() const { return m_binaryMode; }
    void SetBinaryMode(bool on) { m_binaryMode = on; }
    bool Tn3270eMode() const { return m_tn3270eMode; }
    void SetTn3270eMode(bool on) { m_tn3270eMode = on; }
    bool EchoOn() const { return m_echoOn; }
    bool SgaOn() const { return m_sgaOn; }
    std::uint16_t TermTypeCount() const { return m_termTypeCount; }
    bool GatewayPending() const { return m_gatewayPending; }
    bool EorSeen() const { return m_eorSeen; }

private:
    // Named after what was just seen.
    enum class State : std::uint8_t {
        Data,    // plain data
        Iac,     // IAC outside a subnegotiation: a command byte follows
        Verb,    // WILL/WONT/DO/DONT: the option byte follows (m_pendingVerb)
        Sub,     // inside IAC SB ... IAC SE
        SubIac,  // inside a subnegotiation, an IAC waiting for its partner
    };

    // True when a step beginning with `first` is a run of data in the current state.
    bool StartsData(std::uint8_t first) const;
    void EventIac(std::uint8_t byte);
    void EventVerb(std::uint8_t byte);
    void EventSub(std::uint8_t byte);
    void EventSubIac(std::uint8_t byte);
    void StoreSubByte(std::uint8_t byte);
    void ClearSubBuffer();
    void EndSubnegotiation();

    std::uint8_t AnswerFor(std::uint8_t verb, std::uint8_t option) const;
    void ApplyOption(std::uint8_t verb, std::uint8_t option);
    void SendLocation();
    void SendWindowSize();
    void AnswerTerminalType();
    void AnswerGateway();
    void FailConnection();

    ITelnetMachineHost& m_host;

    State m_state = State::Data;
    std::uint8_t m_pendingVerb = 0;
    // Grown as a subnegotiation arrives, up to kMaxSubnegotiation: most sessions see a few
    // short ones, and a session that was only made sees none.
    std::vector<std::uint8_t> m_sbBuf;
    bool m_sbOverflow = false;  // this subnegotiation already lost bytes (logged once)

    std::optional<std::array<std::uint8_t, 2>> m_lastAnswer;
    bool m_binaryMode = false;
    bool m_echoOn = false;
    bool m_sgaOn = false;
    bool m_tn3270eMode = false;
    std::uint16_t m_termTypeCount = 0;
    bool m_gatewayPending = true;
    bool m_eorSeen = false;
};

}  // namespace orv
