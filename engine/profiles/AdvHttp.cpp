// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "engine/profiles/AdvHttp.h"

#include "engine/log/OrvIntfLogg.h"
#include "engine/base/Variant.h"
#include "platform/Dispatcher.h"
#include "platform/LoadedLibrary.h"

#include <curl/curl.h>
#include <openssl/x509_vfy.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <utility>

namespace orv {
namespace {

constexpr long kMaxRedirects = 30;  // a redirect loop ends instead of running into the time-out
// This and 407 are the two statuses that send Run into HandleChallenge and make HeadersDone throw
// the body away.
constexpr int kStatusNeedAuth = 401;
constexpr int kStatusNeedProxyAuth = 407;

// InetErrorText searches these pairs in order. The array size has to match the number of entries:
// spare places would hold code 0 with a null text, and looking up 0 would then build a string from
// a null pointer.
constexpr std::array<std::pair<std::uint32_t, const char*>, 17> kInetTexts = {{
    {ERROR_INTERNET_TIMEOUT, "The operation timed out"},
    {ERROR_INTERNET_INTERNAL_ERROR, "An internal error occurred"},
    {ERROR_INTERNET_INVALID_URL, "The URL is invalid"},
    {ERROR_INTERNET_UNRECOGNIZED_SCHEME, "The URL does not use a recognized protocol"},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, "The server name or address could not be resolved"},
    {ERROR_INTERNET_OPERATION_CANCELLED, "The operation was canceled"},
    {ERROR_INTERNET_CANNOT_CONNECT, "A connection with the server could not be established"},
    {ERROR_INTERNET_CONNECTION_ABORTED, "The connection with the server was terminated abnormally"},
    {ERROR_INTERNET_CONNECTION_RESET, "The connection with the server was reset"},
    {ERROR_INTERNET_SEC_CERT_DATE_INVALID, "The date in the certificate is invalid or has expired"},
    {ERROR_INTERNET_SEC_CERT_CN_INVALID, "The host name in the certificate is invalid or does not match"},
    {ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR,
     "The application is moving from a non-SSL to an SSL connection because of a redirect"},
    {ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR,
     "The application is moving from an SSL to an non-SSL connection because of a redirect"},
    {ERROR_INTERNET_INVALID_CA, "The certificate authority is invalid or incorrect"},
    {ERROR_HTTP_INVALID_SERVER_RESPONSE, "The server returned an invalid or unrecognized response"},
    {ERROR_HTTP_REDIRECT_FAILED, "The HTTP redirect request failed"},
    {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, "An error occurred in the secure channel support"},
}};

// libcurl, loaded with the first request: most programs make none, and its libraries (LDAP,
// Kerberos, SSH, GnuTLS ...) would cost each one's start. A missing libcurl fails the request.
struct CurlApi {
    // The types come from curl's own header, so a call through a pointer is checked like a direct
    // one. easySetopt and easyGetinfo are variadic, however: their arguments must already have the
    // exact type libcurl reads, which is why numbers are passed as long or curl_off_t.
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_cleanup) urlCleanup = nullptr;
    decltype(&curl_url_get) urlGet = nullptr;
    decltype(&curl_url_set) urlSet = nullptr;
    std::string error;  // empty when every function was found
};

// The function-local static is filled once, by whichever thread gets here first, while others
// wait. Callers that may meet a failed load test error before they use a pointer, as Transfer's
// constructor does.
const CurlApi& Curl() {
    static const CurlApi api = [] {
        CurlApi api;
        LoadedLibrary library("libcurl.so.4");
        library.Find({
            {"curl_global_init", api.globalInit},
            {"curl_easy_init", api.easyInit},
            {"curl_easy_cleanup", api.easyCleanup},
            {"curl_easy_setopt", api.easySetopt},
            {"curl_easy_getinfo", api.easyGetinfo},
            {"curl_easy_perform", api.easyPerform},
            {"curl_free", api.free},
            {"curl_slist_append", api.slistAppend},
            {"curl_slist_free_all", api.slistFreeAll},
            {"curl_url", api.url},
            {"curl_url_cleanup", api.urlCleanup},
            {"curl_url_get", api.urlGet},
            {"curl_url_set", api.urlSet},
        });
        api.error = library.Error();
        // With a function missing, globalInit itself may be null, so the global set-up runs only
        // after a complete load. It comes before the table is handed out, and so before the first
        // easy handle exists.
        if (api.error.empty()) api.globalInit(CURL_GLOBAL_DEFAULT);
        return api;
    }();
    return api;
}

// Replaces blanks and nothing else. Escapes already in the text stay as they are: "a b%20c"
// becomes "a%20b%20c", with no second encoding of the percent sign.
std::string EncodeSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Strips blanks, tabs and line ends from both sides, which also removes the carriage return left
// on a header line that was cut at its line feed.
std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text made of blanks alone ends here; going on with npos as the start would make substr
    // throw.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Owns one libcurl URL object for the length of a scope. Copying is forbidden because two owners
// would clean up the same handle twice.
struct UrlHandle {
    UrlHandle() : handle(Curl().url()) {}
    ~UrlHandle() { Curl().urlCleanup(handle); }
    UrlHandle(const UrlHandle&) = delete;
    UrlHandle& operator=(const UrlHandle&) = delete;

