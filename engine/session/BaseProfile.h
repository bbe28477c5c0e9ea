#pragma once
// What every session keeps of its profile: the host entries, the profile's name, Id and
// description, the profile store bound and under which name and in which location of it the
// profile was loaded; with the base part of the Connection document and the reads and writes
// of the store that do not depend on the kind of session.
//
// Threads: the thread that owns the session's components (the main thread in practice).
#include "engine/profiles/ConnectionXml.h"
#include "platform/ComponentLink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class TOrvProfiles;

// One host entry: entry 0 is the main host, later entries are backup hosts.
struct TOrvHostInfo {
    std::string Address;
    std::string DeviceName;
    std::int32_t Port = 23;
};

class BaseProfile final {
public:
    // ---- Host entries: one main host at first; the current entry is the one used ----
    TOrvHostInfo& CurrentHost() { return m_hosts[m_hostIndex]; }
    const TOrvHostInfo& CurrentHost() const { return m_hosts[m_hostIndex]; }
    const std::vector<TOrvHostInfo>& Hosts() const { return m_hosts; }
    std::size_t CurrentHostIndex() const { return m_hostIndex; }
    // Raises std::out_of_range for an index past the entries.
    void SetCurrentHostIndex(std::size_t index);
    void AddHost(const std::string& address, const std::string& deviceName, std::int32_t port);

    // ---- The base part of the Connection document: name, host entries, description, Id ----
    // current: the current host entry as the session reports it. Gives the profile a new Id
    // first when it has none.
    void Save(TXMLConnectionType& connection, const TOrvHostInfo& current);
    // Replaces the host entries; the first entry becomes current.
    void Load(const TXMLConnectionType& connection);
    // The Id becomes a new GUID text without braces.
    void NewId();

    // ---- The profile store (a self-clearing link) ----
    void SetStore(Component* store) { m_store = store; }
    Component* StoreComponent() const { return m_store.Get(); }
    // Null when no profile store is bound.
    TOrvProfiles* Store() const;
    bool IsXmlStore() const;
    // The calls below need a store bound.
    // The XML text of a profile of an XML store, empty when it is not there; the location
    // the store searched is kept for the next write.
    std::string ReadXml(const std::string& section, const std::string& name, const std::string& type,
                        const std::string& id);
    // The connection string a compound-file store keeps for name, its passwords in clear;
    // name becomes the profile's name and loaded name.
    std::string ReadConnectionString(const std::string& section, const std::string& name);
    // Stores text as name's connection string, its passwords protected.
    void WriteConnectionString(const std::string& section, const std::string& name, const std::string& text);
    // After a load of name: it is the loaded name, and the profile takes the name the store
    // finds it under (keeping its own when the store finds none).
    void MarkLoaded(const std::string& section, const std::string& name);

    const std::string& Name() const { return m_name; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& LoadedName() const { return m_loadedName; }
    void SetLoadedName(const std::string& name) { m_loadedName = name; }
    const std::string& Id() const { return m_id; }
    void SetId(std::string id) { m_id = std::move(id); }
    const std::string& Description() const { return m_description; }
    void SetDescription(std::string text) { m_description = std::move(text); }
    std::int32_t Location() const { return m_location; }

private:
    ComponentLink<Component> m_store;
    std::vector<TOrvHostInfo> m_hosts{TOrvHostInfo{}};
    std::size_t m_hostIndex = 0;
    std::string m_name;
    std::string m_loadedName;  // empty while no profile was loaded
    std::string m_id;
    std::string m_description;
    std::int32_t m_location = -1;  // the store location of the last XML read; -1: none
};

}  // namespace orv
