#pragma once
// The TLS client host for a connection without a user: a certificate passes only when
// every fault is accepted by the verify flags, no password is ever asked for (the empty
// password is used), and the lines go to the process log. Never blocks.
#include "engine/net/ITlsClientHost.h"

namespace orv {

class HeadlessTlsClientHost final : public ITlsClientHost {
public:
    bool AcceptCertificate(const TlsResults& results) override;
    std::optional<std::string> AskPassword() override;
    void WriteLog(int level, const std::string& text) override;
    void LogValues(int level, std::string_view title, std::span<const LogParam> values) override;
    bool LogOn(int level) const override;
};

}  // namespace orv
