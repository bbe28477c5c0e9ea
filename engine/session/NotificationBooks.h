#pragma once
// What the Telnet session does with a notification before it dispatches it: a log line
// for the connection and lock codes, a fresh stream and the TLS lines at connect, and the
// locked flag (set by ceKbdLocked, cleared by ceKbdUnLocked and by every end of a connect
// or connection). A pure decision; the session carries it out.
#include <cstdint>
#include <optional>
#include <string>

namespace orv {

struct NotificationBooks {
    const char* line;
    bool resetStream;        // the stream returns to its initial state
    bool logCipher;          // the TLS status lines go to the log
    std::optional<bool> locked;
};

// None for a code the session keeps no books on; the high bit of `code` is ignored.
std::optional<NotificationBooks> BookkeepingFor(std::uint8_t code);

// The TLS status lines (each ended by CR LF) as one log line: every CR LF becomes " | ".
std::string CipherLogLine(std::string text);

}  // namespace orv
