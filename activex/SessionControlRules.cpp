/*
 * Stateless conversions and checks between the values a client passes and the settings a session
 * takes. The two code-page functions mirror each other, except that texts which are no plain
 * number collapse to 0, and 0 gives one fixed text.
 */
#include "activex/SessionControlRules.h"

#include <charconv>
#include <cstdio>

#include "platform/com/OleError.h"

namespace orv::activex {

std::int32_t CodePageNumberOf(const std::string& text) {
    std::string rest = text;
    // "[CP037]" shrinks to "CP037]", then "CP037", then "037", and gives 37. The last character is
    // dropped whatever it is, and a lone "[" leaves nothing to drop.
    if (const auto open = rest.find('['); open != std::string::npos) {
        rest = rest.substr(open + 1);
        if (!rest.empty()) rest.pop_back();
    }
    if (rest.rfind("CP", 0) == 0) rest.erase(0, 2);
    std::int32_t number = 0;
    const char* last = rest.data() + rest.size();
    const auto [end, error] = std::from_chars(rest.data(), last, number);
    // The whole rest must be digits, with an optional minus: "037/2" stops at the slash and gives
    // 0, as does a number too large for 32 bits.
    return error == std::errc{} && end == last && !rest.empty() ? number : 0;
}

std::string CodePageTextOf(std::int32_t number) {
    if (number == 0) return "[CP037/2]";
    char text[24];
    // At least three digits are written, so 37 gives "[CP037]" and 1140 gives "[CP1140]"; the
    // longest 32-bit number still fits the buffer.
    std::snprintf(text, sizeof text, "[CP%.3d]", number);
    return text;
}

std::vector<std::string> SplitWaitTexts(const std::string& values) {
    std::vector<std::string> texts;
    std::size_t start = 0;
    while (true) {
        const std::size_t semicolon = values.find(';', start);
        // Without a further semicolon the length exceeds what is left and substr stops at the end.
        // An empty input therefore gives one empty text, and "A;" gives two.
        texts.push_back(values.substr(start, semicolon - start));
        if (semicolon == std::string::npos) return texts;
        start = semicolon + 1;
    }
}

void ApplySocksInfo(SocksInfo& socks, std::int32_t version, const std::string& host, std::int32_t port,
                    const std::string& user, const std::string& password) {
    switch (version) {
    case 4: socks.Version = SocksVersion::svSocks4A; break;
    case 5: socks.Version = SocksVersion::svSocks5; break;
    case 40: socks.Version = SocksVersion::svSocks4; break;
    default: break;
    }
    socks.Host = host;
    socks.Port = port;
    socks.UserName = user;
    socks.Password = password;
    // Only spaces count as blank here.
    if (user.find_first_not_of(' ') != std::string::npos) socks.Authentication = SocksAuthentication::saUsernamePassword;
}

TOrvSSLVerifyFlagsSet CertificateFlagsOf(const CertificateOptions& options) {
    TOrvSSLVerifyFlagsSet flags;
    const std::pair<bool, TOrvSSLVerifyFlags> pairs[] = {
        {options.acceptSelfSigned, TOrvSSLVerifyFlags::sslAcceptSelfSigned},
        {options.acceptExpired, TOrvSSLVerifyFlags::sslAcceptExpired},
        {options.acceptInvalidCA, TOrvSSLVerifyFlags::sslAcceptInvalidCA},
        {options.acceptAnyInvalid, TOrvSSLVerifyFlags::sslAcceptInvalid},
        {options.acceptNotValidYet, TOrvSSLVerifyFlags::sslAcceptNotYetValid},
        {options.display, TOrvSSLVerifyFlags::sslDisplay},
    };
    for (const auto& [on, flag] : pairs) {
        if (on) flags.Include(flag);
    }
    return flags;
}

void CheckEnumValue(std::int32_t value, std::int32_t first, std::int32_t last) {
    if (value < first || value > last) throw com::OleError(E_INVALIDARG, "Invalid property value");
}

}  // namespace orv::activex
