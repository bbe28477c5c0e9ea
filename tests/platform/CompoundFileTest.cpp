#include "platform/CompoundFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

std::shared_ptr<CompoundNode> MakeNode(std::u16string name, CompoundType type, std::size_t size = 0) {
    auto node = std::make_shared<CompoundNode>();
    node->name = std::move(name);
    node->type = type;
    for (std::size_t i = 0; i < size; ++i) node->data.push_back(static_cast<std::uint8_t>(i * 7 + size));
    return node;
}

void Add(CompoundNode& parent, const std::shared_ptr<CompoundNode>& child) { parent.children.emplace(child->name, child); }

// Root: stream "A" (100 bytes, mini stream) and storage "S" with stream "B" (5000 bytes).
// The writer lays it out as: sector 0 FAT, 1 directory (entries 0 root, 1 A, 2 S, 3 B),
// 2 mini FAT, 3 mini stream, 4..13 B.
std::vector<std::uint8_t> BaseImage() {
    auto root = MakeNode(u"Root Entry", CompoundType::Root);
    Add(*root, MakeNode(u"A", CompoundType::Stream, 100));
    auto storage = MakeNode(u"S", CompoundType::Storage);
    Add(*storage, MakeNode(u"B", CompoundType::Stream, 5000));
    Add(*root, storage);
    return CompoundFile::Serialize(*root);
}

constexpr std::size_t Sector(std::size_t id) { return 512 + id * 512; }
constexpr std::size_t Entry(std::size_t index) { return Sector(1) + index * 128; }

void Put(std::vector<std::uint8_t>& image, std::size_t offset, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) image.at(offset + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(value >> (8 * i));
}

void ExpectSameTree(const CompoundNode& a, const CompoundNode& b) {
    EXPECT_TRUE(a.name == b.name);
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.clsid, b.clsid);
    EXPECT_EQ(a.stateBits, b.stateBits);
    EXPECT_EQ(a.created, b.created);
    EXPECT_EQ(a.modified, b.modified);
    ASSERT_EQ(a.children.size(), b.children.size());
    for (auto x = a.children.begin(), y = b.children.begin(); x != a.children.end(); ++x, ++y) ExpectSameTree(*x->second, *y->second);
}

TEST(CompoundFile, ParseGivesBackWhatSerializeWrote) {
    auto root = MakeNode(u"Root Entry", CompoundType::Root);
    root->clsid[0] = 0x42;
    for (const std::size_t size : {0u, 1u, 63u, 64u, 65u, 4095u, 4096u, 4097u, 70000u}) {
        const std::string digits = std::to_string(size);
        Add(*root, MakeNode(u"s" + std::u16string(digits.begin(), digits.end()), CompoundType::Stream, size));
    }
    auto storage = MakeNode(u"Stor\u00E9", CompoundType::Storage);
    storage->stateBits = 5;
    storage->created = 0x01D0000000000001;
    storage->modified = 0x01D0000000000002;
    Add(*storage, MakeNode(u"Inner", CompoundType::Stream, 10));
    Add(*storage, MakeNode(u"Empty", CompoundType::Storage));
    Add(*root, storage);

    std::shared_ptr<CompoundNode> parsed;
    ASSERT_EQ(CompoundFile::Parse(CompoundFile::Serialize(*root), parsed), S_OK);
    ExpectSameTree(*root, *parsed);
}

TEST(CompoundFile, EmptyTreeMakesTheSmallestFile) {
    const auto image = CompoundFile::Serialize(*MakeNode(u"Root Entry", CompoundType::Root));
    EXPECT_EQ(image.size(), 512u + 2 * 512);  // header, one FAT sector, one directory sector
    std::shared_ptr<CompoundNode> parsed;
    ASSERT_EQ(CompoundFile::Parse(image, parsed), S_OK);
    EXPECT_TRUE(parsed->children.empty());
}

struct Mutation {
    const char* name;
    std::size_t offset;
    std::uint32_t value;
    int width;
    HRESULT expected;
};