    // The part, or empty when the URL has none.
    std::string Get(CURLUPart part, unsigned flags = 0) const {
        char* text = nullptr;
        // libcurl allocates the text it returns, so it is copied into a std::string and given back
        // with curl_free, not with delete or free.
        if (Curl().urlGet(handle, part, &text, flags) != CURLUE_OK) return {};
        std::string value(text);
        Curl().free(text);
        return value;
    }

    CURLU* handle;
};

// location taken relative to base, as a redirect is followed.
std::string ResolveLocation(const std::string& base, const std::string& location) {
    UrlHandle url;
    if (Curl().urlSet(url.handle, CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return location;
    if (Curl().urlSet(url.handle, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return location;
    return url.Get(CURLUPART_URL);
}

}  // namespace

// A code that is not in the table gives an empty text, not an error.
std::string InetErrorText(std::uint32_t code) {
    for (const auto& [value, text] : kInetTexts) {
        if (value == code) return text;
    }
    return {};
}

// One request on one transport handle: the handle's options and the callbacks through
// which the transport reports progress. Callbacks never let an exception through: a
// handler's exception is kept and ends the transfer, and is thrown again afterwards.
struct TAdvHttp::Transfer {
    // The handle is created only when libcurl loaded completely; the body then turns a failed load
    // or a null handle into an exception. A constructor that throws never reaches the destructor,
    // so easyCleanup is not called for a handle that was not made.
    explicit Transfer(TAdvHttp& owner) : http(owner), curl(Curl().error.empty() ? Curl().easyInit() : nullptr) {
        if (!Curl().error.empty()) throw std::runtime_error("HTTP needs libcurl: " + Curl().error);
        if (curl == nullptr) throw std::bad_alloc();
        error.fill('\0');
    }

    ~Transfer() {
        // Closing the handle closes its connections, which raises the closing events.
        closing = true;
        // The handle goes before the header list because libcurl keeps a pointer to the list
        // instead of a copy. Cleaning up can call CloseSocket with this object, which still works
        // here since the members outlive the destructor's body.
        Curl().easyCleanup(curl);
        Curl().slistFreeAll(headers);
    }

    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    void Configure();
    void SetCredentials();
    void UseOfferedAuth(bool proxy);
    CURLcode Perform();
    std::uint32_t ErrorNumber(CURLcode code) const;
    // Called after easyPerform has returned, so the exception starts from C++ code and does not
    // unwind through libcurl's C frames.
    void RethrowHandlerError() const {
        if (handlerError) std::rethrow_exception(handlerError);
    }

    // Raises one event from inside the transfer; false when its handler threw.
    bool Notify(const TNotifyEvent& handler) {
        // After one handler has thrown, no further event is raised for this transfer. The first
        // exception is thus the one that is kept, and a later one cannot replace it.
        if (handlerError) return false;
        try {
            http.Raise(handler);
            return true;
        } catch (...) {
            handlerError = std::current_exception();
            return false;
        }
    }

    void HeaderLine(std::string_view line);
    void HeadersDone();
    bool Body(std::string_view bytes);

    static curl_socket_t OpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int CloseSocket(void* self, curl_socket_t socket);
    static int BeforeRequest(void* self, char* primaryIp, char* localIp, int primaryPort, int localPort);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* self);
    static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    TAdvHttp& http;
    CURL* curl;
    curl_slist* headers = nullptr;
    // libcurl writes its message straight into this buffer during the transfer, so it has to live
    // as long as the handle. Run copies the text out before the Transfer is destroyed.
    std::array<char, CURL_ERROR_SIZE> error{};
    std::exception_ptr handlerError;
    std::string requestUrl;
    // Status line and headers of the response now arriving. Each new status line empties it, so
    // blocks of a redirect chain do not pile up.
    std::string headerBlock;
    int responseCode = 0;
    bool discardBody = false;
    // Set when OpenSocket makes a socket and taken back by BeforeRequest, so OnConnectedToServer
    // is raised after a new connection and not for a request that reuses one.
    bool newConnection = false;
    // BeforeRequest clears it for each request and the first status line sets it. A 100 followed
    // by a 200 therefore raises OnRequestSent once.
    bool requestAnnounced = false;
    bool closing = false;
    curl_off_t sentBefore = 0;
    // Absolute target of the latest redirect in the current attempt, empty when there was none.
    // ErrorNumber needs it to tell a refused redirect from a first URL with an unsupported scheme.
    std::string lastRedirect;
};

// Runs once per Transfer, before the first Perform. The options stay on the handle from one
// attempt to the next, so a retry after a challenge changes just the authentication settings.
void TAdvHttp::Transfer::Configure() {
    // An HTTP request needs an absolute path: an empty one becomes "/", and "a/b" becomes "/a/b".
    std::string target = http.m_urlPath;
    if (target.empty() || target.front() != '/') target.insert(0, "/");
    // The fragment stays with the client.
    const std::string extra = http.m_extraInfo.substr(0, http.m_extraInfo.find('#'));
    requestUrl = std::string(http.m_ssl ? "https://" : "http://") + http.m_hostName + ":" + std::to_string(http.m_port) +
                 EncodeSpaces(target + extra);

    Curl().easySetopt(curl, CURLOPT_URL, requestUrl.c_str());
    Curl().easySetopt(curl, CURLOPT_ERRORBUFFER, error.data());
    // Keeps libcurl from using signals for its time-outs; signals belong to the whole process, and
    // this code may run on a worker thread.
    Curl().easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    Curl().easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Decides which redirects libcurl may follow. A plain request goes on to https only with this
    // flag; without it libcurl stops with an unsupported-protocol error, which ErrorNumber turns
    // into the matching redirect code.
    const bool toHttps = http.m_internetFlags.Contains(InternetFlag::ifIgnoreRedirectToHttps);
    // An https request never goes on in the clear.
    Curl().easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, http.m_ssl ? "https" : (toHttps ? "http,https" : "http"));
    Curl().easySetopt(curl, CURLOPT_FOLLOWLOCATION,
                     http.m_internetFlags.Contains(InternetFlag::ifNoAutoRedirect) ? 0L : 1L);
    Curl().easySetopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    Curl().easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(http.m_requestConnectTimeout));
    // Limits the whole transfer, connecting included, and not the pause between two pieces of
    // data. It counts afresh for each Perform, so time a user spends at a credentials prompt is
    // not charged to the next attempt.
    Curl().easySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(http.m_requestTransferTimeout));
    Curl().easySetopt(curl, CURLOPT_USERAGENT, http.m_userAgent.c_str());
    // With no file set, libcurl's built-in choice of certificate store stays in force.
    if (!http.m_caFile.empty()) Curl().easySetopt(curl, CURLOPT_CAINFO, http.m_caFile.c_str());
    if (http.m_internetFlags.Contains(InternetFlag::ifIgnoreCertCnInvalid))
        Curl().easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    // With no proxy set, libcurl keeps its default, which also looks at the proxy variables in the
    // environment.
    if (!http.m_proxy.empty()) Curl().easySetopt(curl, CURLOPT_PROXY, http.m_proxy.c_str());

    const std::string& method = http.m_method;
    const std::string& body = http.m_requestBody;
    // NOBODY does more than send the word HEAD: it tells libcurl not to wait for the body that the
    // response's Content-Length announces. A request body is not sent with HEAD.
    if (method == "HEAD") {
        Curl().easySetopt(curl, CURLOPT_NOBODY, 1L);
    } else if (method == "GET" && body.empty()) {
        Curl().easySetopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        // An empty POST comes in here too, so that it carries an explicit length of 0; without
        // POSTFIELDS libcurl would ask its read callback for the data.
        if (!body.empty() || method == "POST") {
            // The length is given because the body may hold zero bytes; left to itself libcurl
            // would measure it as a C string and stop at the first one.
            Curl().easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            // libcurl keeps this pointer and does not copy the data, so m_requestBody must not
            // change until the transfer is over, retries included.
            Curl().easySetopt(curl, CURLOPT_POSTFIELDS, body.data());
        }
        // Setting POSTFIELDS made the request a POST; this replaces the method word alone. A PUT
        // with a body thus goes out as PUT with the same data, while a DELETE without one rests on
        // the default GET.
        if (method != "POST") Curl().easySetopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // libcurl copies the line into the list and returns the list's head, which has to be stored
    // each time because the first call creates it.
    for (const auto& line : http.m_requestHeaders) headers = Curl().slistAppend(headers, line.c_str());
    std::string accept;
    // The list ends at the first empty entry or at kMaxAcceptTypes. {"text/html", "image/png"}
    // gives "Accept: text/html, image/png"; with an empty string between the two, image/png is
    // left out.
    for (std::size_t i = 0; i < http.m_acceptTypes.size() && i < kMaxAcceptTypes; ++i) {
        if (http.m_acceptTypes[i].empty()) break;
        accept += accept.empty() ? "Accept: " : ", ";
        accept += http.m_acceptTypes[i];
    }
    if (!accept.empty()) headers = Curl().slistAppend(headers, accept.c_str());
    // The body goes with the request, as the system's client sends it, without a round trip.
    headers = Curl().slistAppend(headers, "Expect:");
    Curl().easySetopt(curl, CURLOPT_HTTPHEADER, headers);

    // libcurl may choose among all methods the server names, at the price of first asking without
    // credentials. UseOfferedAuth narrows the choice for a retry.
    Curl().easySetopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
    Curl().easySetopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
    SetCredentials();

    // From here on libcurl holds this object's address for its callbacks, so the Transfer must
    // stay where it is until the handle is cleaned up.
    Curl().easySetopt(curl, CURLOPT_OPENSOCKETFUNCTION, &Transfer::OpenSocket);
    Curl().easySetopt(curl, CURLOPT_OPENSOCKETDATA, this);
    Curl().easySetopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &Transfer::CloseSocket);
    Curl().easySetopt(curl, CURLOPT_CLOSESOCKETDATA, this);
    Curl().easySetopt(curl, CURLOPT_PREREQFUNCTION, &Transfer::BeforeRequest);
    Curl().easySetopt(curl, CURLOPT_PREREQDATA, this);
    Curl().easySetopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    Curl().easySetopt(curl, CURLOPT_HEADERDATA, this);
    Curl().easySetopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
    Curl().easySetopt(curl, CURLOPT_WRITEDATA, this);
    Curl().easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    Curl().easySetopt(curl, CURLOPT_XFERINFODATA, this);
    // libcurl calls OnProgress only when its progress reports are switched on. Without this, a
    // cancel would go unnoticed while the server sends nothing.
    Curl().easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
}

