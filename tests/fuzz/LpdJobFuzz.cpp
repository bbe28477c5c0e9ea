// libFuzzer target for the LPD job machine. The first byte picks EBCDIC conversion and the
// size of the blocks the rest is fed in. Whatever a client sends, every answer is 0 or 255,
// a job that ended sends nothing more, and with the delete rule "yes" the spool folder is
// empty once the job has ended: no file lands elsewhere and no partial file stays.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "platform/Dispatcher.h"
#include "printing/lpd/OrvLPD.h"
#include "printing/lpd/OrvLPDJob.h"

namespace {

struct Server {
    std::string folder;
    orv::TOrvLPD ebcdic, ascii;

    Server() {
        char name[] = "/tmp/lpdfuzz-XXXXXX";
        folder = ::mkdtemp(name);
        orv::Dispatcher::ClaimMainThread();
        for (auto* lpd : {&ebcdic, &ascii}) {
            lpd->SetFolderPrompt([](const std::string&) { return false; });
            lpd->SetSpoolDir(folder);
            lpd->SetDeleteFileAfterPrint(orv::ldYes);
            // There is no printer here, and a job that fails to print keeps its files: the
            // print step runs up to its events and stops there.
            lpd->SetPrintDocument(false);
            lpd->SetMaxFileSize(1 << 16);
            lpd->CreateQueue("*");
            lpd->CreateQueue("P?R");
        }
        ascii.Queues().Items(0).SetEbcdic(false);
        ascii.Queues().Items(1).SetEnabled(false);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Server server;
    if (size == 0) return 0;
    auto& lpd = (data[0] & 1) ? server.ebcdic : server.ascii;
    const std::size_t block = 1 + (data[0] >> 1);
    const auto input = std::span(data + 1, size - 1);
    bool ended = false;
    orv::TOrvLPDJob job(lpd, [&](std::uint8_t byte) {
        if (ended || (byte != 0 && byte != 255)) std::abort();
        return true;
    });
    for (std::size_t pos = 0; pos < input.size(); pos += block) {
        job.ProcessDataStream(input.subspan(pos, std::min(block, input.size() - pos)));
        ended = job.Ended();
    }
    job.JobTerminate();
    if (!std::filesystem::is_empty(server.folder)) std::abort();
    return 0;
}
