#include "platform/ComponentHandles.h"

#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "platform/ComponentLink.h"

namespace orv {
namespace {

class HandleTable {
public:
    std::int32_t HandleOf(Component& component) {
        std::scoped_lock hold(m_lock);
        if (const auto found = m_byComponent.find(&component); found != m_byComponent.end()) {
            // The address may be a gone component's, now reused: its link has cleared.
            if (Live(found->second) == &component) return found->second;
            m_byHandle.erase(found->second);
            m_byComponent.erase(found);
        }
        const std::int32_t handle = NextHandle();
        m_byHandle.emplace(handle, std::make_unique<ComponentLink<Component>>(&component));
        m_byComponent.emplace(&component, handle);
        return handle;
    }

    std::int32_t HandleOf(const std::shared_ptr<void>& object, const std::type_info& type) {
        std::scoped_lock hold(m_lock);
        if (const auto found = m_byObject.find(object.get()); found != m_byObject.end()) {
            const auto entry = m_objects.find(found->second);
            // An expired entry at this address was another object's.
            if (entry != m_objects.end() && entry->second.object.lock() == object && *entry->second.type == type) {
                return found->second;
            }
            m_objects.erase(found->second);
            m_byObject.erase(found);
        }
        const std::int32_t handle = NextHandle();
        m_objects.emplace(handle, SharedEntry{object, &type});
        m_byObject.emplace(object.get(), handle);
        return handle;
    }

    std::shared_ptr<void> Resolve(std::int32_t handle, const std::type_info& type) {
        std::scoped_lock hold(m_lock);
        const auto found = m_objects.find(handle);
        if (found == m_objects.end() || *found->second.type != type) return nullptr;
        return found->second.object.lock();
    }

    Component* Resolve(std::int32_t handle) {
        std::scoped_lock hold(m_lock);
        return Live(handle);
    }

private:
    struct SharedEntry {
        std::weak_ptr<void> object;
        const std::type_info* type;
    };

    std::int32_t NextHandle() {
        if (m_next == std::numeric_limits<std::int32_t>::max()) throw std::overflow_error("No component handle left");
        if (m_byHandle.size() + m_objects.size() >= m_sweepAt) Sweep();
        return m_next++;
    }

    Component* Live(std::int32_t handle) const {
        const auto found = m_byHandle.find(handle);
        return found == m_byHandle.end() ? nullptr : found->second->Get();
    }

    // Drops the entries of gone components, so the table grows with the live ones only.
    void Sweep() {
        std::erase_if(m_byComponent, [&](const auto& entry) { return Live(entry.second) != entry.first; });
        std::erase_if(m_byHandle, [](const auto& entry) { return !*entry.second; });
        std::erase_if(m_byObject, [&](const auto& entry) {
            const auto found = m_objects.find(entry.second);
            return found == m_objects.end() || found->second.object.expired();
        });
        std::erase_if(m_objects, [](const auto& entry) { return entry.second.object.expired(); });
        m_sweepAt = 2 * (m_byHandle.size() + m_objects.size()) + kMinSweep;
    }

    static constexpr std::size_t kMinSweep = 64;  // a few live handles never sweep at all

    std::mutex m_lock;
    std::unordered_map<std::int32_t, std::unique_ptr<ComponentLink<Component>>> m_byHandle;
    std::unordered_map<const Component*, std::int32_t> m_byComponent;
    std::unordered_map<std::int32_t, SharedEntry> m_objects;
    std::unordered_map<const void*, std::int32_t> m_byObject;
    std::int32_t m_next = 1;
    std::size_t m_sweepAt = kMinSweep;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

}  // namespace

std::int32_t ComponentHandles::HandleOf(Component& component) { return Table().HandleOf(component); }

Component* ComponentHandles::Resolve(std::int32_t handle) { return Table().Resolve(handle); }

std::int32_t ComponentHandles::HandleOfShared(const std::shared_ptr<void>& object, const std::type_info& type) {
    return Table().HandleOf(object, type);
}

std::shared_ptr<void> ComponentHandles::ResolveShared(std::int32_t handle, const std::type_info& type) {
    return Table().Resolve(handle, type);
}

}  // namespace orv
