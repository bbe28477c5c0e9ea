#pragma once
// The device suffix a display session holds while connected: taken at connect from the
// suffix pool of its profile (OrvSessionCollection.h) and given back at disconnect. The
// pool knows the session by identity only.
//
// Threads: the reader reads the suffix as it negotiates while the owner thread takes and
// gives it back, so every call takes the lock.
#include <mutex>
#include <string>

#include "engine/session/OrvSessionCollection.h"
#include "platform/Component.h"

namespace orv {

class DeviceSuffixLease final {
public:
    // `session` outlives the lease; it names the holder in the pool.
    explicit DeviceSuffixLease(const Component& session) : m_session(session) {}

    // Empty while none is held.
    std::string Get() const;
    // The next free suffix of this kind in the pool of `profileId`; none for utNone.
    void Take(const std::string& profileId, TOrvUniqueType kind);
    void GiveBack(const std::string& profileId);

private:
    const Component& m_session;
    mutable std::mutex m_lock;
    std::string m_suffix;
};

}  // namespace orv
