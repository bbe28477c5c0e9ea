/*
 * Answers the TLS layer's questions without a user: a certificate passes on a fault count of zero,
 * a password request gets no value, and log lines and level tests go to process-wide functions.
 */
#include "engine/net/HeadlessTlsClientHost.h"

#include "engine/log/OrvIntfLogg.h"

namespace orv {

bool HeadlessTlsClientHost::AcceptCertificate(const TlsResults& results) { return results.CertErrorCount == 0; }

std::optional<std::string> HeadlessTlsClientHost::AskPassword() { return std::nullopt; }

void HeadlessTlsClientHost::WriteLog(int level, const std::string& text) { LogText(level, text); }

bool HeadlessTlsClientHost::LogOn(int level) const { return ProcessLogOn(level); }

void HeadlessTlsClientHost::LogValues(int level, std::string_view title, std::span<const LogParam> values) {
    LogParams(level, title, values);
}

}  // namespace orv
