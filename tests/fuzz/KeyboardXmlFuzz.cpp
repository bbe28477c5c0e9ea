// libFuzzer target for the keyboard XML text: any text either binds as a KeyboardMaps
// document or raises EXmlBindingError (a keyboard without name ends in the silent abort);
// what a map read writes and reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "emulator/keyboard/OrvKeyboardMap.h"
#include "engine/profiles/XmlBinding.h"
#include "platform/Prompter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orv::TOrv5250KeyboardMap map;
    try {
        map.LoadFromXmlText(text);
    } catch (const orv::EXmlBindingError&) {
        return 0;
    } catch (const orv::EAbort&) {
        return 0;
    }
    const std::string first = map.SaveToXmlText();
    orv::TOrv5250KeyboardMap again;
    again.LoadFromXmlText(first);
    if (again.SaveToXmlText() != first) __builtin_trap();
    return 0;
}