// Also called before a retry, as an event handler or the prompt may have changed the names and
// passwords. A null pointer clears what an earlier call left on the handle.
void TAdvHttp::Transfer::SetCredentials() {
    const bool server = !http.m_userName.empty();
    Curl().easySetopt(curl, CURLOPT_USERNAME, server ? http.m_userName.c_str() : nullptr);
    Curl().easySetopt(curl, CURLOPT_PASSWORD, server ? http.m_password.c_str() : nullptr);
    // Proxy credentials need a proxy set here, a name and a password; if one of them is empty,
    // neither name nor password is passed on. For the server a name alone is enough.
    const bool proxy = !http.m_proxy.empty() && !http.m_proxyUserName.empty() && !http.m_proxyPassword.empty();
    Curl().easySetopt(curl, CURLOPT_PROXYUSERNAME, proxy ? http.m_proxyUserName.c_str() : nullptr);
    Curl().easySetopt(curl, CURLOPT_PROXYPASSWORD, proxy ? http.m_proxyPassword.c_str() : nullptr);
}

// After a challenge the server has named its methods; a retry answers with one of them at
// once instead of probing again.
void TAdvHttp::Transfer::UseOfferedAuth(bool proxy) {
    long offered = 0;
    Curl().easyGetinfo(curl, proxy ? CURLINFO_PROXYAUTH_AVAIL : CURLINFO_HTTPAUTH_AVAIL, &offered);
    // No method reported leaves the present setting alone, since writing 0 would switch
    // authentication off.
    if (offered != 0) Curl().easySetopt(curl, proxy ? CURLOPT_PROXYAUTH : CURLOPT_HTTPAUTH, offered);
    SetCredentials();
}

