#pragma once
// The Telnet wire vocabulary every layer shares: command and option codes, and the one
// routine that escapes outbound bytes. Nothing here holds state.
#include <cstdint>
#include <span>
#include <vector>

namespace orv::telnet {

// Commands (RFC 854, 885).
inline constexpr std::uint8_t kIac = 255;   // IAC: interpret as command
inline constexpr std::uint8_t kDont = 254;
inline constexpr std::uint8_t kDo = 253;
inline constexpr std::uint8_t kWont = 252;
inline constexpr std::uint8_t kWill = 251;
inline constexpr std::uint8_t kSb = 250;    // SB: subnegotiation begin
inline constexpr std::uint8_t kAo = 245;    // AO: abort output (SYSREQ)
inline constexpr std::uint8_t kIp = 244;    // IP: interrupt process (ATTN)
inline constexpr std::uint8_t kDm = 242;    // DM: data mark
inline constexpr std::uint8_t kNop = 241;   // NOP: no operation
inline constexpr std::uint8_t kSe = 240;    // SE: subnegotiation end
inline constexpr std::uint8_t kEor = 239;   // EOR: end of record

// Options.
inline constexpr std::uint8_t kOptBinary = 0;         // TRANSMIT-BINARY
inline constexpr std::uint8_t kOptEcho = 1;           // ECHO
inline constexpr std::uint8_t kOptSga = 3;            // SUPPRESS-GO-AHEAD
inline constexpr std::uint8_t kOptStatus = 5;         // STATUS
inline constexpr std::uint8_t kOptTimingMark = 6;     // TIMING-MARK
inline constexpr std::uint8_t kOptSendLocation = 23;  // SEND-LOCATION
inline constexpr std::uint8_t kOptTerminalType = 24;  // TERMINAL-TYPE
inline constexpr std::uint8_t kOptEor = 25;           // END-OF-RECORD
inline constexpr std::uint8_t kOptNaws = 31;          // NAWS: negotiate about window size
inline constexpr std::uint8_t kOptNewEnviron = 39;    // NEW-ENVIRON
inline constexpr std::uint8_t kOptTn3270e = 40;       // TN3270E
inline constexpr std::uint8_t kOptGateway = 128;      // private: a gateway agent asks for the real host

// Subnegotiation commands.
inline constexpr std::uint8_t kSbIs = 0;    // IS
inline constexpr std::uint8_t kSbSend = 1;  // SEND

// Appends `bytes` to `out` with every 255 doubled, so that the peer reads them as data.
// Every outbound record and subnegotiation payload goes through here.
void AppendEscaped(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes);

}  // namespace orv::telnet
