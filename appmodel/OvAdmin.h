#pragma once
// The model administrator: owns one host-application model, loads it from a model file (a
// read-only compound file) or a node stream, passes its changes on and releases it.
//
// Model file: the root storage holds one sub-storage per root-level node (a well-formed file
// holds exactly one, the THostApp); a node's sub-storage is named "<class>.<any text>" and
// holds stream "NodeData" (block 0), "NodeData1".. "NodeData3" for classes with more blocks,
// and one sub-storage per child node. Children are made in the order the storage lists them.
//
// Threads: one administrator is used on one thread (its model's).
#include "appmodel/HostNode.h"

#include <string>

namespace orv {

// Every failure of a model-file load: "Can't load template file "<file>"".
class EModelLoadError final : public EOrvException {
public:
    using EOrvException::EOrvException;
};

// An owner that wants to hear of model changes (kind 0 placed, 1 removed, 2 Desc changed).
// The first one up the administrator's owner chain receives them.
class IModelChangeSink {
public:
    virtual ~IModelChangeSink() = default;
    virtual void ModelChanged(THostNode& node, int kind) = 0;
};

class TOVAdmin : public THostNode {
public:
    // Load mode 0 (design).
    explicit TOVAdmin(Component* owner = nullptr);
    // Mode 2 (private, the player's) is kept; any other gives 0.
    TOVAdmin(Component* owner, int mode);
    ~TOVAdmin() override;

    static const NodeClass& Class();
    const NodeClass& ClassInfo() const override { return TOVAdmin::Class(); }

    const std::string& ScreensFile() const { return m_screensFile; }
    void SetScreensFile(std::string value) { m_screensFile = std::move(value); }
    THostApp* Model() const { return m_model; }
    const std::string& FileName() const { return m_fileName; }
    bool Loading() const { return m_loading; }

    // Releases the current model and loads the file; the loaded root becomes the model.
    // Raises EModelLoadError (its cause goes to the process log at level 1); the partly loaded
    // tree then stays under the administrator.
    THostApp* LoadFromFile(const std::string& fileName);
    // LoadFromFile with the change handler set. keep belongs to a shared model list, which
    // nothing here offers.
    void Open(const std::string& fileName, bool keep = false);
    // An empty model.
    void NewModel();
    // A new model read from the node stream at the stream's position.
    void LoadFromStream(MemoryStream& stream) override;
    void SaveToStream(MemoryStream& stream) override;
    void SetLoading(bool flag);
    // The model's change handler: in design mode and while not loading, to the first
    // IModelChangeSink among the owners; nothing without one.
    void ModelChanged(THostNode& node, int kind);
    // After the administrator was read with its tree: a single THostApp child becomes the model.
    void Loaded();
    // Frees model unless it is shared.
    void ReleaseModel(THostApp* model);

    // Reads block 1 of screen from the model file again (load mode 2's fields on demand).
    // Raises the storage error when the file or a storage does not open.
    void LoadScreenFields(THostScreen& screen);

private:
    void TakeModel(THostApp* app);

    std::string m_screensFile;
    std::string m_fileName;
    THostApp* m_model = nullptr;
    bool m_loading = false;
};

}  // namespace orv
