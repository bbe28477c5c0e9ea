#pragma once
// The compound-file format (structured storage, version 3: 512-byte sectors, FAT, DIFAT,
// mini FAT and mini stream, red-black directory) as an in-memory tree. Parse reads a whole
// file image and Serialize writes one; files on disk are handled by CompoundDocument.
#include "platform/HResult.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

enum class CompoundType : std::uint8_t {
    Storage = 1,
    Stream = 2,
    Root = 5,
};

// The directory's order: shorter names first, names of one length by their upper-cased
// UTF-16 code units. Names equal under this order name the same element.
struct CompoundNameLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const;
};

struct CompoundNode;
using CompoundChildren = std::map<std::u16string, std::shared_ptr<CompoundNode>, CompoundNameLess>;

// One element. Streams hold data, storages and the root hold children. Class id, state bits
// and times are kept only so that a file read and written again does not lose them.
struct CompoundNode {
    std::u16string name;
    CompoundType type = CompoundType::Storage;
    std::vector<std::uint8_t> data;
    CompoundChildren children;
    std::array<std::uint8_t, 16> clsid{};
    std::uint32_t stateBits = 0;
    std::uint64_t created = 0;
    std::uint64_t modified = 0;
};

class CompoundFile final {
public:
    static constexpr std::size_t kMaxNameLength = 31;           // UTF-16 units, terminator not counted
    static constexpr std::uint64_t kMaxStreamSize = 0x80000000;  // the format's limit for 512-byte sectors
    static constexpr std::size_t kMaxDepth = 256;                // nesting of storages read from a file; bounds recursion

    // True when the image starts with the compound-file signature and holds a whole header.
    static bool HasSignature(std::span<const std::uint8_t> image);

    // Reads a whole file image into a tree whose root has type Root. The image is hostile:
    // every sector number, chain, size and directory index is checked. Returns
    // STG_E_INVALIDHEADER for an image that is no version-3 compound file,
    // STG_E_DOCFILECORRUPT for a broken structure; root is set only on S_OK.
    static HRESULT Parse(std::span<const std::uint8_t> image, std::shared_ptr<CompoundNode>& root);

    // The whole file image of a tree. Raises std::bad_alloc when memory runs out.
    static std::vector<std::uint8_t> Serialize(const CompoundNode& root);

    // S_OK, or STG_E_INVALIDNAME for a name that is empty, longer than kMaxNameLength or
    // holds one of the characters the format forbids.
    static HRESULT CheckName(std::u16string_view name);
};

}  // namespace orv
