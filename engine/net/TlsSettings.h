#pragma once
// The TLS settings of a session and what a connection learns about the host's certificate.
// Field names are the session's property names, so the session copies them one to one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/EnumSet.h"
#include "platform/Clock.h"

namespace orv {

// The stored texts stay as they are; what each gets (TlsTransport):
// metSSL23: TLS 1.2 and newer; metTLS1: TLS 1.0 and 1.1 only, at a lowered security level;
// metSSL2, metSSL3: nothing, the connect fails.
enum class TOrvSSLMethod : std::uint8_t { metSSL23, metSSL2, metSSL3, metTLS1 };

inline constexpr int kSSLMethodCount = 4;

// "SSL23", "SSL2", "SSL3", "TLS1".
std::string_view SSLMethodText(TOrvSSLMethod method);
// Case-insensitive; any other text gives metSSL23.
TOrvSSLMethod SSLMethodFromText(std::string_view text);

// Member n is bit n of the stored set: sslDisplay 0x01 ... sslAcceptInvalidCA 0x20.
enum class TOrvSSLVerifyFlags : std::uint8_t {
    sslDisplay,            // always show the certificate
    sslAcceptSelfSigned,
    sslAcceptExpired,
    sslAcceptNotYetValid,
    sslAcceptInvalid,      // accepts every fault
    sslAcceptInvalidCA,
};

inline constexpr unsigned kSSLVerifyFlagCount = 6;
using TOrvSSLVerifyFlagsSet = EnumSet<TOrvSSLVerifyFlags, kSSLVerifyFlagCount>;

struct TlsSettings {
    TOrvSSLMethod SSLMethod = TOrvSSLMethod::metSSL23;
    std::string SSLRootCertFile;  // trusted besides the system's CA store; empty: none
    std::string SSLCertFile;      // client certificate; PEM when it ends in ".pem", else DER
    std::string SSLKeyFile;       // client key, in the same form
    std::string SSLCertPassword;  // for a PEM client key; never logged
    TOrvSSLVerifyFlagsSet SSLVerifyFlags;
    bool SSLEnableDialogs = true;  // the password may be asked for
};

// One fault of the host's certificate chain.
struct CertFault {
    std::string text;  // one line, as shown to the user
    bool accepted = false;
    int code = 0;   // OpenSSL verification code
    int depth = 0;  // 0 = the host's own certificate
};

struct TlsCipherInfo {
    std::string name;         // "TLS_AES_256_GCM_SHA384"
    std::string version;      // "TLSv1.3"
    int bits = 0;             // secret bits of the cipher
    std::string description;  // OpenSSL's one-line description
};

struct TlsResults {
    std::string SSLCertificateSubject;  // OpenSSL's one-line form: "/C=../O=../CN=.."
    std::string SSLCertificateIssuer;
    std::optional<SystemTimePoint> SSLCertificateValidFrom;  // none until a certificate was seen
    std::optional<SystemTimePoint> SSLCertificateValidTo;
    std::vector<CertFault> CertErrors;
    int CertErrorCount = 0;  // faults not accepted
    std::string CipherText;  // TLS status lines, each ended by CR LF
    std::optional<TlsCipherInfo> SSLCipherInfo;  // after a completed handshake
};

// Whether the verify flags accept verification code `code` (0 is no fault: always).
bool CertFaultAccepted(int code, TOrvSSLVerifyFlagsSet flags);

// The fault's text for the user: OpenSSL's text for the code, "invalid CA certificate. " in
// front for codes 2 and 20, CR and LF made blanks. A blank result lists no fault.
std::string CertFaultText(int code);

}  // namespace orv
