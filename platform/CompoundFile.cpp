#include "platform/CompoundFile.h"

#include <algorithm>
#include <new>
#include <utility>

namespace orv {
namespace {

// Special sector numbers of the FAT.
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;     // sector holds DIFAT entries
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;     // sector holds FAT entries
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;    // no sibling or child in the directory

constexpr std::size_t kHeaderSize = 512;
constexpr std::size_t kSectorSize = 512;
constexpr std::size_t kMiniSectorSize = 64;
constexpr std::size_t kDirEntrySize = 128;
constexpr std::size_t kEntriesPerSector = kSectorSize / kDirEntrySize;
constexpr std::size_t kIdsPerSector = kSectorSize / 4;
constexpr std::size_t kHeaderDifatCount = 109;
constexpr std::size_t kIdsPerDifatSector = kIdsPerSector - 1;  // the last one links the next
constexpr std::uint32_t kMiniStreamCutoff = 4096;
constexpr std::size_t kNameFieldSize = 64;

constexpr std::array<std::uint8_t, 8> kSignature = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr char16_t kRootName[] = u"Root Entry";

// Header fields.
constexpr std::size_t kOffMinorVersion = 24;
constexpr std::size_t kOffMajorVersion = 26;
constexpr std::size_t kOffByteOrder = 28;
constexpr std::size_t kOffSectorShift = 30;
constexpr std::size_t kOffMiniSectorShift = 32;
constexpr std::size_t kOffFatSectors = 44;
constexpr std::size_t kOffFirstDirSector = 48;
constexpr std::size_t kOffMiniCutoff = 56;
constexpr std::size_t kOffFirstMiniFat = 60;
constexpr std::size_t kOffMiniFatSectors = 64;
constexpr std::size_t kOffFirstDifat = 68;
constexpr std::size_t kOffDifatSectors = 72;
constexpr std::size_t kOffDifat = 76;

// Directory entry fields.
constexpr std::size_t kOffNameLength = 64;
constexpr std::size_t kOffType = 66;
constexpr std::size_t kOffColor = 67;
constexpr std::size_t kOffLeft = 68;
constexpr std::size_t kOffRight = 72;
constexpr std::size_t kOffChild = 76;
constexpr std::size_t kOffClsid = 80;
constexpr std::size_t kOffStateBits = 96;
constexpr std::size_t kOffCreated = 100;
constexpr std::size_t kOffModified = 108;
constexpr std::size_t kOffStart = 116;
constexpr std::size_t kOffSize = 120;

constexpr std::uint8_t kRed = 0;
constexpr std::uint8_t kBlack = 1;

std::uint64_t GetLE(std::span<const std::uint8_t> bytes, std::size_t offset, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | bytes[offset + static_cast<std::size_t>(i)];
    return value;
}

std::uint16_t Get16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(GetLE(bytes, offset, 2));
}

std::uint32_t Get32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(GetLE(bytes, offset, 4));
}

