// Fuzz target for the compound-file reader: any input must be refused cleanly or read into
// a tree that the writer writes and the reader reads back unchanged.
#include "platform/AnsiText.h"
#include "platform/CompoundFile.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

bool SameTree(const orv::CompoundNode& a, const orv::CompoundNode& b) {
    if (a.name != b.name || a.type != b.type || a.data != b.data || a.clsid != b.clsid ||
        a.stateBits != b.stateBits || a.created != b.created || a.modified != b.modified ||
        a.children.size() != b.children.size()) {
        return false;
    }
    for (auto x = a.children.begin(), y = b.children.begin(); x != a.children.end(); ++x, ++y) {
        if (!SameTree(*x->second, *y->second)) return false;
    }
    return true;
}

// What the storage API does with every name it lists.
void ConvertNames(const orv::CompoundNode& node) {
    for (const auto& [name, child] : node.children) {
        (void)orv::Utf16ToAnsi(name);
        ConvertNames(*child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::shared_ptr<orv::CompoundNode> root;
    if (orv::CompoundFile::Parse(std::span(data, size), root) != orv::S_OK) return 0;
    ConvertNames(*root);
    std::shared_ptr<orv::CompoundNode> again;
    if (orv::CompoundFile::Parse(orv::CompoundFile::Serialize(*root), again) != orv::S_OK) std::abort();
    if (!SameTree(*root, *again)) std::abort();
    return 0;
}
