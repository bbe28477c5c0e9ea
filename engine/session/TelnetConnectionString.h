#pragma once
// The display sessions' connection string (syntax and keys: ConnectionString.h) applied to
// and built from their settings: the Telnet settings directly, the session's own through
// SessionValues.h.
#include <string>
#include <string_view>

#include "engine/profiles/ConnectionString.h"
#include "engine/session/SessionValues.h"
#include "engine/session/TelnetSettings.h"

namespace orv {

// The settings the string carries go back to their defaults, then the pairs apply from left
// to right. A setter of `session` that raises (an unknown "TRM=" name) ends the apply there:
// the pairs before it are applied, those after it are not. `defaultTerminal` is the terminal
// type a string starts from; empty: none is set.
void ApplyTelnetConnectionString(std::string_view text, ConnectionDialect dialect, const std::string& defaultTerminal,
                                 TelnetSettings& settings, ISessionSettingsTarget& session);

// The text of the settings; a setting at its default is left out where the dialect allows.
std::string BuildTelnetConnectionString(ConnectionDialect dialect, const SessionValues& session,
                                        const TelnetSettings& settings);

}  // namespace orv
