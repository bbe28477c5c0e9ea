#pragma once
// A private CUPS scheduler for one test (tests/support/cupspeer.py): its own server root in
// a test folder, on 127.0.0.1 at a free port, file devices allowed. With queues, "Capture"
// is the default, a raw queue that keeps every job as a file; "PostScript" and "Pcl" stand
// beside it (NoDefault: the same queues, none of them the default). Without queues the
// scheduler runs with no printer at all. Given an lpd device URI,
// the raw queue "Forward" sends its jobs there through CUPS's lpd backend. The process's CUPS
// calls go to it (CUPS_SERVER) while the object lives; the destructor stops the scheduler.
//
// A missing CUPS fails the test (Started() is false and Problem() says why), never skips it.
// Header-only; link libcups.
#include <cups/cups.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolder.h"

namespace orv::test {

class CupsPeer final {
public:
    enum class Queues { Standard, None, NoDefault };

    explicit CupsPeer(Queues queues = Queues::Standard, const std::string& lpdDevice = {}) {
        using namespace std::chrono_literals;
        std::vector<std::string> argv{"python3", std::string(ORV_SOURCE_DIR) + "/tests/support/cupspeer.py"};
        if (queues == Queues::None) argv.emplace_back("--no-queues");
        if (queues == Queues::NoDefault) argv.emplace_back("--no-default");
        if (!lpdDevice.empty()) argv.insert(argv.end(), {"--lpd", lpdDevice});
        argv.push_back(m_folder.Path().string());
        m_peer = std::make_unique<ChildProcess>(argv);
        const auto line = m_peer->ReadLine(60s);
        if (!line || !line->starts_with("PORT ")) {
            m_problem = "the private CUPS did not start: " + m_peer->Describe() + m_peer->Errors();
            return;
        }
        const char* before = std::getenv("CUPS_SERVER");
        if (before != nullptr) m_serverBefore = before;
        ::setenv("CUPS_SERVER", ("127.0.0.1:" + line->substr(5)).c_str(), 1);
        cupsSetServer(nullptr);  // libcups keeps the first server it saw
        m_started = true;
    }

    ~CupsPeer() {
        using namespace std::chrono_literals;
        if (m_peer) m_peer->Terminate(20s);
        if (m_serverBefore) {
            ::setenv("CUPS_SERVER", m_serverBefore->c_str(), 1);
        } else {
            ::unsetenv("CUPS_SERVER");
        }
        cupsSetServer(nullptr);
    }
    CupsPeer(const CupsPeer&) = delete;
    CupsPeer& operator=(const CupsPeer&) = delete;

    bool Started() const { return m_started; }
    const std::string& Problem() const { return m_problem; }
    ChildProcess& Process() { return *m_peer; }

    // The bytes of the first job the queue's device received; waits up to 30 s for it.
    std::optional<std::string> Received(const std::string& queue) const {
        using namespace std::chrono_literals;
        const auto folder = m_folder.Path() / "out" / queue;
        for (auto deadline = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < deadline;) {
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
                if (!entry.path().filename().string().starts_with("job-")) continue;
                std::ifstream in(entry.path(), std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {});
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

    // Every job the scheduler holds or held, on any queue.
    int JobCount() const {
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
        cupsFreeJobs(count, jobs);
        return count;
    }

private:
    TestFolder m_folder{"cups-peer"};
    std::unique_ptr<ChildProcess> m_peer;
    std::optional<std::string> m_serverBefore;
    std::string m_problem;
    bool m_started = false;
};

}  // namespace orv::test
