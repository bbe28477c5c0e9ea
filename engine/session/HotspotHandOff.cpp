/*
 * Decides when and on which thread the bound hotspots are matched: at once, through a blocking
 * call to the main thread, or parked in m_deferred until RunDeferred picks it up.
 */
#include "engine/session/HotspotHandOff.h"

#include "platform/Dispatcher.h"

namespace orv {

namespace {

// A recursive lock lets its owner in again, so a depth of 2 or more after try_lock means this
// thread already held it; a depth of 1 means it was free.
bool HeldByThisThread(RecursiveLock& lock) {
    if (!lock.try_lock()) return false;
    const bool held = lock.Depth() > 1;
    lock.unlock();
    return held;
}

}  // namespace

void HotspotHandOff::Apply(const std::shared_ptr<THostFields>& fields, bool synchronized, RecursiveLock& screenLock) {
    auto* hotspots = Get();
    if (!hotspots) return;
    if (!synchronized || Dispatcher::IsMainThread()) {
        hotspots->MatchScreen(fields);
        return;
    }
    if (HeldByThisThread(screenLock)) {
        std::scoped_lock lock(m_deferLock);
        // A newer screen replaces one still waiting, so one match runs per unlock.
        m_deferred = fields;
        m_anyDeferred.store(true, std::memory_order_release);
        return;
    }
    HandOff(fields);
}

void HotspotHandOff::RunDeferred() {
    // Every last release of the screen lock comes here; a match waits only in sessions with
    // hotspots and synchronised events.
    if (!m_anyDeferred.load(std::memory_order_acquire)) return;
    std::shared_ptr<THostFields> fields;
    {
        std::scoped_lock lock(m_deferLock);
        fields.swap(m_deferred);
        m_anyDeferred.store(false, std::memory_order_relaxed);
    }
    if (fields) HandOff(fields);
}

void HotspotHandOff::HandOff(const std::shared_ptr<THostFields>& fields) {
    Dispatcher::InvokeBlocking([this, fields] {
        // Looked up again, as the set may have gone before the main thread came to this call.
        if (auto* hotspots = Get()) hotspots->MatchScreen(fields);
    });
}

}  // namespace orv
