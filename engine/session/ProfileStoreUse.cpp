/*
 * Carries profiles between the store and the session, as XML or as a connection string depending
 * on IsXmlStore. SetConnectionName and LoadDefault go through the session's LoadProfile and mark
 * the profile loaded only once that returns.
 */
#include "engine/session/ProfileStoreUse.h"

#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/session/BaseProfile.h"

namespace orv {

void ProfileStoreUse::SetConnectionName(const std::string& name) {
    m_profile.SetName(name);
    // Setting the loaded profile's name again stops here, so it does not load over the session's
    // present settings.
    if (name.empty() || name == m_profile.LoadedName()) return;
    try {
        auto* store = m_profile.Store();
        if (!store) {
            m_profile.SetLoadedName(name);
            return;
        }
        m_session.LoadProfile(name, {});
        // A throw from LoadProfile skips this line and the next, so a failed name does not become
        // the store's current one.
        m_profile.MarkLoaded(m_session.GetSubKey(), name);
        store->SetCurrent(m_session.GetSubKey(), name, m_session.ProfileType());
    } catch (...) {
        // A profile that does not load leaves the session as far as it got.
    }
}

void ProfileStoreUse::Load(const std::string& name, const std::string& id) {
    if (name.empty() && id.empty()) return;
    if (!m_profile.Store()) throw EOrvException(GetMessageText(OrvMessage::OrvProfilesEmpty));
    if (!m_profile.IsXmlStore()) {
        m_session.SetConnectionString(m_profile.ReadConnectionString(m_session.GetSubKey(), name));
        return;
    }
    const std::string text = m_profile.ReadXml(m_session.GetSubKey(), name, m_session.ProfileType(), id);
    if (text.empty()) return;
    m_session.SetXml(text);
    // Name() is used because the argument may be empty when the profile was asked for by id.
    m_profile.SetLoadedName(m_profile.Name());
}

void ProfileStoreUse::LoadDefault() {
    auto* store = m_profile.Store();
    if (!store || !m_profile.LoadedName().empty()) return;
    const std::string name = store->GetCurrent(m_session.GetSubKey());
    if (name.empty()) return;
    // Errors reach the caller here, unlike in SetConnectionName.
    m_session.LoadProfile(name, {});
    m_profile.MarkLoaded(m_session.GetSubKey(), name);
}

void ProfileStoreUse::Save(const std::string& name) {
    auto* store = m_profile.Store();
    if (!store) throw EOrvException(GetMessageText(OrvMessage::OrvProfilesEmpty));
    if (!m_profile.IsXmlStore()) {
        m_profile.WriteConnectionString(m_session.GetSubKey(), name, m_session.GetConnectionString());
        return;
    }
    m_profile.SetName(name);
    store->WriteProfile(m_session.GetSubKey(), m_session.GetXml(), m_profile.Location());
}

}  // namespace orv
