#pragma once
// A session as the target of a hotspot press: the key string goes to its SendKeys.
#include <string>

#include "engine/session/IOrvHotspotPress.h"
#include "engine/session/OrvComApi.h"

namespace orv {

class SessionKeys final : public IKeyStringTarget {
public:
    // session must outlive this object.
    explicit SessionKeys(TOrvComApi& session) : m_session(session) {}
    void SendKeys(const std::string& keys) override { m_session.SendKeys(keys); }

private:
    TOrvComApi& m_session;
};

}  // namespace orv
