// A plug-in module for the loader's tests: its start-up code registers TTestPluginNode, a node
// class with one text of its own after the common part. Built with TEST_PLUGIN_VERSION for the
// note's version, without it for no note.
#include "appmodel/HostNode.h"
#include "appmodel/NodeRegistry.h"
#include "appmodel/PluginNote.h"

#ifdef TEST_PLUGIN_VERSION
ORV_PLUGIN_NOTE(TEST_PLUGIN_VERSION);
#endif

namespace testplugin {

class TTestPluginNode final : public orv::THostNode {
public:
    using THostNode::THostNode;
    static const orv::NodeClass& Class() {
        static const orv::NodeClass cls{"TTestPluginNode", &orv::THostNode::Class(),
                                        [](orv::Component* owner) -> orv::THostNode* { return new TTestPluginNode(owner); }};
        return cls;
    }
    const orv::NodeClass& ClassInfo() const override { return Class(); }
    void ReadData(orv::FilerReader& reader) override {
        THostNode::ReadData(reader);
        SetDesc(Desc() + "+" + reader.ReadString());
    }
};

struct StartUp {
    StartUp() { orv::RegisterNodeClass(TTestPluginNode::Class(), "Test plug-in", {&orv::THostApp::Class()}); }
} startUp;

}  // namespace testplugin
