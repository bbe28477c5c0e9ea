#include "workbench/shell/TraceConnections.h"

#include "engine/profiles/ConnectionXml.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/Filer.h"
#include "platform/Format.h"

#include <filesystem>
#include <vector>

namespace orv {

std::unique_ptr<TOrvProfiles> MakeTraceStore(const std::string& folder) {
    auto store = std::make_unique<TOrvProfiles>();
    store->SetKey(TOrvProfiles::kXmlKey);
    store->SetStreamingType(TStreamingType::stXML);
    store->SetFileName((std::filesystem::path(folder) / kTraceStoreFile).string());
    return store;
}

TraceConnection ReadConnection(TOrvProfiles& store, std::string_view name) {
    TraceConnection connection;
    if (store.StreamingType() != TStreamingType::stXML) {
        std::vector<std::uint8_t> bytes;
        store.ReadStream(kTraceSection, name, bytes);
        FilerReader reader(bytes);
        connection.host = reader.ReadString();
        connection.port = reader.ReadInteger();
        return connection;
    }
    const std::string text = store.ReadProfile(kTraceSection, name, kTraceConnectionType);
    if (text.empty()) return connection;
    const TXMLHostType host = ParseConnection(text).Host();
    connection.host = host.GetText("Address");
    if (host.HasAttribute("Port")) {
        try {
            connection.port = host.GetInteger("Port");
        } catch (const EXmlConversionError&) {
            connection.port = kTraceDefaultPort;
        }
    }
    return connection;
}

void WriteConnection(TOrvProfiles& store, std::string_view name, const TraceConnection& connection) {
    if (store.StreamingType() != TStreamingType::stXML) {
        FilerWriter writer(FilerStringMode::Bytes);
        writer.WriteString(connection.host);
        writer.WriteInteger(connection.port);
        store.WriteStream(kTraceSection, name, writer.Bytes());
        return;
    }
    TXMLConnectionType element = NewConnection();
    element.SetName(name);
    element.SetType(kTraceConnectionType);
    element.Host().SetAddress(connection.host);
    element.Host().SetPort(connection.port);
    store.WriteProfile(kTraceSection, ConnectionText(element));
}

std::string TraceConnectFailedText(std::string_view name) {
    return Format("Connection with '%s' failed.", std::string(name).c_str());
}

}  // namespace orv
