// The trace server with real clients over TCP: the Python client of tests/support, socat and
// plain sockets. Every component of the test process shares the one server.
#include "automation/OrvTrace.h"
#include "automation/TraceServer.h"
#include "engine/base/OrvExceptions.h"
#include "tests/automation/TraceTestSupport.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/FakeSession.h"
#include "tests/support/LoopbackClient.h"
#include "tests/support/NetPeers.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace orv {
namespace {

using test::FileBytes;
using test::Hex;
using test::TraceClient;

std::string ListOf(const std::string& name) { return "06 12 " + Hex(std::string_view(name)); }

std::string TraceNameOf(const std::string& fileName) { return std::filesystem::path(fileName).stem().string(); }

class TraceServerTest : public MainThreadTest {
protected:
    void SetUp() override {
        MainThreadTest::SetUp();
        folder = std::make_unique<TestFolder>("traceserver");
        port = peers::FreePort();
        trace = MakeTrace();
        trace->SetPort(port);
        trace->SetActive(true);
    }
    void TearDown() override {
        other.reset();
        trace.reset();
        folder.reset();
        MainThreadTest::TearDown();
    }
    std::unique_ptr<TOrvTrace> MakeTrace() {
        auto made = std::make_unique<TOrvTrace>();
        made->SetDirectory(folder->Path().string());
        return made;
    }
    // Writes count records "r<i>" and answers the trace's name.
    std::string WriteRecords(TOrvTrace& to, int count, int first = 0) {
        for (int i = first; i < first + count; ++i) to.Trace("r" + std::to_string(i));
        return TraceNameOf(to.CurrentFileName());
    }
    std::vector<std::string> FileRecordsHex(TOrvTrace& of) {
        std::vector<std::string> hex;
        const auto file = FileBytes(of.CurrentFileName());
        for (const auto record : SplitTraceFile(file)) hex.push_back("RECORD " + Hex(record));
        return hex;
    }

