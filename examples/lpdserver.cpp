// lpdserver: an LPD print server on the command line. Prints every event and, when a job
// ends, its spool files' paths and sizes and where its document went. Without a settings
// file the spool files are kept (a settings file brings its own delete rule). The default
// queue prints on the CUPS printer NAME, or as a file per document (PDF, or the PostScript
// as sent) into DIR; without either, on the default printer. Runs until interrupted.
//
//   lpdserver [--port N] [--settings FILE] [--spool DIR] [--allow ADDR]...
//             [--idle-timeout S] [--ebcdic on|off] [--printer NAME | --folder DIR]
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "examples/NamedFile.h"
#include "examples/ProgramOptions.h"
#include "platform/Dispatcher.h"
#include "platform/Event.h"
#include "printing/lpd/OrvLPD.h"
#include "printing/lpd/OrvLPDJob.h"
#include "printing/PrinterObjects.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

const orv::examples::ProgramOptions kOptions{
    .name = "lpdserver",
    .operands = "",
    .about = "An LPD print server: prints every event and, when a job ends, its spool files and where its\n"
             "document went. Runs until interrupted.",
    .options = {
        {"--port", "N", "the port to listen on (515; 0 picks a free one)"},
        {"--settings", "FILE", "the server's settings file, with its queues and delete rule"},
        {"--spool", "DIR", "the spool folder"},
        {"--allow", "ADDR", "takes jobs from ADDR only; again for more"},
        {"--idle-timeout", "S", "ends a connection idle for S seconds"},
        {"--ebcdic", "on|off", "whether the default queue converts EBCDIC SCS to text"},
        {"--printer", "NAME", "the default queue prints on the printer NAME (the default printer without it)"},
        {"--folder", "DIR", "the default queue writes each document as a file into DIR instead"},
    },
};

struct Options {
    std::vector<std::string> allowed;
    std::string settings, spool, ebcdic, printerName, folder;
    int port = orv::TOrvLPD::kDefaultPort;
    int idleSeconds = -1;
};

// The options of line; the reason, when they do not go together or a value is wrong.
std::optional<std::string> ReadOptions(const orv::examples::CommandLine& line, Options& options) {
    for (const orv::examples::GivenOption& given : line.options) {
        const std::string& name = given.name;
        const std::string& value = given.values.front();
        if (name == "--port") {
            if (auto why = orv::examples::ReadNumber(given, 0, 65535, options.port)) return why;
        }
        if (name == "--idle-timeout") {
            // Bounded so that its milliseconds fit the server's int.
            if (auto why = orv::examples::ReadNumber(given, 0, 2000000, options.idleSeconds)) return why;
        }
        if (name == "--settings") options.settings = value;
        if (name == "--spool") options.spool = value;
        if (name == "--allow") options.allowed.push_back(value);
        if (name == "--printer") options.printerName = value;
        if (name == "--folder") options.folder = value;
        if (name == "--ebcdic") {
            if (value != "on" && value != "off") return "--ebcdic takes on or off, not \"" + value + "\"";
            options.ebcdic = value;
        }
    }
    if (!line.operands.empty()) return "no operands, not \"" + line.operands.front() + "\"";
    if (!options.printerName.empty() && !options.folder.empty()) return std::string("one of --printer and --folder");
    return std::nullopt;
}

orv::TOrvLPDJob* CurrentJob(orv::TOrvLPD& lpd) {
    auto* queue = lpd.CurrentQueue();
    return queue ? queue->CurrentJob() : nullptr;
}

std::string Where(orv::TOrvLPD& lpd) {
    auto* queue = lpd.CurrentQueue();
    auto* job = CurrentJob(lpd);
    return " queue=" + (queue ? queue->Name() : std::string("?")) + " requested=" + (job ? job->QueueName() : "?");
}

void Print(const std::string& line) { std::cout << line << std::endl; }

void PrintSpoolFile(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    Print("spool file " + path + " " + (error ? std::string("missing") : std::to_string(size) + " bytes"));
}

// Where the current job's document went, once it printed.
void PrintOutput(orv::TOrvLPD& lpd, orv::TOrvLPDJob& job) {
    auto* queue = lpd.CurrentQueue();
    if (!queue || !job.HasBeenPrinted()) return;
    auto& printer = queue->Printer();
    if (printer.OutputFolder().empty()) {
        Print("printed on " + printer.PrinterObject().SelectedPrinter());
    } else if (!printer.LastOutputFile().empty()) {
        Print("document " + printer.LastOutputFile());
    }
}

