#pragma once
// The rules the session controls apply between a client's arguments and the session's
// settings, as pure functions: code-page texts, wait lists, SOCKS and certificate settings,
// and the range check of enumerated puts.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/SocksInfo.h"
#include "engine/net/TlsSettings.h"

namespace orv::activex {

// The number in a code-page text: what follows the first "[" without the last character,
// then without a leading "CP"; 0 for anything that is no integer ("037/2" gives 0).
std::int32_t CodePageNumberOf(const std::string& text);
// "[CP%.3d]" of the number; "[CP037/2]" for 0.
std::string CodePageTextOf(std::int32_t number);

// Values cut at every ";", empty pieces kept ("A;;B" gives three).
std::vector<std::string> SplitWaitTexts(const std::string& values);

// Version 4 is SOCKS 4A, 5 SOCKS 5 and 40 SOCKS 4; any other keeps the version. Host, port,
// user and password are stored as given; a user that is not blank switches to user name and
// password, a blank one leaves the authentication as it was.
void ApplySocksInfo(SocksInfo& socks, std::int32_t version, const std::string& host, std::int32_t port,
                    const std::string& user, const std::string& password);

struct CertificateOptions {
    bool acceptSelfSigned;
    bool acceptExpired;
    bool acceptInvalidCA;
    bool acceptAnyInvalid;
    bool acceptNotValidYet;
    bool display;
};
// All six flags, each set or cleared.
TOrvSSLVerifyFlagsSet CertificateFlagsOf(const CertificateOptions& options);

// An enumerated put outside first..last fails with E_INVALIDARG before anything changes:
// the engine indexes its tables with these values.
void CheckEnumValue(std::int32_t value, std::int32_t first, std::int32_t last);

}  // namespace orv::activex
