#pragma once
// The SOCKS settings of a session. The COM layer fills them and the profile loads them;
// a version of svNoSocks means a direct connection. The member names of the two
// enumerations are the texts the profile stores.
#include <cstdint>
#include <string>

namespace orv {

enum class SocksVersion : std::uint8_t { svNoSocks, svSocks4, svSocks4A, svSocks5 };

enum class SocksAuthentication : std::uint8_t { saNoAuthentication, saUsernamePassword };

struct SocksInfo {
    SocksVersion Version = SocksVersion::svNoSocks;
    std::string Host;
    int Port = 1080;  // the registered SOCKS port
    SocksAuthentication Authentication = SocksAuthentication::saNoAuthentication;
    // SOCKS 4 and 4A send the user name as their user id and have no password.
    std::string UserName;
    std::string Password;

    bool operator==(const SocksInfo&) const = default;
};

}  // namespace orv
