#include "automation/ohio/OrvOhioOIA.h"

#include "automation/ohio/OrvOhioConsts.h"
#include "automation/ohio/OrvOhioScreen.h"

namespace orv {

void TOrvOhioOIA::Refresh() {
    const auto field = m_screen.Fields().FindByPosition(m_screen.CursorObj());
    m_numeric = field && field->Numeric();
    m_alphanumeric = (field && IntToFieldAttr(field->Attribute()).Contains(TORVAttrTypes::attAlphanumeric)) || !m_numeric;
    TOrvTelnet* session = m_screen.VendorObject();
    if (!session) return;
    // A 3270 stream keeps its SNA state until the next connect: a session that is gone owns
    // nothing, whatever state it last reported.
    const TSessionState state = session->IsConnected() ? session->GetSessionState() : ssNoSession;
    switch (state) {
    case ssNoSession:
        m_owner = static_cast<std::int32_t>(session->IsConnected() ? ohio::OhioOwner::Nvt : ohio::OhioOwner::Unowned);
        break;
    case ssSscpLu:
        m_owner = static_cast<std::int32_t>(ohio::OhioOwner::Sscp);
        break;
    case ssLuLu:
        m_owner = static_cast<std::int32_t>(ohio::OhioOwner::Application);
        break;
    }
}

std::int32_t TOrvOhioOIA::InputInhibited() const {
    TOrvTelnet* session = m_screen.VendorObject();
    return session && session->GetIsLocked() ? ohio::kOhioSystemWait : ohio::kOhioNotInhibited;
}

}  // namespace orv
