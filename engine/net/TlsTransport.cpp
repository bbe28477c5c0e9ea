/*
 * Runs a TLS client over another transport: OpenSSL's reads and writes go through a custom BIO to
 * the inner transport, which does the actual I/O and waiting. Connect builds the context, connects
 * the inner transport, shakes hands under the same deadline and then decides on the certificate;
 * Read and Write are refused until that has succeeded. Static callbacks find their object through
 * the SSL's ex data and collect faults and status lines in the results. m_sslLock serialises use
 * of the SSL object and m_lock guards the error and the results; where both are needed, m_sslLock
 * is taken first.
 */
#include "engine/net/TlsTransport.h"

#include <arpa/inet.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "engine/log/LogLevels.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"
#include "platform/Format.h"

namespace orv {

namespace {

using SteadyClock = std::chrono::steady_clock;


// Ends in a colon and blank because a detail is always appended to it; kNeeded has neither, since
// it is also logged alone.
constexpr const char* kValidate = "TOrvTelnet.SSLssbCertificateValidate: ";
constexpr const char* kNeeded = "TOrvTelnet.SSLssbCertificateNeededEx";

using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using BioPtr = std::unique_ptr<BIO, decltype(&BIO_free)>;

// The most specific OpenSSL error queued, then the queue emptied.
std::string OpenSslErrorText() {
    // Peeks at the newest entry, then clears the queue, because an entry left behind could make a
    // later SSL_get_error misjudge an unrelated call.
    const unsigned long code = ERR_peek_last_error();
    ERR_clear_error();
    if (code == 0) return "unknown error";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

// inet_pton takes only complete addresses, so "10.1" counts as a name. The buffer has the size of
// an IPv6 address, which also holds the four bytes of an IPv4 one.
bool IsAddress(const std::string& host) {
    unsigned char buffer[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

std::string NameText(const X509_NAME* name) {
    if (name == nullptr) return {};
    // With a null buffer OpenSSL allocates the text itself, so it must be released with
    // OPENSSL_free once copied.
    char* text = X509_NAME_oneline(name, nullptr, 0);
    if (text == nullptr) return {};
    std::string result(text);
    OPENSSL_free(text);
    return result;
}

std::optional<SystemTimePoint> TimeOf(const ASN1_TIME* time) {
    std::tm tm{};
    // The null test matters: ASN1_TIME_to_tm takes a null time to mean the current time, which
    // would pass for a date from the certificate.
    if (time == nullptr || ASN1_TIME_to_tm(time, &tm) != 1) return std::nullopt;
    // Certificate times are UTC, hence timegm; mktime would shift them by the local time zone.
    return std::chrono::system_clock::from_time_t(::timegm(&tm));
}

std::string DateText(const std::optional<SystemTimePoint>& time) {
    if (!time) return {};
    const std::time_t t = std::chrono::system_clock::to_time_t(*time);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, so 125, 2 and 7 print as 2025-03-07. No time
    // gives an empty text above.
    return Format("%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int ExDataIndex() {
    // Reserved once per process on first use. Handshake stores the object under this index and
    // From reads it back, so both must get the same number.
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// "client.PEM" counts as PEM; a file without an extension is read as DER.
bool HasPemExtension(const std::string& file) {
    std::string extension = std::filesystem::path(file).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return extension == ".pem";
}

bool FileExists(const std::string& file) {
    std::error_code error;
    // The error_code overload reports an unreadable path as false instead of throwing. An empty
    // setting or a directory is also no file.
    return !file.empty() && std::filesystem::is_regular_file(file, error);
}

// OpenSSL calls this for an encrypted PEM block and takes the returned length, so no terminator is
// written. A password longer than the buffer returns -1, which fails the load, rather than being
// cut to a wrong one.
int PemPassword(char* buffer, int size, int /*writing*/, void* user) {
    const auto* password = static_cast<const std::string*>(user);
    if (size < 0 || password->size() > static_cast<std::size_t>(size)) return -1;
    std::memcpy(buffer, password->data(), password->size());
    return static_cast<int>(password->size());
}

BioPtr OpenFile(const std::string& file) {
    BioPtr bio(BIO_new_file(file.c_str(), "rb"), BIO_free);
    // The exceptions thrown by the loaders are caught in SupplyClientCertificate, because they
    // must not travel through OpenSSL's C code, which calls it.
    if (!bio) throw EOrvException(Format("Cannot open \"%s\": %s", file.c_str(), OpenSslErrorText().c_str()));
    return bio;
}

// The password goes by address to PemPassword and is used only for PEM; the DER branch ignores it.
X509Ptr LoadCertificate(const std::string& file, bool pem, std::string& password) {
    BioPtr bio = OpenFile(file);
    X509Ptr cert(pem ? PEM_read_bio_X509(bio.get(), nullptr, PemPassword, &password) : d2i_X509_bio(bio.get(), nullptr),
                 X509_free);
    if (!cert)
        throw EOrvException(Format("Cannot read a certificate from \"%s\": %s", file.c_str(),
                                   OpenSslErrorText().c_str()));
    return cert;
}

KeyPtr LoadKey(const std::string& file, bool pem, std::string& password) {
    BioPtr bio = OpenFile(file);
    KeyPtr key(pem ? PEM_read_bio_PrivateKey(bio.get(), nullptr, PemPassword, &password)
                   : d2i_PrivateKey_bio(bio.get(), nullptr),
               EVP_PKEY_free);
    if (!key)
        throw EOrvException(Format("Cannot read a private key from \"%s\": %s", file.c_str(),
                                   OpenSslErrorText().c_str()));
    return key;
}

}  // namespace

// Members are destroyed in reverse order, so the SSL goes before the context it was made from.
struct TlsTransport::Native {
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx{nullptr, SSL_CTX_free};
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl{nullptr, SSL_free};  // owns its BIO
    bool innerWriteFailed = false;  // the last BioWrite failed (under m_sslLock)

    // One method for the process: each BIO_get_new_index takes a type number for good.
    static const BIO_METHOD* Method() {
        static BIO_METHOD* const method = [] {
            BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "orv transport");
            BIO_meth_set_write_ex(m, &TlsTransport::BioWrite);
            BIO_meth_set_read_ex(m, &TlsTransport::BioRead);
            BIO_meth_set_ctrl(m, &TlsTransport::BioCtrl);
            return m;
        }();
        return method;
    }
};

TlsTransport::TlsTransport(std::unique_ptr<OrvTransport> inner, TlsSettings settings, ITlsClientHost& host)
    : m_inner(std::move(inner)), m_settings(std::move(settings)), m_host(host), m_native(std::make_unique<Native>()) {}

// Closing the inner transport first makes a call that is waiting on it return and give up
// m_sslLock, which is needed to free the OpenSSL objects. The stored password is wiped before its
// memory is released.
TlsTransport::~TlsTransport() {
    m_inner->Close();
    std::scoped_lock lock(m_sslLock);
    m_native.reset();
    OPENSSL_cleanse(m_settings.SSLCertPassword.data(), m_settings.SSLCertPassword.size());
}

// Gives null when no object was stored in the SSL, so the callbacks test the result before using
// it.
TlsTransport* TlsTransport::From(const ssl_st* ssl) {
    return static_cast<TlsTransport*>(SSL_get_ex_data(ssl, ExDataIndex()));
}

// Takes m_lock but not m_sslLock, so it may be called while m_sslLock is held, as Handshake does.
// It returns false so that callers can record the fault and leave in one statement.
bool TlsTransport::FailConnect(TransportFault fault, std::string text) {
    {
        std::scoped_lock lock(m_lock);
        m_error = {fault, std::move(text)};
    }
    m_inner->Close();
    return false;
}

bool TlsTransport::Connect(const std::string& host, int port, std::chrono::milliseconds timeout) {
    // Cleared before anything else, so Read and Write refuse work while the old SSL object is
    // being replaced.
    m_ready = false;
    m_failed = false;
    {
        std::scoped_lock lock(m_lock);
        m_results = {};
        m_error = {};
    }
    {
        std::scoped_lock lock(m_sslLock);
        // A new attempt starts with new OpenSSL objects; no session or setting carries over from
        // an earlier connect.
        m_native->ssl.reset();
        m_native->ctx.reset();
    }
    // One deadline spans the TCP connect and the handshake: with a 10 second timeout and a connect
    // that takes 4, the handshake has 6 left.
    const auto deadline = SteadyClock::now() + timeout;
    // Settings are checked before the network is touched, so a bad method or root file fails
    // without opening a connection.
    if (!SetUpContext()) return false;
    // m_error stays empty here, which makes LastError pass on the inner transport's own reason.
    if (!m_inner->Connect(host, port, timeout)) return false;
    if (!Handshake(host, deadline)) return false;
    if (!Decide()) return false;
    // Set last: no session data can flow until the certificate has been accepted.
    m_ready = true;
    return true;
}

// Builds the context that Handshake draws its SSL from. An unusable setting records a TlsSetup
// fault and returns false.
bool TlsTransport::SetUpContext() {
    const TOrvSSLMethod method = m_settings.SSLMethod;
    if (method == TOrvSSLMethod::metSSL2 || method == TOrvSSLMethod::metSSL3) {
        const std::string name(SSLMethodText(method));
        std::scoped_lock lock(m_lock);
        m_error = {TransportFault::TlsSetup,
                   Format("The SSL method %s is broken and no longer available; use SSL23 or TLS1.", name.c_str())};
        return false;
    }
    std::scoped_lock lock(m_sslLock);
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (ctx == nullptr) return FailConnect(TransportFault::TlsSetup, "TLS cannot be set up: " + OpenSslErrorText());
    m_native->ctx.reset(ctx);
    if (method == TOrvSSLMethod::metTLS1) {
        // TLS 1.0 and 1.1 need the weak ciphers and digests that every higher level refuses.
        SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION);
        SSL_CTX_set_max_proto_version(ctx, TLS1_1_VERSION);
        SSL_CTX_set_security_level(ctx, 0);
        m_host.WriteLog(kLogErrors,
                        "WARNING: SSL method TLS1 allows only TLS 1.0 and 1.1, which are not secure; the security "
                        "level is lowered for this connection.");
    } else {
        // No upper limit is set, so the newest protocol that both sides know is chosen.
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    }
    // A renegotiation could present another certificate after Decide has judged the first; with
    // this option OpenSSL refuses it.
    SSL_CTX_set_options(ctx, SSL_OP_NO_RENEGOTIATION);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, &TlsTransport::VerifyCallback);
    SSL_CTX_set_verify_depth(ctx, kVerifyDepth);
    SSL_CTX_set_default_verify_paths(ctx);
    const std::string& root = m_settings.SSLRootCertFile;
    // Adds to the system's store loaded above rather than replacing it. A named file that can't be
    // loaded ends the connect instead of being passed over.
    if (!root.empty() && SSL_CTX_load_verify_locations(ctx, root.c_str(), nullptr) != 1)
        return FailConnect(TransportFault::TlsSetup, Format("The root certificate file \"%s\" cannot be loaded: %s",
                                                            root.c_str(), OpenSslErrorText().c_str()));
    SSL_CTX_set_info_callback(ctx, &TlsTransport::InfoCallback);
    SSL_CTX_set_client_cert_cb(ctx, &TlsTransport::ClientCertCallback);
    return true;
}

// Holds m_sslLock throughout, so the callbacks OpenSSL runs from SSL_connect also run under it;
// they take only m_lock.
bool TlsTransport::Handshake(const std::string& host, SteadyClock::time_point deadline) {
    std::scoped_lock lock(m_sslLock);
    SSL* ssl = SSL_new(m_native->ctx.get());
    if (ssl == nullptr) return FailConnect(TransportFault::TlsSetup, "TLS cannot be set up: " + OpenSslErrorText());
    m_native->ssl.reset(ssl);
    BIO* bio = BIO_new(Native::Method());
    if (bio == nullptr) return FailConnect(TransportFault::TlsSetup, "TLS cannot be set up: " + OpenSslErrorText());
    BIO_set_data(bio, this);
    // OpenSSL refuses to read or write through a BIO that isn't marked as initialised.
    BIO_set_init(bio, 1);
    // Passing the same BIO for both directions hands over a single reference; from here the SSL
    // frees it.
    SSL_set_bio(ssl, bio, bio);
    SSL_set_ex_data(ssl, ExDataIndex(), this);
    // SNI carries names only; an address is checked against the certificate's addresses.
    if (!IsAddress(host)) SSL_set_tlsext_host_name(ssl, host.c_str());
    // A wildcard must fill a whole label: "*.example.com" can match, "www*.example.com" can't.
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // Makes the name check part of chain verification, so a mismatch reaches VerifyCallback as one
    // more fault.
    if (SSL_set1_host(ssl, host.c_str()) != 1)
        return FailConnect(TransportFault::TlsSetup, "The host name cannot be checked: " + OpenSslErrorText());
    SSL_set_connect_state(ssl);

    if (m_host.LogOn(kLogConnect)) m_host.WriteLog(kLogConnect, std::string(kValidate) + "Begin");
    for (;;) {
        // SSL_get_error also looks at the thread's error queue, so it must be empty before each
        // attempt.
        ERR_clear_error();
        const int rc = SSL_connect(ssl);
        if (rc == 1) break;
        const int error = SSL_get_error(ssl, rc);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            return FailConnect(TransportFault::Tls, "The TLS handshake failed: " + OpenSslErrorText());
        // The inner transport doesn't block on reads, so SSL_connect returns whenever it needs
        // more data. This waits in the direction it asked for, with the time left, and the loop
        // then resumes the handshake where it stopped.
        const TransportWait waited = m_inner->Wait(error == SSL_ERROR_WANT_READ, MillisecondsLeft(deadline));
        if (waited == TransportWait::TimedOut)
            return FailConnect(TransportFault::Timeout, "The TLS handshake did not finish in time.");
        if (waited == TransportWait::Failed)
            return FailConnect(TransportFault::Tls, "The TLS handshake failed: " + m_inner->LastError().text);
    }
    FillCipherInfo();
    LogCertificateSummary();
    return true;
}

// Needs a finished handshake, since there is no current cipher before that; it then returns
// without results.
void TlsTransport::FillCipherInfo() {
    SSL* ssl = m_native->ssl.get();
    const SSL_CIPHER* cipher = SSL_get_current_cipher(ssl);
    if (cipher == nullptr) return;
    TlsCipherInfo info;
    info.name = SSL_CIPHER_get_name(cipher);
    info.version = SSL_get_version(ssl);
    info.bits = SSL_CIPHER_get_bits(cipher, nullptr);
    char description[256] = {};
    if (SSL_CIPHER_description(cipher, description, sizeof description) != nullptr) {
        info.description = description;
        // OpenSSL ends its description with a newline, which is trimmed to keep the field to one
        // line.
        while (!info.description.empty() && (info.description.back() == '\n' || info.description.back() == ' '))
            info.description.pop_back();
    }
    m_host.WriteLog(kLogConnect, "TOrvTelnet.SSLssbCiphersNegotiated");
    OnStatus(Format("SSL cipher: %s, %s, %d bits", info.name.c_str(), info.version.c_str(), info.bits));
    // Locked only now because OnStatus above takes m_lock itself.
    std::scoped_lock lock(m_lock);
    m_results.SSLCipherInfo = std::move(info);
}

void TlsTransport::LogCertificateSummary() {
    if (!m_host.LogOn(kLogConnect)) return;
    // Works on a copy, so m_lock isn't held while the host writes its log.
    const TlsResults results = Results();
    m_host.WriteLog(kLogConnect, kValidate + ("Issuer=" + results.SSLCertificateIssuer));
    m_host.WriteLog(kLogConnect, kValidate + ("Subject=" + results.SSLCertificateSubject));
    m_host.WriteLog(kLogConnect, kValidate + ("Valid Period=" + DateText(results.SSLCertificateValidFrom) + " - " +
                                          DateText(results.SSLCertificateValidTo) + " (yyyy-mm-dd)"));
    m_host.WriteLog(kLogConnect, std::string(kValidate) + "End");
}

// Runs after Handshake has released m_sslLock, so the host may take its time over the question.
// The connect deadline no longer applies here.
bool TlsTransport::Decide() {
    const TlsResults results = Results();
    const bool display = m_settings.SSLVerifyFlags.Contains(TOrvSSLVerifyFlags::sslDisplay);
    // CertErrorCount leaves out accepted faults: an expired certificate under sslAcceptExpired is
    // listed in CertErrors but counts 0, so the host is asked only if sslDisplay is set.
    if (results.CertErrorCount == 0 && !display) return true;
    if (m_host.AcceptCertificate(results)) return true;
    return FailConnect(TransportFault::CertificateRefused, GetMessageText(OrvMessage::InvalidCertificate));
}

// OpenSSL may call this several times for one chain, for passes as well as failures. Returning 1
// each time lets the handshake finish, which makes Decide the place where a faulty certificate is
// turned down.
int TlsTransport::VerifyCallback(int preverifyOk, X509_STORE_CTX* store) {
    const auto* ssl =
        static_cast<const SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    TlsTransport* self = ssl != nullptr ? From(ssl) : nullptr;
    if (self != nullptr) {
        // A later call for the same depth keeps reporting an overridden error; only a call
        // that fails carries a fault of its own.
        const int code = preverifyOk ? X509_V_OK : X509_STORE_CTX_get_error(store);
        self->OnVerify(code, X509_STORE_CTX_get_error_depth(store), X509_STORE_CTX_get_current_cert(store));
    }
    // Never stop the handshake here: every fault is gathered first, the decision follows.
    return 1;
}

void TlsTransport::OnVerify(int code, int depth, X509* cert) {
    const bool accepted = CertFaultAccepted(code, m_settings.SSLVerifyFlags);
    // The log gets OpenSSL's text unchanged, while the results get the one made for the user by
    // CertFaultText.
    const std::string openSslText = X509_verify_cert_error_string(code);
    const std::string text = CertFaultText(code);
    {
        std::scoped_lock lock(m_lock);
        // Depth 0 is the host's own certificate; issuers higher in the chain must not overwrite
        // its names and dates.
        if (depth == 0 && cert != nullptr) {
            m_results.SSLCertificateSubject = NameText(X509_get_subject_name(cert));
            m_results.SSLCertificateIssuer = NameText(X509_get_issuer_name(cert));
            m_results.SSLCertificateValidFrom = TimeOf(X509_get0_notBefore(cert));
            m_results.SSLCertificateValidTo = TimeOf(X509_get0_notAfter(cert));
        }
        if (code != X509_V_OK && !text.empty()) {
            m_results.CertErrors.push_back({text, accepted, code, depth});
            // Only faults that the flags don't cover are counted, because this number decides
            // whether the host is asked.
            if (!accepted) ++m_results.CertErrorCount;
        }
    }
    const LogParam values[] = {
        {"Error", std::int64_t{code}},
        {"Depth", std::int64_t{depth}},
        {"ItsOk", std::string_view(accepted ? "True" : "False")},
        {"ErrMsg", std::string_view(openSslText)},
    };
    m_host.LogValues(kLogEvents, "TOrvTelnet.SSLVerifyPeer -->", values);
}

// Receives both alerts and handshake progress from OpenSSL; the bits in where tell them apart, and
// ret has the alert's meaning only for alerts.
void TlsTransport::InfoCallback(const SSL* ssl, int where, int ret) {
    TlsTransport* self = From(ssl);
    if (self == nullptr) return;
    if ((where & SSL_CB_ALERT) != 0) {
        const bool remote = (where & SSL_CB_READ) != 0;
        self->OnStatus(Format("SSL alert: %s %s: %s", remote ? "read" : "write", SSL_alert_type_string_long(ret),
                              SSL_alert_desc_string_long(ret)));
        // ret packs the level above the low byte: 0x0228 is level 2, fatal, with code 40,
        // handshake failure.
        const int code = ret & 0xFF;
        // close_notify is the normal end of a TLS session and isn't logged as an error.
        if (code != SSL_AD_CLOSE_NOTIFY) {
            const bool fatal = (ret >> 8) == SSL3_AL_FATAL;
            if (self->m_host.LogOn(kLogErrors)) {
                self->m_host.WriteLog(kLogErrors, Format("TOrvTelnet.SSLssbError(ErrorCode:%d - Fatal:%s - Remote:%s)",
                                                         code, fatal ? "True" : "False", remote ? "True" : "False"));
            }
        }
        return;
    }
    if ((where & (SSL_CB_LOOP | SSL_CB_HANDSHAKE_START | SSL_CB_HANDSHAKE_DONE)) != 0)
        self->OnStatus(Format("SSL status: \"%s\"", SSL_state_string_long(ssl)));
}

// Locks m_lock only for the append, after logging, so a caller must not already hold it.
void TlsTransport::OnStatus(const std::string& text) {
    if (m_host.LogOn(kLogTlsDetails)) m_host.WriteLog(kLogTlsDetails, "TOrvTelnet.SSLStatusInfo --> " + text);
    std::scoped_lock lock(m_lock);
    m_results.CipherText += text + "\r\n";
}

// Returning 0 tells OpenSSL to go on without a client certificate; the host then decides whether
// it insists on one.
int TlsTransport::ClientCertCallback(SSL* ssl, X509** cert, EVP_PKEY** key) {
    TlsTransport* self = From(ssl);
    return self != nullptr && self->SupplyClientCertificate(cert, key) ? 1 : 0;
}

std::string TlsTransport::SSLGetPassword() {
    m_host.WriteLog(kLogTlsDetails, "TOrvTelnet.SSLGetPassword --> Getting Password");
    // A stored password wins over asking, and with dialogs off the stored one is returned even
    // when empty. A cancelled question also gives an empty password.
    if (!m_settings.SSLEnableDialogs || !m_settings.SSLCertPassword.empty()) return m_settings.SSLCertPassword;
    // This runs inside SSL_connect, so the time the user takes to type is taken from the
    // handshake's deadline.
    std::optional<std::string> typed = m_host.AskPassword();
    return typed ? std::move(*typed) : std::string();
}

// Called when the host requests a client certificate. Both the certificate and the key must load,
// or none is offered.
bool TlsTransport::SupplyClientCertificate(X509** certOut, EVP_PKEY** keyOut) {
    const std::string& certFile = m_settings.SSLCertFile;
    const std::string& keyFile = m_settings.SSLKeyFile;
    m_host.WriteLog(kLogConnect, kNeeded);
    // The certificate file's extension settles the format of the key file too, so the two must be
    // in the same form.
    const bool pem = HasPemExtension(certFile);
    if (m_host.LogOn(kLogTlsFiles)) {
        m_host.WriteLog(kLogTlsFiles, std::string(kNeeded) + ": IsPEM? -> " + (pem ? "True" : "False"));
    }
    // Fetched once and used for both files, so the user is asked at most once per request. DER
    // files need no question.
    std::string password = pem ? SSLGetPassword() : std::string();
    X509Ptr cert(nullptr, X509_free);
    KeyPtr key(nullptr, EVP_PKEY_free);
    try {
        if (FileExists(certFile)) {
            if (m_host.LogOn(kLogTlsDetails)) {
                m_host.WriteLog(kLogTlsDetails, std::string(kNeeded) + ": Loading SSLCertFile " + certFile);
            }
            cert = LoadCertificate(certFile, pem, password);
        }
        if (FileExists(keyFile)) {
            if (m_host.LogOn(kLogTlsDetails)) {
                m_host.WriteLog(kLogTlsDetails, std::string(kNeeded) + ": Loading SSLKeyFile " + keyFile);
            }
            key = LoadKey(keyFile, pem, password);
        }
    } catch (const EOrvException& e) {
        if (m_host.LogOn(kLogErrors)) {
            m_host.WriteLog(kLogErrors, Format("%s: Error. EXCEPTION %s. %s", kNeeded, "EOrvException", e.what()));
        }
        // Drops a certificate that loaded before its key failed, so a half-filled pair can't be
        // offered.
        cert.reset();
        key.reset();
    }
    // Wipes this local copy on the failure path as well, since the exceptions were caught above.
    OPENSSL_cleanse(password.data(), password.size());
    // After this test release() hands both objects to OpenSSL, which frees them.
    if (!cert || !key) return false;
    *certOut = cert.release();
    *keyOut = key.release();
    return true;
}

int TlsTransport::BioWrite(BIO* bio, const char* data, std::size_t size, std::size_t* written) {
    auto* self = static_cast<TlsTransport*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    // The inner Write sends everything or fails, so there is no partial count to report. No retry
    // flag is set, which makes OpenSSL treat the failure as final, and innerWriteFailed lets Write
    // report the inner reason.
    if (!self->m_inner->Write({reinterpret_cast<const std::uint8_t*>(data), size})) {
        self->m_native->innerWriteFailed = true;
        return 0;
    }
    *written = size;
    return 1;
}

int TlsTransport::BioRead(BIO* bio, char* data, std::size_t size, std::size_t* readBytes) {
    auto* self = static_cast<TlsTransport*>(BIO_get_data(bio));
    BIO_clear_retry_flags(bio);
    *readBytes = 0;
    const ReadResult got = self->m_inner->Read({reinterpret_cast<std::uint8_t*>(data), size});
    // Kept because OpenSSL reduces the outcome to success or failure; Read uses it to tell a
    // closed connection from an error.
    self->m_innerStatus = got.status;
    if (got.status == IoStatus::Ok && got.count > 0) {
        *readBytes = got.count;
        return 1;
    }
    // The retry flag turns this failure into SSL_ERROR_WANT_READ, which callers handle by waiting.
    // Without it, a moment with no data would end the session.
    if (got.status == IoStatus::WouldBlock) BIO_set_retry_read(bio);
    return 0;
}

// OpenSSL flushes the BIO after sending handshake messages and takes a result of 0 as a failure,
// so flush has to report success.
long TlsTransport::BioCtrl(BIO* /*bio*/, int command, long /*number*/, void* /*pointer*/) {
    // Writes go straight through, so there is nothing to flush; nothing else is offered.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

ReadResult TlsTransport::Read(std::span<std::uint8_t> buffer) {
    if (!m_ready || m_failed) {
        std::scoped_lock lock(m_lock);
        // Once the host has closed, further reads keep answering Closed, and an earlier error is
        // kept rather than replaced by "Not connected."
        if (m_error.fault == TransportFault::Closed) return {IoStatus::Closed, 0};
        if (m_error.fault == TransportFault::None) m_error = {TransportFault::NotConnected, "Not connected."};
        return {IoStatus::Error, 0};
    }
    if (buffer.empty()) return {IoStatus::Ok, 0};
    std::scoped_lock ssl(m_sslLock);
    ERR_clear_error();
    // Reset because SSL_read_ex may answer from data it already holds without calling BioRead,
    // which would leave a stale status.
    m_innerStatus = IoStatus::Ok;
    std::size_t count = 0;
    const int rc = SSL_read_ex(m_native->ssl.get(), buffer.data(), buffer.size(), &count);
    if (rc == 1) return {IoStatus::Ok, count};
    const int error = SSL_get_error(m_native->ssl.get(), rc);
    // Also the result when only part of a TLS record has arrived: the bytes stay inside OpenSSL
    // and a later Read continues from there.
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return {IoStatus::WouldBlock, 0};
    // A failed SSL object can't be resumed, so the failure is kept until the next Connect.
    m_failed = true;
    std::scoped_lock lock(m_lock);
    // A TLS close_notify and a plain end of the inner connection are both reported as Closed.
    if (error == SSL_ERROR_ZERO_RETURN || m_innerStatus == IoStatus::Closed) {
        m_error = {TransportFault::Closed, "The host closed the connection."};
        return {IoStatus::Closed, 0};
    }
    m_error = m_innerStatus == IoStatus::Error
                  ? m_inner->LastError()
                  : TransportError{TransportFault::Tls, "TLS receive failed: " + OpenSslErrorText()};
    return {IoStatus::Error, 0};
}

bool TlsTransport::Write(std::span<const std::uint8_t> bytes) {
    if (!m_ready || m_failed) {
        std::scoped_lock lock(m_lock);
        m_error = {TransportFault::NotConnected, "Not connected."};
        return false;
    }
    // Held for the whole loop, waits included, so a Read from another thread has to wait until
    // this Write ends.
    std::scoped_lock ssl(m_sslLock);
    std::size_t done = 0;
    const auto deadline = SteadyClock::now() + kWriteStallLimit;
    while (done < bytes.size()) {
        ERR_clear_error();
        m_native->innerWriteFailed = false;
        std::size_t count = 0;
        const int rc = SSL_write_ex(m_native->ssl.get(), bytes.data() + done, bytes.size() - done, &count);
        if (rc == 1) {
            done += count;
            continue;
        }
        const int error = SSL_get_error(m_native->ssl.get(), rc);
        // Retries with the same pointer and length, as OpenSSL requires after a WANT result,
        // because done hasn't moved. A wait that times out or fails falls through to the error
        // path.
        if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) &&
            m_inner->Wait(error == SSL_ERROR_WANT_READ, MillisecondsLeft(deadline)) == TransportWait::Ready)
            continue;
        m_failed = true;
        std::scoped_lock lock(m_lock);
        m_error = m_native->innerWriteFailed
                      ? m_inner->LastError()
                      : TransportError{TransportFault::Tls, "TLS send failed: " + OpenSslErrorText()};
        return false;
    }
    return true;
}

std::size_t TlsTransport::Pending() {
    if (!m_ready) return 0;
    std::scoped_lock ssl(m_sslLock);
    const int decrypted = SSL_pending(m_native->ssl.get());
    // Adds decrypted bytes to raw ones still in the inner transport. The latter include TLS
    // overhead, so the sum shows that something is waiting, not how much a Read will return.
    return static_cast<std::size_t>(std::max(decrypted, 0)) + m_inner->Pending();
}

TransportWait TlsTransport::Wait(bool readable, int timeoutMs) {
    if (!m_ready) return TransportWait::Failed;
    if (readable) {
        std::scoped_lock ssl(m_sslLock);
        // Decrypted data no longer shows on the socket: after reading 200 bytes of a 1000-byte
        // record, 800 sit in OpenSSL while the inner transport may see nothing. The lock is
        // released before the inner wait so a Write can proceed meanwhile.
        if (SSL_pending(m_native->ssl.get()) > 0) return TransportWait::Ready;
    }
    return m_inner->Wait(readable, timeoutMs);
}

// Takes no lock, so it can interrupt a call that holds m_sslLock while waiting. The OpenSSL
// objects stay until the next Connect or the destructor, as such a call may still be using them.
void TlsTransport::Close() { m_inner->Close(); }

bool TlsTransport::IsConnected() const { return m_ready && !m_failed && m_inner->IsConnected(); }

TransportError TlsTransport::LastError() const {
    {
        std::scoped_lock lock(m_lock);
        // An error recorded at the TLS level comes first; without one, the cause lies in the inner
        // transport.
        if (m_error.fault != TransportFault::None) return m_error;
    }
    return m_inner->LastError();
}

// Returns a copy made under the lock, which callers can use while callbacks go on adding results.
TlsResults TlsTransport::Results() const {
    std::scoped_lock lock(m_lock);
    return m_results;
}

}  // namespace orv