    std::unique_ptr<TestFolder> folder;
    std::uint16_t port = 0;
    std::unique_ptr<TOrvTrace> trace;
    std::unique_ptr<TOrvTrace> other;
};

TEST_F(TraceServerTest, AClientOfAnEmptyServerGetsTheSixByteList) {
    ASSERT_TRUE(trace->Active());
    LoopbackClient client(port);
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ("02 00 00 00 01 00", Hex(client.Read(6)));
}

TEST_F(TraceServerTest, SocatSeesTheListAndTheFirstRecord) {
    const std::string name = WriteRecords(*trace, 1);
    const int input = ChildProcess::TemporaryFileWith(name + "\r\n");
    ChildProcess socat({"socat", "-t", "5", "STDIO", "TCP:127.0.0.1:" + std::to_string(port)}, input);
    ::close(input);
    ASSERT_TRUE(socat.Wait(std::chrono::seconds(20))) << socat.Errors();
    const std::string out = socat.Output();
    const auto file = FileBytes(trace->CurrentFileName());
    const auto record = SplitTraceFile(file).at(0);
    // The list (start date and time vary), then the record as stored.
    const std::string hex = Hex(std::string_view(out));
    EXPECT_TRUE(hex.find(ListOf(name) + " 02 00 02 00 00") != std::string::npos) << hex;
    EXPECT_TRUE(hex.ends_with(Hex(record))) << hex;
}

TEST_F(TraceServerTest, AClientJoiningAfterTenRecordsGetsTheTenThenTheLiveOnes) {
    const std::string name = WriteRecords(*trace, 10);
    TraceClient client(port, {"--name", name, "--records", "12"});
    const auto list = client.Until("LIST");
    ASSERT_TRUE(list) << client.Errors();
    EXPECT_TRUE(list->ends_with(ListOf(name) + " 02 00 02 00 00")) << *list;
    std::vector<std::string> got;
    for (int i = 0; i < 10; ++i) got.push_back(client.Line().value_or("none"));
    WriteRecords(*trace, 2, 10);
    for (int i = 0; i < 2; ++i) got.push_back(client.Line().value_or("none"));
    EXPECT_EQ(FileRecordsHex(*trace), got);
    EXPECT_TRUE(client.Ended()) << client.Errors();
}

TEST_F(TraceServerTest, TheNameSelectsWithCrLfAndInAnyCase) {
    const std::string name = WriteRecords(*trace, 1);
    TraceClient client(port, {"--name", name, "--crlf", "--records", "1"});
    client.Until("LIST");
    EXPECT_EQ(FileRecordsHex(*trace).at(0), client.Line().value_or("none"));

    // Stamped names are digits; the case rule is seen on a name with letters.
    TTraceServer server(0, kDefaultTraceServerAddress);
    auto info = std::make_shared<TTraceInfo>(folder->Path().string() + "/", "Trace_AbC", 1, TraceTimeStamp{},
                                             nullptr);
    server.AddTrace(info);
    EXPECT_EQ(info, server.FindTrace("trace_abc_01"));
    EXPECT_EQ(info, server.FindTrace("TRACE_ABC_01"));
    EXPECT_EQ(nullptr, server.FindTrace("trace_abc_0"));
}

TEST_F(TraceServerTest, AnUnknownOrEmptyNameGetsTheListAgain) {
    const std::string name = WriteRecords(*trace, 1);
    TraceClient client(port, {"--name", "nosuch", "--name", "", "--name", name, "--records", "1"});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(client.Line().value_or("").starts_with("LIST")) << i;
    EXPECT_EQ(FileRecordsHex(*trace).at(0), client.Line().value_or("none"));
}

TEST_F(TraceServerTest, TwoClientsEachGetEveryRecord) {
    const std::string name = WriteRecords(*trace, 3);
    TraceClient first(port, {"--name", name, "--records", "5"});
    TraceClient second(port, {"--name", name, "--records", "5"});
    std::vector<std::string> a, b;
    first.Until("LIST");
    second.Until("LIST");
    for (int i = 0; i < 3; ++i) {
        a.push_back(first.Line().value_or("none"));
        b.push_back(second.Line().value_or("none"));
    }
    WriteRecords(*trace, 2, 3);
    for (int i = 0; i < 2; ++i) {
        a.push_back(first.Line().value_or("none"));
        b.push_back(second.Line().value_or("none"));
    }
    EXPECT_EQ(FileRecordsHex(*trace), a);
    EXPECT_EQ(FileRecordsHex(*trace), b);
}

TEST_F(TraceServerTest, ADisconnectSendsTheRestThenCloses) {
    auto session = TOrvComApi::Make<test::TFakeSession>();
    trace->SetOrvCom(session.get());
    const std::string name = WriteRecords(*trace, 1);
    TraceClient client(port, {"--name", name});
    client.Until("LIST");
    ASSERT_TRUE(client.Line().value_or("").starts_with("RECORD"));
    const std::string file = trace->CurrentFileName();
    trace->SetPurgeTraceFiles(false);
    session->NotifyEvent(ceSessionDisconnected);
    std::vector<std::string> rest;
    for (auto line = client.Line(); line && *line != "CLOSED"; line = client.Line()) rest.push_back(*line);
    EXPECT_EQ(2u, rest.size());  // OnDisconnect and the connection name
    EXPECT_TRUE(client.Ended()) << client.Errors();
    trace->SetOrvCom(nullptr);
}

TEST_F(TraceServerTest, ABusyPortIsReportedAndLeavesTheServerStopped) {
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(0, ::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, ::listen(holder, 1));
    ASSERT_EQ(0, ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length));
    const int busy = ntohs(address.sin_port);

    trace->SetPort(busy);
    EXPECT_FALSE(trace->Active());
    try {
        trace->SetActive(true);
        ADD_FAILURE() << "no error";
    } catch (const EOrvException& e) {
        EXPECT_EQ("Can't start trace server. Port " + std::to_string(busy) + " is busy.", std::string(e.what()));
    }
    EXPECT_FALSE(trace->Active());
    ::close(holder);
}

TEST_F(TraceServerTest, DeactivationClosesTheClientsForEveryComponent) {
    other = MakeTrace();
    EXPECT_TRUE(other->Active());  // the server's state, for every component
    EXPECT_EQ(port, other->Port());
    LoopbackClient client(port);
    ASSERT_EQ("02 00 00 00 01 00", Hex(client.Read(6)));
    other->SetActive(false);
    EXPECT_TRUE(client.ReadsEnd());
    EXPECT_FALSE(trace->Active());
}

TEST_F(TraceServerTest, APortChangeStopsTheServerUntilActivatedAndZeroFreesIt) {
    const std::uint16_t moved = peers::FreePort();
    trace->SetPort(moved);
    EXPECT_FALSE(trace->Active());
    EXPECT_EQ(moved, trace->Port());
    trace->SetActive(true);
    LoopbackClient client(moved);
    EXPECT_EQ("02 00 00 00 01 00", Hex(client.Read(6)));
    trace->SetPort(0);
    EXPECT_TRUE(client.ReadsEnd());
    EXPECT_EQ(0, trace->Port());
    EXPECT_TRUE(trace->Active());  // the component's own value again, with no server
    trace->SetActive(true);  // files and the event manager
    EXPECT_NE("", trace->CurrentFileName());
}

