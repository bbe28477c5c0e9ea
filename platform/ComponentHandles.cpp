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
        if (m_next == std::numeric_limits<std::int32_t>::max()) throw std::overflow_error("No component handle left");
        if (m_byHandle.size() >= m_sweepAt) Sweep();
        const std::int32_t handle = m_next++;
        m_byHandle.emplace(handle, std::make_unique<ComponentLink<Component>>(&component));
        m_byComponent.emplace(&component, handle);
        return handle;
    }

    Component* Resolve(std::int32_t handle) {
        std::scoped_lock hold(m_lock);
        return Live(handle);
    }

private:
    Component* Live(std::int32_t handle) const {
        const auto found = m_byHandle.find(handle);
        return found == m_byHandle.end() ? nullptr : found->second->Get();
    }

    // Drops the entries of gone components, so the table grows with the live ones only.
    void Sweep() {
        std::erase_if(m_byComponent, [&](const auto& entry) { return Live(entry.second) != entry.first; });
        std::erase_if(m_byHandle, [](const auto& entry) { return !*entry.second; });
        m_sweepAt = 2 * m_byHandle.size() + kMinSweep;
    }

    static constexpr std::size_t kMinSweep = 64;  // a few live handles never sweep at all

    std::mutex m_lock;
    std::unordered_map<std::int32_t, std::unique_ptr<ComponentLink<Component>>> m_byHandle;
    std::unordered_map<const Component*, std::int32_t> m_byComponent;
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

}  // namespace orv