// Clears what belongs to a single attempt, so that a redirect or an error text from the previous
// one cannot colour the next result. handlerError is not cleared: Run throws it before it could
// start another attempt.
CURLcode TAdvHttp::Transfer::Perform() {
    error.fill('\0');
    headerBlock.clear();
    responseCode = 0;
    discardBody = false;
    lastRedirect.clear();
    return Curl().easyPerform(curl);
}

std::uint32_t TAdvHttp::Transfer::ErrorNumber(CURLcode code) const {
    // Tested first because a cancel reaches libcurl in different ways: OnProgress ends the
    // transfer as aborted by a callback, while Body ends it as a write error, which would
    // otherwise fall through to the internal error.
    if (http.m_cancel || handlerError) return ERROR_INTERNET_OPERATION_CANCELLED;
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
        case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
        case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
        case CURLE_UNSUPPORTED_PROTOCOL:
            if (lastRedirect.empty()) return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
            if (StartsWithIgnoringCase(lastRedirect, "http:")) return ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR;
            if (StartsWithIgnoringCase(lastRedirect, "https:")) return ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR;
            return ERROR_HTTP_REDIRECT_FAILED;
        case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_REDIRECT_FAILED;
        case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
        case CURLE_PEER_FAILED_VERIFICATION: {
            // libcurl has one code for all certificate faults, so OpenSSL's verify result
            // separates them into date, name and authority. An unknown issuer, for instance, takes
            // the default branch and is reported as an invalid authority.
            long verify = X509_V_OK;
            Curl().easyGetinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
            switch (verify) {
                case X509_V_ERR_CERT_HAS_EXPIRED:
                case X509_V_ERR_CERT_NOT_YET_VALID: return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
                // The chain verified and the transport's own name check failed: it leaves
                // no code or the unspecified one.
                case X509_V_OK:
                case X509_V_ERR_UNSPECIFIED:
                case X509_V_ERR_HOSTNAME_MISMATCH:
                case X509_V_ERR_IP_ADDRESS_MISMATCH: return ERROR_INTERNET_SEC_CERT_CN_INVALID;
                default: return ERROR_INTERNET_INVALID_CA;
            }
        }
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE: return ERROR_INTERNET_CONNECTION_ABORTED;
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        default: return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// libcurl calls this with an address it has already resolved, so both name events are raised here,
// one after the other, followed by the connecting event. m_serverName holds the host name for the
// first and the numeric address for the other two. A reused connection opens no socket and raises
// none of them.
curl_socket_t TAdvHttp::Transfer::OpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
    auto& t = *static_cast<Transfer*>(self);
    std::array<char, INET6_ADDRSTRLEN> text{};
    const void* raw = nullptr;
    if (address->family == AF_INET) raw = &reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr;
    if (address->family == AF_INET6) raw = &reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr;
    // An address of another family, or one that cannot be converted, is shown as an empty name;
    // the connection is still tried.
    if (raw == nullptr || inet_ntop(address->family, raw, text.data(), text.size()) == nullptr) text[0] = '\0';
    t.http.m_serverName = t.http.m_hostName;
    // CURL_SOCKET_BAD fails this connection attempt. Should libcurl go on to another address,
    // Notify refuses at once because the exception is already kept.
    if (!t.Notify(t.http.m_events.OnResolvingName)) return CURL_SOCKET_BAD;
    t.http.m_serverName = text.data();
    if (!t.Notify(t.http.m_events.OnNameResolved)) return CURL_SOCKET_BAD;
    if (!t.Notify(t.http.m_events.OnConnectingToServer)) return CURL_SOCKET_BAD;
    t.newConnection = true;
    // Close-on-exec is set together with the creation, so a program started by another thread at
    // the same moment cannot inherit the socket.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

int TAdvHttp::Transfer::CloseSocket(void* self, curl_socket_t socket) {
    auto& t = *static_cast<Transfer*>(self);
    // The results of both Notify calls are ignored on purpose: the socket has to be closed even
    // when a handler has thrown, or the descriptor would leak.
    t.Notify(t.http.m_events.OnClosingConnection);
    const int result = ::close(socket);
    t.Notify(t.http.m_events.OnConnectionClosed);
    return result;
}

// libcurl calls this when the connection is ready and before it sends the request, for each
// redirect as well and for reused connections. Returning the abort code stops the request before
// it goes out.
int TAdvHttp::Transfer::BeforeRequest(void* self, char* primaryIp, char*, int, int) {
    auto& t = *static_cast<Transfer*>(self);
    t.http.m_serverName = primaryIp;
    if (std::exchange(t.newConnection, false) && !t.Notify(t.http.m_events.OnConnectedToServer))
        return CURL_PREREQFUNC_ABORT;
    t.requestAnnounced = false;
    return t.Notify(t.http.m_events.OnSendingRequest) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

// libcurl delivers one header line per call, without a terminating zero, so the length must be
// carried along. Returning a different count ends the transfer, which is how a handler's exception
// stops it.
std::size_t TAdvHttp::Transfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    const std::size_t length = size * count;
    t.HeaderLine(std::string_view(data, length));
    return t.handlerError ? 0 : length;
}

void TAdvHttp::Transfer::HeaderLine(std::string_view line) {
    // A status line opens a new response: an interim one, a redirect, a challenge or the final
    // answer. What was gathered for the one before is dropped.
    if (StartsWithIgnoringCase(line, "HTTP/")) {
        headerBlock.clear();
        const auto blank = line.find(' ');
        // Four characters from the first blank hold the code: "HTTP/1.1 200 OK" gives " 200",
        // trimmed and parsed to 200. A line with no blank or no number there gives 0, which none
        // of the later status tests match.
        const auto code = blank == std::string_view::npos ? std::nullopt : ParseInt32(Trimmed(line.substr(blank, 4)), {});
        responseCode = code.value_or(0);
        if (!std::exchange(requestAnnounced, true)) {
            curl_off_t sent = 0;
            Curl().easyGetinfo(curl, CURLINFO_REQUEST_SIZE, &sent);
            http.m_bytesSent = sent - sentBefore;
            sentBefore = sent;
            if (!Notify(http.m_events.OnRequestSent)) return;
        }
        if (!Notify(http.m_events.OnReceivingResponse)) return;
    }
    headerBlock.append(line);
    // The empty line closes the header block. It is appended first, so it counts in the block's
    // size.
    if (line == "\r\n" || line == "\n") HeadersDone();
}

void TAdvHttp::Transfer::HeadersDone() {
    // m_bytesReceived is the size of the latest piece and m_totalReceived the running sum. A
    // header block of 200 bytes and one body piece of 1000 give 200, then 1000, with a total of
    // 1200. Redirects and challenges add to the sum too.
    http.m_bytesReceived = static_cast<std::int64_t>(headerBlock.size());
    http.m_totalReceived += http.m_bytesReceived;
    if (!Notify(http.m_events.OnResponseReceived)) return;
    // An interim response is not the answer: the real status line is still to come, so nothing is
    // stored from this one.
    if (responseCode >= 100 && responseCode < 200) {
        Notify(http.m_events.OnIntermediateResponse);
        return;
    }
    // A challenged response's body is not the caller's.
    discardBody = responseCode == kStatusNeedAuth || responseCode == kStatusNeedProxyAuth;
    if (discardBody) return;
    std::string location;
    for (std::size_t start = 0; start < headerBlock.size();) {
        // A last line without a line feed ends at the block's end, and the next start then lies
        // beyond it and stops the loop. If Location appears more than once, the last one is taken.
        const auto end = std::min(headerBlock.find('\n', start), headerBlock.size());
        const std::string_view header = std::string_view(headerBlock).substr(start, end - start);
        if (StartsWithIgnoringCase(header, "Location:")) location = Trimmed(header.substr(9));
        start = end + 1;
    }
    const bool follows = !http.m_internetFlags.Contains(InternetFlag::ifNoAutoRedirect);
    // 304 answers a conditional request and is no redirect. With ifNoAutoRedirect set, a 3xx
    // response is the final one, so its headers are stored like those of a 200.
    if (responseCode >= 300 && responseCode < 400 && responseCode != 304 && !location.empty() && follows) {
        char* current = nullptr;
        // A relative Location refers to the URL just answered, which differs from requestUrl from
        // the second redirect on. The text belongs to libcurl and must not be freed here.
        Curl().easyGetinfo(curl, CURLINFO_EFFECTIVE_URL, &current);
        lastRedirect = ResolveLocation(current != nullptr ? current : requestUrl, location);
        http.m_redirectURL = lastRedirect;
        Notify(http.m_events.OnRedirect);
        return;
    }
    // Reached for a response that is neither interim, challenged nor followed, so callers see the
    // headers of the final answer and not those of the hops before it.
    http.m_responseHeaders = headerBlock;
}

std::size_t TAdvHttp::Transfer::OnWrite(char* data, std::size_t size, std::size_t count, void* self) {
    auto& t = *static_cast<Transfer*>(self);
    const std::size_t length = size * count;
    return t.Body(std::string_view(data, length)) ? length : CURL_WRITEFUNC_ERROR;
}

// The piece is announced before it is stored and offered after. With 1000 bytes already held, a
// piece of 500 gives m_chunkPosition 1000 and m_chunkSize 500, and OnDataAvailable finds 1500
// bytes in m_response.
bool TAdvHttp::Transfer::Body(std::string_view bytes) {
    if (http.m_cancel) return false;
    // Reported as taken, so libcurl reads the challenge's body to its end and can use the same
    // connection for the retry. Refusing it would end the transfer as an error.
    if (discardBody) return true;
    http.m_bytesReceived = static_cast<std::int64_t>(bytes.size());
    http.m_totalReceived += http.m_bytesReceived;
    if (!Notify(http.m_events.OnResponseReceived)) return false;
    http.m_chunkPosition = static_cast<std::int64_t>(http.m_response.size());
    http.m_chunkSize = static_cast<std::int64_t>(bytes.size());
    http.m_response.append(bytes);
    return Notify(http.m_events.OnDataAvailable);
}

// libcurl calls this regularly even when no data moves; a result other than 0 aborts the transfer.
int TAdvHttp::Transfer::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& t = *static_cast<Transfer*>(self);
    return t.http.m_cancel || t.handlerError ? 1 : 0;
}

