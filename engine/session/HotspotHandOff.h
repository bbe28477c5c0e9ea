#pragma once
// The hotspot set bound to a session, and where it is matched against each rebuilt screen:
// in the rebuilding thread, unless the session's events are synchronised and that thread is
// not the main thread. Then the match runs on the main thread (it may make hotspot fields the
// emulator paints) and the rebuilding thread waits for it; but while the rebuilding thread
// holds the screen lock (a session's rebuild does) the match waits for the lock's last
// release, because a main thread that waits for the screen lock must not be waited for under it.
//
// Threads: Set on the thread that owns the components, while no rebuild runs; the rest from
// any thread.
#include "engine/base/InterfaceLink.h"
#include "engine/fields/HostFields.h"
#include "engine/session/IOrvHotspots.h"
#include "platform/RecursiveLock.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace orv {

class HotspotHandOff final {
public:
    // Raises std::invalid_argument unless hotspots is a component.
    void Set(IOrvHotspots* hotspots) { m_link.Set(hotspots); }
    IOrvHotspots* Get() const { return m_link.Get(); }

    // Matches the bound set against a rebuilt screen; screenLock is the session's screen lock.
    void Apply(const std::shared_ptr<THostFields>& fields, bool synchronized, RecursiveLock& screenLock);
    // After the screen lock's last release: a match that waited for it runs on the main thread.
    void RunDeferred();

private:
    void HandOff(const std::shared_ptr<THostFields>& fields);

    InterfaceLink<IOrvHotspots> m_link;
    std::mutex m_deferLock;
    std::shared_ptr<THostFields> m_deferred;  // a screen whose match waits for the unlock
    std::atomic<bool> m_anyDeferred{false};   // m_deferred is set; read without the lock
};

}  // namespace orv
