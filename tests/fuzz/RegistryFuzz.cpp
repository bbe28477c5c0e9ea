// Fuzz target for the registry file's reader: any input must be refused with RegistryError or
// read into a tree whose written form reads back to the same tree and the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/com/RegistryTree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orv::com::RegistryTree tree;
    try {
        tree = orv::com::RegistryTree::Parse(text);
    } catch (const orv::com::RegistryError&) {
        return 0;
    }
    const std::string written = tree.Write();
    const auto again = orv::com::RegistryTree::Parse(written);
    if (!(again == tree) || again.Write() != written) std::abort();
    return 0;
}