TAdvHttp::TAdvHttp(Component* owner) : Component(owner) {}

// The order matters: m_destroying silences events first, m_cancel then makes the transfer stop at
// its next callback, and the join comes last because the worker uses this object until it ends.
TAdvHttp::~TAdvHttp() {
    m_destroying = true;
    m_cancel = true;
    WaitForWorker();
}

// Stops at the first zero byte, as a C string would; m_response itself keeps everything.
std::string TAdvHttp::Text() const { return m_response.substr(0, m_response.find('\0')); }

// All lines are checked before one is stored, so an exception leaves the previous headers in
// place. A line break inside an entry would turn one header into several, or end the header block
// early.
void TAdvHttp::SetRequestHeaders(const std::vector<std::string>& lines) {
    for (const auto& line : lines) {
        if (line.find_first_of("\r\n") != std::string::npos)
            throw std::invalid_argument("a request header line holds a line break");
    }
    m_requestHeaders = lines;
}

void TAdvHttp::SetAcceptTypes(const std::vector<std::string>& types) { m_acceptTypes = types; }

// The code is stored before OnError so that the handler can read it, and the exception comes after
// the event. When m_raiseExceptions is off this returns normally, so callers must leave by
// themselves afterwards.
void TAdvHttp::Fail(std::uint32_t code, const std::string& message, bool inetError) {
    m_lastError = code;
    Raise(m_events.OnError);
    if (!m_raiseExceptions) return;
    if (inetError) throw EInetError(message);
    throw std::runtime_error(message);
}

