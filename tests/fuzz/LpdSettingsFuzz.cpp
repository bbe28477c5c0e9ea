// libFuzzer target for the LPD settings file. A file is taken whole or refused with a read
// error (or a duplicate queue name); one that is taken is written again, and that writing
// read into a fresh server writes the same bytes.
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
    const auto once = lpd.SaveToBytes();
    orv::TOrvLPD copy;
    NoFolders(copy);
    copy.LoadFromBytes(once);
    if (copy.SaveToBytes() != once) std::abort();
    return 0;
}