void WireEvents(orv::TOrvLPD& lpd) {
    auto cancelEvent = [](const char* name) {
        return [name](orv::TOrvLPD& sender, bool&) { Print(std::string(name) + Where(sender)); };
    };
    lpd.OnConnect = cancelEvent("OnConnect");
    lpd.OnPrintBanner = [](orv::TOrvLPD& sender, bool& cancel) {
        Print(std::string("OnPrintBanner") + Where(sender) + (cancel ? " (not printed)" : ""));
    };
    lpd.OnPrintDocument = [](orv::TOrvLPD& sender, bool& cancel) {
        Print(std::string("OnPrintDocument") + Where(sender) + (cancel ? " (not printed)" : ""));
    };
    lpd.OnStartControlFile = cancelEvent("OnStartControlFile");
    lpd.OnStartDataFile = cancelEvent("OnStartDataFile");
    auto receiveEvent = [](const char* name) {
        return [name](orv::TOrvLPD& sender, const std::uint8_t*, int size, bool last) {
            Print(std::string(name) + Where(sender) + " bytes=" + std::to_string(size) + (last ? " last" : ""));
        };
    };
    lpd.OnReceiveControlFile = receiveEvent("OnReceiveControlFile");
    lpd.OnReceiveDataFile = receiveEvent("OnReceiveDataFile");
    lpd.OnEndControlFile = [](orv::TOrvLPD& sender) {
        Print("OnEndControlFile" + Where(sender));
        if (auto* job = CurrentJob(sender)) {
            Print("  host=" + job->HostName() + " user=" + job->UserName() + " job=" + job->BannerName() +
                  " source=" + job->SourceFileName());
        }
    };
    lpd.OnEndDataFile = [](orv::TOrvLPD& sender) { Print("OnEndDataFile" + Where(sender)); };
    lpd.OnDisconnect = [](orv::TOrvLPD& sender) {
        Print("OnDisconnect" + Where(sender));
        auto* job = CurrentJob(sender);
        if (!job) return;
        if (!job->ControlFileName().empty()) PrintSpoolFile(job->ControlFileName());
        if (!job->DataFileName().empty()) PrintSpoolFile(job->DataFileName());
        PrintOutput(sender, *job);
    };
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    const auto options = kOptions.Read(argc, argv, status, ReadOptions);
    if (!options) return status;
    orv::Dispatcher::SetMainThread();
    // Qt comes with the first printer, here on the main thread, and draws the pages offscreen.
    orv::InstallQtPrintDevicesOnDemand();  // before the server makes its queues' printers
    orv::TOrvLPD lpd;
    try {
        if (options->settings.empty()) {
            lpd.SetDeleteFileAfterPrint(orv::ldNo);
        } else {
            if (!orv::examples::CheckNamedFile("lpdserver", options->settings)) return 1;
            lpd.LoadFromFile(options->settings);
        }
        lpd.SetPort(options->port);
        if (!options->spool.empty()) lpd.SetSpoolDir(options->spool);
        if (!options->allowed.empty()) lpd.SetAllowedHosts(options->allowed);
        if (options->idleSeconds >= 0) lpd.SetIdleTimeout(options->idleSeconds * 1000);
        auto& queue = lpd.DefaultQueue();
        if (!options->ebcdic.empty()) queue.SetEbcdic(options->ebcdic == "on");
        auto& printer = queue.Printer();
        if (!options->printerName.empty()) {
            printer.SetPrinterName(options->printerName);
            if (printer.PrinterObject().SelectedPrinter() != options->printerName) {
                std::cerr << "lpdserver: no printer \"" << options->printerName << "\"\n";
                return 1;
            }
        }
        if (!options->folder.empty()) {
            std::filesystem::create_directories(options->folder);
            printer.SetOutputFolder(options->folder);
        }
        WireEvents(lpd);
        lpd.SetActive(true);
    } catch (const std::exception& e) {
        std::cerr << "lpdserver: " << e.what() << "\n";
        return 1;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    Print("listening on port " + std::to_string(lpd.BoundPort()) + ", spool " + lpd.DefaultQueue().SpoolDir());
    orv::Event never(orv::ResetMode::Manual);
    while (!g_stop) never.Wait(100);  // runs the jobs' events meanwhile
    Print("stopping");
    return 0;
}
