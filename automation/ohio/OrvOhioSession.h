#pragma once
// TOrvOhioSession: a 3270 or 5250 session component (its VendorObject) as an OHIO session:
// its own trace, its OHIO screen, and the relay of its notifications to the session's own
// event handlers and then to the manager's.
//
// The component is owned (made by type or from a configuration resource: freed with the
// OHIO session) or the caller's (never freed; its destruction closes the OHIO session, the
// manager being told). The session subscribes synchronously, with the manager as the
// subscribing component, so the relay and the screen refresh run on the main thread.
//
// Threads: made, used and destroyed on the thread that owns the components.
#include "automation/OrvTrace.h"
#include "automation/ohio/OhioEvents.h"
#include "automation/ohio/OrvOhio.h"
#include "automation/ohio/OrvOhioScreen.h"
#include "engine/session/OrvTelnet.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orv {

class TOrvOhioManager;
class TOrvOhioSessions;

class TOrvOhioSession final : public TOrvOhio {
public:
    static constexpr std::int32_t kType3270 = 0;
    static constexpr std::int32_t kType5250 = 1;

    // Subscribes, makes the trace and the screen. owned or external names the component; the
    // list adds the session itself.
    TOrvOhioSession(TOrvOhioManager& manager, TOrvOhioSessions& list, std::unique_ptr<TOrvTelnet> owned,
                    TOrvTelnet* external, std::int32_t type, std::string name, std::string resource);
    // Frees the trace and the screen, unsubscribes, and frees an owned component.
    ~TOrvOhioSession() override;

    TOrvTelnet& VendorObject() const { return *m_component; }
    bool External() const { return !m_owned; }

    void Connect() { m_component->Connect(); }
    void Disconnect() { m_component->Disconnect(); }
    bool IsConnected() const { return m_component->IsConnected(); }
    // TSessionState: 0 no session, 1 SSCP-LU, 2 LU-LU.
    std::int32_t SessionState() const { return m_component->GetSessionState(); }
    bool WaitForConnect(int timeoutMs) { return m_component->WaitForConnect(timeoutMs); }

    const std::string& sessionName() const { return m_name; }
    std::int32_t SessionType() const { return m_type; }
    // The file name made absolute or the connection string; empty for other sessions.
    const std::string& configurationResource() const { return m_resource; }
    TOrvOhioScreen& Screen() { return *m_screen; }
    TOrvTrace& Trace() { return *m_trace; }
    TOrvOhioManager& Manager() const { return m_manager; }
    TOrvOhioSessions& SessionList() const { return m_list; }

    // The session's own handlers, run before the manager's.
    const OhioNotifyEvent& Handler(OhioEvent event) const { return m_handlers.Get(event); }
    void SetHandler(OhioEvent event, OhioNotifyEvent handler) { m_handlers.Set(event, std::move(handler)); }

private:
    void Subscribe(bool add);
    void Relay(OhioEvent event);
    void DoScreenChange(TOrvComApi& sender);
    void DoSendAid(TOrvComApi&) { Relay(OhioEvent::SendAid); }
    void DoConnect(TOrvComApi&) { Relay(OhioEvent::Connect); }
    void DoDisconnect(TOrvComApi&) { Relay(OhioEvent::Disconnect); }
    void DoConnectionFail(TOrvComApi&) { Relay(OhioEvent::ConnectionFail); }
    void DoSessionState(TOrvComApi&) { Relay(OhioEvent::SessionState); }
    void DoSystemLock(TOrvComApi&) { Relay(OhioEvent::SystemLock); }
    void DoSystemUnLock(TOrvComApi&) { Relay(OhioEvent::SystemUnLock); }

    TOrvOhioManager& m_manager;
    TOrvOhioSessions& m_list;
    std::unique_ptr<TOrvTelnet> m_owned;
    TOrvTelnet* m_component;
    std::int32_t m_type;
    std::string m_name;
    std::string m_resource;
    OhioEventHandlers m_handlers;
    std::unique_ptr<TOrvTrace> m_trace;
    std::unique_ptr<TOrvOhioScreen> m_screen;
};

}  // namespace orv
