#pragma once
// The Telnet part of the session profile (the Connection element, ConnectionXml.h), read
// into and written from the settings: the Telnet settings directly, the session's own
// through SessionValues.h. Values are read with the documented defaults of
// ConnectionProfile.h and written by its rules, in the order the stored files have.
#include <string>
#include <string_view>

#include "engine/log/IOrvSessionLog.h"
#include "engine/profiles/ConnectionXml.h"
#include "engine/session/SessionValues.h"
#include "engine/session/TelnetSettings.h"

namespace orv {

// The session type a profile names: its Type, "TN5250" when it has none.
std::string ProfileSessionType(const TXMLConnectionType& connection);

// Whether a profile's type names the kind of a session of type `sessionType`: the same
// name, or the bare number of a TN type ("3270" for "TN3270"), in any letter case.
bool ProfileTypeMatches(std::string_view type, std::string_view sessionType);

// After the base part: TLS, the Host settings, terminal type, preferences, table and SOCKS.
// A terminal type the session refuses is left out, and a SOCKS port that is missing or no
// number leaves the default port; both with a level-1 line in `log`.
void LoadTelnetProfile(const TXMLConnectionType& connection, TelnetSettings& settings,
                       ISessionSettingsTarget& session, IOrvSessionLog& log);
void SaveTelnetProfile(TXMLConnectionType& connection, const SessionValues& session,
                       const TelnetSettings& settings);

// The Display attributes both display sessions carry (device name, suffix kind, short
// names, last LU name) and Host Dump as Debug; after the Telnet part.
void LoadDisplayProfile(const TXMLConnectionType& connection, TelnetSettings& settings,
                        ISessionSettingsTarget& session);
void SaveDisplayProfile(TXMLConnectionType& connection, const SessionValues& session,
                        const TelnetSettings& settings);

}  // namespace orv