TEST_F(TraceServerTest, CallsRunWhileTheServerStopsMayUseTheTrace) {
    // Stopping waits for the server's threads; on the main thread that wait runs the queued
    // calls, such as a session notification that writes a record.
    struct Case {
        const char* name;
        void (*stop)(TOrvTrace&, std::uint16_t moved);
    };
    const Case kCases[] = {
        {"deactivation", [](TOrvTrace& t, std::uint16_t) { t.SetActive(false); }},
        {"port change", [](TOrvTrace& t, std::uint16_t moved) { t.SetPort(moved); }},
        {"port 0", [](TOrvTrace& t, std::uint16_t) { t.SetPort(0); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        trace->SetActive(true);
        LoopbackClient client(static_cast<std::uint16_t>(trace->Port()));
        ASSERT_EQ("02 00 00 00 01 00", Hex(client.Read(6)));
        bool ran = false;
        Dispatcher::Post([&] {
            trace->Trace("late");
            TOrvTrace::ServedClients();
            ran = true;
        });
        c.stop(*trace, peers::FreePort());
        Dispatcher::ProcessPending();
        EXPECT_TRUE(ran);
        EXPECT_TRUE(client.ReadsEnd());
    }
}

TEST_F(TraceServerTest, ASecondComponentsFilesAreListedAndNotMirrored) {
    test::TraceMessages messages;
    other = MakeTrace();
    other->SetActive(true);  // its own port 0: the server stays where it is
    EXPECT_EQ(port, other->Port());
    EXPECT_EQ("", other->CurrentFileName());  // with a server, no file before the first record
    const std::string name = WriteRecords(*other, 1);
    EXPECT_FALSE(name.empty());
    TraceClient client(port, {});
    const auto list = client.Until("LIST");
    ASSERT_TRUE(list) << client.Errors();
    EXPECT_NE(std::string::npos, list->find(ListOf(name)));
    EXPECT_TRUE(messages.Seen().empty());
}

TEST_F(TraceServerTest, DeactivationDeletesTheReleasedFilesWhenPurging) {
    struct Case {
        bool purge;
        bool kept;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        trace->SetPurgeTraceFiles(c.purge);
        trace->SetActive(true);
        WriteRecords(*trace, 1);
        const std::string file = trace->CurrentFileName();
        ASSERT_TRUE(std::filesystem::exists(file));
        trace->SetActive(false);
        EXPECT_EQ(c.kept, std::filesystem::exists(file)) << c.purge;
    }
}

TEST_F(TraceServerTest, TheClientBeyondTheLimitIsClosed) {
    std::vector<std::unique_ptr<LoopbackClient>> clients;
    for (int i = 0; i < TTraceServer::kMaxTraceClients; ++i) {
        clients.push_back(std::make_unique<LoopbackClient>(port));
        ASSERT_EQ("02 00 00 00 01 00", Hex(clients.back()->Read(6))) << i;
    }
    EXPECT_EQ(static_cast<std::size_t>(TTraceServer::kMaxTraceClients), TOrvTrace::ServedClients());
    LoopbackClient extra(port);
    ASSERT_TRUE(extra.Connected());
    EXPECT_TRUE(extra.ReadsEnd());
    clients.pop_back();  // a place comes free once the server notices
    // Bounded by time, not by attempts: on a loaded machine the server's client thread may
    // take a while to see the close, and refused attempts end at once.
    bool served = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!served && std::chrono::steady_clock::now() < deadline) {
        LoopbackClient next(port);
        served = Hex(next.Read(6)) == "02 00 00 00 01 00";
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(served);
}

TEST(TraceServerAddress, TheSettingNamesTheAddressElseLoopback) {
    TestFolder folder("traceaddress");
    const std::string ini = folder.Path("Telnet.ini");
    EXPECT_EQ("127.0.0.1", TraceServerAddressSetting(ini, "orvlib"));
    peers::WriteText(ini, "[orvlib]\r\nLogLevel=1\r\nTraceServerAddress=0.0.0.0\r\n");
    EXPECT_EQ("0.0.0.0", TraceServerAddressSetting(ini, "orvlib"));
    EXPECT_EQ("127.0.0.1", TraceServerAddressSetting(ini, "other"));
}

}  // namespace
}  // namespace orv