TAdvHttp::UrlParts TAdvHttp::SplitUrl(std::string_view url) {
    UrlHandle handle;
    const std::string text(url);
    // Foreign schemes are let through the parser so that they meet the protocol check below
    // instead of counting as malformed. Dot segments in the path are kept, and blanks are accepted
    // because EncodeSpaces deals with them later.
    const unsigned flags = CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS | CURLU_ALLOW_SPACE;
    if (url.size() > kMaxUrlLength || Curl().urlSet(handle.handle, CURLUPART_URL, text.c_str(), flags) != CURLUE_OK)
        throw EInetError(InetErrorText(ERROR_INTERNET_INVALID_URL));
    UrlParts parts;
    const std::string scheme = handle.Get(CURLUPART_SCHEME);
    if (EqualsIgnoringCase(scheme, "https"))
        parts.ssl = true;
    else if (!EqualsIgnoringCase(scheme, "http"))
        throw std::runtime_error("Invalid protocol");
    parts.hostName = handle.Get(CURLUPART_HOST);
    // With this flag libcurl names the scheme's usual port when the URL has none; the fallback
    // serves a value that cannot be parsed.
    const auto port = ParseInt32(handle.Get(CURLUPART_PORT, CURLU_DEFAULT_PORT), {});
    parts.port = port.value_or(parts.ssl ? 443 : 80);
    parts.urlPath = handle.Get(CURLUPART_PATH);
    const std::string query = handle.Get(CURLUPART_QUERY);
    const std::string fragment = handle.Get(CURLUPART_FRAGMENT);
    // libcurl returns query and fragment without their marks, so they are put back to let
    // extraInfo be appended to a path as it is.
    if (!query.empty()) parts.extraInfo = "?" + query;
    if (!fragment.empty()) parts.extraInfo += "#" + fragment;
    // Stored decoded, "p%40ss" as "p@ss", because SetCredentials hands them to libcurl as plain
    // text and not as part of a URL.
    parts.userName = handle.Get(CURLUPART_USER, CURLU_URLDECODE);
    parts.password = handle.Get(CURLUPART_PASSWORD, CURLU_URLDECODE);
    return parts;
}

