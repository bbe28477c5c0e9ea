#pragma once
// TOrvOhioSessions: the named OHIO sessions of one manager, owned; destroying the list
// destroys them all. Names are unique without regard to case.
//
// Configuration resources (AddSession): a connection profile file (root "Connection", a
// "Type" naming 3270 or 5250, a "Host" with "Address" and "Port") or a connection string
// whose "TYPE=" item names 3270 or 5250. A resource that begins with neither "/" nor "\"
// and has no ":" as its second character is a file name relative to the folder of the
// library (ModuleInfo::ModuleFolder); "\" is read as "/".
//
// Threads: the thread that owns the components; the list is not locked.
#include "automation/ohio/OrvOhio.h"
#include "automation/ohio/OrvOhioSession.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class TOrvOhioManager;

class TOrvOhioSessions final : public TOrvOhio {
public:
    static constexpr const char* kAlreadyExists = "Already exists a session with that name.";
    static constexpr const char* kBadConnectionType = "Bad Connection Type.";
    static constexpr const char* kErrorInResource = "Error in Configuration Resource.";

    explicit TOrvOhioSessions(TOrvOhioManager& manager) : m_manager(manager) {}
    ~TOrvOhioSessions() override;

    const TOrvOhioSessions& VendorObject() const { return *this; }
    TOrvOhioManager& Manager() const { return m_manager; }

    std::int32_t Count() const { return static_cast<std::int32_t>(m_sessions.size()); }
    // 0-based; null out of range.
    TOrvOhioSession* Item(std::int32_t index) const;
    // By name without regard to case; null for an empty or unknown name.
    TOrvOhioSession* Item(std::string_view name) const;
    // The session over component, or null.
    TOrvOhioSession* ItemOnComponent(const Component& component) const;
    // "Session N" for the smallest N from 1 that no session bears.
    std::string NewSessionName() const;

    // Null for an empty or used name; else a new session over a new owned TOrv3270E (type 0)
    // or TOrv5250 (type 1) with default settings. EOrvException kBadConnectionType for another
    // type, nothing made.
    TOrvOhioSession* OpenSessionOfType(std::int32_t type, const std::string& name);
    // Null for a missing component, an empty or used name, a component another session wraps
    // or one that is neither a TOrv3270E nor a TOrv5250; else a session over it, never freeing it.
    TOrvOhioSession* OpenSessionOnComponent(TOrvTelnet* component, const std::string& name);
    // With a resource: EOrvException kAlreadyExists for a used name; an empty name becomes
    // NewSessionName; the session opened from the resource, or EOrvException kErrorInResource
    // with nothing left behind. Without a resource: the session of that name, or null.
    TOrvOhioSession* AddSession(const std::string& resource, const std::string& name);
    // Destroy the session of that name, or over that component, if there is one.
    void CloseSession(std::string_view name);
    void CloseSessionOnComponent(const Component& component);

private:
    bool NameUsed(std::string_view name) const { return !name.empty() && Item(name) != nullptr; }
    TOrvOhioSession* Add(std::unique_ptr<TOrvOhioSession> session);
    std::unique_ptr<TOrvOhioSession> OpenFromResource(const std::string& resource, const std::string& name);
    void Remove(const TOrvOhioSession* session);

    TOrvOhioManager& m_manager;
    std::vector<std::unique_ptr<TOrvOhioSession>> m_sessions;
};

}  // namespace orv
