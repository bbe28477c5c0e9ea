#pragma once
// The TN3270E side of the 3270 session's option negotiation, kept apart from the session so
// that what is answered to which host bytes can be read and tested without a connection:
// the outbound DEVICE-TYPE and FUNCTIONS requests, and the reading of the host's TN3270E
// subnegotiation into one decision the session then carries out.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// TN3270E subnegotiation command bytes.
namespace tn3270e {
inline constexpr std::uint8_t kAssociate = 0;
inline constexpr std::uint8_t kConnect = 1;
inline constexpr std::uint8_t kDeviceType = 2;
inline constexpr std::uint8_t kFunctions = 3;
inline constexpr std::uint8_t kIs = 4;
inline constexpr std::uint8_t kReason = 5;
inline constexpr std::uint8_t kReject = 6;
inline constexpr std::uint8_t kRequest = 7;
inline constexpr std::uint8_t kSend = 8;

// Function codes as a bit set, bit n = code n.
inline constexpr std::uint8_t kHighestFunction = 4;  // SYSREQ; FUNCTIONS IS stops above it
// BIND-IMAGE, RESPONSES, SCS-CTL-CODES, SYSREQ; DATA-STREAM-CTL is not asked for.
inline constexpr std::uint8_t kDefaultFunctions = 29;
// The one reject reason after which the session goes on as plain TN3270.
inline constexpr std::uint8_t kReasonInvalidDeviceName = 3;
}  // namespace tn3270e

// The payloads (the bytes after the option byte) of the two requests the session sends.
// The device name is left out when empty; `attach` goes before it (a printer LU may
// ASSOCIATE with a display's name instead).
std::vector<std::uint8_t> DeviceTypeRequest(std::string_view terminalTypeName, std::string_view deviceName,
                                            std::uint8_t attach = tn3270e::kConnect);
// One byte per code in `functions`, ascending.
std::vector<std::uint8_t> FunctionsRequest(std::uint8_t functions);

// The text of a DEVICE-TYPE REJECT reason; a code the table does not know is an
// "Unknown error".
std::string RejectReasonText(std::uint8_t reason);

// What the session does about one TN3270E subnegotiation.
struct Tn3270eDecision {
    enum class Action : std::uint8_t {
        None,      // nothing to send
        Send,      // send `payload` as a TN3270E subnegotiation
        FallBack,  // refuse TN3270E (WONT) and go on as plain TN3270
        Abort,     // drop the rest of the received data
    };
    Action action = Action::None;
    std::vector<std::uint8_t> payload;
    std::optional<std::string> lastLUName;   // CONNECT name; empty after a reject
    std::optional<std::uint8_t> functions;   // FUNCTIONS IS
    std::optional<std::string> errorText;    // the reject reason's text
};

// `commands`: the subnegotiation after the option byte (IAC doubling undone). `deviceName`
// is the name a DEVICE-TYPE REQUEST asks for; `functions` the session's function set.
Tn3270eDecision ReadTn3270eCommands(std::span<const std::uint8_t> commands, std::string_view terminalTypeName,
                                    std::string_view deviceName, std::uint8_t functions);

}  // namespace orv
