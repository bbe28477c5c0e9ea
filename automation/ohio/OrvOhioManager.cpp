/*
 * Ties the OHIO sessions kept by an internal manager to the life of the components they were
 * opened on: opening subscribes to the component's removal, and that notice closes its session.
 */
#include "automation/ohio/OrvOhioManager.h"

#include "engine/base/OrvExceptions.h"

namespace orv {

TOrvOhioManager::TOrvOhioManager(Component* owner)
    : Component(owner), m_internal(std::make_unique<TOrvInternalOhioManager>(*this)) {}

TOrvOhioManager::~TOrvOhioManager() {
    // Goes first, while this object is still whole; a notification arriving later finds m_internal
    // null and returns.
    m_internal.reset();
    BeginDestroy();
}

TOrvOhioSession* TOrvOhioManager::OpenSessionOnComponent(TOrvTelnet* component, const std::string& name) {
    TOrvOhioSession* session = Sessions().OpenSessionOnComponent(component, name);
    if (session) component->FreeNotification(*this);
    return session;
}

void TOrvOhioManager::CloseSession(std::string_view name) {
    if (!Sessions().Item(name)) throw EOrvException(kBadSessionName);
    Sessions().CloseSession(name);
}

void TOrvOhioManager::Notification(Component& component, Operation operation) {
    Component::Notification(component, operation);
    if (operation != Operation::Remove || !m_internal) return;
    Sessions().CloseSessionOnComponent(component);
}

}  // namespace orv
