#pragma once
// The node-class registry: the classes a model can hold and create by name, with their captions,
// the classes each may be placed under, two flag bytes and the "Add ..." menu lines.
//
// Lifetime: built once at program start-up (BuildNodeRegistry, or a NodeRegistryScope) before
// any thread uses it, freed at the end; in between it is read-only and any thread may read it.
#include "appmodel/HostNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

struct TNodeMenuLine {
    std::string text;         // "Add " and the child's caption
    const NodeClass* child;
};

struct TNodeInfo {
    const NodeClass* cls;
    std::string caption;
    std::vector<const NodeClass*> parents;
    std::uint8_t flag1;
    std::uint8_t flag2;
    std::vector<TNodeMenuLine> menu;
};

class TNodeRegistry {
public:
    TNodeRegistry();

    const std::vector<TNodeInfo>& Entries() const { return m_entries; }
    // The entry's index, -1 when the class is not registered.
    int IndexOf(const NodeClass& cls) const;
    const TNodeInfo* Find(const NodeClass& cls) const;
    // Registered classes only; exact name, as stored.
    const NodeClass* FindClass(std::string_view name) const;
    // A new node of a registered class, or null for any other name.
    THostNode* CreateNode(std::string_view name, Component* owner) const;

    // Appends an entry and its menu lines under each allowed parent; false when the name is taken.
    bool Add(TNodeInfo info);

    // One line an entry (index, class, caption, allowed parents, flags), its menu lines below.
    std::string Describe() const;

private:
    std::vector<TNodeInfo> m_entries;
};

// Builds the registry (restarting the calling thread's node counter); a second build does nothing.
void BuildNodeRegistry();
void FreeNodeRegistry();
// Registers a plug-in module's class while modules load at start-up (before any thread reads the
// registry); false without a registry or when a class of that name is registered.
bool RegisterNodeClass(const NodeClass& cls, const std::string& caption, const std::vector<const NodeClass*>& parents,
                       std::uint8_t flag1 = 1, std::uint8_t flag2 = 1);
// Null before BuildNodeRegistry and after FreeNodeRegistry.
const TNodeRegistry* NodeRegistry();

// Builds the registry for the lifetime of the scope (program start-up or a test).
class NodeRegistryScope {
public:
    NodeRegistryScope() { BuildNodeRegistry(); }
    ~NodeRegistryScope() { FreeNodeRegistry(); }
    NodeRegistryScope(const NodeRegistryScope&) = delete;
    NodeRegistryScope& operator=(const NodeRegistryScope&) = delete;
};

// The calling thread's count of nodes made so far.
std::uint32_t ThreadNodeCount();
void RestartThreadNodeCount();

}  // namespace orv
