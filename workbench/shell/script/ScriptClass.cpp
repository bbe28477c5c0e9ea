#include "workbench/shell/script/ScriptClass.h"

#include <map>
#include <mutex>
#include <unordered_map>

namespace orv::script {

namespace {

struct ClassTable {
    std::mutex lock;
    std::map<std::string, std::unique_ptr<ScriptClass>, std::less<>> byName;
    std::unordered_map<std::type_index, const ScriptClass*> byType;
};

ClassTable& Table() {
    static ClassTable table;
    return table;
}

}  // namespace

const ScriptClass& RegisterScriptClass(ScriptClass cls, const std::type_info& type) {
    auto& table = Table();
    std::scoped_lock guard(table.lock);
    if (table.byName.contains(cls.name)) throw std::logic_error("Class " + cls.name + " is already registered");
    auto entry = std::make_unique<ScriptClass>(std::move(cls));
    if (entry->parent) entry->all = entry->parent->all;
    for (const auto& property : entry->own) entry->all.push_back(&property);
    const ScriptClass* result = entry.get();
    if (type != typeid(void)) table.byType[std::type_index(type)] = result;
    table.byName.emplace(result->name, std::move(entry));
    return *result;
}

void UnregisterScriptClass(std::string_view name) {
    auto& table = Table();
    std::scoped_lock guard(table.lock);
    const auto found = table.byName.find(name);
    if (found == table.byName.end()) return;
    std::erase_if(table.byType, [&](const auto& item) { return item.second == found->second.get(); });
    table.byName.erase(found);
}

const ScriptClass* FindScriptClass(std::string_view name) {
    auto& table = Table();
    std::scoped_lock guard(table.lock);
    const auto found = table.byName.find(name);
    return found == table.byName.end() ? nullptr : found->second.get();
}

const ScriptClass* FindScriptClass(const std::type_info& type) {
    auto& table = Table();
    std::scoped_lock guard(table.lock);
    const auto found = table.byType.find(std::type_index(type));
    return found == table.byType.end() ? nullptr : found->second;
}

ScriptRef ScriptRef::OfComponent(Component* component, const std::type_info& staticType) {
    ScriptRef ref;
    if (!component) return ref;
    ref.m_class = FindScriptClass(typeid(*component));
    if (!ref.m_class) ref.m_class = FindScriptClass(staticType);
    if (!ref.m_class) ref.m_class = FindScriptClass("TComponent");
    ref.m_link = std::make_shared<ComponentLink<Component>>(component);
    return ref;
}

ScriptRef ScriptRef::OfObject(std::shared_ptr<void> keep, void* object, const std::type_info& type) {
    ScriptRef ref;
    if (!object) return ref;
    ref.m_class = FindScriptClass(type);
    if (!ref.m_class) ref.m_class = FindScriptClass("TObject");
    ref.m_keep = std::move(keep);
    ref.m_object = object;
    ref.m_type = std::type_index(type);
    return ref;
}

}  // namespace orv::script
