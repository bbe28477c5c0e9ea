/*
 * Connects a session component to the OHIO event handlers. Eight component notifications lead to
 * private methods that end in Relay, which calls the session's handler and then the manager's. On
 * destruction the trace and screen go first, then the subscriptions, and an owned component last,
 * because the steps before still call it.
 */
#include "automation/ohio/OrvOhioSession.h"

#include "automation/ohio/OrvOhioManager.h"
#include "engine/base/OrvConsts.h"


namespace orv {
namespace {

struct Subscription {
    std::uint8_t code;
    void (TOrvOhioSession::*method)(TOrvComApi&);
};

}  // namespace

// m_component is set from the member m_owned, as the parameter has been moved from by then. This
// relies on m_owned being declared before m_component.
TOrvOhioSession::TOrvOhioSession(TOrvOhioManager& manager, TOrvOhioSessions& list, std::unique_ptr<TOrvTelnet> owned,
                                 TOrvTelnet* external, std::int32_t type, std::string name, std::string resource)
    : m_manager(manager),
      m_list(list),
      m_owned(std::move(owned)),
      m_component(m_owned ? m_owned.get() : external),
      m_type(type),
      m_name(std::move(name)),
      m_resource(std::move(resource)) {
    Subscribe(true);
    m_trace = std::make_unique<TOrvTrace>();
    m_trace->SetOrvCom(m_component);
    m_screen = std::make_unique<TOrvOhioScreen>(*m_component);
}

TOrvOhioSession::~TOrvOhioSession() {
    // A component that goes has told the trace already (it watches the component since after
    // the manager, so it hears first), so the trace does not call back into it.
    m_trace.reset();
    m_screen.reset();
    Subscribe(false);
    m_component->RemoveSubscriber(m_manager);
    // The component's side of the link is undone only while it is not being destroyed itself; the
    // manager's side is undone either way.
    if (!m_component->IsDestroying()) m_component->RemoveFreeNotification(m_manager);
    m_manager.RemoveFreeNotification(*m_component);
    m_owned.reset();
}

void TOrvOhioSession::Subscribe(bool add) {
    using S = TOrvOhioSession;
    // Adding and removing share this table, so each removal names the same code and method as its
    // subscription.
    const Subscription subscriptions[] = {
        {ceScreenChanged, &S::DoScreenChange},   {ceSendAid, &S::DoSendAid},
        {ceSessionConnected, &S::DoConnect},     {ceSessionDisconnected, &S::DoDisconnect},
        {ceSessionConnectFail, &S::DoConnectionFail}, {ceSessionState, &S::DoSessionState},
        {ceKbdLocked, &S::DoSystemLock},         {ceKbdUnLocked, &S::DoSystemUnLock},
    };
    for (const auto& s : subscriptions) {
        OrvNotifyMethod method(this, s.method);
        if (add) {
            m_component->AddNotification(&m_manager, s.code, 0, 0, true, std::move(method));
        } else {
            m_component->RemoveNotification(s.code, method);
        }
    }
}

void TOrvOhioSession::Relay(OhioEvent event) {
    // Copies: a handler may replace itself or the other.
    const OhioNotifyEvent own = m_handlers.Get(event);
    const OhioNotifyEvent managers = m_manager.Handlers().Get(event);
    if (own) own(*this);
    if (managers) managers(*this);
}

void TOrvOhioSession::DoScreenChange(TOrvComApi&) {
    m_screen->Refresh();
    Relay(OhioEvent::ScreenChange);
}

}  // namespace orv
