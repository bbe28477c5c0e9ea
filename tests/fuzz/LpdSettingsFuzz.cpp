// libFuzzer target for the LPD settings file. A file is taken whole or refused with a read
// error (or a duplicate queue name) and then changes nothing. One that is taken is written
// again; a folder the file names that does not exist is kept out (the prompt says no), which
// may change what is written once, after which writing and reading are a fixed point.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/Dispatcher.h"
#include "platform/Filer.h"
#include "printing/lpd/OrvLPD.h"

namespace {

void NoFolders(orv::TOrvLPD& lpd) {
    lpd.SetFolderPrompt([](const std::string&) { return false; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orv::Dispatcher::ClaimMainThread();
    orv::TOrvLPD lpd;
    NoFolders(lpd);
    lpd.CreateQueue("KEEP");
    const auto before = lpd.SaveToBytes();
    try {
        lpd.LoadFromBytes(std::span(data, size));
    } catch (const orv::EReadError&) {
        if (lpd.SaveToBytes() != before) std::abort();
        return 0;
    } catch (const orv::eLPD&) {
        if (lpd.SaveToBytes() != before) std::abort();
        return 0;
    }
    orv::TOrvLPD copy;
    NoFolders(copy);
    copy.LoadFromBytes(lpd.SaveToBytes());
    const auto twice = copy.SaveToBytes();
    orv::TOrvLPD again;
    NoFolders(again);
    again.LoadFromBytes(twice);
    if (again.SaveToBytes() != twice) std::abort();
    return 0;
}
