// The server against real clients on 127.0.0.1: rlpr, the CUPS lpd backend and a python
// client for hostile cases. The test thread is the main thread and serves the jobs' events
// while it waits for a client.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Dispatcher.h"
#include "tests/printing/lpd/LpdTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

using namespace std::chrono_literals;
using test::LpdRecorder;
using test::SpoolFiles;

// Gives each test one TOrvLPD with a spool folder of its own. A test sets what it needs, calls
// SetActive(true), runs a client, and calls AwaitJobs() before it looks at events or files, since
// a client can end before the server has finished its job.
class LpdServer : public ::testing::Test {
protected:
    void SetUp() override {
        Dispatcher::ClaimMainThread();
        // Port 0 lets the system pick a free port; the real number comes from BoundPort() once the
        // server is active.
        m_lpd.SetPort(0);
        m_lpd.SetSpoolDir(Dir());
        m_lpd.SetDeleteFileAfterPrint(ldNo);
        m_lpd.SetEbcdic(false);
        m_lpd.DefaultQueue();
    }
    std::string Dir() const { return m_folder.Path().string(); }

    // Runs argv to its end (bounded) in a helper thread, serving the main thread meanwhile;
    // gives its output.
    std::string RunClient(const std::vector<std::string>& argv, std::chrono::milliseconds limit = 30s) {
        ChildProcess child(argv);
        EXPECT_TRUE(child.Started()) << argv[0];
        std::atomic<bool> done{false};
        bool exited = false;
        // Wait() blocks, so it runs beside the test thread, which has to go on serving events: a
        // job whose event is not served could not go on to answer the client, and the client would
        // run into the limit.
        std::thread waiter([&] {
            exited = child.Wait(limit);
            done = true;
        });
        while (!done) {
            Dispatcher::ProcessPending();
            std::this_thread::sleep_for(1ms);
        }
        // exited is a plain bool, so it is read only after join(); done is the flag that both
        // threads touch while they run.
        waiter.join();
        EXPECT_TRUE(exited) << argv[0] << " did not end";
        EXPECT_EQ(0, child.ExitCode()) << argv[0] << ": " << child.Describe() << " " << child.Errors();
        return child.Output();
    }

    // Serves the main thread until no job runs.
    void AwaitJobs(std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_lpd.JobCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            Dispatcher::ProcessPending();
            std::this_thread::sleep_for(2ms);
        }
        // One more pass for calls queued between the loop's last pass and the count reaching zero.
        Dispatcher::ProcessPending();
        EXPECT_EQ(0u, m_lpd.JobCount());
    }

    // Puts the port before the caller's words: with port 40001, {"many", "50"} runs lpdclient.py
    // 40001 many 50. The server must be active by then, and the script has to exit with 0 even
    // where it is refused, as RunClient() checks the exit code.
    std::string Python(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"python3", std::string(ORV_SOURCE_DIR) + "/tests/support/lpdclient.py",
                                         std::to_string(m_lpd.BoundPort())};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunClient(argv);
    }

    std::string Document(const std::string& text) {
        const std::string path = (m_source.Path() / "document.txt").string();
        // The stream is a temporary that ends with this statement, so the text is flushed and the
        // file closed before a client opens it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::map<std::string, std::string> Spooled() {
        auto files = SpoolFiles(m_folder.Path());
        std::erase_if(files, [](const auto& file) { return file.first.rfind(".", 0) == 0; });
        return files;
    }

    TestFolder m_folder{"lpdspool"};
    TestFolder m_source{"lpdsource"};
    // Declared last and so destroyed first: jobs that are still ending find m_folder alive.
    TOrvLPD m_lpd;
};

// rlpr asks for a banner ("L"); the recorder's handler lets it print.
const std::vector<std::string> kJobEvents = {"Connect",  "StartControlFile", "ControlFile",   "EndControlFile",
                                             "StartDataFile", "DataFile", "EndDataFile", "PrintBanner",
                                             "PrintDocument", "Disconnect"};

// Cuts each entry at its first space, so "ControlFile @lp ..." gives "ControlFile". Queue names,
// contents and the "!" mark are lost; a comparison of names checks which events came and in what
// order.
std::vector<std::string> Names(const std::vector<std::string>& events) {
    std::vector<std::string> names;
    for (const auto& e : events) names.push_back(e.substr(0, e.find(' ')));
    return names;
}

// Takes the first name in map order that starts with dfA, so it suits a folder with one job. The
// fallback text makes a missing file show up in the failed comparison.
std::string DataFileOf(const std::map<std::string, std::string>& files) {
    for (const auto& [name, text] : files) {
        if (name.rfind("dfA", 0) == 0) return text;
    }
    return "(no data file)";
}

TEST_F(LpdServer, RlprSendsAJobThatIsSpooledByteForByte) {
    LpdRecorder recorder(m_lpd);
    m_lpd.SetActive(true);
    // CR LF, a bare LF and bytes outside printable ASCII would each give away a translation on the
    // way to the spool file.
    std::string text = "first line\r\nsecond \x01\x02\xFF line\n";
    text += std::string(20000, 'x');  // more than one block
    RunClient({"rlpr", "--no-bind", "-H", "127.0.0.1", "--port=" + std::to_string(m_lpd.BoundPort()), "-P", "lp",
               Document(text)});
    AwaitJobs();
    EXPECT_EQ(kJobEvents, Names(recorder.events));
    const auto files = Spooled();
    EXPECT_EQ(2u, files.size());
    // Compares with == inside EXPECT_TRUE so that a failure prints a size, to be held against the
    // 20028 bytes sent, and not two long texts.
    EXPECT_TRUE(text == DataFileOf(files)) << DataFileOf(files).size() << " bytes spooled";
}