// Name and password are left out, so a rebuilt m_url does not show them.
std::string TAdvHttp::BuildUrl(const UrlParts& parts) {
    std::string url = parts.ssl ? "https://" : "http://";
    url += parts.hostName;
    if (parts.port != 80) url += ":" + std::to_string(parts.port);
    std::string rest = parts.urlPath + parts.extraInfo;
    // The slash is added only in front of a path: "a" with "?x=1" gives "/a?x=1", while an empty
    // path puts the extra info directly behind the host.
    if (!parts.urlPath.empty() && parts.urlPath.front() != '/') rest.insert(0, "/");
    return url + EncodeSpaces(rest);
}

// The starting point of the single-part setters: they take this copy, change one field and pass it
// to Rebuild, so a refused change leaves the members untouched.
TAdvHttp::UrlParts TAdvHttp::Parts() const {
    return UrlParts{m_ssl, m_hostName, m_port, m_urlPath, m_extraInfo, m_userName, m_password};
}

void TAdvHttp::ApplyParts(const UrlParts& parts, std::string url) {
    m_ssl = parts.ssl;
    m_hostName = parts.hostName;
    m_port = parts.port;
    m_urlPath = parts.urlPath;
    m_extraInfo = parts.extraInfo;
    // Parts without a name or password keep the present ones, so a URL lacking credentials does
    // not erase those set before.
    if (!parts.userName.empty()) m_userName = parts.userName;
    if (!parts.password.empty()) m_password = parts.password;
    m_url = std::move(url);
}

// Stores the URL as the caller wrote it, not a rebuilt form. On failure the old address stays, and
// m_lastError is reset only once the new one has been split.
void TAdvHttp::SetURL(std::string_view url) {
    UrlParts parts;
    try {
        parts = SplitUrl(url);
    } catch (const EInetError& e) {
        Fail(ERROR_INTERNET_INVALID_URL, e.what());
        return;
    } catch (const std::runtime_error& e) {
        Fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME, e.what(), false);
        return;
    }
    m_lastError = 0;
    ApplyParts(parts, std::string(url));
}

// Checks the length before it stores anything: either all parts and m_url change together or none
// does.
void TAdvHttp::Rebuild(UrlParts parts) {
    std::string url = BuildUrl(parts);
    if (url.size() > kMaxUrlLength) {
        Fail(ERROR_INTERNET_INVALID_URL, InetErrorText(ERROR_INTERNET_INVALID_URL));
        return;
    }
    ApplyParts(parts, std::move(url));
}

void TAdvHttp::SetHostName(std::string_view hostName) {
    UrlParts parts = Parts();
    parts.hostName = hostName;
    Rebuild(std::move(parts));
}

void TAdvHttp::SetPort(int port) {
    UrlParts parts = Parts();
    parts.port = port;
    Rebuild(std::move(parts));
}

void TAdvHttp::SetURLPath(std::string_view path) {
    UrlParts parts = Parts();
    parts.urlPath = path;
    Rebuild(std::move(parts));
}

void TAdvHttp::SetExtraInfo(std::string_view extraInfo) {
    UrlParts parts = Parts();
    parts.extraInfo = extraInfo;
    // A missing mark is taken to mean a query: "x=1" becomes "?x=1", while "#top" and an empty
    // text stay as given.
    if (!extraInfo.empty() && extraInfo.front() != '#' && extraInfo.front() != '?') parts.extraInfo.insert(0, "?");
    Rebuild(std::move(parts));
}

// Changes the scheme alone; m_port keeps its value.
void TAdvHttp::SetSSL(bool ssl) {
    UrlParts parts = Parts();
    parts.ssl = ssl;
    Rebuild(std::move(parts));
}

bool TAdvHttp::Execute(bool synchronous, int connectTimeout, int receiveTimeout) {
    if (m_busy) throw std::logic_error("a request is already running");
    // m_busy is already false while the previous worker raises its last event, so the thread is
    // joined before the fields it shares are reset.
    WaitForWorker();
    // The argument wins over the property and the property over the default; 0 or less counts as
    // not given. pick(0, 5000, fallback) yields 5000.
    auto pick = [](int given, int property, int fallback) { return given > 0 ? given : property > 0 ? property : fallback; };
    m_requestConnectTimeout = pick(connectTimeout, m_connectTimeout, kDefaultConnectTimeout);
    m_requestTransferTimeout = pick(receiveTimeout, m_receiveTimeout, kDefaultTransferTimeout);
    m_statusCode = 0;
    m_lastError = 0;
    m_response.clear();
    m_responseHeaders.clear();
    m_redirectURL.clear();
    m_bytesSent = m_bytesReceived = m_totalReceived = m_chunkPosition = m_chunkSize = 0;
    m_cancel = false;
    m_busy = true;
    // Set before Run can start, because Raise reads it to choose between a direct call and the
    // main thread.
    m_async = !synchronous;
    if (synchronous) return Run();
    Dispatcher::ClaimMainThread();
    try {
        m_worker = std::make_unique<Thread>([this] { Work(); });
    } catch (...) {
        // If the thread cannot be created, Run never starts and its BusyReset never acts, so the
        // flag is cleared here; otherwise later requests would be refused.
        m_busy = false;
        throw;
    }
    // Means that the request was started; its outcome comes through the events and m_lastError.
    return true;
}

