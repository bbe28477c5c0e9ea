#pragma once
// The settings of a Telnet session that its connection string and its profile carry: TLS,
// SOCKS, gateway, keep-alive, Extended, the remote agent, the device-suffix kind and the
// short names. A plain value: the session holds one and forwards its getters and setters
// to it; TelnetConnectionString and TelnetProfileXml map it to and from text.
//
// Threads: the owner thread changes the settings while not connected. The reader reads the
// keep-alive settings, Extended and the suffix kind while a connection runs, and the COM
// layer may change those meanwhile, so they are atomic.
#include <cstdint>
#include <string>

#include "engine/base/CopyableAtomic.h"
#include "engine/net/ConnectionPath.h"
#include "engine/net/SocksInfo.h"
#include "engine/net/TlsSettings.h"
#include "engine/session/OrvSessionCollection.h"

namespace orv {

inline constexpr int kTelnetPort = 23;  // the registered Telnet port; a profile leaves it out

// The remote-agent settings: kept and stored in the profile only.
struct QelmAgentSettings {
    bool IsQelmClient = false;
    std::string QelmAgentID;
    std::string QelmAgentName;
    std::string QelmConnectionKey;
};

struct TelnetSettings {
    static constexpr int kDefaultKeepAliveTime = 60000;

    bool SSL = false;
    TlsSettings Tls;
    SocksInfo Socks;  // version svNoSocks: direct
    GatewaySettings Gateway;
    std::string GatewayUserName;  // stored only; never logged
    std::string GatewayPassword;
    bool GatewayEnabled = false;  // the 3270 connection string's gateway switch; stored only
    CopyableAtomic<bool> KeepAlive = false;
    CopyableAtomic<int> KeepAliveTime = kDefaultKeepAliveTime;  // ms; taken when the reader starts
    CopyableAtomic<bool> Extended = false;
    QelmAgentSettings Qelm;
    // The kind of suffix a connect takes from the profile's suffix pool.
    CopyableAtomic<TOrvUniqueType> SuffixType = TOrvUniqueType::utNone;
    // Kept and stored for the emulator's short-name handling.
    CopyableAtomic<bool> HllApiAutoShortName = true;
    CopyableAtomic<char> HllApiPreferredShortName = 'A';
};

// A preferred short name as the settings keep it: "A" ... "Z", anything else "A".
constexpr char PreferredShortName(char value) { return value >= 'A' && value <= 'Z' ? value : 'A'; }

// A stored suffix kind: a number that names no kind counts as none.
constexpr TOrvUniqueType SuffixTypeFromNumber(std::int32_t number) {
    return number >= 0 && number <= 2 ? static_cast<TOrvUniqueType>(number) : TOrvUniqueType::utNone;
}

}  // namespace orv