void PutLE(std::span<std::uint8_t> bytes, std::size_t offset, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::size_t CeilDiv(std::uint64_t value, std::size_t unit) {
    return static_cast<std::size_t>((value + unit - 1) / unit);
}

// Simple upper-casing of the letters of the ANSI repertoire; other units compare as they are.
char16_t UpperCase(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    switch (c) {
    case 0xFF: return 0x178;
    case 0x153: return 0x152;
    case 0x161: return 0x160;
    case 0x17E: return 0x17D;
    case 0x192: return 0x191;
    default: return c;
    }
}

// Reads one image. Every sector and mini sector may belong to one chain only, which finds
// cycles and cross-linked chains and bounds the bytes copied by the size of the image.
class ImageReader {
public:
    explicit ImageReader(std::span<const std::uint8_t> image) : m_image(image) {}

    HRESULT Read(std::shared_ptr<CompoundNode>& root);

private:
    struct PendingStorage {
        CompoundNode* node;
        std::uint32_t treeRoot;
        std::size_t depth;
    };

    HRESULT ReadHeader();
    HRESULT ReadFatSectorList(std::vector<std::uint32_t>& fatSectors);
    HRESULT ReadFat();
    HRESULT ReadChain(std::uint32_t start, std::uint64_t size, std::vector<std::uint8_t>& out);
    HRESULT ReadWholeChain(std::uint32_t start, std::vector<std::uint8_t>& out);
    HRESULT ReadMiniStream();
    HRESULT ReadMiniChain(std::uint32_t start, std::uint64_t size, std::vector<std::uint8_t>& out);
    HRESULT ReadDirectory(CompoundNode& root);
    HRESULT ReadSiblings(const PendingStorage& storage, std::vector<PendingStorage>& pending);
    HRESULT ReadEntry(std::uint32_t index, std::shared_ptr<CompoundNode>& node);
    HRESULT ReadStreamData(std::span<const std::uint8_t> entry, CompoundNode& node);

    bool Claim(std::vector<bool>& used, std::uint32_t id) {
        if (id >= used.size() || used[id]) return false;
        used[id] = true;
        return true;
    }
    std::span<const std::uint8_t> Entry(std::uint32_t index) const {
        return std::span<const std::uint8_t>(m_directory).subspan(index * kDirEntrySize, kDirEntrySize);
    }
    void AppendSector(std::uint32_t id, std::size_t count, std::vector<std::uint8_t>& out) const;
    std::uint32_t SectorWord(std::uint32_t id, std::size_t index) const;

    std::span<const std::uint8_t> m_image;
    std::size_t m_sectorCount = 0;
    std::vector<bool> m_used;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    std::vector<std::uint8_t> m_directory;
    std::size_t m_entryCount = 0;
    std::vector<bool> m_visited;
    std::vector<std::uint8_t> m_miniStream;
    std::vector<bool> m_miniUsed;
    bool m_miniStreamRead = false;
    std::uint32_t m_miniStreamStart = kEndOfChain;
    std::uint64_t m_miniStreamSize = 0;
};

// Sector bytes past the end of the image (a short last sector) read as zero.
void ImageReader::AppendSector(std::uint32_t id, std::size_t count, std::vector<std::uint8_t>& out) const {
    const std::size_t begin = kHeaderSize + std::size_t{id} * kSectorSize;
    const std::size_t available = begin < m_image.size() ? std::min(count, m_image.size() - begin) : 0;
    const auto bytes = m_image.subspan(begin, available);
    out.insert(out.end(), bytes.begin(), bytes.end());
    out.resize(out.size() + (count - available), 0);
}

std::uint32_t ImageReader::SectorWord(std::uint32_t id, std::size_t index) const {
    const std::size_t offset = kHeaderSize + std::size_t{id} * kSectorSize + index * 4;
    if (offset + 4 > m_image.size()) return 0;
    return Get32(m_image, offset);
}

HRESULT ImageReader::Read(std::shared_ptr<CompoundNode>& root) {
    if (const HRESULT hr = ReadHeader(); hr != S_OK) return hr;
    if (const HRESULT hr = ReadFat(); hr != S_OK) return hr;
    if (const HRESULT hr = ReadWholeChain(Get32(m_image, kOffFirstDirSector), m_directory); hr != S_OK) return hr;
    m_entryCount = m_directory.size() / kDirEntrySize;
    std::vector<std::uint8_t> miniFatBytes;
    const std::uint32_t miniFatStart = Get32(m_image, kOffFirstMiniFat);
    if (miniFatStart != kEndOfChain && miniFatStart != kFreeSect) {
        if (const HRESULT hr = ReadWholeChain(miniFatStart, miniFatBytes); hr != S_OK) return hr;
    }
    m_miniFat.resize(miniFatBytes.size() / 4);
    for (std::size_t i = 0; i < m_miniFat.size(); ++i) m_miniFat[i] = Get32(miniFatBytes, i * 4);
    auto tree = std::make_shared<CompoundNode>();
    if (const HRESULT hr = ReadDirectory(*tree); hr != S_OK) return hr;
    root = std::move(tree);
    return S_OK;
}

HRESULT ImageReader::ReadHeader() {
    if (!CompoundFile::HasSignature(m_image)) return STG_E_INVALIDHEADER;
    if (Get16(m_image, kOffMajorVersion) != 3 || Get16(m_image, kOffByteOrder) != 0xFFFE ||
        Get16(m_image, kOffSectorShift) != 9 || Get16(m_image, kOffMiniSectorShift) != 6 ||
        Get32(m_image, kOffMiniCutoff) != kMiniStreamCutoff) {
        return STG_E_INVALIDHEADER;
    }
    m_sectorCount = CeilDiv(m_image.size() - kHeaderSize, kSectorSize);
    m_used.assign(m_sectorCount, false);
    return S_OK;
}

HRESULT ImageReader::ReadFatSectorList(std::vector<std::uint32_t>& fatSectors) {
    const std::uint32_t fatCount = Get32(m_image, kOffFatSectors);
    if (fatCount > m_sectorCount) return STG_E_DOCFILECORRUPT;
    fatSectors.reserve(fatCount);
    for (std::size_t i = 0; i < std::min<std::size_t>(fatCount, kHeaderDifatCount); ++i) {
        fatSectors.push_back(Get32(m_image, kOffDifat + i * 4));
    }
    std::uint32_t difat = Get32(m_image, kOffFirstDifat);
    while (fatSectors.size() < fatCount) {
        if (!Claim(m_used, difat)) return STG_E_DOCFILECORRUPT;
        for (std::size_t i = 0; i < kIdsPerDifatSector && fatSectors.size() < fatCount; ++i) {
            fatSectors.push_back(SectorWord(difat, i));
        }
        difat = SectorWord(difat, kIdsPerDifatSector);
    }
    return S_OK;
}

HRESULT ImageReader::ReadFat() {
    std::vector<std::uint32_t> fatSectors;
    if (const HRESULT hr = ReadFatSectorList(fatSectors); hr != S_OK) return hr;
    m_fat.reserve(fatSectors.size() * kIdsPerSector);
    for (const std::uint32_t sector : fatSectors) {
        if (!Claim(m_used, sector)) return STG_E_DOCFILECORRUPT;
        for (std::size_t i = 0; i < kIdsPerSector; ++i) m_fat.push_back(SectorWord(sector, i));
    }
    return S_OK;
}

// The first size bytes of the chain at start; a longer chain is not followed further.
HRESULT ImageReader::ReadChain(std::uint32_t start, std::uint64_t size, std::vector<std::uint8_t>& out) {
    if (size > std::uint64_t{m_sectorCount} * kSectorSize) return STG_E_DOCFILECORRUPT;
    out.clear();
    out.reserve(static_cast<std::size_t>(size));
    std::uint32_t id = start;
    while (out.size() < size) {
        if (id >= m_fat.size() || !Claim(m_used, id)) return STG_E_DOCFILECORRUPT;
        AppendSector(id, std::min<std::size_t>(kSectorSize, static_cast<std::size_t>(size) - out.size()), out);
        id = m_fat[id];
    }
    return S_OK;
}

// A chain of unknown length, followed to its end mark.
HRESULT ImageReader::ReadWholeChain(std::uint32_t start, std::vector<std::uint8_t>& out) {
    out.clear();
    for (std::uint32_t id = start; id != kEndOfChain; id = m_fat[id]) {
        if (id >= m_fat.size() || !Claim(m_used, id)) return STG_E_DOCFILECORRUPT;
        AppendSector(id, kSectorSize, out);
    }
    return S_OK;
}

// Read on first use, so that a file without small streams does not depend on the root's
// stream fields.
HRESULT ImageReader::ReadMiniStream() {
    if (m_miniStreamRead) return S_OK;
    m_miniStreamRead = true;
    if (const HRESULT hr = ReadChain(m_miniStreamStart, m_miniStreamSize, m_miniStream); hr != S_OK) return hr;
    m_miniUsed.assign(m_miniStream.size() / kMiniSectorSize, false);
    return S_OK;
}

HRESULT ImageReader::ReadMiniChain(std::uint32_t start, std::uint64_t size, std::vector<std::uint8_t>& out) {
    if (const HRESULT hr = ReadMiniStream(); hr != S_OK) return hr;
    out.clear();
    out.reserve(static_cast<std::size_t>(size));
    std::uint32_t id = start;
    while (out.size() < size) {
        if (id >= m_miniFat.size() || !Claim(m_miniUsed, id)) return STG_E_DOCFILECORRUPT;
        const std::size_t count = std::min<std::size_t>(kMiniSectorSize, static_cast<std::size_t>(size) - out.size());
        const auto bytes = std::span<const std::uint8_t>(m_miniStream).subspan(id * kMiniSectorSize, count);
        out.insert(out.end(), bytes.begin(), bytes.end());
        id = m_miniFat[id];
    }
    return S_OK;
}

HRESULT ImageReader::ReadDirectory(CompoundNode& root) {
    if (m_entryCount == 0) return STG_E_DOCFILECORRUPT;
    const auto rootEntry = Entry(0);
    if (rootEntry[kOffType] != static_cast<std::uint8_t>(CompoundType::Root)) return STG_E_DOCFILECORRUPT;
    root.name = kRootName;
    root.type = CompoundType::Root;
    std::copy_n(rootEntry.begin() + kOffClsid, root.clsid.size(), root.clsid.begin());
    root.stateBits = Get32(rootEntry, kOffStateBits);
    root.created = GetLE(rootEntry, kOffCreated, 8);
    root.modified = GetLE(rootEntry, kOffModified, 8);
    m_miniStreamStart = Get32(rootEntry, kOffStart);
    m_miniStreamSize = Get32(rootEntry, kOffSize);
    m_visited.assign(m_entryCount, false);
    m_visited[0] = true;
    std::vector<PendingStorage> pending{{&root, Get32(rootEntry, kOffChild), 0}};
    while (!pending.empty()) {
        const PendingStorage storage = pending.back();
        pending.pop_back();
        if (const HRESULT hr = ReadSiblings(storage, pending); hr != S_OK) return hr;
    }
    return S_OK;
}

// Walks the red-black tree of one storage's children without recursion; each directory
// entry may be reached once in the whole file, which rules out loops.
HRESULT ImageReader::ReadSiblings(const PendingStorage& storage, std::vector<PendingStorage>& pending) {
    std::vector<std::uint32_t> stack;
    if (storage.treeRoot != kNoStream) stack.push_back(storage.treeRoot);
    while (!stack.empty()) {
        const std::uint32_t index = stack.back();
        stack.pop_back();
        if (index >= m_entryCount || m_visited[index]) return STG_E_DOCFILECORRUPT;
        m_visited[index] = true;
        std::shared_ptr<CompoundNode> node;
        if (const HRESULT hr = ReadEntry(index, node); hr != S_OK) return hr;
        if (!storage.node->children.emplace(node->name, node).second) return STG_E_DOCFILECORRUPT;
        CompoundNode& child = *node;
        const auto entry = Entry(index);
        for (const std::size_t link : {kOffLeft, kOffRight}) {
            if (const std::uint32_t sibling = Get32(entry, link); sibling != kNoStream) stack.push_back(sibling);
        }
        if (child.type == CompoundType::Storage) {
            if (storage.depth + 1 > CompoundFile::kMaxDepth) return STG_E_DOCFILECORRUPT;
            pending.push_back({&child, Get32(entry, kOffChild), storage.depth + 1});
        }
    }
    return S_OK;
}

HRESULT ImageReader::ReadEntry(std::uint32_t index, std::shared_ptr<CompoundNode>& node) {
    const auto entry = Entry(index);
    const std::uint8_t type = entry[kOffType];
    if (type != static_cast<std::uint8_t>(CompoundType::Storage) && type != static_cast<std::uint8_t>(CompoundType::Stream)) {
        return STG_E_DOCFILECORRUPT;
    }
    const std::uint16_t nameBytes = Get16(entry, kOffNameLength);
    if (nameBytes > kNameFieldSize || nameBytes % 2 != 0) return STG_E_DOCFILECORRUPT;
    node = std::make_shared<CompoundNode>();
    for (std::size_t i = 0; i < nameBytes / 2; ++i) {
        const auto unit = static_cast<char16_t>(Get16(entry, i * 2));
        if (unit == 0) break;
        node->name.push_back(unit);
    }
    if (node->name.size() > CompoundFile::kMaxNameLength) return STG_E_DOCFILECORRUPT;  // no room for the terminator
    node->type = static_cast<CompoundType>(type);
    std::copy_n(entry.begin() + kOffClsid, node->clsid.size(), node->clsid.begin());
    node->stateBits = Get32(entry, kOffStateBits);
    node->created = GetLE(entry, kOffCreated, 8);
    node->modified = GetLE(entry, kOffModified, 8);
    if (node->type == CompoundType::Storage) return S_OK;
    return ReadStreamData(entry, *node);
}

// Version 3 keeps sizes in the low 32 bits; older writers left garbage in the high ones.
HRESULT ImageReader::ReadStreamData(std::span<const std::uint8_t> entry, CompoundNode& node) {
    const std::uint32_t size = Get32(entry, kOffSize);
    if (size > CompoundFile::kMaxStreamSize) return STG_E_DOCFILECORRUPT;
    if (size == 0) return S_OK;
    const std::uint32_t start = Get32(entry, kOffStart);
    if (size < kMiniStreamCutoff) return ReadMiniChain(start, size, node.data);
    return ReadChain(start, size, node.data);
}

// Directory records of a tree being written: each storage's children get consecutive
// indices and are linked as a balanced tree.
struct DirRecord {
    const CompoundNode* node = nullptr;
    std::uint32_t left = kNoStream;
    std::uint32_t right = kNoStream;
    std::uint32_t child = kNoStream;
    std::uint8_t color = kBlack;
    std::uint32_t start = kEndOfChain;
    std::uint32_t size = 0;
};

// A balanced tree over sorted records [first, first + count): every level but the deepest
// is full, so colouring that level red (below the root) meets the red-black rules.
std::uint32_t LinkBalanced(std::vector<DirRecord>& records, std::uint32_t first, std::uint32_t count,
                           std::uint32_t depth, std::uint32_t redDepth) {
    if (count == 0) return kNoStream;
    const std::uint32_t middle = first + count / 2;
    DirRecord& record = records[middle];
    record.color = depth == redDepth && depth > 0 ? kRed : kBlack;
    record.left = LinkBalanced(records, first, count / 2, depth + 1, redDepth);
    record.right = LinkBalanced(records, middle + 1, count - count / 2 - 1, depth + 1, redDepth);
    return middle;
}

std::uint32_t FloorLog2(std::uint32_t value) {
    std::uint32_t result = 0;
    while (value >>= 1) ++result;
    return result;
}

std::vector<DirRecord> BuildDirectory(const CompoundNode& root) {
    std::vector<DirRecord> records{{&root}};
    for (std::size_t parent = 0; parent < records.size(); ++parent) {
        const CompoundNode& node = *records[parent].node;
        if (node.type == CompoundType::Stream || node.children.empty()) continue;
        const auto first = static_cast<std::uint32_t>(records.size());
        const auto count = static_cast<std::uint32_t>(node.children.size());
        for (const auto& [name, child] : node.children) records.push_back({child.get()});
        records[parent].child = LinkBalanced(records, first, count, 0, FloorLog2(count));
    }
    return records;
}

class ImageWriter {
public:
    explicit ImageWriter(const CompoundNode& root) : m_records(BuildDirectory(root)) {}

    std::vector<std::uint8_t> Write();

private:
    void PlanSectors();
    std::uint32_t AddChain(std::size_t sectors);
    void WriteHeader();
    void WriteFatAndDifat();
    void WriteDirectory();
    void WriteStreams();
    std::span<std::uint8_t> Sector(std::uint32_t id) {
        return std::span<std::uint8_t>(m_image).subspan(kHeaderSize + std::size_t{id} * kSectorSize, kSectorSize);
    }

    std::vector<DirRecord> m_records;
    std::vector<std::uint32_t> m_fat;
    std::vector<std::uint32_t> m_miniFat;
    std::size_t m_fatSectors = 0;
    std::size_t m_difatSectors = 0;
    std::size_t m_sectorsPlaced = 0;
    std::uint32_t m_dirStart = kEndOfChain;
    std::uint32_t m_miniFatStart = kEndOfChain;
    std::size_t m_miniFatSectors = 0;
    std::uint32_t m_miniStreamStart = kEndOfChain;
    std::vector<std::uint8_t> m_image;
};

std::vector<std::uint8_t> ImageWriter::Write() {
    PlanSectors();
    m_image.assign(kHeaderSize + m_sectorsPlaced * kSectorSize, 0);
    WriteHeader();
    WriteFatAndDifat();
    WriteDirectory();
    WriteStreams();
    return std::move(m_image);
}

// Lays out: FAT sectors, DIFAT sectors, directory, mini FAT, mini stream, large streams.
void ImageWriter::PlanSectors() {
    std::size_t miniSectors = 0;
    std::size_t bigSectors = 0;
    for (const DirRecord& record : m_records) {
        if (record.node->type != CompoundType::Stream) continue;
        const std::size_t size = record.node->data.size();
        if (size < kMiniStreamCutoff) {
            miniSectors += CeilDiv(size, kMiniSectorSize);
        } else {
            bigSectors += CeilDiv(size, kSectorSize);
        }
    }
    m_miniFatSectors = CeilDiv(miniSectors * 4, kSectorSize);
    const std::size_t miniStreamSectors = CeilDiv(miniSectors * kMiniSectorSize, kSectorSize);
    const std::size_t dirSectors = CeilDiv(m_records.size(), kEntriesPerSector);
    const std::size_t dataSectors = dirSectors + m_miniFatSectors + miniStreamSectors + bigSectors;
    for (;;) {
        const std::size_t total = dataSectors + m_fatSectors + m_difatSectors;
        const std::size_t fat = CeilDiv(total, kIdsPerSector);
        const std::size_t difat = fat > kHeaderDifatCount ? CeilDiv(fat - kHeaderDifatCount, kIdsPerDifatSector) : 0;
        if (fat == m_fatSectors && difat == m_difatSectors) break;
        m_fatSectors = fat;
        m_difatSectors = difat;
    }
    m_fat.assign(m_fatSectors * kIdsPerSector, kFreeSect);
    std::fill_n(m_fat.begin(), m_fatSectors, kFatSect);
    std::fill_n(m_fat.begin() + static_cast<std::ptrdiff_t>(m_fatSectors), m_difatSectors, kDifSect);
    m_sectorsPlaced = m_fatSectors + m_difatSectors;
    m_dirStart = AddChain(dirSectors);
    m_miniFatStart = AddChain(m_miniFatSectors);
    m_miniStreamStart = AddChain(miniStreamSectors);
    m_records[0].start = m_miniStreamStart;
    m_records[0].size = static_cast<std::uint32_t>(miniSectors * kMiniSectorSize);
    for (DirRecord& record : m_records) {
        if (record.node->type != CompoundType::Stream) continue;
        const std::size_t size = record.node->data.size();
        record.size = static_cast<std::uint32_t>(size);
        if (size == 0) continue;
        if (size >= kMiniStreamCutoff) {
            record.start = AddChain(CeilDiv(size, kSectorSize));
            continue;
        }
        record.start = static_cast<std::uint32_t>(m_miniFat.size());
        const std::size_t count = CeilDiv(size, kMiniSectorSize);
        for (std::size_t i = 1; i <= count; ++i) {
            m_miniFat.push_back(i == count ? kEndOfChain : record.start + static_cast<std::uint32_t>(i));
        }
    }
    m_miniFat.resize(m_miniFatSectors * kIdsPerSector, kFreeSect);
}

// Chains are laid out contiguously after the sectors already placed.
std::uint32_t ImageWriter::AddChain(std::size_t sectors) {
    if (sectors == 0) return kEndOfChain;
    const auto first = static_cast<std::uint32_t>(m_sectorsPlaced);
    for (std::uint32_t i = 0; i < sectors; ++i) m_fat[first + i] = i + 1 == sectors ? kEndOfChain : first + i + 1;
    m_sectorsPlaced += sectors;
    return first;
}

void ImageWriter::WriteHeader() {
    const std::span<std::uint8_t> header(m_image.data(), kHeaderSize);
    std::copy(kSignature.begin(), kSignature.end(), header.begin());
    PutLE(header, kOffMinorVersion, 0x3E, 2);
    PutLE(header, kOffMajorVersion, 3, 2);
    PutLE(header, kOffByteOrder, 0xFFFE, 2);
    PutLE(header, kOffSectorShift, 9, 2);
    PutLE(header, kOffMiniSectorShift, 6, 2);
    PutLE(header, kOffFatSectors, m_fatSectors, 4);
    PutLE(header, kOffFirstDirSector, m_dirStart, 4);
    PutLE(header, kOffMiniCutoff, kMiniStreamCutoff, 4);
    PutLE(header, kOffFirstMiniFat, m_miniFatStart, 4);
    PutLE(header, kOffMiniFatSectors, m_miniFatSectors, 4);
    PutLE(header, kOffFirstDifat, m_difatSectors ? m_fatSectors : kEndOfChain, 4);
    PutLE(header, kOffDifatSectors, m_difatSectors, 4);
    for (std::size_t i = 0; i < kHeaderDifatCount; ++i) {
        PutLE(header, kOffDifat + i * 4, i < m_fatSectors ? i : kFreeSect, 4);
    }
}

// FAT sectors are sectors 0 .. fatSectors-1; the DIFAT sectors that follow list those
// beyond the header's 109.
void ImageWriter::WriteFatAndDifat() {
    for (std::size_t i = 0; i < m_fat.size(); ++i) {
        PutLE(Sector(static_cast<std::uint32_t>(i / kIdsPerSector)), (i % kIdsPerSector) * 4, m_fat[i], 4);
    }
    std::size_t fatSector = kHeaderDifatCount;
    for (std::size_t d = 0; d < m_difatSectors; ++d) {
        const auto sector = Sector(static_cast<std::uint32_t>(m_fatSectors + d));
        for (std::size_t i = 0; i < kIdsPerDifatSector; ++i, ++fatSector) {
            PutLE(sector, i * 4, fatSector < m_fatSectors ? fatSector : kFreeSect, 4);
        }
        const bool last = d + 1 == m_difatSectors;
        PutLE(sector, kIdsPerDifatSector * 4, last ? kEndOfChain : m_fatSectors + d + 1, 4);
    }
}

void ImageWriter::WriteDirectory() {
    const std::size_t slots = CeilDiv(m_records.size(), kEntriesPerSector) * kEntriesPerSector;
    for (std::size_t i = 0; i < slots; ++i) {
        const auto sector = Sector(m_dirStart + static_cast<std::uint32_t>(i / kEntriesPerSector));
        const auto entry = sector.subspan((i % kEntriesPerSector) * kDirEntrySize, kDirEntrySize);
        if (i >= m_records.size()) {
            for (const std::size_t link : {kOffLeft, kOffRight, kOffChild}) PutLE(entry, link, kNoStream, 4);
            continue;
        }
        const DirRecord& record = m_records[i];
        const CompoundNode& node = *record.node;
        const std::u16string_view name = node.type == CompoundType::Root
                                             ? std::u16string_view(kRootName)
                                             : std::u16string_view(node.name).substr(0, CompoundFile::kMaxNameLength);
        for (std::size_t c = 0; c < name.size(); ++c) PutLE(entry, c * 2, name[c], 2);
        PutLE(entry, kOffNameLength, (name.size() + 1) * 2, 2);
        entry[kOffType] = static_cast<std::uint8_t>(node.type);
        entry[kOffColor] = record.color;
        PutLE(entry, kOffLeft, record.left, 4);
        PutLE(entry, kOffRight, record.right, 4);
        PutLE(entry, kOffChild, record.child, 4);
        std::copy(node.clsid.begin(), node.clsid.end(), entry.begin() + kOffClsid);
        PutLE(entry, kOffStateBits, node.stateBits, 4);
        PutLE(entry, kOffCreated, node.created, 8);
        PutLE(entry, kOffModified, node.modified, 8);
        PutLE(entry, kOffStart, node.type == CompoundType::Storage ? 0 : record.start, 4);
        PutLE(entry, kOffSize, record.size, 8);
    }
}

void ImageWriter::WriteStreams() {
    for (std::size_t i = 0; i < m_miniFat.size(); ++i) {
        PutLE(Sector(m_miniFatStart + static_cast<std::uint32_t>(i / kIdsPerSector)), (i % kIdsPerSector) * 4, m_miniFat[i], 4);
    }
    const auto streamsAt = [this](std::uint32_t start) { return m_image.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + std::size_t{start} * kSectorSize); };
    for (const DirRecord& record : m_records) {
        const auto& data = record.node->data;
        if (record.node->type != CompoundType::Stream || data.empty()) continue;
        if (data.size() >= kMiniStreamCutoff) {
            std::copy(data.begin(), data.end(), streamsAt(record.start));
        } else {
            std::copy(data.begin(), data.end(), streamsAt(m_miniStreamStart) + static_cast<std::ptrdiff_t>(std::size_t{record.start} * kMiniSectorSize));
        }
    }
}

}  // namespace

bool CompoundNameLess::operator()(const std::u16string& a, const std::u16string& b) const {
    if (a.size() != b.size()) return a.size() < b.size();
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char16_t x = UpperCase(a[i]);
        const char16_t y = UpperCase(b[i]);
        if (x != y) return x < y;
    }
    return false;
}

bool CompoundFile::HasSignature(std::span<const std::uint8_t> image) {
    return image.size() >= kHeaderSize && std::equal(kSignature.begin(), kSignature.end(), image.begin());
}

HRESULT CompoundFile::Parse(std::span<const std::uint8_t> image, std::shared_ptr<CompoundNode>& root) {
    try {
        return ImageReader(image).Read(root);
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

std::vector<std::uint8_t> CompoundFile::Serialize(const CompoundNode& root) {
    return ImageWriter(root).Write();
}

HRESULT CompoundFile::CheckName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) return STG_E_INVALIDNAME;
    for (const char16_t c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!') return STG_E_INVALIDNAME;
    }
    return S_OK;
}

}  // namespace orv