bool TAdvHttp::ExecuteSync(int connectTimeout, int receiveTimeout) {
    // Both tests are needed: Run also returns true for a challenge that was given up, and then
    // only m_lastError tells it from success.
    return Execute(true, connectTimeout, receiveTimeout) && m_lastError == 0;
}

bool TAdvHttp::Run() {
    // Covers the ways out by exception, such as a failed libcurl load or a handler that threw,
    // where the assignment further down is not reached.
    struct BusyReset {
        std::atomic<bool>& busy;
        ~BusyReset() { busy = false; }
    } busyReset{m_busy};
    std::uint32_t failure = 0;
    std::string detail;
    bool cancelled = false;
    {
        // The inner scope destroys the Transfer, and with it the connection, before the outcome is
        // reported. The closing events therefore come ahead of OnRequestComplete or OnError.
        Transfer transfer(*this);
        transfer.Configure();
        for (int attempt = 0;; ++attempt) {
            const CURLcode code = transfer.Perform();
            // Looked at before the result code, because a handler's exception is what made libcurl
            // fail; the caller gets that exception and not the error that followed from it.
            transfer.RethrowHandlerError();
            if (code != CURLE_OK) {
                failure = transfer.ErrorNumber(code);
                detail = transfer.error.data();
                break;
            }
            long status = 0;
            Curl().easyGetinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
            m_statusCode = static_cast<int>(status);
            // Any other status ends the loop as a completed request, so a 404 or 500 is not a
            // failure here and has to be read from m_statusCode.
            if (m_statusCode != kStatusNeedAuth && m_statusCode != kStatusNeedProxyAuth) break;
            if (!HandleChallenge(transfer, attempt)) {
                cancelled = true;
                break;
            }
        }
    }
    m_cancel = false;
    // Cleared before the final event, so its handler sees the request as finished.
    m_busy = false;
    if (cancelled) {
        // Giving up on a challenge goes past Fail: OnError is raised, but nothing is thrown even
        // with m_raiseExceptions on, and m_statusCode still holds 401 or 407.
        m_lastError = ERROR_INTERNET_OPERATION_CANCELLED;
        Raise(m_events.OnError);
        return true;
    }
    if (failure != 0) {
        // Logged first, since Fail may throw; the false below is reached when exceptions are off.
        LogText(3, "HTTP request to " + m_hostName + ":" + std::to_string(m_port) + " failed: " + detail);
        Fail(failure, InetErrorText(failure));
        return false;
    }
    Raise(m_events.OnRequestComplete);
    return true;
}

// True when the request is to be sent again.
bool TAdvHttp::HandleChallenge(Transfer& transfer, int attempt) {
    const bool proxy = m_statusCode == kStatusNeedProxyAuth;
    // Raised for each challenge, the last one included, so a handler can set credentials or cancel
    // before the checks that follow. It runs outside libcurl, and what it throws passes straight
    // up through Run.
    Raise(proxy ? m_events.OnNeedProxyAuth : m_events.OnNeedAuth);
    // attempt counts from 0: with m_authRetries at 2, the challenges of attempts 0 and 1 may be
    // answered and that of attempt 2 is final, which makes three requests at most.
    if (attempt >= m_authRetries || m_cancel) return false;
    if (m_defaultUi && m_credentialsPrompt && !AskCredentials(proxy)) return false;
    transfer.UseOfferedAuth(proxy);
    // Asked again because the prompt may have run for a long time and the request may have been
    // cancelled meanwhile.
    return !m_cancel;
}

// The prompt edits copies, and the members change only when it returns true. Raise waits for the
// call to finish, so the references to these locals stay valid. If Raise skips the call because
// the component is going, retry stays false and the challenge is given up.
bool TAdvHttp::AskCredentials(bool proxy) {
    std::string userName = proxy ? m_proxyUserName : m_userName;
    std::string password = proxy ? m_proxyPassword : m_password;
    bool retry = false;
    Raise([&](TAdvHttp& self) { retry = self.m_credentialsPrompt(self, proxy, userName, password); });
    if (!retry) return false;
    (proxy ? m_proxyUserName : m_userName) = std::move(userName);
    (proxy ? m_proxyPassword : m_password) = std::move(password);
    return true;
}

// A synchronous request calls the handler on the caller's own thread. A worker hands it to the
// main thread and waits, so the transfer stands still until the handler returns and the reference
// to it stays valid.
void TAdvHttp::Raise(const TNotifyEvent& handler) {
    if (!handler || m_destroying) return;
    if (!m_async) {
        handler(*this);
        return;
    }
    // Checked again on the main thread: the component may have started to go meanwhile.
    Dispatcher::InvokeBlocking([this, &handler] {
        if (!m_destroying) handler(*this);
    });
}

// The worker's whole life: failures were reported through LastError and OnError already.
void TAdvHttp::Work() {
    try {
        Run();
    } catch (const EInetError&) {
    } catch (const DispatcherShutDown&) {
    } catch (const std::exception& e) {
        LogText(1, std::string("HTTP request ended by an event handler: ") + e.what());
    } catch (...) {
        LogText(1, "HTTP request ended by an event handler");
    }
}

// Does nothing when no worker exists, so it can be called freely. The thread object is dropped
// only after the join, which leaves Execute free to create the next one.
void TAdvHttp::WaitForWorker() {
    if (!m_worker) return;
    m_worker->Join(kInfinite);
    m_worker.reset();
}

}  // namespace orv
