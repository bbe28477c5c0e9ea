#pragma once
// The session component that the OHIO objects of one OHIO session read, shared with the
// field objects they hand out: those may outlive the OHIO session, so the link is cleared
// when it goes and they go on showing the screen they were made from.
//
// Threads: set and cleared on the thread that owns the components; the field objects are
// read and written there too.
#include "engine/session/OrvTelnet.h"

#include <utility>

namespace orv {

class OhioSessionLink final {
public:
    explicit OhioSessionLink(TOrvTelnet& session) : m_session(&session) {}

    TOrvTelnet* Get() const { return m_session; }
    void Clear() { m_session = nullptr; }

    // use() under the session's screen lock (field objects are touched only under it), or
    // without a lock once the session is gone and nothing else writes the fields.
    template <class Use>
    decltype(auto) UnderScreenLock(Use use) const {
        if (!m_session) return use();
        TOrvComApi::ScreenLockGuard lock(*m_session);
        return use();
    }

private:
    TOrvTelnet* m_session;
};

}  // namespace orv
