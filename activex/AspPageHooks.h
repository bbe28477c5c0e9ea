#pragma once
// The page hooks the two display-session controls offer to a scripting host: a page's start
// takes the control's lock and binds the page to the session, its end lets go. The lock is
// re-entrant and held from start to end, so pages that share a control run one after the
// other, and a page that starts twice without ending holds it twice.
//
// Threads: the control's apartment thread, like every member.
#include <string>

#include "engine/session/OrvComApi.h"
#include "platform/RecursiveLock.h"
#include "platform/com/Dispatch.h"

namespace orv::activex {

class AspPageHooks final {
public:
    // Takes the lock; turns the session's SynchronizeEvents off; keeps `context` as the page's
    // scripting context; stores its server variable "PATH_INFO" as the session's page text and
    // traces it as a record of type 2. A `context` that is no scripting context throws (the
    // member fails with E_UNEXPECTED) and leaves the lock as it was.
    void OnStartPage(TOrvComApi& session, com::IUnknown* context);
    // Reads "PATH_INFO" again into the page text, traces it as type 3 and lets go once.
    // Nothing happens without a started page.
    void OnEndPage(TOrvComApi& session);

    // How many starts hold the lock now.
    int Depth() const { return m_lock.Depth(); }

private:
    static std::string PathInfo(com::IDispatch& context);
    static void Publish(TOrvComApi& session, std::string pathInfo, std::uint8_t recordType);

    RecursiveLock m_lock;
    com::ComPtr<com::IDispatch> m_context;
};

}  // namespace orv::activex