TEST(CompoundFile, HostileImagesAreRefusedCleanly) {
    const Mutation cases[] = {
        {"signature", 0, 0, 1, STG_E_INVALIDHEADER},
        {"major version", 26, 4, 2, STG_E_INVALIDHEADER},
        {"byte order", 28, 0xFEFF, 2, STG_E_INVALIDHEADER},
        {"sector shift", 30, 12, 2, STG_E_INVALIDHEADER},
        {"mini stream cutoff", 56, 2048, 4, STG_E_INVALIDHEADER},
        {"FAT count beyond file", 44, 1000, 4, STG_E_DOCFILECORRUPT},
        {"FAT sector beyond file", 76, 100, 4, STG_E_DOCFILECORRUPT},
        {"FAT sector listed twice", 76 + 4, 0, 4, S_OK},  // only one FAT sector is counted
        {"directory start beyond file", 48, 0x1000, 4, STG_E_DOCFILECORRUPT},
        {"directory chain loops", Sector(0) + 1 * 4, 1, 4, STG_E_DOCFILECORRUPT},
        {"directory chain into FAT", Sector(0) + 1 * 4, 0, 4, STG_E_DOCFILECORRUPT},
        {"big stream chain cycle", Sector(0) + 5 * 4, 4, 4, STG_E_DOCFILECORRUPT},
        {"big stream chain beyond file", Sector(0) + 5 * 4, 0xFFFFFFF0, 4, STG_E_DOCFILECORRUPT},
        {"big stream size beyond file", Entry(3) + 120, 0x7FFFFFFF, 4, STG_E_DOCFILECORRUPT},
        {"big stream size beyond format", Entry(3) + 120, 0x80000001, 4, STG_E_DOCFILECORRUPT},
        {"big stream starts in FAT", Entry(3) + 116, 0, 4, STG_E_DOCFILECORRUPT},
        {"big stream shares the mini stream", Entry(3) + 116, 3, 4, STG_E_DOCFILECORRUPT},
        {"mini stream start beyond", Entry(1) + 116, 50, 4, STG_E_DOCFILECORRUPT},
        {"mini chain cycle", Sector(2), 0, 4, STG_E_DOCFILECORRUPT},
        {"mini stream size beyond file", Entry(0) + 120, 0x7FFFFFFF, 4, STG_E_DOCFILECORRUPT},
        {"mini stream shorter than stream", Entry(0) + 120, 64, 4, STG_E_DOCFILECORRUPT},
        {"child points back to root", Entry(2) + 76, 0, 4, STG_E_DOCFILECORRUPT},
        {"sibling loop", Entry(1) + 72, 2, 4, STG_E_DOCFILECORRUPT},
        {"entry index beyond directory", Entry(2) + 76, 1000, 4, STG_E_DOCFILECORRUPT},
        {"unallocated entry linked", Entry(3) + 66, 0, 1, STG_E_DOCFILECORRUPT},
        {"root entry not a root", Entry(0) + 66, 1, 1, STG_E_DOCFILECORRUPT},
        {"name length beyond field", Entry(1) + 64, 66, 2, STG_E_DOCFILECORRUPT},
        {"odd name length", Entry(1) + 64, 3, 2, STG_E_DOCFILECORRUPT},
        {"duplicate names", Entry(1), 'S', 2, STG_E_DOCFILECORRUPT},
        {"high size bits ignored", Entry(3) + 124, 0xFFFFFFFF, 4, S_OK},
    };
    const auto base = BaseImage();
    for (const Mutation& c : cases) {
        auto image = base;
        Put(image, c.offset, c.value, c.width);
        std::shared_ptr<CompoundNode> root;
        EXPECT_EQ(CompoundFile::Parse(image, root), c.expected) << c.name;
        EXPECT_EQ(root != nullptr, c.expected == S_OK) << c.name;
    }
}

TEST(CompoundFile, NameWithoutRoomForTerminatorIsRefused) {
    auto image = BaseImage();
    for (std::size_t i = 0; i < 32; ++i) Put(image, Entry(1) + i * 2, 'x', 2);
    Put(image, Entry(1) + 64, 64, 2);
    std::shared_ptr<CompoundNode> root;
    EXPECT_EQ(CompoundFile::Parse(image, root), STG_E_DOCFILECORRUPT);
}

TEST(CompoundFile, TruncatedImages) {
    const auto base = BaseImage();
    std::shared_ptr<CompoundNode> root;
    const std::vector<std::uint8_t> shortHeader(base.begin(), base.begin() + 511);
    EXPECT_EQ(CompoundFile::Parse(shortHeader, root), STG_E_INVALIDHEADER);
    const std::vector<std::uint8_t> cutInStream(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(Sector(8)));
    EXPECT_EQ(CompoundFile::Parse(cutInStream, root), STG_E_DOCFILECORRUPT);

    // A last sector cut after the stream's last byte still holds the whole stream.
    const std::size_t lastByte = Sector(13) + (5000 - 9 * 512);
    const std::vector<std::uint8_t> shortLastSector(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(lastByte));
    ASSERT_EQ(CompoundFile::Parse(shortLastSector, root), S_OK);
    EXPECT_EQ(root->children.at(u"S")->children.at(u"B")->data.size(), 5000u);
}

TEST(CompoundFile, NestingDepthIsBounded) {
    for (const std::size_t depth : {CompoundFile::kMaxDepth, CompoundFile::kMaxDepth + 1}) {
        auto root = MakeNode(u"Root Entry", CompoundType::Root);
        CompoundNode* parent = root.get();
        for (std::size_t i = 0; i < depth; ++i) {
            auto child = MakeNode(u"d", CompoundType::Storage);
            Add(*parent, child);
            parent = child.get();
        }
        std::shared_ptr<CompoundNode> parsed;
        EXPECT_EQ(CompoundFile::Parse(CompoundFile::Serialize(*root), parsed),
                  depth <= CompoundFile::kMaxDepth ? S_OK : STG_E_DOCFILECORRUPT)
            << depth;
    }
}

TEST(CompoundFile, NameOrderIsLengthThenUpperCase) {
    const CompoundNameLess less;
    EXPECT_TRUE(less(u"Z", u"aa"));
    EXPECT_TRUE(less(u"ab", u"AC"));
    EXPECT_FALSE(less(u"abc", u"ABC"));
    EXPECT_FALSE(less(u"ABC", u"abc"));
    EXPECT_FALSE(less(u"\u00E9", u"\u00C9"));
    EXPECT_FALSE(less(u"\u0161", u"\u0160"));
    EXPECT_TRUE(less(u"B", u"\u00E9"));
}

}  // namespace
}  // namespace orv
