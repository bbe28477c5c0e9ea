// libFuzzer target for the binary keyboard-map stream: any bytes either read or raise
// EReadError (a name conflict inside the stream may end in the silent abort); what a map
// read writes, reads back and writes again reaches a fixed point after one round (the first
// round drops read-only keyboards, which may move the selection).
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "emulator/keyboard/OrvKeyboardMap.h"
#include "platform/Filer.h"
#include "platform/Prompter.h"

namespace {

std::vector<std::uint8_t> Written(const orv::TOrvCustomKeyboardMap& map) {
    orv::FilerWriter writer;
    map.WriteToStream(writer);
    return writer.Take();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orv::TOrv3270KeyboardMap map;
    orv::FilerReader reader(std::span<const std::uint8_t>(data, size));
    try {
        map.ReadFromStream(reader);
    } catch (const orv::EReadError&) {
        return 0;
    } catch (const orv::EAbort&) {
        return 0;
    }
    const auto first = Written(map);
    orv::TOrv3270KeyboardMap again;
    orv::FilerReader reread(first);
    again.ReadFromStream(reread);
    const auto second = Written(again);
    orv::TOrv3270KeyboardMap third;
    orv::FilerReader rereread(second);
    third.ReadFromStream(rereread);
    if (Written(third) != second) __builtin_trap();
    return 0;
}
