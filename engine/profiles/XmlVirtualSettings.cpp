/*
 * Copies the start file name between the settings and the Host's address attribute; saving also
 * writes the connection's type, which loading does not check.
 */
#include "engine/profiles/XmlVirtualSettings.h"

#include "engine/profiles/ConnectionProfile.h"

namespace orv {

void LoadXmlVirtualFromXml(const TXMLConnectionType& connection, XmlVirtualSettings& settings) {
    settings.StartFilename = ReadProfileAttribute(connection.Host(), HostAttributes::kAddress).Text();
}

void SaveXmlVirtualToXml(TXMLConnectionType& connection, const XmlVirtualSettings& settings) {
    WriteProfileAttribute(connection, ConnectionAttributes::kType, std::string(kXmlVirtualType));
    WriteProfileAttribute(connection.Host(), HostAttributes::kAddress, settings.StartFilename);
}

}  // namespace orv
