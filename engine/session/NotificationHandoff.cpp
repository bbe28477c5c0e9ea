#include "engine/session/NotificationHandoff.h"

#include "engine/base/OrvConsts.h"

namespace orv {

void NotificationHandoff::Pass(std::uint8_t code, IOrvSessionLog& log,
                               const std::function<void(std::uint8_t)>& dispatch) {
    const std::string_view name = NotificationName(code);
    if (log.LogOn(kLogEvents)) log.WriteLog(kLogEvents, "SynchronizeEvents.Queueing " + std::string(name));
    m_slot.Wait(kInfinite);
    m_code = code;
    if (log.LogOn(kLogEvents)) log.WriteLog(kLogEvents, "SynchronizeEvents.Locker.Aquired - " + std::string(name));
    log.WriteLog(kLogEvents, "SynchronizeEvents.Synchronizing.D7");
    bool ran = false;
    try {
        Dispatcher::InvokeBlocking([&] {
            ran = true;
            Dispatch(log, dispatch);
        });
    } catch (...) {
        // The dispatcher shut down: the notification is not dispatched.
    }
    // The main thread frees the slot before it dispatches; a call that never ran did not.
    if (!ran) m_slot.Release();
    log.WriteLog(kLogEvents, "SynchronizeEvents.Exiting");
}

void NotificationHandoff::Dispatch(IOrvSessionLog& log, const std::function<void(std::uint8_t)>& dispatch) {
    const std::uint8_t code = m_code;
    if (log.LogOn(kLogEvents)) {
        log.WriteLog(kLogEvents, "SynchronizeEvents.Locker.Left - " + std::string(NotificationName(code)));
    }
    m_slot.Release();
    DepthScope scope(m_depth);
    try {
        dispatch(code);
    } catch (...) {
        // Nothing travels back to the waiting thread.
    }
}

}  // namespace orv