TEST_F(LpdServer, TheCupsBackendSendsDataFirstWithABannerAndPostScript) {
    LpdRecorder recorder(m_lpd);
    m_lpd.SetActive(true);
    const std::string text = "%!PS\n/Courier findfont 12 scalefont setfont\nshowpage\n";
    ::setenv("DEVICE_URI",
             ("lpd://127.0.0.1:" + std::to_string(m_lpd.BoundPort()) +
              "/q?reserve=none&banner=on&order=data,control&format=o")
                 .c_str(),
             1);
    RunClient({"/usr/lib/cups/backend/lpd", "7", "alice", "title", "1", "", Document(text)});
    ::unsetenv("DEVICE_URI");
    AwaitJobs();
    // order=data,control in the URI turns the two files round, so the data file's three events
    // come before the control file's, unlike in kJobEvents.
    const std::vector<std::string> events = {"Connect", "StartDataFile", "DataFile", "EndDataFile", "StartControlFile",
                                             "ControlFile", "EndControlFile", "PrintBanner", "PrintDocument", "Disconnect"};
    EXPECT_EQ(events, Names(recorder.events));
    EXPECT_EQ(text, DataFileOf(Spooled()));
}

TEST_F(LpdServer, HostileClientsAreRefusedAndLeaveNothingBehind) {
    // Far below the default of 60000, so that the client that sends nothing is dropped while
    // RunClient() still waits for it.
    m_lpd.SetIdleTimeout(300);
    m_lpd.SetActive(true);
    EXPECT_EQ("acks 00 FF --\n", Python({"traversal"}));
    EXPECT_EQ("acks 00 FF --\n", Python({"oversized"}));
    EXPECT_EQ("closed\n", Python({"silent"}));
    EXPECT_EQ("acks 00 00\n", Python({"abort"}));
    AwaitJobs();
    EXPECT_TRUE(Spooled().empty());
    EXPECT_FALSE(std::filesystem::exists("/tmp/evil.LPD"));
}

TEST_F(LpdServer, ASlowClientAndFiftyAtOnceAreAllServed) {
    LpdRecorder recorder(m_lpd);
    m_lpd.SetActive(true);
    EXPECT_EQ("acks 00 00 00 00 00\n", Python({"slow"}));
    EXPECT_EQ("ok 50\n", Python({"many", "50"}));
    AwaitJobs();
    // One slow client and fifty at once make 51 jobs, each with a control file and a data file:
    // 102 files.
    EXPECT_EQ(2u * 51u, Spooled().size());
    EXPECT_EQ(9u * 51u, recorder.events.size()) << "eight events of receiving and PrintDocument";
    // Job 7 must hold its own text, which shows that jobs running side by side do not mix their
    // data.
    EXPECT_EQ("job 7\n", Spooled().at("dfA007many.LPD"));
}

TEST_F(LpdServer, ADisabledServerClosesAtOnceAndARefusedPeerIsNotServed) {
    LpdRecorder recorder(m_lpd);
    m_lpd.SetEnabled(false);
    m_lpd.SetActive(true);
    EXPECT_EQ("closed\n", Python({"silent"}));
    // Settings are refused while the server is active, so it stops before the next two changes.
    m_lpd.SetActive(false);
    m_lpd.SetEnabled(true);
    m_lpd.SetAllowedHosts({"10.0.0.0/8"});
    m_lpd.SetActive(true);
    EXPECT_EQ("closed\n", Python({"silent"}));
    AwaitJobs();
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(LpdServer, DestroyingTheServerWithJobsInFlightEndsThemWithoutHanging) {
    std::vector<int> clients;
    {
        // A server of its own in an inner block, so that its destructor runs at the closing brace
        // while the eight clients are still connected.
        TOrvLPD lpd;
        lpd.SetPort(0);
        lpd.SetSpoolDir(Dir());
        lpd.DefaultQueue();
        lpd.OnConnect = [](TOrvLPD&, bool&) {};
        lpd.SetActive(true);
        for (int i = 0; i < 8; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<std::uint16_t>(lpd.BoundPort()));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(0, ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to));
            // Announces a data file of 100 bytes but sends three, so the job stays waiting for the
            // other 97. The literal is split because "\x03100" would be read as one hex escape;
            // the send leaves out the closing zero.
            const char start[] = "\x02lp\n\x03" "100 dfA1h\nabc";
            ::send(fd, start, sizeof start - 1, 0);
            clients.push_back(fd);
        }
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // Waits until all eight jobs exist; otherwise the server could be destroyed before it has
        // taken the connections.
        while (lpd.JobCount() < 8 && std::chrono::steady_clock::now() < deadline) {
            Dispatcher::ProcessPending();
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(8u, lpd.JobCount());
        const auto started = std::chrono::steady_clock::now();
        SCOPED_TRACE("destroying");
        static_cast<void>(started);
    }
    for (const int fd : clients) {
        char byte = 0;
        // Ends on 0 or an error, thus when the server has let go of the connection; a socket left
        // open would block here.
        while (::recv(fd, &byte, 1, 0) > 0) {
        }
        ::close(fd);
    }
    EXPECT_TRUE(Spooled().empty()) << "partial files are removed";
}

}  // namespace
}  // namespace orv
