#pragma once
// An HTTP or HTTPS client that performs one request at a time and keeps the response body
// in memory. It reports each stage of a request as an event, answers authentication
// challenges a bounded number of times, and runs synchronously in the caller's thread or
// asynchronously in a worker of its own.
//
// Threads: properties are set, and Execute is called, by one thread while no request runs.
// Synchronous requests raise their events in the caller's thread. Asynchronous requests
// raise theirs on the main thread through the dispatcher (platform/Dispatcher.h), while the
// worker waits; handlers may read the run-time state then. The main thread has to run its
// queued calls (any wait of platform/ on it does) for an asynchronous request to go on.
//
// Failures get the system's error numbers (ERROR_INTERNET_*) in LastError and, while
// RaiseExceptions is on, raise EInetError with the system's text for the number.
// Credentials are never logged.
#include "engine/base/EnumSet.h"
#include "platform/Component.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class EInetError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Error numbers of the system's Internet functions, as LastError holds them.
inline constexpr std::uint32_t ERROR_INTERNET_TIMEOUT = 12002;
inline constexpr std::uint32_t ERROR_INTERNET_INTERNAL_ERROR = 12004;
inline constexpr std::uint32_t ERROR_INTERNET_INVALID_URL = 12005;
inline constexpr std::uint32_t ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
inline constexpr std::uint32_t ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
inline constexpr std::uint32_t ERROR_INTERNET_OPERATION_CANCELLED = 12017;
inline constexpr std::uint32_t ERROR_INTERNET_CANNOT_CONNECT = 12029;
inline constexpr std::uint32_t ERROR_INTERNET_CONNECTION_ABORTED = 12030;
inline constexpr std::uint32_t ERROR_INTERNET_CONNECTION_RESET = 12031;
inline constexpr std::uint32_t ERROR_INTERNET_SEC_CERT_DATE_INVALID = 12037;
inline constexpr std::uint32_t ERROR_INTERNET_SEC_CERT_CN_INVALID = 12038;
inline constexpr std::uint32_t ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR = 12039;
inline constexpr std::uint32_t ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR = 12040;
inline constexpr std::uint32_t ERROR_INTERNET_INVALID_CA = 12045;
inline constexpr std::uint32_t ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
inline constexpr std::uint32_t ERROR_HTTP_REDIRECT_FAILED = 12156;
inline constexpr std::uint32_t ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;

// The system's text for one of the numbers above; empty for another number.
std::string InetErrorText(std::uint32_t code);

// Request flags. Only some have a meaning here: ifNoAutoRedirect stops following redirects,
// ifIgnoreRedirectToHttps lets an http request follow a redirect to https, and
// ifIgnoreCertCnInvalid accepts a server certificate made out for another name. An https
// request never follows a redirect to http, whatever the flags say. The others are kept
// for the stored settings and change nothing (there is no cache, no cookie store, no UI).
enum class InternetFlag : std::uint8_t {
    ifCacheIfNetFail,
    ifDontCache,
    ifHyperLink,
    ifIgnoreCertCnInvalid,
    ifIgnoreCertDateInvalid,
    ifIgnoreRedirectToHttp,
    ifIgnoreRedirectToHttps,
    ifKeepConnection,
    ifNeedFile,
    ifNoAuth,
    ifNoAutoRedirect,
    ifNoCacheWrite,
    ifNoCookies,
    ifNoUi,
    ifPragmaNoCache,
    ifReload,
    ifResynchronize,
};
using TInternetFlags = EnumSet<InternetFlag, 17>;

inline constexpr TInternetFlags kDefaultInternetFlags{
    InternetFlag::ifIgnoreRedirectToHttp, InternetFlag::ifIgnoreRedirectToHttps, InternetFlag::ifKeepConnection,
    InternetFlag::ifNoUi, InternetFlag::ifReload};

class TAdvHttp;
using TNotifyEvent = std::function<void(TAdvHttp& sender)>;

// Asked on an authentication challenge (proxy: a 407 from the proxy) when DefaultUi is on.
// True retries with the credentials it leaves in userName and password (they start as the
// current ones); false cancels the request. A program without a user sets none.
using CredentialsPrompt =
    std::function<bool(TAdvHttp& sender, bool proxy, std::string& userName, std::string& password)>;

// One handler per stage; unset ones are skipped. Set them while no request runs.
struct AdvHttpEvents {
    TNotifyEvent OnResolvingName;
    TNotifyEvent OnNameResolved;        // ServerName: the address found
    TNotifyEvent OnConnectingToServer;  // ServerName: the address
    TNotifyEvent OnConnectedToServer;   // ServerName: the address
    TNotifyEvent OnSendingRequest;
    TNotifyEvent OnRequestSent;         // BytesSent
    TNotifyEvent OnReceivingResponse;
    TNotifyEvent OnResponseReceived;    // BytesReceived, TotalReceived
    TNotifyEvent OnClosingConnection;
    TNotifyEvent OnConnectionClosed;
    TNotifyEvent OnRedirect;            // RedirectURL
    TNotifyEvent OnIntermediateResponse;
    TNotifyEvent OnStateChange;         // never raised: the transport reports no such states
    TNotifyEvent OnDataAvailable;       // ChunkPosition, ChunkSize, BodyCount
    TNotifyEvent OnRequestComplete;
    TNotifyEvent OnError;               // LastError
    TNotifyEvent OnNeedAuth;            // StatusCode 401
    TNotifyEvent OnNeedProxyAuth;       // StatusCode 407
};

