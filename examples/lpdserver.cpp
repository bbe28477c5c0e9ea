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
#include <string>
#include <vector>

#include "examples/NamedFile.h"
#include "platform/Dispatcher.h"
#include "platform/Event.h"
#include "printing/lpd/OrvLPD.h"
#include "printing/lpd/OrvLPDJob.h"
#include "printing/PrinterObjects.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

int Usage(const char* why) {
    std::cerr << "lpdserver: " << why << "\n"
              << "usage: lpdserver [--port N] [--settings FILE] [--spool DIR] [--allow ADDR]...\n"
              << "                 [--idle-timeout S] [--ebcdic on|off] [--printer NAME | --folder DIR]\n";
    return 2;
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
    orv::Dispatcher::SetMainThread();
    // Qt comes with the first printer, here on the main thread, and draws the pages offscreen.
    orv::InstallQtPrintDevicesOnDemand();  // before the server makes its queues' printers
    orv::TOrvLPD lpd;
    std::vector<std::string> allowed;
    std::string settings, spool, ebcdic, printerName, folder;
    int port = orv::TOrvLPD::kDefaultPort;
    int idleSeconds = -1;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (i + 1 >= argc) return Usage(("missing value after " + arg).c_str());
            const std::string value = argv[++i];
            if (arg == "--port") {
                port = std::stoi(value);
            } else if (arg == "--settings") {
                settings = value;
            } else if (arg == "--spool") {
                spool = value;
            } else if (arg == "--allow") {
                allowed.push_back(value);
            } else if (arg == "--idle-timeout") {
                idleSeconds = std::stoi(value);
            } else if (arg == "--printer") {
                printerName = value;
            } else if (arg == "--folder") {
                folder = value;
            } else if (arg == "--ebcdic") {
                if (value != "on" && value != "off") return Usage("--ebcdic takes on or off");
                ebcdic = value;
            } else {
                return Usage(("unknown option " + arg).c_str());
            }
        }
        if (settings.empty()) {
            lpd.SetDeleteFileAfterPrint(orv::ldNo);
        } else {
            if (!orv::examples::CheckNamedFile("lpdserver", settings)) return 1;
            lpd.LoadFromFile(settings);
        }
        lpd.SetPort(port);
        if (!spool.empty()) lpd.SetSpoolDir(spool);
        if (!allowed.empty()) lpd.SetAllowedHosts(allowed);
        if (idleSeconds >= 0) lpd.SetIdleTimeout(idleSeconds * 1000);
        if (!printerName.empty() && !folder.empty()) return Usage("--printer and --folder exclude each other");
        auto& queue = lpd.DefaultQueue();
        if (!ebcdic.empty()) queue.SetEbcdic(ebcdic == "on");
        auto& printer = queue.Printer();
        if (!printerName.empty()) {
            printer.SetPrinterName(printerName);
            if (printer.PrinterObject().SelectedPrinter() != printerName) {
                std::cerr << "lpdserver: no printer \"" << printerName << "\"\n";
                return 1;
            }
        }
        if (!folder.empty()) {
            std::filesystem::create_directories(folder);
            printer.SetOutputFolder(folder);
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
