#pragma once
// What a session does with its profile store: loads a profile by name (as XML or as a
// connection string, as the store keeps it), its default one, and saves itself. The texts go
// through the session's own overridable steps (IProfileSession), so a display session loads
// and saves its whole profile; what is kept of the load (names, location) is BaseProfile's.
//
// Threads: the thread that owns the session's components (the main thread in practice).
#include <string>

namespace orv {

class BaseProfile;

// The session's steps a profile load or save goes through.
class IProfileSession {
public:
    // The store section of the session's profiles.
    virtual std::string GetSubKey() const = 0;
    // The profile type of the stores: the session type without its leading "TN".
    virtual std::string ProfileType() const = 0;
    virtual void LoadProfile(const std::string& name, const std::string& id) = 0;
    virtual void SetXml(const std::string& text) = 0;
    virtual std::string GetXml() = 0;
    virtual void SetConnectionString(const std::string& text) = 0;
    virtual std::string GetConnectionString() = 0;

protected:
    ~IProfileSession() = default;
};

class ProfileStoreUse final {
public:
    // Both outlive this part: they are its owner's.
    ProfileStoreUse(BaseProfile& profile, IProfileSession& session) : m_profile(profile), m_session(session) {}

    // The name becomes the profile's. A name other than the loaded profile's loads that
    // profile from the store (when one is bound), records it as the store's last used one and
    // takes the name the store finds it under; errors are swallowed, keeping what was set so
    // far. Without a store the name only becomes the loaded name.
    void SetConnectionName(const std::string& name);
    // By SetXml from an XML store (the location it was found in is kept; a profile not found
    // loads nothing), by SetConnectionString from a compound-file store (whose errors pass
    // on). Nothing when name and id are empty; EOrvException "Property OrvProfiles is
    // empty!" without a store.
    void Load(const std::string& name, const std::string& id);
    // The store's last used profile, unless a profile is loaded already.
    void LoadDefault();
    // Saves the session as profile name: in an XML store the session's XML goes to its
    // location (the cached document; the store's Save writes the file); in a compound-file
    // store the connection string, its passwords protected. EOrvException "Property
    // OrvProfiles is empty!" without a store.
    void Save(const std::string& name);

private:
    BaseProfile& m_profile;
    IProfileSession& m_session;
};

}  // namespace orv
