#include "engine/profiles/AdvHttp.h"

#include "engine/log/OrvIntfLogg.h"
#include "platform/Dispatcher.h"
#include "platform/Event.h"
#include "tests/support/HttpPeers.h"
#include "tests/support/Raised.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every event of a client as one line per event name, with the state it reports.
class EventLog {
public:
    explicit EventLog(TAdvHttp& http) {
        auto& e = http.Events();
        Bind(e.OnResolvingName, "ResolvingName");
        Bind(e.OnNameResolved, "NameResolved", [](TAdvHttp& h) { return h.ServerName(); });
        Bind(e.OnConnectingToServer, "ConnectingToServer", [](TAdvHttp& h) { return h.ServerName(); });
        Bind(e.OnConnectedToServer, "ConnectedToServer", [](TAdvHttp& h) { return h.ServerName(); });
        Bind(e.OnSendingRequest, "SendingRequest");
        Bind(e.OnRequestSent, "RequestSent");
        Bind(e.OnReceivingResponse, "ReceivingResponse");
        Bind(e.OnResponseReceived, "ResponseReceived");
        Bind(e.OnClosingConnection, "ClosingConnection");
        Bind(e.OnConnectionClosed, "ConnectionClosed");
        Bind(e.OnRedirect, "Redirect", [](TAdvHttp& h) { return h.RedirectURL(); });
        Bind(e.OnIntermediateResponse, "IntermediateResponse");
        Bind(e.OnDataAvailable, "DataAvailable",
             [](TAdvHttp& h) { return std::to_string(h.ChunkPosition()) + "+" + std::to_string(h.ChunkSize()); });
        Bind(e.OnRequestComplete, "RequestComplete", [](TAdvHttp& h) { return std::to_string(h.StatusCode()); });
        Bind(e.OnError, "Error", [](TAdvHttp& h) { return std::to_string(h.LastError()); });
        Bind(e.OnNeedAuth, "NeedAuth");
        Bind(e.OnNeedProxyAuth, "NeedProxyAuth");
    }

    const std::vector<std::string>& Lines() const { return m_lines; }
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& line : m_lines) n += line == name || line.starts_with(name + " ");
        return n;
    }
    // The names in order, consecutive repeats folded.
    std::string Names() const {
        std::string out;
        std::string last;
        for (const auto& line : m_lines) {
            const std::string name = line.substr(0, line.find(' '));
            if (name == last) continue;
            out += (out.empty() ? "" : ",") + name;
            last = name;
        }
        return out;
    }

private:
    void Bind(TNotifyEvent& event, std::string name, std::function<std::string(TAdvHttp&)> detail = {}) {
        event = [this, name, detail](TAdvHttp& h) { m_lines.push_back(detail ? name + " " + detail(h) : name); };
    }

    std::vector<std::string> m_lines;
};

class AdvHttpTest : public ::testing::Test {
protected:
    TestFolder m_folder{"orv-http"};
    const fs::path& m_dir = m_folder.Path();
};

TEST(AdvHttpUrlTest, SplitsUrlsIntoParts) {
    struct Case {
        const char* url;
        bool ssl;
        const char* host;
        int port;
        const char* path;
        const char* extra;
    };
    const Case cases[] = {
        {"https://example.org/a/b?x=1#top", true, "example.org", 443, "/a/b", "?x=1#top"},
        {"http://example.org:8080/", false, "example.org", 8080, "/", ""},
        {"HTTP://Example.org", false, "Example.org", 80, "/", ""},
        {"https://[::1]:9443/p#f", true, "[::1]", 9443, "/p", "#f"},
        {"http://h/a b/../c", false, "h", 80, "/a b/../c", ""},
    };
    TAdvHttp http;
    for (const auto& c : cases) {
        http.SetURL(c.url);
        EXPECT_EQ(http.URL(), c.url);
        EXPECT_EQ(http.SSL(), c.ssl) << c.url;
        EXPECT_EQ(http.HostName(), c.host) << c.url;
        EXPECT_EQ(http.Port(), c.port) << c.url;
        EXPECT_EQ(http.URLPath(), c.path) << c.url;
        EXPECT_EQ(http.ExtraInfo(), c.extra) << c.url;
    }
}

