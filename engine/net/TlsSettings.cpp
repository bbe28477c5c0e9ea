// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "engine/net/TlsSettings.h"

#include <openssl/x509_vfy.h>

#include <algorithm>
#include <array>

namespace orv {

namespace {

using Flag = TOrvSSLVerifyFlags;

// The array index is the enum value: SSLMethodText looks a text up by it and SSLMethodFromText
// casts the index back, so the order must follow TOrvSSLMethod.
constexpr std::array<std::string_view, kSSLMethodCount> kMethodTexts = {"SSL23", "SSL2", "SSL3", "TLS1"};

// Which flag, besides sslAcceptInvalid, accepts a verification code; codes not listed are
// accepted by sslAcceptInvalid alone.
struct FaultRule {
    int code;
    Flag acceptedBy;
};

// A code appears at most once and pairs with a single flag. A hostname mismatch, for example, has
// no row, so none of the narrower flags can accept it.
constexpr FaultRule kFaultRules[] = {
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT, Flag::sslAcceptInvalidCA},           // 2
    {X509_V_ERR_CERT_NOT_YET_VALID, Flag::sslAcceptNotYetValid},                // 9
    {X509_V_ERR_CERT_HAS_EXPIRED, Flag::sslAcceptExpired},                      // 10
    {X509_V_ERR_CRL_NOT_YET_VALID, Flag::sslAcceptNotYetValid},                 // 11
    {X509_V_ERR_CRL_HAS_EXPIRED, Flag::sslAcceptExpired},                       // 12
    {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, Flag::sslAcceptSelfSigned},        // 18
    {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, Flag::sslAcceptSelfSigned},          // 19
    {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, Flag::sslAcceptInvalidCA},   // 20
    {X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE, Flag::sslAcceptInvalidCA},     // 21
    {X509_V_ERR_NO_ISSUER_PUBLIC_KEY, Flag::sslAcceptInvalidCA},                // 24 (invalid CA before 3.0)
    {X509_V_ERR_CERT_UNTRUSTED, Flag::sslAcceptInvalidCA},                      // 27
    {X509_V_ERR_CERT_REJECTED, Flag::sslAcceptInvalidCA},                       // 28
    {X509_V_ERR_INVALID_CA, Flag::sslAcceptInvalidCA},                          // 79 (24 before 3.0)
};

// Changes A to Z only and leaves other bytes alone, so the result doesn't depend on the process
// locale.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal reads as many characters from b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace

// at() throws std::out_of_range for a value outside the enum, such as 4 cast from a stored number.
std::string_view SSLMethodText(TOrvSSLMethod method) { return kMethodTexts.at(static_cast<std::size_t>(method)); }

TOrvSSLMethod SSLMethodFromText(std::string_view text) {
    // "ssl3" matches index 2 and gives metSSL3. The comparison covers the whole text, so "SSL3 "
    // with a trailing blank falls through to metSSL23.
    for (std::size_t i = 0; i < kMethodTexts.size(); ++i) {
        if (EqualsIgnoringCase(text, kMethodTexts[i])) return static_cast<TOrvSSLMethod>(i);
    }
    return TOrvSSLMethod::metSSL23;
}

bool CertFaultAccepted(int code, TOrvSSLVerifyFlagsSet flags) {
    if (code == X509_V_OK || flags.Contains(Flag::sslAcceptInvalid)) return true;
    // With only sslAcceptExpired set, code 10 (expired) finds its row and is accepted, while code
    // 18 (self-signed) finds a row whose flag is missing and is refused.
    return std::any_of(std::begin(kFaultRules), std::end(kFaultRules),
                       [&](const FaultRule& rule) { return rule.code == code && flags.Contains(rule.acceptedBy); });
}

std::string CertFaultText(int code) {
    std::string text = X509_verify_cert_error_string(code);
    if (code == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT || code == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY)
        text.insert(0, "invalid CA certificate. ");
    // Blanks replace line breaks one for one, so the text keeps its length and stays on a single
    // line in a list or log.
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    if (text.find_first_not_of(' ') == std::string::npos) text.clear();
    return text;
}

}  // namespace orv
