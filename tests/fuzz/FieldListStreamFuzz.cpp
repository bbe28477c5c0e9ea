// libFuzzer target for the field-list stream reader: any bytes must load or stop cleanly,
// and whatever loaded must write and load again to the same stream.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "engine/fields/HostBasicField.h"
#include "engine/fields/HostFields.h"
#include "platform/Filer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orv;
    auto list = THostFields::Create();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        list->LoadFromStream(in, FieldClassOf<THostBasicField>);
    } catch (const EReadError&) {
        return 0;  // a header that does not read
    }
    std::stringstream first;
    list->SaveToStream(first, false);
    auto again = THostFields::Create();
    first.seekg(0);
    again->LoadFromStream(first, FieldClassOf<THostBasicField>);
    std::stringstream second;
    again->SaveToStream(second, false);
    if (first.str() != second.str()) __builtin_trap();
    return 0;
}
