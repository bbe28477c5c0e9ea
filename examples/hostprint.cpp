// hostprint: a printer session as a printer daemon runs it. It connects to a TN3270E
// server as a 3287 printer LU (or, with --type 3812, to a TN5250 host as a 3812 printer),
// prints each job the host sends (on a printer, or as a PDF into a folder) and writes the
// job's text and then where it went to standard output.
//
//     hostprint [--type 3287|3812] [--printer NAME | --folder DIR] [--jobs N] [--timeout MS]
//               (TARGET | --profile FILE NAME)
//
// TARGET is HOST[:PORT] or a connection string ("host;DEV=PRT1;PORT=2323"). It ends after N
// jobs (without --jobs: when the host closes), or at the time-out (default 60000 ms, 0 for
// none). Exit codes: 0 done, 1 a failure (the session's error text on standard error), 2 the
// time-out came first, 3 usage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <algorithm>
#include <atomic>
#include <utility>
#include <mutex>
#include <string>

#include "examples/ExampleSession.h"
#include "platform/AnsiText.h"
#include "platform/Event.h"
#include "printing/PrinterObjects.h"
#include "printing/tn3287/Orv3287.h"
#include "printing/tn3812/Orv3812.h"

namespace {

using namespace orv;

struct Options {
    std::string type = "3287";
    std::string printer;
    std::string folder;
    int jobs = 0;  // 0: until the host closes
    int timeoutMs = 60000;
    std::string target;
    std::string profileFile;
    std::string profileName;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: hostprint [--type 3287|3812] [--printer NAME | --folder DIR] [--jobs N] [--timeout MS] "
                 "(TARGET | --profile FILE NAME)\n");
    return 3;
}

bool ParseCount(const char* text, int& value) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || n < 0 || n > 1000000000) return false;
    value = static_cast<int>(n);
    return true;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--type" && hasValue) {
            options.type = argv[++i];
            if (options.type != "3287" && options.type != "3812") return false;
        } else if (arg == "--printer" && hasValue) {
            options.printer = argv[++i];
        } else if (arg == "--folder" && hasValue) {
            options.folder = argv[++i];
        } else if (arg == "--jobs" && hasValue) {
            if (!ParseCount(argv[++i], options.jobs) || options.jobs == 0) return false;
        } else if (arg == "--timeout" && hasValue) {
            if (!ParseCount(argv[++i], options.timeoutMs)) return false;
        } else if (arg == "--profile" && i + 2 < argc) {
            options.profileFile = argv[++i];
            options.profileName = argv[++i];
        } else if (!arg.starts_with("--") && options.target.empty()) {
            options.target = arg;
        } else {
            return false;
        }
    }
    if (!options.printer.empty() && !options.folder.empty()) return false;
    return options.target.empty() != options.profileFile.empty();
}

// What the session's handlers hand to the main loop; they may run in the reader thread.
class JobLog {
public:
    struct Job {
        std::string text;
        std::string output;
    };

    void AddText(const std::string& text) {
        std::scoped_lock lock(m_lock);
        m_text += text;
    }
    void EndJob(std::string output) {
        {
            std::scoped_lock lock(m_lock);
            m_done.push_back({std::move(m_text), std::move(output)});
            m_text.clear();
        }
        m_changed.Set();
    }
    void End() {
        m_ended = true;
        m_changed.Set();
    }
    bool Ended() const { return m_ended.load(); }
    std::deque<Job> Take() {
        std::scoped_lock lock(m_lock);
        return std::exchange(m_done, {});
    }
    void Wait(int timeoutMs) { m_changed.Wait(timeoutMs); }

private:
    std::mutex m_lock;
    std::string m_text;
    std::deque<Job> m_done;
    std::atomic<bool> m_ended{false};
    Event m_changed{ResetMode::Auto};
};

template <class Session>
std::unique_ptr<Session> OpenPrinter(const Options& options, std::unique_ptr<TOrvProfiles>& store) {
    auto session = TOrvComApi::Make<Session>();
    if (options.profileFile.empty()) {
        if (!examples::ApplyTarget(*session, options.target)) return nullptr;
        return session;
    }
    if (!examples::CheckStore("hostprint", options.profileFile)) return nullptr;
    store = examples::OpenStore(options.profileFile);
    session->SetOrvProfiles(store.get());
    if (!examples::HasProfile(*store, *session, options.profileName, options.type.c_str())) {
        std::fprintf(stderr, "hostprint: no %s profile \"%s\" in %s\n", options.type.c_str(), options.profileName.c_str(),
                     options.profileFile.c_str());
        return nullptr;
    }
    session->LoadProfile(options.profileName, {});
    return session;
}

template <class Session>
bool SetUpPrinter(Session& session, const Options& options) {
    TOrvPrinter& printer = session.Printer();
    if (!options.printer.empty()) {
        printer.SetPrinterName(options.printer);
        if (printer.PrinterObject().SelectedPrinter() != options.printer) {
            std::fprintf(stderr, "hostprint: no printer \"%s\"\n", options.printer.c_str());
            return false;
        }
    }
    printer.SetOutputFolder(options.folder);
    session.SetSendToPrinter(true);
    return true;
}

template <class Session>
int Run(const Options& options) {
    // Before the session: its reader thread may still report the disconnect to the log while
    // the session goes, so the log must outlive it.
    JobLog log;
    std::unique_ptr<TOrvProfiles> store;
    auto session = OpenPrinter<Session>(options, store);
    if (!session) return options.profileFile.empty() ? Usage() : 1;
    if (!SetUpPrinter(*session, options)) return 1;

    session->SetOnDataAvailable([&log](TOrvComApi& sender) { log.AddText(static_cast<Session&>(sender).Text()); });
    session->SetOnEndDocument([&log](TOrvComApi& sender) {
        TOrvPrinter& printer = static_cast<Session&>(sender).Printer();
        log.EndJob(printer.OutputFolder().empty() ? "printer " + printer.PrinterObject().SelectedPrinter()
                                                  : printer.LastOutputFile());
    });
    session->OnConnectionFail = [&log](TOrvComApi&) { log.End(); };
    session->OnDisconnect = [&log](TOrvComApi&) { log.End(); };
    session->Connect();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
    int printed = 0;
    for (;;) {
        // Read before the jobs are taken: a job the host finished before it closed is printed.
        const bool ended = log.Ended();
        for (const JobLog::Job& job : log.Take()) {
            std::fputs(AnsiToUtf8(job.text).c_str(), stdout);
            std::printf("%s\n", job.output.c_str());
            std::fflush(stdout);
            ++printed;
        }
        if (options.jobs > 0 && printed >= options.jobs) break;
        if (ended) {
            if (options.jobs == 0 && printed > 0) break;
            const std::string error = session->LastErrMsg();
            std::fprintf(stderr, "hostprint: %s\n", error.empty() ? "the host closed the connection" : error.c_str());
            return 1;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (options.timeoutMs > 0 && left.count() <= 0) {
            std::fprintf(stderr, "hostprint: time-out after %d job(s)\n", printed);
            return options.jobs == 0 && printed > 0 ? 0 : 2;
        }
        log.Wait(options.timeoutMs > 0 ? static_cast<int>(std::min<long long>(left.count(), 1000)) : 1000);
    }
    session->Disconnect();
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) return Usage();
    // Qt comes with the printer, which draws the pages offscreen; the program links none.
    InstallQtPrintDevicesOnDemand();
    return options.type == "3812" ? Run<TOrv3812>(options) : Run<TOrv3287>(options);
}
