#pragma once
// TOrvOhioManager: the invisible component that holds the OHIO sessions of a program, through
// its TOrvInternalOhioManager, and publishes their eight events (sender: the OHIO session).
// When a session component it was told about goes, the session over it is closed.
//
// Threads: the thread that owns the components; the events run there (the sessions subscribe
// synchronously).
#include "automation/ohio/OhioEvents.h"
#include "automation/ohio/OrvOhioSessions.h"
#include "platform/Component.h"

#include <memory>
#include <string>
#include <string_view>

namespace orv {

class TOrvOhioManager;

// The session list (owned) and the manager's event handlers; what the manager forwards to.
class TOrvInternalOhioManager final {
public:
    explicit TOrvInternalOhioManager(TOrvOhioManager& manager) : m_sessions(manager) {}

    TOrvOhioSessions& Sessions() { return m_sessions; }
    OhioEventHandlers& Handlers() { return m_handlers; }

private:
    OhioEventHandlers m_handlers;
    TOrvOhioSessions m_sessions;  // after the handlers: the sessions go first
};

class TOrvOhioManager final : public Component {
public:
    static constexpr const char* kBadSessionName = "Bad Session Name.";

    explicit TOrvOhioManager(Component* owner = nullptr);
    // The sessions go while the manager is whole.
    ~TOrvOhioManager() override;

    TOrvOhioSessions& Sessions() { return m_internal->Sessions(); }
    const OhioEventHandlers& Handlers() const { return m_internal->Handlers(); }

    TOrvOhioSession* OpenSessionOfType(std::int32_t type, const std::string& name) {
        return Sessions().OpenSessionOfType(type, name);
    }
    // The list's AddSession.
    TOrvOhioSession* OpenSession(const std::string& resource, const std::string& name) {
        return Sessions().AddSession(resource, name);
    }
    // The list's, and the component tells the manager when it goes.
    TOrvOhioSession* OpenSessionOnComponent(TOrvTelnet* component, const std::string& name);
    // EOrvException kBadSessionName when no session bears the name.
    void CloseSession(std::string_view name);

    OhioNotifyEvent getOnConnect() const { return Handlers().Get(OhioEvent::Connect); }
    void setOnConnect(OhioNotifyEvent handler) { Set(OhioEvent::Connect, std::move(handler)); }
    OhioNotifyEvent getOnConnectionFail() const { return Handlers().Get(OhioEvent::ConnectionFail); }
    void setOnConnectionFail(OhioNotifyEvent handler) { Set(OhioEvent::ConnectionFail, std::move(handler)); }
    OhioNotifyEvent getOnDisconnect() const { return Handlers().Get(OhioEvent::Disconnect); }
    void setOnDisconnect(OhioNotifyEvent handler) { Set(OhioEvent::Disconnect, std::move(handler)); }
    OhioNotifyEvent getOnScreenChange() const { return Handlers().Get(OhioEvent::ScreenChange); }
    void setOnScreenChange(OhioNotifyEvent handler) { Set(OhioEvent::ScreenChange, std::move(handler)); }
    OhioNotifyEvent getOnSendAid() const { return Handlers().Get(OhioEvent::SendAid); }
    void setOnSendAid(OhioNotifyEvent handler) { Set(OhioEvent::SendAid, std::move(handler)); }
    OhioNotifyEvent getOnSessionState() const { return Handlers().Get(OhioEvent::SessionState); }
    void setOnSessionState(OhioNotifyEvent handler) { Set(OhioEvent::SessionState, std::move(handler)); }
    OhioNotifyEvent getOnSystemLock() const { return Handlers().Get(OhioEvent::SystemLock); }
    void setOnSystemLock(OhioNotifyEvent handler) { Set(OhioEvent::SystemLock, std::move(handler)); }
    OhioNotifyEvent getOnSystemUnLock() const { return Handlers().Get(OhioEvent::SystemUnLock); }
    void setOnSystemUnLock(OhioNotifyEvent handler) { Set(OhioEvent::SystemUnLock, std::move(handler)); }

protected:
    void Notification(Component& component, Operation operation) override;

private:
    void Set(OhioEvent event, OhioNotifyEvent handler) { m_internal->Handlers().Set(event, std::move(handler)); }

    std::unique_ptr<TOrvInternalOhioManager> m_internal;
};

}  // namespace orv
