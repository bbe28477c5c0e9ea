// libFuzzer target for the dump viewer's reading: any bytes as a dump file must index into
// entries whose lines lie inside the file, and every entry must show and decode without
// reading outside its lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "workbench/shell/DumpFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orv::DumpFile file(std::string(reinterpret_cast<const char*>(data), size));
    for (const orv::TDetailDump& entry : file.IndexEntries()) {
        const orv::ShownEntry shown = file.ShowEntry(entry);
        if (shown.Bytes.size() > 2 * size + 2) __builtin_trap();
        (void)orv::DumpFile::SentText(shown);
        (void)orv::DumpFile::HintText(entry);
    }
    return 0;
}
