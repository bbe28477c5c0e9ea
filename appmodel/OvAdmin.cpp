#include "appmodel/OvAdmin.h"

#include "engine/log/OrvIntfLogg.h"
#include "engine/profiles/Storage.h"
#include "engine/profiles/StorageStream.h"
#include "appmodel/NodeRegistry.h"

#include <memory>

namespace orv {

namespace ovadmin {

THostNode* MakeAdmin(Component* owner) { return new TOVAdmin(owner); }

// The registered class an element name gives: the text before its first ".".
const NodeClass* ElementClass(const std::string& name) {
    const std::size_t dot = name.find('.');
    const TNodeRegistry* registry = NodeRegistry();
    if (dot == std::string::npos || !registry) return nullptr;
    return registry->FindClass(std::string_view(name).substr(0, dot));
}

std::vector<std::uint8_t> ReadStream(TStorageStream& stream) {
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[4096];
    for (;;) {
        const std::size_t n = stream.Read(buffer);
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    stream.Check("stream read failed");
    return bytes;
}

// Reads one block from its stream; a missing stream or a bad block leaves the node as it is.
void ReadBlock(THostNode& node, TStorage& storage, int block) {
    node.SetCurrentBlock(block);
    try {
        TStorageStream stream(block == 0 ? "NodeData" : "NodeData" + std::to_string(block), false,
                              StorageAccessKind::Read, storage);
        const auto bytes = ReadStream(stream);
        FilerReader reader(bytes);
        node.ReadData(reader);
    } catch (const std::exception&) {
    }
    node.SetCurrentBlock(0);
}

void LoadNode(THostNode& node, TStorage& parent, const std::string& name, int depth) {
    if (depth > THostNode::kMaxNodeDepth) throw EReadError("Model nested too deeply");
    node.SetElementName(name);
    TStorage storage(name, false, false, StorageAccessKind::Read, &parent);
    for (int i = 0; i < node.BlockCount(); ++i) ReadBlock(node, storage, i);
    std::vector<std::string> names;
    storage.GetStorageNames(names);
    for (const std::string& childName : names) {
        const NodeClass* cls = ElementClass(childName);
        // A model root inside a model would free its new parent's first child: skipped.
        if (!cls || cls->InheritsFrom(THostApp::Class())) continue;
        THostNode* child = cls->create(&node);
        child->SetParentComponent(&node);
        child->SetAdmin(node.Admin());
        child->SetModelRoot(node.ModelRoot());
        LoadNode(*child, storage, childName, depth + 1);
    }
}

}  // namespace ovadmin

const NodeClass& TOVAdmin::Class() {
    static const NodeClass cls{"TOVAdmin", &THostNode::Class(), &ovadmin::MakeAdmin};
    return cls;
}

TOVAdmin::TOVAdmin(Component* owner) : TOVAdmin(owner, 0) {}

TOVAdmin::TOVAdmin(Component* owner, int mode) : THostNode(owner, mode == 2 ? 2 : 0) {
    // An administrator is never placed under a node, whoever owns it.
    NewModel();
}

TOVAdmin::~TOVAdmin() {
    ReleaseModel(m_model);
    m_model = nullptr;
    DestroyNode();
}

void TOVAdmin::TakeModel(THostApp* app) {
    m_model = app;
    app->SetAdmin(this);
    app->ChangeHandler = [this](THostNode& node, int kind) { ModelChanged(node, kind); };
}

void TOVAdmin::ReleaseModel(THostApp* model) {
    if (!model) return;
    if (model == m_model) m_model = nullptr;
    if (!model->Shared()) delete model;
}

void TOVAdmin::NewModel() {
    ReleaseModel(m_model);
    auto* app = new THostApp(this);
    app->SetParentComponent(this);
    TakeModel(app);
}

THostApp* TOVAdmin::LoadFromFile(const std::string& fileName) {
    ReleaseModel(m_model);
    m_loading = true;
    m_fileName = fileName;
    const int mode = LoadMode();
    std::unique_ptr<TRootStorage> root;
    THostNode* last = nullptr;
    std::string cause;
    try {
        root = std::make_unique<TRootStorage>(fileName, false, false, StorageShareKind::DenyWrite,
                                              StorageAccessKind::Read);
        std::vector<std::string> names;
        root->GetStorageNames(names);
        for (const std::string& name : names) {
            const NodeClass* cls = ovadmin::ElementClass(name);
            if (!cls) continue;
            if (mode == 2 && cls->InheritsFrom(THostScreenField::Class())) continue;
            const bool first = last == nullptr;
            // A second model root would free the model being loaded: skipped with its subtree.
            if (!first && cls->InheritsFrom(THostApp::Class())) continue;
            if (first && !cls->InheritsFrom(THostApp::Class()))
                throw EReadError("the first element \"" + name + "\" is not the model root");
            THostNode* node = cls->create(mode == 0 ? this : nullptr);
            node->SetAdmin(this);
            node->SetParentComponent(this);
            last = node;
            if (first) {
                auto* app = static_cast<THostApp*>(node);
                TakeModel(app);
                app->SetLoadMode(mode);
                app->SetLoading(true);
                if (mode == 2) app->FieldLoader = [this](THostScreen& screen) { LoadScreenFields(screen); };
            }
            ovadmin::LoadNode(*node, *root, name, 0);
        }
    } catch (const std::exception& e) {
        cause = e.what();
    }
    SetLoading(false);
    root.reset();
    if (cause.empty() && !(last && last->IsKind(THostApp::Class())))
        cause = last ? "the last root-level element is not a model root" : "no model root";
    if (!cause.empty()) {
        LogText(1, "Model file \"" + fileName + "\": " + cause);
        throw EModelLoadError("Can't load template file \"" + fileName + "\"");
    }
    return m_model;
}

void TOVAdmin::Open(const std::string& fileName, bool) {
    ReleaseModel(m_model);
    LoadFromFile(fileName);
}

void TOVAdmin::LoadScreenFields(THostScreen& screen) {
    // The element names from the root-level node down to the screen.
    std::vector<const THostNode*> path;
    for (const THostNode* n = &screen; n && n != this; n = n->Parent()) path.insert(path.begin(), n);
    TRootStorage root(m_fileName, false, false, StorageShareKind::DenyWrite, StorageAccessKind::Read);
    struct Chain {
        std::vector<std::unique_ptr<TStorage>> storages;
        // Children go before their parents.
        ~Chain() {
            while (!storages.empty()) storages.pop_back();
        }
    } chain;
    TStorage* at = &root;
    for (const THostNode* n : path) {
        chain.storages.push_back(std::make_unique<TStorage>(n->ElementName(), false, false, StorageAccessKind::Read, at));
        at = chain.storages.back().get();
    }
    THostApp* model = screen.ModelRoot();
    if (model) model->SetLoading(true);
    screen.SetLazyLoad(true);
    ovadmin::ReadBlock(screen, *at, 1);
    screen.SetLazyLoad(false);
    if (model) model->SetLoading(false);
}

void TOVAdmin::LoadFromStream(MemoryStream& stream) {
    ReleaseModel(m_model);
    auto* app = new THostApp(this);
    app->SetParentComponent(this);
    TakeModel(app);
    SetLoading(true);
    struct Off {
        TOVAdmin& admin;
        ~Off() { admin.SetLoading(false); }
    } off{*this};
    app->LoadFromStream(stream);
}

void TOVAdmin::SaveToStream(MemoryStream& stream) {
    if (m_model) m_model->SaveToStream(stream);
}

void TOVAdmin::SetLoading(bool flag) {
    if (m_model) m_model->SetLoading(flag);
    m_loading = flag;
}

void TOVAdmin::ModelChanged(THostNode& node, int kind) {
    if (LoadMode() != 0 || m_loading) return;
    for (Component* owner = Owner(); owner; owner = owner->Owner())
        if (auto* sink = dynamic_cast<IModelChangeSink*>(owner)) {
            sink->ModelChanged(node, kind);
            return;
        }
}

void TOVAdmin::Loaded() {
    if (ChildCount() != 1) return;
    if (auto* app = dynamic_cast<THostApp*>(Child(0))) TakeModel(app);
}

}  // namespace orv