TEST(AdvHttpUrlTest, HttpsThenHttpLeavesSslOffAndThePortOfTheSecond) {
    TAdvHttp http;
    http.SetURL("https://example.org:9443/x");
    http.SetURL("http://example.org/y");
    EXPECT_FALSE(http.SSL());
    EXPECT_EQ(http.Port(), 80);
}

TEST(AdvHttpUrlTest, CredentialsAreTakenOnlyWhenTheUrlHoldsThem) {
    TAdvHttp http;
    http.SetUserName("kept");
    http.SetURL("http://example.org/");
    EXPECT_EQ(http.UserName(), "kept");
    http.SetURL("http://ann:p%40ss@example.org/");
    EXPECT_EQ(http.UserName(), "ann");
    EXPECT_EQ(http.Password(), "p@ss");
}

TEST(AdvHttpUrlTest, RefusedUrlsLeaveEverythingAsItWas) {
    struct Case {
        std::string url;
        const char* raised;
        std::uint32_t error;
    };
    const Case cases[] = {
        {"ftp://example.org/x", "std::runtime_error: Invalid protocol", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
        {"no url at all", "EInetError: The URL is invalid", ERROR_INTERNET_INVALID_URL},
        {"http://example.org/" + std::string(TAdvHttp::kMaxUrlLength, 'a'), "EInetError: The URL is invalid",
         ERROR_INTERNET_INVALID_URL},
    };
    for (const auto& c : cases) {
        TAdvHttp http;
        EventLog log(http);
        http.SetURL("https://example.org:9443/keep?q");
        EXPECT_EQ(Raised([&] { http.SetURL(c.url); }), c.raised) << c.url;
        EXPECT_EQ(http.LastError(), c.error);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"Error " + std::to_string(c.error)});
        EXPECT_EQ(http.URL(), "https://example.org:9443/keep?q");
        EXPECT_EQ(http.Port(), 9443);
        EXPECT_TRUE(http.SSL());

        http.SetRaiseExceptions(false);
        EXPECT_EQ(Raised([&] { http.SetURL(c.url); }), "none");
        EXPECT_EQ(http.LastError(), c.error);
        EXPECT_EQ(http.URLPath(), "/keep");
    }
}

TEST(AdvHttpUrlTest, SettingAPartRebuildsTheUrl) {
    TAdvHttp http;
    EXPECT_EQ(http.HostName(), "localhost");
    EXPECT_EQ(http.Port(), 80);
    http.SetHostName("example.org");
    EXPECT_EQ(http.URL(), "http://example.org");
    http.SetURLPath("profiles/a b.xml");
    EXPECT_EQ(http.URL(), "http://example.org/profiles/a%20b.xml");
    http.SetExtraInfo("a=1");
    EXPECT_EQ(http.ExtraInfo(), "?a=1");
    http.SetExtraInfo("#top");
    EXPECT_EQ(http.ExtraInfo(), "#top");
    http.SetPort(8080);
    http.SetSSL(true);
    EXPECT_EQ(http.URL(), "https://example.org:8080/profiles/a%20b.xml#top");
    // Only port 80 is left out, whatever the scheme.
    http.SetPort(443);
    EXPECT_EQ(http.URL(), "https://example.org:443/profiles/a%20b.xml#top");
    EXPECT_EQ(Raised([&] { http.SetURLPath(std::string(TAdvHttp::kMaxUrlLength, 'x')); }),
              "EInetError: The URL is invalid");
    EXPECT_EQ(http.URLPath(), "profiles/a b.xml");
}

TEST(AdvHttpUrlTest, HeaderLinesWithLineBreaksAreRefused) {
    TAdvHttp http;
    EXPECT_THROW(http.SetRequestHeaders({"X-A: 1", "X-B: 2\r\nX-C: 3"}), std::invalid_argument);
    EXPECT_TRUE(http.RequestHeaders().empty());
}