class TAdvHttp final : public Component {
public:
    static constexpr const char* kDefaultUserAgent = "Pellory WinInet Component";
    // Used when a time-out is 0, so that no request can hang for ever.
    static constexpr int kDefaultConnectTimeout = 15000;   // ms
    static constexpr int kDefaultTransferTimeout = 60000;  // ms, the whole request
    static constexpr std::size_t kMaxUrlLength = 2055;     // the system's limit for a combined URL
    static constexpr std::size_t kMaxAcceptTypes = 100;

    explicit TAdvHttp(Component* owner = nullptr);
    // Cancels a running request and waits for its worker (running the main thread's queued
    // calls meanwhile, so that a worker waiting for the main thread can finish). No event
    // is raised from then on.
    ~TAdvHttp() override;
    TAdvHttp(const TAdvHttp&) = delete;
    TAdvHttp& operator=(const TAdvHttp&) = delete;

    // The URL and its parts. Setting URL splits it: scheme http or https (another raises
    // std::runtime_error "Invalid protocol"), host, port (the scheme's default when none),
    // path, extra info ("?query", "#fragment" or both), and user name and password when the
    // URL holds them. Setting a part rebuilds URL from the parts: scheme, host, ":port"
    // unless the port is 80, path and extra info with blanks encoded. A URL that does not
    // split, or is longer than kMaxUrlLength, raises EInetError (when RaiseExceptions) and
    // leaves every value as it was.
    const std::string& URL() const { return m_url; }
    void SetURL(std::string_view url);
    const std::string& HostName() const { return m_hostName; }
    void SetHostName(std::string_view hostName);
    int Port() const { return m_port; }
    void SetPort(int port);
    const std::string& URLPath() const { return m_urlPath; }
    void SetURLPath(std::string_view path);
    // A value that starts with neither "#" nor "?" is stored with "?" in front.
    const std::string& ExtraInfo() const { return m_extraInfo; }
    void SetExtraInfo(std::string_view extraInfo);
    bool SSL() const { return m_ssl; }
    void SetSSL(bool ssl);

    const std::string& Method() const { return m_method; }
    void SetMethod(std::string_view method) { m_method = method; }
    const std::string& UserName() const { return m_userName; }
    void SetUserName(std::string_view userName) { m_userName = userName; }
    const std::string& Password() const { return m_password; }
    void SetPassword(std::string_view password) { m_password = password; }
    // One proxy, "host:port" or a proxy URL; empty: the system's settings (the environment).
    const std::string& Proxy() const { return m_proxy; }
    void SetProxy(std::string_view proxy) { m_proxy = proxy; }
    const std::string& ProxyUserName() const { return m_proxyUserName; }
    void SetProxyUserName(std::string_view userName) { m_proxyUserName = userName; }
    const std::string& ProxyPassword() const { return m_proxyPassword; }
    void SetProxyPassword(std::string_view password) { m_proxyPassword = password; }
    const std::string& UserAgent() const { return m_userAgent; }
    void SetUserAgent(std::string_view userAgent) { m_userAgent = userAgent; }
    // Header lines ("Name: value"); a line holding CR or LF raises std::invalid_argument.
    const std::vector<std::string>& RequestHeaders() const { return m_requestHeaders; }
    void SetRequestHeaders(const std::vector<std::string>& lines);
    // Sent as one Accept header; the list ends at its first empty entry, at most
    // kMaxAcceptTypes entries.
    const std::vector<std::string>& AcceptTypes() const { return m_acceptTypes; }
    void SetAcceptTypes(const std::vector<std::string>& types);
    // A file of trusted certificates (PEM) for https; empty: the system's trust store.
    const std::string& CaFile() const { return m_caFile; }
    void SetCaFile(std::string_view path) { m_caFile = path; }

    // The response body up to its first zero byte.
    std::string Text() const;
    // Sets the request body.
    void SetText(std::string_view body) { m_requestBody = body; }
    // The whole response body.
    const std::string& Response() const { return m_response; }

