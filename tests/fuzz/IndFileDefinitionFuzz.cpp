// libFuzzer target for the readers of transfer definitions: the first byte picks the stream
// form (version-259 tagged values) or the INDFILE element; the rest is the input. Readers may
// refuse the input with their own errors, never read outside it.
//
// Built by tools/fuzz with the other targets (CMake: tests/fuzz, ORV_FUZZ=ON).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "automation/transfer/OrvIndFile.h"
#include "engine/base/OrvExceptions.h"
#include "platform/Filer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    orv::TOrvIndFile file;
    try {
        if (data[0] & 1) {
            file.ReadFromStream(input);
        } else {
            file.SetXml(std::string_view(reinterpret_cast<const char*>(input.data()), input.size()));
        }
        // What was read must write again.
        file.WriteToStream();
        file.GetXml();
    } catch (const orv::EReadError&) {
    } catch (const orv::EOrvException&) {
    }
    return 0;
}
