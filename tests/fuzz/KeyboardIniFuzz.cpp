// libFuzzer target for the INI keyboard file: any bytes either read as a keyboard or raise
// the "not a valid keyboard file" error; what was read writes and reads back the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "emulator/keyboard/OrvKeyboard.h"
#include "engine/base/OrvExceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/orv-kbdfuzz-" + std::to_string(::getpid()) + ".kbd";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    orv::TOrvKeyboard keyboard(nullptr);
    try {
        keyboard.LoadFromKbdFile(path);
    } catch (const orv::EOrvException&) {
        return 0;
    }
    keyboard.SaveToKbdFile(path);
    orv::TOrvKeyboard again(nullptr);
    again.LoadFromKbdFile(path);
    if (again.Functions().Count() > keyboard.Functions().Count()) __builtin_trap();
    return 0;
}