    // In milliseconds; 0 uses kDefaultConnectTimeout and kDefaultTransferTimeout.
    int ConnectTimeout() const { return m_connectTimeout; }
    void SetConnectTimeout(int ms) { m_connectTimeout = ms; }
    // Bounds the whole request, the response body included.
    int ReceiveTimeout() const { return m_receiveTimeout; }
    void SetReceiveTimeout(int ms) { m_receiveTimeout = ms; }
    int AuthRetries() const { return m_authRetries; }
    void SetAuthRetries(int retries) { m_authRetries = retries; }
    bool DefaultUi() const { return m_defaultUi; }
    void SetDefaultUi(bool on) { m_defaultUi = on; }
    bool RaiseExceptions() const { return m_raiseExceptions; }
    void SetRaiseExceptions(bool on) { m_raiseExceptions = on; }
    TInternetFlags InternetFlags() const { return m_internetFlags; }
    void SetInternetFlags(TInternetFlags flags) { m_internetFlags = flags; }

    AdvHttpEvents& Events() { return m_events; }
    void SetCredentialsPrompt(CredentialsPrompt prompt) { m_credentialsPrompt = std::move(prompt); }

    // Runs one request with the current properties; time-outs of 0 take ConnectTimeout
    // and ReceiveTimeout. Synchronous: true when it ran (LastError may still say it was
    // cancelled after its authentication retries); false when it failed and
    // RaiseExceptions is off. Asynchronous: names the caller the main thread when none is
    // named yet, starts the worker and returns true; the outcome comes as
    // OnRequestComplete or OnError. An exception of an event handler leaves a synchronous
    // request and propagates; in a worker it ends the request and is logged at level 1.
    // std::logic_error while a request runs.
    bool Execute(bool synchronous, int connectTimeout = 0, int receiveTimeout = 0);
    // Synchronous; true only when it ran and LastError is 0.
    bool ExecuteSync(int connectTimeout = 0, int receiveTimeout = 0);

    // Run-time state.
    bool Busy() const { return m_busy; }
    int StatusCode() const { return m_statusCode; }
    std::uint32_t LastError() const { return m_lastError; }
    const std::string& ResponseHeaders() const { return m_responseHeaders; }
    const std::string& ServerName() const { return m_serverName; }
    std::int64_t BytesSent() const { return m_bytesSent; }
    std::int64_t BytesReceived() const { return m_bytesReceived; }
    std::int64_t TotalReceived() const { return m_totalReceived; }
    const std::string& RedirectURL() const { return m_redirectURL; }
    std::int64_t ChunkPosition() const { return m_chunkPosition; }
    std::int64_t ChunkSize() const { return m_chunkSize; }
    std::int64_t BodyCount() const { return static_cast<std::int64_t>(m_response.size()); }

private:
    struct Transfer;
    struct UrlParts {
        bool ssl = false;
        std::string hostName;
        int port = 80;
        std::string urlPath;
        std::string extraInfo;
        std::string userName;
        std::string password;
    };

    // URL handling.
    static UrlParts SplitUrl(std::string_view url);
    static std::string BuildUrl(const UrlParts& parts);
    UrlParts Parts() const;
    void ApplyParts(const UrlParts& parts, std::string url);
    void Rebuild(UrlParts parts);
    void Fail(std::uint32_t code, const std::string& message, bool inetError = true);

    // A request.
    bool Run();
    void Work();
    bool HandleChallenge(Transfer& transfer, int attempt);
    void Finish(std::uint32_t error);
    void Raise(const TNotifyEvent& handler);
    bool AskCredentials(bool proxy);
    void WaitForWorker();

    std::string m_url;
    std::string m_hostName = "localhost";
    int m_port = 80;
    std::string m_urlPath;
    std::string m_extraInfo;
    bool m_ssl = false;
    std::string m_method = "GET";
    std::string m_userName;
    std::string m_password;
    std::string m_proxy;
    std::string m_proxyUserName;
    std::string m_proxyPassword;
    std::string m_userAgent = kDefaultUserAgent;
    std::vector<std::string> m_requestHeaders;
    std::vector<std::string> m_acceptTypes;
    std::string m_caFile;
    std::string m_requestBody;
    int m_connectTimeout = 0;
    int m_receiveTimeout = 0;
    int m_authRetries = 3;
    bool m_defaultUi = true;
    bool m_raiseExceptions = true;
    TInternetFlags m_internetFlags = kDefaultInternetFlags;
    AdvHttpEvents m_events;
    CredentialsPrompt m_credentialsPrompt;

    // Run-time state of the request.
    int m_statusCode = 0;
    std::uint32_t m_lastError = 0;
    std::string m_responseHeaders;
    std::string m_response;
    std::string m_serverName;
    std::int64_t m_bytesSent = 0;
    std::int64_t m_bytesReceived = 0;
    std::int64_t m_totalReceived = 0;
    std::string m_redirectURL;
    std::int64_t m_chunkPosition = 0;
    std::int64_t m_chunkSize = 0;
    int m_requestConnectTimeout = 0;
    int m_requestTransferTimeout = 0;

    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_destroying{false};
    bool m_async = false;
    std::unique_ptr<Thread> m_worker;
};

}  // namespace orv
