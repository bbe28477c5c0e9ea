#include "engine/session/BaseProfile.h"

#include "engine/profiles/ConnectionProfile.h"
#include "engine/profiles/ConnectionString.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/Guid.h"

#include <stdexcept>

namespace orv {

void BaseProfile::SetCurrentHostIndex(std::size_t index) {
    if (index >= m_hosts.size()) throw std::out_of_range("host entry");
    m_hostIndex = index;
}

void BaseProfile::AddHost(const std::string& address, const std::string& deviceName, std::int32_t port) {
    m_hosts.push_back(TOrvHostInfo{address, deviceName, port});
}

void BaseProfile::Save(TXMLConnectionType& connection, const TOrvHostInfo& current) {
    WriteProfileAttribute(connection, ConnectionAttributes::kName, m_name);
    TXMLHostType host = connection.Host();
    WriteProfileAttribute(host, HostAttributes::kAddress, current.Address);
    WriteProfileAttribute(connection.Display(), DisplayAttributes::kDeviceName, current.DeviceName);
    WriteProfileAttribute(host, HostAttributes::kPort, current.Port);
    if (m_hosts.size() > 1) {
        TXMLBackupsType backups = host.Backups();
        for (std::size_t i = 1; i < m_hosts.size(); ++i) {
            TXMLBackupHostType item = backups.Add();
            WriteProfileAttribute(item, BackupHostAttributes::kAddress, m_hosts[i].Address);
            WriteProfileAttribute(item, BackupHostAttributes::kDeviceName, m_hosts[i].DeviceName);
            WriteProfileAttribute(item, BackupHostAttributes::kPort, m_hosts[i].Port);
        }
    }
    WriteProfileAttribute(connection, ConnectionAttributes::kDesc, m_description);
    if (m_id.empty()) NewId();
    WriteProfileAttribute(connection, ConnectionAttributes::kId, m_id);
}

void BaseProfile::Load(const TXMLConnectionType& connection) {
    m_name = ReadProfileAttribute(connection, ConnectionAttributes::kName).Text();
    const TXMLHostType host = connection.Host();
    TOrvHostInfo main;
    main.Address = ReadProfileAttribute(host, HostAttributes::kAddress).Text();
    main.DeviceName = ReadProfileAttribute(connection.Display(), DisplayAttributes::kDeviceName).Text();
    main.Port = static_cast<std::int32_t>(ReadProfileAttribute(host, HostAttributes::kPort).Int());
    m_hosts.assign(1, main);
    m_hostIndex = 0;
    if (host.Node().child("Backups")) {
        const TXMLBackupsType backups = host.Backups();
        for (std::size_t i = 0; i < backups.Count(); ++i) {
            const TXMLBackupHostType item = backups.Items(i);
            AddHost(ReadProfileAttribute(item, BackupHostAttributes::kAddress).Text(),
                    ReadProfileAttribute(item, BackupHostAttributes::kDeviceName).Text(),
                    static_cast<std::int32_t>(ReadProfileAttribute(item, BackupHostAttributes::kPort).Int()));
        }
    }
    m_id = ReadProfileAttribute(connection, ConnectionAttributes::kId).Text();
    m_description = ReadProfileAttribute(connection, ConnectionAttributes::kDesc).Text();
}

void BaseProfile::NewId() {
    const std::string text = Guid::Create().ToString();
    m_id = text.size() > 2 ? text.substr(1, text.size() - 2) : text;
}

TOrvProfiles* BaseProfile::Store() const { return dynamic_cast<TOrvProfiles*>(m_store.Get()); }

bool BaseProfile::IsXmlStore() const {
    const auto* store = Store();
    return store && store->StreamingType() == TStreamingType::stXML;
}

std::string BaseProfile::ReadXml(const std::string& section, const std::string& name, const std::string& type,
                                 const std::string& id) {
    std::string text = Store()->ReadProfile(section, name, type, id);
    m_location = Store()->GetLocationIndex();
    return text;
}

std::string BaseProfile::ReadConnectionString(const std::string& section, const std::string& name) {
    std::vector<std::uint8_t> bytes;
    Store()->ReadStream(section, name, bytes);
    m_loadedName = name;
    m_name = name;
    return UnprotectConnectionStringPasswords(std::string(bytes.begin(), bytes.end()));
}

void BaseProfile::WriteConnectionString(const std::string& section, const std::string& name,
                                        const std::string& text) {
    // The stored string never holds a password in clear.
    const std::string stored = ProtectConnectionStringPasswords(text);
    Store()->WriteStream(section, name,
                         std::span(reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()));
}

void BaseProfile::MarkLoaded(const std::string& section, const std::string& name) {
    m_loadedName = name;
    m_name = Store()->FindProfile(section, name).value_or(m_name);
}

}  // namespace orv