TEST_F(AdvHttpTest, GetReportsEveryStageInOrder) {
    std::ofstream(m_dir / "p.xml") << "<ORVANE />";
    PythonFileServer server(m_dir.string());
    ASSERT_NE(server.Port(), 0) << server.Report();
    TAdvHttp http;
    EventLog log(http);
    http.SetURL("http://127.0.0.1:" + std::to_string(server.Port()) + "/p.xml");
    ASSERT_TRUE(http.ExecuteSync());
    EXPECT_EQ(http.StatusCode(), 200);
    EXPECT_EQ(http.Text(), "<ORVANE />");
    EXPECT_EQ(log.Names(),
              "ResolvingName,NameResolved,ConnectingToServer,ConnectedToServer,SendingRequest,RequestSent,"
              "ReceivingResponse,ResponseReceived,DataAvailable,ClosingConnection,ConnectionClosed,RequestComplete");
    EXPECT_EQ(log.Count("NameResolved 127.0.0.1"), 1);
    EXPECT_EQ(log.Count("ConnectedToServer 127.0.0.1"), 1);
    EXPECT_EQ(log.Count("DataAvailable 0+10"), 1);
    EXPECT_GT(http.BytesSent(), 0);
    EXPECT_GT(http.TotalReceived(), 10);
    EXPECT_NE(http.ResponseHeaders().find("Content-Length: 10"), std::string::npos);
    EXPECT_FALSE(http.Busy());
}

TEST_F(AdvHttpTest, ZeroByteEndsTheTextButNotTheResponse) {
    HttpPeer peer;
    ASSERT_NE(peer.Port(), 0) << peer.Report();
    TAdvHttp http;
    http.SetURL(peer.Url("/zero"));
    ASSERT_TRUE(http.ExecuteSync());
    EXPECT_EQ(http.Text(), "abc");
    EXPECT_EQ(http.Response(), std::string("abc\0def", 7));
}

TEST_F(AdvHttpTest, StatusCodesOtherThanSuccessAreNoFailure) {
    HttpPeer peer;
    ASSERT_NE(peer.Port(), 0) << peer.Report();
    TAdvHttp http;
    EventLog log(http);
    http.SetURL(peer.Url("/status/404"));
    EXPECT_TRUE(http.ExecuteSync());
    EXPECT_EQ(http.StatusCode(), 404);
    EXPECT_EQ(http.LastError(), 0u);
    EXPECT_EQ(http.Text(), "status 404");
    EXPECT_EQ(log.Count("RequestComplete 404"), 1);
}

TEST_F(AdvHttpTest, RequestCarriesMethodBodyHeadersAndAcceptTypes) {
    HttpPeer peer;
    ASSERT_NE(peer.Port(), 0) << peer.Report();
    TAdvHttp http;
    http.SetURL(peer.Url("/echo"));
    http.SetMethod("PUT");
    http.SetText("request body");
    http.SetRequestHeaders({"X-Test: one"});
    // The list ends at its first empty entry.
    http.SetAcceptTypes({"text/xml", "application/xml", "", "text/plain"});
    ASSERT_TRUE(http.ExecuteSync());
    EXPECT_EQ(http.Text(), "PUT\ntext/xml, application/xml\none\nPellory WinInet Component\nrequest body");
    EXPECT_EQ(peer.NextRequest(), "PUT /echo auth=no");
}

