#pragma once
// Writes host-application model files for tests and the demo model: the layout the model
// administrator reads (nothing in the system writes models). Header-only.
//
// WriteModelFile puts the root in "THostApp.0" and each child that is not a screen field in
// "<class>.<index among its siblings>"; a node's blocks go to "NodeData", "NodeData1"...
// CompoundBuilder writes any tree of storages and streams, for hand-made edge cases.
#include "platform/CompoundStorage.h"
#include "platform/StorageMode.h"
#include "appmodel/HostNode.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orv::modelfile {

class CompoundBuilder {
public:
    explicit CompoundBuilder(const std::string& path) {
        Check(CompoundStorage::CreateFile(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, m_root), path);
    }
    ~CompoundBuilder() {
        m_storages.clear();
        if (m_root) m_root->Commit();
    }
    CompoundBuilder(const CompoundBuilder&) = delete;
    CompoundBuilder& operator=(const CompoundBuilder&) = delete;

    // A storage by its "/"-separated path; the storages above it are made as needed.
    CompoundStorage& Storage(const std::string& path) {
        if (path.empty()) return *m_root;
        auto it = m_storages.find(path);
        if (it != m_storages.end()) return *it->second;
        const std::size_t slash = path.rfind('/');
        CompoundStorage& parent = Storage(slash == std::string::npos ? std::string() : path.substr(0, slash));
        std::unique_ptr<CompoundStorage> made;
        Check(parent.CreateStorage(slash == std::string::npos ? path : path.substr(slash + 1),
                                   STGM_READWRITE | STGM_SHARE_EXCLUSIVE, made),
              path);
        return *(m_storages[path] = std::move(made));
    }

    void Stream(const std::string& path, std::span<const std::uint8_t> bytes) {
        const std::size_t slash = path.rfind('/');
        CompoundStorage& parent = Storage(slash == std::string::npos ? std::string() : path.substr(0, slash));
        std::unique_ptr<CompoundStream> stream;
        Check(parent.CreateStream(slash == std::string::npos ? path : path.substr(slash + 1),
                                  STGM_READWRITE | STGM_SHARE_EXCLUSIVE, stream),
              path);
        std::size_t written = 0;
        Check(stream->Write(bytes, written), path);
    }

private:
    static void Check(HRESULT result, const std::string& what) {
        if (result != S_OK) throw std::runtime_error("model file writer: " + what);
    }

    std::unique_ptr<CompoundStorage> m_root;
    std::map<std::string, std::unique_ptr<CompoundStorage>> m_storages;
};

// The bytes of block `block` of node.
inline std::vector<std::uint8_t> BlockBytes(THostNode& node, int block) {
    FilerWriter writer(FilerStringMode::Bytes);
    const int current = node.CurrentBlock();
    node.SetCurrentBlock(block);
    node.WriteData(writer);
    node.SetCurrentBlock(current);
    return writer.Take();
}

inline void WriteNodeTree(CompoundBuilder& file, THostNode& node, const std::string& path) {
    file.Storage(path);
    for (int i = 0; i < node.BlockCount(); ++i)
        file.Stream(path + "/NodeData" + (i ? std::to_string(i) : std::string()), BlockBytes(node, i));
    int index = 0;
    for (THostNode* child : node.Children()) {
        if (child->IsKind(THostScreenField::Class())) continue;
        WriteNodeTree(file, *child, path + "/" + child->ClassInfo().name + "." + std::to_string(index++));
    }
}

inline void WriteModelFile(const std::string& path, THostApp& app) {
    CompoundBuilder file(path);
    WriteNodeTree(file, app, "THostApp.0");
}

}  // namespace orv::modelfile
