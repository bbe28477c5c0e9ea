/*
 * Keeps a session's copy of its device suffix in step with the shared pool, calling the pool
 * outside the lease's own lock, which guards just the copy.
 */
#include "engine/session/DeviceSuffixLease.h"

#include <utility>

namespace orv {

std::string DeviceSuffixLease::Get() const {
    std::scoped_lock lock(m_lock);
    return m_suffix;
}

void DeviceSuffixLease::Take(const std::string& profileId, TOrvUniqueType kind) {
    std::string suffix;
    if (kind != TOrvUniqueType::utNone) {
        TOrvSessionItem* item = GlobalSessionCollection().Find(profileId, true);
        item->SetKind(kind);
        item->Acquire(&m_session, suffix);
    }
    std::scoped_lock lock(m_lock);
    m_suffix = std::move(suffix);
}

void DeviceSuffixLease::GiveBack(const std::string& profileId) {
    {
        // Cleared before the pool gets the suffix back, so Get stops returning it first.
        std::scoped_lock lock(m_lock);
        m_suffix.clear();
    }
    if (TOrvSessionItem* item = GlobalSessionCollection().Find(profileId, false)) item->Release(&m_session);
}

}  // namespace orv