TEST_F(AdvHttpTest, RedirectsAreFollowedAndReported) {
    HttpPeer peer;
    ASSERT_NE(peer.Port(), 0) << peer.Report();
    TAdvHttp http;
    EventLog log(http);
    http.SetURL(peer.Url("/redirect?to=/status/200"));
    ASSERT_TRUE(http.ExecuteSync());
    EXPECT_EQ(http.Text(), "status 200");
    EXPECT_EQ(http.RedirectURL(), peer.Url("/status/200"));
    EXPECT_EQ(log.Count("Redirect " + peer.Url("/status/200")), 1);
    EXPECT_EQ(log.Count("DataAvailable"), 1);  // the redirect's own body is not delivered
    EXPECT_EQ(http.ResponseHeaders().find("Location"), std::string::npos);

    http.SetInternetFlags(kDefaultInternetFlags + InternetFlag::ifNoAutoRedirect);
    ASSERT_TRUE(http.ExecuteSync());
    EXPECT_EQ(http.StatusCode(), 302);
    EXPECT_EQ(http.Text(), "moved");

    http.SetInternetFlags(kDefaultInternetFlags);
    http.SetURL(peer.Url("/loop"));
    EXPECT_EQ(Raised([&] { http.ExecuteSync(); }), "EInetError: The HTTP redirect request failed");
    EXPECT_EQ(http.LastError(), ERROR_HTTP_REDIRECT_FAILED);
}

TEST_F(AdvHttpTest, HttpsIsNeverRedirectedToHttp) {
    TestCertificates certificates(m_dir);
    ASSERT_TRUE(certificates.Ok()) << certificates.Report();
    HttpPeer plain;
    HttpPeer secure({certificates.Certificate("server"), certificates.Key("server"), ""});
    ASSERT_NE(plain.Port(), 0) << plain.Report();
    ASSERT_NE(secure.Port(), 0) << secure.Report();
    TAdvHttp http;
    http.SetCaFile(certificates.CaFile());
    http.SetInternetFlags(kDefaultInternetFlags + InternetFlag::ifIgnoreRedirectToHttp);
    http.SetURL(secure.Url("/redirect?to=" + plain.Url("/status/200")));
    EXPECT_EQ(Raised([&] { http.ExecuteSync(); }),
              "EInetError: The application is moving from an SSL to an non-SSL connection because of a redirect");
    EXPECT_EQ(http.LastError(), ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR);
    EXPECT_EQ(http.Text(), "");
    EXPECT_EQ(plain.NextRequest(300ms), std::nullopt);

    // The other way round is allowed by default and refused without the flag.
    http.SetURL(plain.Url("/redirect?to=" + secure.Url("/status/200")));
    ASSERT_TRUE(http.ExecuteSync());
    EXPECT_EQ(http.Text(), "status 200");
    http.SetInternetFlags(kDefaultInternetFlags - InternetFlag::ifIgnoreRedirectToHttps);
    EXPECT_EQ(Raised([&] { http.ExecuteSync(); }),
              "EInetError: The application is moving from a non-SSL to an SSL connection because of a redirect");
}

TEST_F(AdvHttpTest, ChallengesEndAfterTheRetriesAsCancelled) {
    HttpPeer peer;
    ASSERT_NE(peer.Port(), 0) << peer.Report();
    for (const char* path : {"/auth", "/proxyauth"}) {
        TAdvHttp http;
        EventLog log(http);
        http.SetURL(peer.Url(path));
        EXPECT_TRUE(http.Execute(true));
        EXPECT_FALSE(http.ExecuteSync());
        EXPECT_EQ(http.LastError(), ERROR_INTERNET_OPERATION_CANCELLED);
        const std::string challenge = std::string(path) == "/auth" ? "NeedAuth" : "NeedProxyAuth";
        EXPECT_EQ(log.Count(challenge), 2 * 4) << path;  // the first answer and three retries, twice
        EXPECT_EQ(log.Count("Error 12017"), 2);
        EXPECT_EQ(log.Count("RequestComplete"), 0);
        EXPECT_EQ(log.Count("DataAvailable"), 0);
        EXPECT_EQ(http.Response(), "");
        for (int i = 0; i < 8; ++i) EXPECT_EQ(peer.NextRequest(), std::string("GET ") + path + " auth=no");
        EXPECT_EQ(peer.NextRequest(300ms), std::nullopt);
    }
}

