#pragma once
// What a 3812 printer tells the host and what the host tells it back, as pure functions:
// the NEW-ENVIRON IS payload with the printer variables, the paper and envelope codes, and
// the texts of the start-up response codes. No session, no socket: tested with none.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/profiles/PrinterSettings.h"

namespace orv {

// The NEW-ENVIRON IS payload after the option byte (IS, then USERVAR name VALUE value per
// variable), with the RFC 1572 escape before bytes 0 to 3 of every name and value. The
// Telnet doubling of 255 is left to the framing.
std::vector<std::uint8_t> Build3812EnvironIs(const PrinterSettings& settings, const std::string& deviceName);

// The one-byte value of a paper or envelope name (any letter case); none for a name the
// table does not hold, which goes out as an empty value.
std::optional<std::uint8_t> PaperSourceCode(std::string_view name);
std::optional<std::uint8_t> EnvelopeCode(std::string_view name);

struct StartupResponse {
    enum class Kind : std::uint8_t { Success, Error, Unknown };
    Kind kind = Kind::Unknown;
    std::string text;  // empty for an unknown code
};

// The meaning of a start-up response code ("I902", "8902" ...).
StartupResponse LookUpStartupResponse(std::string_view code);

}  // namespace orv
