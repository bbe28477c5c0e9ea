#include "appmodel/NodeRegistry.h"

#include <atomic>

namespace orv {

namespace noderegistry {

std::atomic<TNodeRegistry*> g_registry{nullptr};

}  // namespace noderegistry

TNodeRegistry::TNodeRegistry() {
    const NodeClass* app = &THostApp::Class();
    const NodeClass* group = &THostGroup::Class();
    const NodeClass* screen = &THostScreen::Class();
    const NodeClass* rule = &THostRule::Class();
    const std::vector<const NodeClass*> four{app, group, screen, rule};
    m_entries = {
        {app, "", {}, 1, 1, {}},
        {rule, "Rule", four, 1, 1, {}},
        {group, "Group", {app, group}, 1, 1, {}},
        {screen, "Screen", {group, screen, rule}, 1, 1, {}},
        {&THostScreenId::Class(), "screen identification", {rule}, 0, 0, {}},
        {&THostScreenField::Class(), "screen field", {screen}, 0, 0, {}},
        {&THostHTMLModel::Class(), "HTML Model", four, 1, 1, {}},
        {&THostHTMLPart::Class(), "HTML Part", four, 1, 1, {}},
        {&THostScript::Class(), "Script", four, 1, 1, {}},
        {&THostScreenLink::Class(), "Screen Action", four, 1, 1, {}},
        {&THostHotSpot::Class(), "HotSpot", four, 1, 1, {}},
        {&THostNavigator::Class(), "Navigator", four, 1, 1, {}},
        {&TWebMethod::Class(), "Web Method", four, 1, 1, {}},
        {&TWebEvent::Class(), "Web Event", four, 1, 1, {}},
    };
    for (TNodeInfo& parent : m_entries)
        for (const TNodeInfo& child : m_entries)
            for (const NodeClass* allowed : child.parents)
                if (allowed == parent.cls) {
                    parent.menu.push_back({"Add " + child.caption, child.cls});
                    break;
                }
}

bool TNodeRegistry::Add(TNodeInfo info) {
    if (!info.cls || FindClass(info.cls->name)) return false;
    for (TNodeInfo& parent : m_entries)
        for (const NodeClass* allowed : info.parents)
            if (allowed == parent.cls) {
                parent.menu.push_back({"Add " + info.caption, info.cls});
                break;
            }
    m_entries.push_back(std::move(info));
    return true;
}

int TNodeRegistry::IndexOf(const NodeClass& cls) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].cls == &cls) return static_cast<int>(i);
    return -1;
}

const TNodeInfo* TNodeRegistry::Find(const NodeClass& cls) const {
    const int index = IndexOf(cls);
    return index < 0 ? nullptr : &m_entries[static_cast<std::size_t>(index)];
}

const NodeClass* TNodeRegistry::FindClass(std::string_view name) const {
    for (const TNodeInfo& entry : m_entries)
        if (name == entry.cls->name) return entry.cls;
    return nullptr;
}

THostNode* TNodeRegistry::CreateNode(std::string_view name, Component* owner) const {
    const NodeClass* cls = FindClass(name);
    return cls ? cls->create(owner) : nullptr;
}

std::string TNodeRegistry::Describe() const {
    std::string text;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const TNodeInfo& e = m_entries[i];
        std::string parents;
        for (const NodeClass* p : e.parents) parents += (parents.empty() ? "" : ", ") + std::string(p->name);
        text += std::to_string(i) + "  " + e.cls->name + "  caption: " +
                (e.caption.empty() ? "(none)" : "\"" + e.caption + "\"") +
                "  under: " + (parents.empty() ? "(nothing)" : parents) + "  flags: " + std::to_string(e.flag1) +
                ", " + std::to_string(e.flag2) + "\n";
        for (const TNodeMenuLine& line : e.menu) text += "    " + line.text + "\n";
    }
    return text;
}

void BuildNodeRegistry() {
    if (noderegistry::g_registry.load()) return;
    RestartThreadNodeCount();
    noderegistry::g_registry.store(new TNodeRegistry());
}

void FreeNodeRegistry() { delete noderegistry::g_registry.exchange(nullptr); }

bool RegisterNodeClass(const NodeClass& cls, const std::string& caption, const std::vector<const NodeClass*>& parents,
                       std::uint8_t flag1, std::uint8_t flag2) {
    TNodeRegistry* registry = noderegistry::g_registry.load();
    return registry && registry->Add({&cls, caption, parents, flag1, flag2, {}});
}

const TNodeRegistry* NodeRegistry() { return noderegistry::g_registry.load(); }

}  // namespace orv
