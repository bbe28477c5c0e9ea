#pragma once
// The eight events of the host-access object model, for OHIO sessions and their manager.
#include <array>
#include <cstddef>
#include <functional>

namespace orv {

class TOrvOhioSession;

// An event handler; its sender is the OHIO session concerned.
using OhioNotifyEvent = std::function<void(TOrvOhioSession& sender)>;

enum class OhioEvent : std::size_t {
    Connect,
    Disconnect,
    ConnectionFail,
    SessionState,
    SendAid,
    ScreenChange,
    SystemLock,
    SystemUnLock,
};
inline constexpr std::size_t kOhioEventCount = 8;

// One handler per event, empty where none is set.
class OhioEventHandlers final {
public:
    const OhioNotifyEvent& Get(OhioEvent event) const { return m_handlers[static_cast<std::size_t>(event)]; }
    void Set(OhioEvent event, OhioNotifyEvent handler) { m_handlers[static_cast<std::size_t>(event)] = std::move(handler); }

private:
    std::array<OhioNotifyEvent, kOhioEventCount> m_handlers;
};

}  // namespace orv
