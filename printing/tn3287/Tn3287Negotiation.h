#pragma once
// The TN3270E negotiation of a 3287 printer LU, as a pure function of the host's
// subnegotiation: what to send back, and what the session learns (the LU name it was given,
// its function set, a reject). The session carries the decision out.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/profiles/PrinterSettings.h"

namespace orv {

struct Tn3287Decision {
    enum class Action : std::uint8_t {
        None,      // nothing to send
        Send,      // send `payload` as a TN3270E subnegotiation
        Reject,    // the device was refused: `errorText`, then disconnect
        AskAgain,  // a reject without reason: empty the device name, send `payload`
    };
    Action action = Action::None;
    std::vector<std::uint8_t> payload;
    std::optional<std::string> lastLUName;  // the name the server assigned
    std::optional<std::uint8_t> functions;  // FUNCTIONS IS
    std::string errorText;                  // the reject reason's text
};

// The device-type request: DEVICE-TYPE REQUEST type, then ASSOCIATE or CONNECT and the
// name when the name is not empty.
std::vector<std::uint8_t> PrinterDeviceTypeRequest(std::string_view typeName, std::string_view deviceName,
                                                   TOrvAttachMode mode);

// The text of a DEVICE-TYPE REJECT reason code; a code past the table gives empty text.
std::string PrinterRejectText(std::uint8_t reason);

// `commands`: the subnegotiation after the option byte; scanning stops at the first 255.
Tn3287Decision ReadTn3287Commands(std::span<const std::uint8_t> commands, std::string_view typeName,
                                  std::string_view deviceName, TOrvAttachMode mode, std::uint8_t functions);

}  // namespace orv