TEST_F(AdvHttpTest, CredentialsPromptAnswersAChallenge) {
    HttpPeer peer;
    ASSERT_NE(peer.Port(), 0) << peer.Report();
    TAdvHttp http;
    EventLog log(http);
    std::vector<std::string> asked;
    http.SetCredentialsPrompt([&](TAdvHttp&, bool proxy, std::string& user, std::string& password) {
        asked.push_back((proxy ? "proxy " : "server ") + user);
        user = "user";
        password = "secret";
        return true;
    });
    http.SetUserName("wrong");
    http.SetURL(peer.Url("/auth"));
    ASSERT_TRUE(http.ExecuteSync());
    EXPECT_EQ(http.Text(), "authorised");
    EXPECT_EQ(asked, std::vector<std::string>{"server wrong"});
    EXPECT_EQ(log.Count("NeedAuth"), 1);
    EXPECT_EQ(log.Count("RequestComplete 200"), 1);
    // The client probes first, then sends the wrong credentials, then the right ones.
    EXPECT_EQ(peer.NextRequest(), "GET /auth auth=no");
    EXPECT_EQ(peer.NextRequest(), "GET /auth auth=no");
    EXPECT_EQ(peer.NextRequest(), "GET /auth auth=yes");
}

TEST_F(AdvHttpTest, CancelledPromptEndsTheRequest) {
    HttpPeer peer;
    ASSERT_NE(peer.Port(), 0) << peer.Report();
    TAdvHttp http;
    EventLog log(http);
    int prompts = 0;
    http.SetCredentialsPrompt([&](TAdvHttp&, bool, std::string&, std::string&) {
        ++prompts;
        return false;
    });
    http.SetURL(peer.Url("/auth"));
    EXPECT_FALSE(http.ExecuteSync());
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(http.LastError(), ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_EQ(log.Count("Error 12017"), 1);
    EXPECT_EQ(peer.NextRequest(), "GET /auth auth=no");
    EXPECT_EQ(peer.NextRequest(300ms), std::nullopt);
}

TEST_F(AdvHttpTest, WithoutDefaultUiTheChallengeHandlerGivesTheCredentials) {
    HttpPeer peer;
    ASSERT_NE(peer.Port(), 0) << peer.Report();
    TAdvHttp http;
    bool prompted = false;
    http.SetCredentialsPrompt([&](TAdvHttp&, bool, std::string&, std::string&) { return prompted = true; });
    http.SetDefaultUi(false);
    http.Events().OnNeedAuth = [](TAdvHttp& h) {
        h.SetUserName("user");
        h.SetPassword("secret");
    };
    http.SetURL(peer.Url("/auth"));
    ASSERT_TRUE(http.ExecuteSync());
    EXPECT_EQ(http.Text(), "authorised");
    EXPECT_FALSE(prompted);
    EXPECT_EQ(peer.NextRequest(), "GET /auth auth=no");
    // The server named Basic, so the retry answers at once.
    EXPECT_EQ(peer.NextRequest(), "GET /auth auth=yes");
}

TEST_F(AdvHttpTest, TransportFailuresRaiseOrReportTheSystemError) {
    HttpPeer peer;
    ASSERT_NE(peer.Port(), 0) << peer.Report();
    const std::string closedUrl = ClosedPortUrl("/");
    ASSERT_NE(closedUrl, "");
    TAdvHttp http;
    EventLog log(http);
    http.SetURL(closedUrl);
    EXPECT_EQ(Raised([&] { http.ExecuteSync(); }),
              "EInetError: A connection with the server could not be established");
    EXPECT_EQ(http.LastError(), ERROR_INTERNET_CANNOT_CONNECT);
    EXPECT_EQ(log.Count("Error 12029"), 1);
    EXPECT_FALSE(http.Busy());

    http.SetRaiseExceptions(false);
    EXPECT_FALSE(http.Execute(true));
    EXPECT_EQ(http.LastError(), ERROR_INTERNET_CANNOT_CONNECT);

    http.SetURL(peer.Url("/slow"));
    EXPECT_FALSE(http.Execute(true, 0, 300));
    EXPECT_EQ(http.LastError(), ERROR_INTERNET_TIMEOUT);
}

TEST_F(AdvHttpTest, HttpsChecksTheServerCertificate) {
    TestCertificates certificates(m_dir);
    ASSERT_TRUE(certificates.Ok()) << certificates.Report();
    HttpPeer server({certificates.Certificate("server"), certificates.Key("server"), ""});
    HttpPeer otherName({certificates.Certificate("othername"), certificates.Key("othername"), ""});
    ASSERT_NE(server.Port(), 0) << server.Report();
    ASSERT_NE(otherName.Port(), 0) << otherName.Report();

    TAdvHttp http;
    http.SetRaiseExceptions(false);
    http.SetURL(server.Url("/status/200"));
    EXPECT_FALSE(http.ExecuteSync());
    EXPECT_EQ(http.LastError(), ERROR_INTERNET_INVALID_CA);

    http.SetCaFile(certificates.CaFile());
    EXPECT_TRUE(http.ExecuteSync());
    EXPECT_EQ(http.Text(), "status 200");

    http.SetURL(otherName.Url("/status/200"));
    EXPECT_FALSE(http.ExecuteSync());
    EXPECT_EQ(http.LastError(), ERROR_INTERNET_SEC_CERT_CN_INVALID);
    http.SetInternetFlags(kDefaultInternetFlags + InternetFlag::ifIgnoreCertCnInvalid);
    EXPECT_TRUE(http.ExecuteSync());
}

TEST_F(AdvHttpTest, HandlerExceptionLeavesASynchronousRequest) {
    HttpPeer peer;
    ASSERT_NE(peer.Port(), 0) << peer.Report();
    TAdvHttp http;
    http.SetURL(peer.Url("/status/200"));
    http.Events().OnDataAvailable = [](TAdvHttp& h) {
        EXPECT_THROW(h.Execute(true), std::logic_error);  // one request at a time
        throw std::runtime_error("handler failed");
    };
    EXPECT_EQ(Raised([&] { http.ExecuteSync(); }), "std::runtime_error: handler failed");
    EXPECT_FALSE(http.Busy());
    http.Events().OnDataAvailable = {};
    EXPECT_TRUE(http.ExecuteSync());
}

TEST_F(AdvHttpTest, CredentialsNeverReachTheLog) {
    HttpPeer peer;
    ASSERT_NE(peer.Port(), 0) << peer.Report();
    SetLogDir(m_dir.string());
    SetLogLevel(9);
    TAdvHttp http;
    http.SetRaiseExceptions(false);
    http.SetURL("http://user:Sup3rSecret@127.0.0.1:1/");
    http.ExecuteSync();
    http.SetURL(peer.Url("/auth"));
    http.SetPassword("Sup3rSecret");
    http.ExecuteSync();
    SetLogLevel(0);
    const std::string all = ReadFolderBytes(m_dir);
    EXPECT_NE(all.find("127.0.0.1:1"), std::string::npos) << all;
    EXPECT_EQ(all.find("Sup3rSecret"), std::string::npos) << all;
}

// Asynchronous requests: the test's thread is the main thread, and its waits run the calls
// the worker hands over.
class AdvHttpAsyncTest : public AdvHttpTest {
protected:
    static constexpr int kBoundMs = 10000;

    void SetUp() override {
        Dispatcher::Reset();
        Dispatcher::SetMainThread();
    }
    void TearDown() override { Dispatcher::Reset(); }

    // Every handler of http also notes whether it ran on the main thread.
    static void WatchThreads(TAdvHttp& http, std::vector<std::string>& strays) {
        auto& e = http.Events();
        for (TNotifyEvent* event : {&e.OnResolvingName, &e.OnConnectedToServer, &e.OnSendingRequest,
                                    &e.OnDataAvailable, &e.OnRequestComplete, &e.OnError}) {
            *event = [inner = *event, &strays](TAdvHttp& h) {
                if (!Dispatcher::IsMainThread()) strays.push_back("off the main thread");
                if (inner) inner(h);
            };
        }
    }
};

TEST_F(AdvHttpAsyncTest, EventsReachTheMainThread) {
    HttpPeer peer;
    ASSERT_NE(peer.Port(), 0) << peer.Report();
    TAdvHttp http;
    EventLog log(http);
    std::vector<std::string> strays;
    WatchThreads(http, strays);
    Event done(ResetMode::Manual);
    const TNotifyEvent complete = http.Events().OnRequestComplete;
    http.Events().OnRequestComplete = [&](TAdvHttp& h) {
        complete(h);
        done.Set();
    };
    http.SetURL(peer.Url("/zero"));
    EXPECT_TRUE(http.Execute(false));
    ASSERT_EQ(done.Wait(kBoundMs), WaitResult::Signalled);
    EXPECT_EQ(strays, std::vector<std::string>{});
    EXPECT_EQ(http.Response(), std::string("abc\0def", 7));
    EXPECT_EQ(log.Names(),
              "ResolvingName,NameResolved,ConnectingToServer,ConnectedToServer,SendingRequest,RequestSent,"
              "ReceivingResponse,ResponseReceived,DataAvailable,ClosingConnection,ConnectionClosed,RequestComplete");
    // The next request waits for the worker to end.
    done.Reset();
    EXPECT_TRUE(http.Execute(false));
    ASSERT_EQ(done.Wait(kBoundMs), WaitResult::Signalled);
}

TEST_F(AdvHttpAsyncTest, FailureComesAsAnEventNotAnException) {
    const std::string closedUrl = ClosedPortUrl("/");
    ASSERT_NE(closedUrl, "");
    TAdvHttp http;
    std::vector<std::string> strays;
    Event failed(ResetMode::Manual);
    http.Events().OnError = [&](TAdvHttp&) { failed.Set(); };
    WatchThreads(http, strays);
    http.SetURL(closedUrl);
    EXPECT_TRUE(http.Execute(false));
    ASSERT_EQ(failed.Wait(kBoundMs), WaitResult::Signalled);
    EXPECT_EQ(http.LastError(), ERROR_INTERNET_CANNOT_CONNECT);
    EXPECT_EQ(strays, std::vector<std::string>{});
}

TEST_F(AdvHttpAsyncTest, HandlerExceptionEndsTheWorkerAndIsLogged) {
    HttpPeer peer;
    ASSERT_NE(peer.Port(), 0) << peer.Report();
    SetLogDir(m_dir.string());
    SetLogLevel(1);
    {
        TAdvHttp http;
        EventLog log(http);
        Event thrown(ResetMode::Manual);
        http.Events().OnDataAvailable = [&](TAdvHttp&) {
            thrown.Set();
            throw std::runtime_error("handler failed");
        };
        http.SetURL(peer.Url("/status/200"));
        EXPECT_TRUE(http.Execute(false));
        ASSERT_EQ(thrown.Wait(kBoundMs), WaitResult::Signalled);
        EXPECT_EQ(log.Count("RequestComplete"), 0);
    }  // joins the worker
    SetLogLevel(0);
    const std::string all = ReadFolderBytes(m_dir);
    EXPECT_NE(all.find("HTTP request ended by an event handler: handler failed"), std::string::npos) << all;
}

TEST_F(AdvHttpAsyncTest, FreeingCancelsARunningRequest) {
    HttpPeer peer;
    ASSERT_NE(peer.Port(), 0) << peer.Report();
    auto http = std::make_unique<TAdvHttp>();
    EventLog log(*http);
    Event sent(ResetMode::Manual);
    http->Events().OnSendingRequest = [&](TAdvHttp&) { sent.Set(); };
    http->SetURL(peer.Url("/slow"));
    EXPECT_TRUE(http->Execute(false, 0, 50000));
    ASSERT_EQ(sent.Wait(kBoundMs), WaitResult::Signalled);
    EXPECT_TRUE(http->Busy());
    const auto before = log.Lines().size();
    http.reset();  // bounded by the transfer's progress checks, not by its time-out
    EXPECT_EQ(log.Lines().size(), before);
}

}  // namespace
}  // namespace orv
