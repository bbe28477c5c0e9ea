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
// time-out came first, 3 usage (kept apart from the time-out for the daemons that run it).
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
#include "examples/ProgramOptions.h"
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

// Status 3 for a usage error: 2 is the time-out's.
const examples::ProgramOptions kOptions{
    .name = "hostprint",
    .operands = "(TARGET | --profile FILE NAME)",
    .about = "A printer session: prints each job the host sends and writes its text, then where it went.\n"
             "TARGET is HOST[:PORT] or a connection string (\"host;DEV=PRT1;PORT=2323\").",
    .options = {
        {"--type", "3287|3812", "a 3287 printer on TN3270E (the default) or a 3812 printer on TN5250"},
        {"--profile", "FILE NAME", "loads the printer profile NAME of the profile store FILE instead of a TARGET"},
        {"--printer", "NAME", "prints on the printer NAME (the default printer without it)"},
        {"--folder", "DIR", "writes each job as a PDF into DIR instead of printing it"},
        {"--jobs", "N", "ends after N jobs (without it: when the host closes)"},
        {"--timeout", "MS", "ends at the time-out, with status 2 before the jobs are done (60000, 0 for none)"},
    },
    .usageStatus = 3,
};

// The options of line; the reason, when they do not go together or a value is wrong.
std::optional<std::string> ReadOptions(const examples::CommandLine& line, Options& options) {
    for (const examples::GivenOption& given : line.options) {
        const std::string& name = given.name;
        const std::string& value = given.values.empty() ? name : given.values.front();
        if (name == "--type") {
            if (value != "3287" && value != "3812") return "--type takes 3287 or 3812, not \"" + value + "\"";
            options.type = value;
        }
        if (name == "--printer") options.printer = value;
        if (name == "--folder") options.folder = value;
        if (name == "--jobs") {
            if (auto why = examples::ReadNumber(given, 1, 1000000000, options.jobs)) return why;
        }
        if (name == "--timeout") {
            if (auto why = examples::ReadNumber(given, 0, 1000000000, options.timeoutMs)) return why;
        }
    }
    if (!options.printer.empty() && !options.folder.empty()) return std::string("one of --printer and --folder");
    return examples::ReadTarget(line, options.target, options.profileFile, options.profileName);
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
    if (!session) {
        if (!options.profileFile.empty()) return 1;
        return examples::RefuseTarget(kOptions, options.target);
    }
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
    int status = 0;
    const auto read = kOptions.Read(argc, argv, status, ReadOptions);
    if (!read) return status;
    const Options& options = *read;
    // Qt comes with the printer, which draws the pages offscreen; the program links none.
    InstallQtPrintDevicesOnDemand();
    return options.type == "3812" ? Run<TOrv3812>(options) : Run<TOrv3287>(options);
}
