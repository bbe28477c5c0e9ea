#pragma once
// What the TLS layer needs from the session it connects for: the decision on the host's
// certificate, the client key's password, and the session's log. The Telnet session
// implements it (its certificate and password forms run in the GUI thread while the reader
// waits); HeadlessTlsClientHost is the choice without a user.
//
// Every call comes from the thread that runs TlsTransport::Connect (the session's reader).
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/log/OrvLogg.h"
#include "engine/net/TlsSettings.h"

namespace orv {

class ITlsClientHost {
public:
    virtual ~ITlsClientHost() = default;

    // Asked after the handshake when a fault is not accepted or sslDisplay is set; true
    // goes on with the connection. `results` is borrowed for the call.
    virtual bool AcceptCertificate(const TlsResults& results) = 0;

    // The password form; none when it was cancelled. Asked only with SSLEnableDialogs on
    // and no SSLCertPassword set.
    virtual std::optional<std::string> AskPassword() = 0;

    // The session's log: a timestamped line, and a line of named values.
    virtual void WriteLog(int level, const std::string& text) = 0;
    virtual void LogValues(int level, std::string_view title, std::span<const LogParam> values) = 0;
    // False when a line of this level would be dropped, so that it need not be made.
    virtual bool LogOn(int /*level*/) const { return true; }
};

}  // namespace orv
